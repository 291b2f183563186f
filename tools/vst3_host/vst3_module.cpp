#include "tools/vst3_host/vst3_module.h"

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tallowmere::vst3host {
namespace {

#if defined(__x86_64__) || defined(_M_X64)
constexpr const char* kArch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr const char* kArch = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
constexpr const char* kArch = "i386";
#else
constexpr const char* kArch = "unknown";
#endif

// Paths are UTF-8 text here, whatever the platform's own path encoding.
std::filesystem::path toPath(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string toText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

using GetFactoryProc = Steinberg::IPluginFactory*(PLUGIN_API*)();
#ifdef _WIN32
using InitProc = bool (*)();
#else
using EntryProc = bool (*)(void*);
#endif
using ExitProc = bool (*)();

void* openLibrary(const std::string& path, std::string& error) {
#ifdef _WIN32
    HMODULE module = LoadLibraryW(toPath(path).wstring().c_str());
    if (!module)
        error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(module);
#else
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        error = why ? why : "cannot load " + path;
    }
    return module;
#endif
}

void* symbol(void* module, const char* name) {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(module), name));
#else
    return dlsym(module, name);
#endif
}

void closeLibrary(void* module) {
#ifdef _WIN32
    FreeLibrary(reinterpret_cast<HMODULE>(module));
#else
    dlclose(module);
#endif
}

} // namespace

std::string Vst3Module::binaryInBundle(const std::string& bundle) {
    std::filesystem::path folder = toPath(bundle);
    if (!folder.has_filename()) // a trailing separator
        folder = folder.parent_path();
    const std::string stem = toText(folder.stem());
#ifdef _WIN32
    return toText(folder / "Contents" / (std::string(kArch) + "-win") / (stem + ".vst3"));
#else
    return toText(folder / "Contents" / (std::string(kArch) + "-linux") / (stem + ".so"));
#endif
}

std::unique_ptr<Vst3Module> Vst3Module::load(const std::string& path, std::string& error) {
    std::error_code ec;
    const std::string binary = std::filesystem::is_directory(toPath(path), ec) ? binaryInBundle(path) : path;
    std::unique_ptr<Vst3Module> module(new Vst3Module);
    module->handle = openLibrary(binary, error);
    if (!module->handle)
        return nullptr;
#ifdef _WIN32
    auto init = reinterpret_cast<InitProc>(symbol(module->handle, "InitDll"));
    const bool entered = !init || init();
#else
    auto entry = reinterpret_cast<EntryProc>(symbol(module->handle, "ModuleEntry"));
    const bool entered = entry && entry(module->handle);
#endif
    if (!entered) {
        error = binary + ": the module's entry point failed";
        closeLibrary(module->handle);
        module->handle = nullptr;
        return nullptr;
    }
    auto getFactory = reinterpret_cast<GetFactoryProc>(symbol(module->handle, "GetPluginFactory"));
    Steinberg::IPluginFactory* factory = getFactory ? getFactory() : nullptr;
    if (!factory) {
        error = binary + ": no plug-in factory";
        return nullptr; // the destructor leaves the module
    }
    module->pluginFactory = Steinberg::owned(factory);
    return module;
}

void* Vst3Module::exported(const char* name) const { return handle ? symbol(handle, name) : nullptr; }

Vst3Module::~Vst3Module() {
    pluginFactory = nullptr;
    if (!handle)
        return;
#ifdef _WIN32
    if (auto exit = reinterpret_cast<ExitProc>(symbol(handle, "ExitDll")))
        exit();
#else
    if (auto exit = reinterpret_cast<ExitProc>(symbol(handle, "ModuleExit")))
        exit();
#endif
    closeLibrary(handle);
}

} // namespace tallowmere::vst3host
