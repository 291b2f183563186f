/*
 * Loads a VST3 binary as a shared library, runs its platform entry function, takes its factory,
 * and undoes this in the destructor. On any failure, load() returns null with a message in error.
 */
#include "tools/vst3_host/vst3_module.h"

#include "tools/module_loading/shared_library.h"

#include <filesystem>

namespace tallowmere::vst3host {
namespace {

using GetFactoryProc = Steinberg::IPluginFactory*(PLUGIN_API*)();
#ifdef _WIN32
using InitProc = bool (*)();
#else
using EntryProc = bool (*)(void*);
#endif
using ExitProc = bool (*)();

} // namespace

using modules::closeLibrary;
using modules::librarySymbol;
using modules::openLibrary;
using modules::pathFromText;

std::string Vst3Module::binaryInBundle(const std::string& bundle) {
#ifdef _WIN32
    return modules::binaryInBundle(bundle, std::string(modules::architectureName()) + "-win", ".vst3");
#else
    return modules::binaryInBundle(bundle, std::string(modules::architectureName()) + "-linux", ".so");
#endif
}

std::unique_ptr<Vst3Module> Vst3Module::load(const std::string& path, std::string& error) {
    std::error_code ec;
    // The error_code overload makes a missing path count as not a directory instead of throwing,
    // so the path then goes on as the binary itself.
    const std::string binary = std::filesystem::is_directory(pathFromText(path), ec) ? binaryInBundle(path) : path;
    std::unique_ptr<Vst3Module> module(new Vst3Module);
    module->handle = openLibrary(binary, error);
    if (!module->handle)
        return nullptr;
#ifdef _WIN32
    auto init = reinterpret_cast<InitProc>(librarySymbol(module->handle, "InitDll"));
    // On Windows a module without InitDll is accepted; on Linux a missing ModuleEntry counts as
    // failure.
    const bool entered = !init || init();
#else
    auto entry = reinterpret_cast<EntryProc>(librarySymbol(module->handle, "ModuleEntry"));
    const bool entered = entry && entry(module->handle);
#endif
    if (!entered) {
        error = binary + ": the module's entry point failed";
        // The handle is closed here and cleared so that the destructor does not call the exit
        // function of a module whose entry failed.
        closeLibrary(module->handle);
        module->handle = nullptr;
        return nullptr;
    }
    auto getFactory = reinterpret_cast<GetFactoryProc>(librarySymbol(module->handle, "GetPluginFactory"));
    Steinberg::IPluginFactory* factory = getFactory ? getFactory() : nullptr;
    if (!factory) {
        error = binary + ": no plug-in factory";
        return nullptr; // the destructor leaves the module
    }
    // owned() adopts the reference GetPluginFactory returned, without adding another.
    module->pluginFactory = Steinberg::owned(factory);
    return module;
}

void* Vst3Module::exported(const char* name) const { return handle ? librarySymbol(handle, name) : nullptr; }

Vst3Module::~Vst3Module() {
    // The factory is released before the exit function runs and the library closes, because its
    // code lives in that library.
    pluginFactory = nullptr;
    if (!handle)
        return;
#ifdef _WIN32
    if (auto exit = reinterpret_cast<ExitProc>(librarySymbol(handle, "ExitDll")))
        exit();
#else
    if (auto exit = reinterpret_cast<ExitProc>(librarySymbol(handle, "ModuleExit")))
        exit();
#endif
    closeLibrary(handle);
}

} // namespace tallowmere::vst3host
