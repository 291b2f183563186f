// The module's exports. Built into the module itself (never into a library), so a test that
// links the layer has no second set of them. No exception leaves them.
#include "platform/aax/aax_exports.h"

#include "platform/aax/aax_module.h"

#include <mutex>

namespace {
std::mutex startupMutex;
int startups = 0; // guarded by startupMutex
} // namespace

extern "C" {

AAX_EXPORT AAX_Result ACFRegisterPlugin(void*, AAX_ICollection* collection) {
    if (!collection)
        return AAX_ERROR_NULL_OBJECT;
    try {
        return GetEffectDescriptions(collection);
    } catch (...) {
        return AAX_ERROR_NULL_OBJECT;
    }
}

AAX_EXPORT AAX_Result ACFRegisterComponent(void*, uint32_t, void*) { return AAX_SUCCESS; }

AAX_EXPORT AAX_Result ACFStartup(void*) {
    std::lock_guard lock(startupMutex);
    ++startups;
    return AAX_SUCCESS;
}

AAX_EXPORT AAX_Result ACFShutdown(void*) {
    std::lock_guard lock(startupMutex);
    if (startups > 0)
        --startups;
    return AAX_SUCCESS;
}

AAX_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* version) {
    if (!version)
        return AAX_ERROR_NULL_OBJECT;
    *version = kAAX_LayerVersion;
    return AAX_SUCCESS;
}

AAX_EXPORT AAX_Result ACFCanUnloadNow(void*) { return aax_module::liveObjects() == 0 ? AAX_SUCCESS : 1; }

AAX_EXPORT AAX_Result ACFGetClassFactory(void*, AAX_CCreateProc create, void** object) {
    if (!object)
        return AAX_ERROR_NULL_OBJECT;
    *object = nullptr;
    if (!create)
        return AAX_ERROR_NULL_OBJECT;
    try {
        *object = create();
    } catch (...) {
        *object = nullptr;
    }
    return *object ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

} // extern "C"
