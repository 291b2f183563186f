/*
 * Keeps the routines the host hands over and the module's own handle, and wraps each routine so a
 * missing one gives a neutral answer. The record is replaced whole under a mutex. Each wrapper
 * copies it out, then calls the routine outside the lock.
 */
#include "platform/rtas/rtas_host_library.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

std::mutex libraryMutex;
RTAS_HostLibrary library{}; // guarded by libraryMutex
std::atomic<void*> moduleHandle{nullptr};

RTAS_HostLibrary current() {
    std::lock_guard lock(libraryMutex);
    return library;
}

} // namespace

void RTAS_SetHostLibrary(const RTAS_HostLibrary* given) {
    RTAS_HostLibrary copy{};
    // A host built against a shorter record hands over only the routines it knows.
    if (given)
        std::memcpy(&copy, given, std::min<std::size_t>(given->size, sizeof copy));
    // The stored size is always this layer's own record size.
    copy.size = sizeof copy;
    std::lock_guard lock(libraryMutex);
    library = copy;
}

int32_t RTAS_DispatchToken(void* token) {
    // The call runs on a snapshot and outside the mutex, so a host routine that calls back into
    // these wrappers cannot deadlock.
    const RTAS_HostLibrary l = current();
    return l.dispatchToken ? l.dispatchToken(token) : 0;
}

bool RTAS_PortOrigin(void* port, int16_t* vertical, int16_t* horizontal) {
    *vertical = 0;
    *horizontal = 0;
    const RTAS_HostLibrary l = current();
    // Both outputs were already set to 0, so a missing routine leaves the caller with 0, 0.
    if (!l.portOrigin)
        return false;
    l.portOrigin(port, vertical, horizontal);
    return true;
}

void* RTAS_PortNativeWindow(void* port) {
    const RTAS_HostLibrary l = current();
    return l.portNativeWindow ? l.portNativeWindow(port) : nullptr;
}

bool RTAS_KeyMap(unsigned char keys[16]) {
    std::memset(keys, 0, 16);
    const RTAS_HostLibrary l = current();
    if (!l.keyMap)
        return false;
    l.keyMap(keys);
    return true;
}

// An atomic, so the handle can be read from any thread without the library mutex.
void RTAS_SetModuleHandle(void* handle) { moduleHandle.store(handle); }
void* RTAS_ModuleHandle() { return moduleHandle.load(); }
