#pragma once
// The exports of an AAX module of our layer and their types as a host calls them. A host loads
// the module, calls ACFStartup, then ACFRegisterPlugin with a collection of its own to learn the
// effects, makes objects through ACFGetClassFactory with the create procedures the description
// holds, and calls ACFShutdown before unloading (when ACFCanUnloadNow answers AAX_SUCCESS).
#include "platform/aax/aax_interfaces.h"

#if defined(_WIN32)
#define AAX_EXPORT __declspec(dllexport)
#else
#define AAX_EXPORT __attribute__((visibility("default")))
#endif

// The version of this layer's interfaces.
inline constexpr uint64_t kAAX_LayerVersion = 0x0001000000000000ULL;

extern "C" {
// Describes the module's effects into the host's collection; the describe's result.
AAX_EXPORT AAX_Result ACFRegisterPlugin(void* host, AAX_ICollection* collection);
// Components are described with their effect: nothing to register one by one.
AAX_EXPORT AAX_Result ACFRegisterComponent(void* host, uint32_t index, void* component);
AAX_EXPORT AAX_Result ACFStartup(void* host);
AAX_EXPORT AAX_Result ACFShutdown(void* host);
AAX_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* version);
// AAX_SUCCESS when no object of the module is alive, else 1.
AAX_EXPORT AAX_Result ACFCanUnloadNow(void* host);
// A new object from a create procedure of the description (one reference); AAX_ERROR_NULL_OBJECT
// when it cannot be made.
AAX_EXPORT AAX_Result ACFGetClassFactory(void* host, AAX_CCreateProc create, void** object);
}

using ACFRegisterPluginProc = AAX_Result (*)(void*, AAX_ICollection*);
using ACFRegisterComponentProc = AAX_Result (*)(void*, uint32_t, void*);
using ACFStartupProc = AAX_Result (*)(void*);
using ACFShutdownProc = AAX_Result (*)(void*);
using ACFGetSDKVersionProc = AAX_Result (*)(uint64_t*);
using ACFCanUnloadNowProc = AAX_Result (*)(void*);
using ACFGetClassFactoryProc = AAX_Result (*)(void*, AAX_CCreateProc, void**);
