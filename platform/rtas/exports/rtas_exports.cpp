// The layer's entry points of a module. Built into the module itself (never into a library), so
// a test that links the layer has no second set of them. No exception leaves them.
#include "platform/rtas/rtas_exports.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

CEffectGroup* currentGroup() {
    try {
        return RTAS_PlugInGroup();
    } catch (...) {
        return nullptr;
    }
}

constexpr RTAS_RoutineDescriptor kRoutines{sizeof(RTAS_RoutineDescriptor), &currentGroup};

// The handle of the module holding this code: the DLL's instance on Windows, its load address
// elsewhere.
void* ownModuleHandle() {
#ifdef _WIN32
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ownModuleHandle), &module);
    return module;
#else
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(&ownModuleHandle), &info) ? info.dli_fbase : nullptr;
#endif
}

} // namespace

extern "C" {

RTAS_EXPORT RTAS_Result WinPlugInOpen(const RTAS_HostLibrary* library) {
    try {
        RTAS_SetHostLibrary(library);
        RTAS_SetModuleHandle(ownModuleHandle());
        return NewPlugIn(nullptr);
    } catch (...) {
        return kRTAS_ErrGeneric;
    }
}

RTAS_EXPORT RTAS_Result WinPlugInClose() {
    try {
        deletePlugInGroup();
        RTAS_SetHostLibrary(nullptr);
        return kRTAS_NoErr;
    } catch (...) {
        return kRTAS_ErrGeneric;
    }
}

RTAS_EXPORT const RTAS_RoutineDescriptor* _PI_GetRoutineDescriptor() { return &kRoutines; }

} // extern "C"
