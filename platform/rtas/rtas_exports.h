#pragma once
// The entry points of a module of our RTAS layer, as a host finds them by name:
//   WinPlugInOpen (host library)  the host opens the module: the layer keeps the host's
//                                 routines and the module handle, then calls NewPlugIn;
//   WinPlugInClose ()             the host closes it: deletePlugInGroup;
//   _PI_GetRoutineDescriptor ()   the routines through which the host reaches the group;
//   NewPlugIn (unused)            the module's own: makes and initialises its group.
// Results are host result codes. No exception leaves any of them.
#include "platform/rtas/rtas_host_library.h"
#include "platform/rtas/rtas_types.h"

#ifdef _WIN32
#define RTAS_EXPORT __declspec(dllexport)
#else
#define RTAS_EXPORT __attribute__((visibility("default")))
#endif

class CEffectGroup;

extern "C" {

struct RTAS_RoutineDescriptor {
    uint32_t size; // sizeof(RTAS_RoutineDescriptor)
    // The module's group; null while none exists.
    CEffectGroup* (*getGroup)();
};

using WinPlugInOpenProc = RTAS_Result (*)(const RTAS_HostLibrary* library);
using WinPlugInCloseProc = RTAS_Result (*)();
using PI_GetRoutineDescriptorProc = const RTAS_RoutineDescriptor* (*)();
using NewPlugInProc = RTAS_Result (*)(void* unused);

RTAS_EXPORT RTAS_Result NewPlugIn(void* unused);

} // extern "C"

// Defined by the module: deletes its group (nothing when there is none).
void deletePlugInGroup();
// Defined by the module: its group, null before NewPlugIn and after deletePlugInGroup.
CEffectGroup* RTAS_PlugInGroup();
