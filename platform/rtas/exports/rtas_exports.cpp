// The layer's entry points of a module. Built into the module itself (never into a library), so
// a test that links the layer has no second set of them. No exception leaves them.
#include "platform/rtas/rtas_exports.h"

#include "platform/os/own_module.h"

namespace {

CEffectGroup* currentGroup() {
    try {
        return RTAS_PlugInGroup();
    } catch (...) {
        return nullptr;
    }
}

constexpr RTAS_RoutineDescriptor kRoutines{sizeof(RTAS_RoutineDescriptor), &currentGroup};

} // namespace

extern "C" {

RTAS_EXPORT RTAS_Result WinPlugInOpen(const RTAS_HostLibrary* library) {
    try {
        RTAS_SetHostLibrary(library);
        RTAS_SetModuleHandle(tallowmere::os::ownModuleHandle());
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
