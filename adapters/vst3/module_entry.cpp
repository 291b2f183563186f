// The entry points of the VST3 module: the factory every host asks for, and the load and unload
// calls of the platform (ModuleEntry/ModuleExit on Linux, InitDll/ExitDll on Windows). Only
// these are exported. Built into the module itself, never into a library, so a test or tool that
// links the adapter has no second set of them.
#include "adapters/vst3/vst3_factory.h"
#include "core/plug.h"
#include "editor/plug_ed.h"

#include "pluginterfaces/base/fplatform.h"

#include <mutex>

namespace {

const VST3EffectMaker kEffectMaker{&createEffectInstance};

// One factory per process while hosts hold it; made again after the last release.
std::mutex factoryMutex;
CPluginFactory* processFactory = nullptr; // guarded by factoryMutex

void forgetFactory(CPluginFactory* factory) {
    std::lock_guard lock(factoryMutex);
    if (processFactory == factory)
        processFactory = nullptr;
}

} // namespace

extern "C" {

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
    std::lock_guard lock(factoryMutex);
    // Every effect of the module makes the product editor at construction.
    installProductEditor();
    if (processFactory)
        processFactory->addRef();
    else
        processFactory = makeVST3Factory(&kEffectMaker, &forgetFactory);
    return processFactory;
}

#ifdef _WIN32
// Resources are found through the module's own handle (platform/os), so there is nothing to
// record here.
SMTG_EXPORT_SYMBOL bool InitDll() { return true; }
SMTG_EXPORT_SYMBOL bool ExitDll() { return true; }
#else
SMTG_EXPORT_SYMBOL bool ModuleEntry(void*) { return true; }
SMTG_EXPORT_SYMBOL bool ModuleExit() { return true; }
#endif

} // extern "C"
