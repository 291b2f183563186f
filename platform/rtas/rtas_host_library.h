#pragma once
// What a module of our RTAS layer reaches in its host besides the process calls: the host's
// token dispatch, the services of its graphics ports and its key map. The host hands the
// routines over when it opens the module (WinPlugInOpen); every routine may be null, and the
// wrappers below then answer as a host without it would.
#include <cstdint>

extern "C" {
struct RTAS_HostLibrary {
    uint32_t size; // sizeof(RTAS_HostLibrary) as the host knows it
    // Hands a token record to the host; its result.
    int32_t (*dispatchToken)(void* token);
    // The origin of a graphics port: its vertical and horizontal coordinates.
    void (*portOrigin)(void* port, int16_t* vertical, int16_t* horizontal);
    // The native window of a graphics port (an HWND on Windows).
    void* (*portNativeWindow)(void* port);
    // 128 key bits: key code k at bit k mod 8 of byte k / 8.
    void (*keyMap)(unsigned char keys[16]);
};
}

// The size token a process sends when its view changed size.
struct RTAS_ViewSizeToken {
    int32_t hostReference;
    uint32_t selector;  // 'SETV'
    uint32_t operation; // 'WNRS'
    uint32_t maker;     // 'DGDN'
    uint32_t target;    // 'Proc'
    int32_t hostReferenceAgain;
    int32_t zero1;
    int32_t zero2;
    int32_t unused;
    int16_t kind; // 38
};

// Stores a copy of the host's routines (null: none).
void RTAS_SetHostLibrary(const RTAS_HostLibrary* library);
// 0 without the routine.
int32_t RTAS_DispatchToken(void* token);
// False, with both values 0, without the routine.
bool RTAS_PortOrigin(void* port, int16_t* vertical, int16_t* horizontal);
void* RTAS_PortNativeWindow(void* port);
// False, with no key held, without the routine.
bool RTAS_KeyMap(unsigned char keys[16]);

// The module's own handle (the DLL's instance handle on Windows), stored when it was opened.
void RTAS_SetModuleHandle(void* handle);
void* RTAS_ModuleHandle();
