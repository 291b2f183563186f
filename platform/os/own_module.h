#pragma once
// The module (DLL or shared object) that holds this code: inside a plug-in that is the plug-in's
// own binary, not the host's executable, and each copy of a plug-in a host loads finds its own.

namespace tallowmere::os {

// Its instance handle (HMODULE) on Windows, its load address elsewhere; null when it cannot be
// found. Takes no reference: the handle is good while the code asking runs.
void* ownModuleHandle();

#ifdef _WIN32
// The same module with a reference taken, which keeps it loaded until FreeLibrary gives it back
// (for a thread of ours that may outlive the host's last reference); null when it cannot be had.
void* referenceOwnModule();
#else
// Keeps the module loaded until the process ends, whatever the host unloads: for a thread of ours
// that must run on after the host may have dropped the module (there is no way to give a
// reference back as a thread's very last act here). False when the module cannot be pinned (code
// linked into the program itself is never unloaded anyway).
bool pinOwnModule();
#endif

} // namespace tallowmere::os
