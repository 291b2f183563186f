/*
 * Loads an AAX module as a host does: when the path is a folder it takes the platform's binary
 * inside that bundle, opens the library, binds the seven ACF exports into the public
 * function-pointer fields and runs the module's start-up. Only load makes one. On a failure at any
 * step it returns null, and the partly filled object's destructor cleans up. That destructor calls
 * shutdown only after a successful start-up, and closes the library only when the module reports
 * it can unload or has no such export.
 */
#include "tools/aax_host/aax_module.h"

#include "tools/module_loading/shared_library.h"

#include <filesystem>

namespace tallowmere::aaxhost {

using modules::closeLibrary;
using modules::librarySymbol;
using modules::openLibrary;
using modules::pathFromText;
using modules::takeExport;

std::string AaxModule::binaryInBundle(const std::string& bundle) {
#ifdef _WIN32
    return modules::binaryInBundle(bundle, "x64", ".aaxplugin");
#else
    return modules::binaryInBundle(bundle, std::string(modules::architectureName()) + "-linux", ".so");
#endif
}

std::unique_ptr<AaxModule> AaxModule::load(const std::string& path, std::string& error) {
    std::error_code ec;
    // A path whose status cannot be read sets ec and counts as not a folder, so it is loaded as
    // given.
    const std::string binary = std::filesystem::is_directory(pathFromText(path), ec) ? binaryInBundle(path) : path;
    std::unique_ptr<AaxModule> module(new AaxModule);
    module->handle = openLibrary(binary, error);
    if (!module->handle)
        return nullptr;
    void* h = module->handle;
    AaxModule& m = *module;
    if (!takeExport(h, "ACFRegisterPlugin", m.registerPlugin, error) ||
        !takeExport(h, "ACFRegisterComponent", m.registerComponent, error) ||
        !takeExport(h, "ACFStartup", m.startup, error) || !takeExport(h, "ACFShutdown", m.shutdown, error) ||
        !takeExport(h, "ACFGetSDKVersion", m.getSDKVersion, error) ||
        !takeExport(h, "ACFCanUnloadNow", m.canUnloadNow, error) ||
        !takeExport(h, "ACFGetClassFactory", m.getClassFactory, error))
        return nullptr; // the destructor unloads it
    if (m.startup(nullptr) != AAX_SUCCESS) {
        error = binary + ": the module's start-up failed";
        return nullptr;
    }
    // Set only after start-up succeeded, so the destructor never shuts down a module whose
    // start-up failed.
    m.started = true;
    return module;
}

void* AaxModule::exported(const char* name) const { return handle ? librarySymbol(handle, name) : nullptr; }

AaxModule::~AaxModule() {
    if (!handle)
        return;
    if (started)
        shutdown(nullptr);
    // A module with live objects stays loaded: its code still runs behind them.
    if (!canUnloadNow || canUnloadNow(nullptr) == AAX_SUCCESS)
        closeLibrary(handle);
}

} // namespace tallowmere::aaxhost
