#include "tools/aax_host/aax_module.h"

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tallowmere::aaxhost {
namespace {

#if defined(__x86_64__) || defined(_M_X64)
constexpr const char* kArch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr const char* kArch = "aarch64";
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

template <class Proc>
bool take(void* module, const char* name, Proc& proc, std::string& error) {
    proc = reinterpret_cast<Proc>(symbol(module, name));
    if (!proc)
        error = std::string("the module does not export ") + name;
    return proc != nullptr;
}

} // namespace

std::string AaxModule::binaryInBundle(const std::string& bundle) {
    std::filesystem::path folder = toPath(bundle);
    if (!folder.has_filename()) // a trailing separator
        folder = folder.parent_path();
    const std::string stem = toText(folder.stem());
#ifdef _WIN32
    return toText(folder / "Contents" / "x64" / (stem + ".aaxplugin"));
#else
    return toText(folder / "Contents" / (std::string(kArch) + "-linux") / (stem + ".so"));
#endif
}

std::unique_ptr<AaxModule> AaxModule::load(const std::string& path, std::string& error) {
    std::error_code ec;
    const std::string binary = std::filesystem::is_directory(toPath(path), ec) ? binaryInBundle(path) : path;
    std::unique_ptr<AaxModule> module(new AaxModule);
    module->handle = openLibrary(binary, error);
    if (!module->handle)
        return nullptr;
    void* h = module->handle;
    AaxModule& m = *module;
    if (!take(h, "ACFRegisterPlugin", m.registerPlugin, error) ||
        !take(h, "ACFRegisterComponent", m.registerComponent, error) || !take(h, "ACFStartup", m.startup, error) ||
        !take(h, "ACFShutdown", m.shutdown, error) || !take(h, "ACFGetSDKVersion", m.getSDKVersion, error) ||
        !take(h, "ACFCanUnloadNow", m.canUnloadNow, error) || !take(h, "ACFGetClassFactory", m.getClassFactory, error))
        return nullptr; // the destructor unloads it
    if (m.startup(nullptr) != AAX_SUCCESS) {
        error = binary + ": the module's start-up failed";
        return nullptr;
    }
    m.started = true;
    return module;
}

void* AaxModule::exported(const char* name) const { return handle ? symbol(handle, name) : nullptr; }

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
