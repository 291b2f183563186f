#include "tools/rtas_host/rtas_module.h"

#include <cstring>
#include <filesystem>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tallowmere::rtashost {
namespace {

void* openLibrary(const std::string& path, std::string& error) {
#ifdef _WIN32
    const std::filesystem::path p(std::u8string(path.begin(), path.end()));
    HMODULE module = LoadLibraryW(p.wstring().c_str());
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

std::mutex logMutex;

int32_t dispatchToken(void* token) {
    if (!token)
        return -1;
    std::lock_guard lock(logMutex);
    RTAS_ViewSizeToken copy;
    std::memcpy(&copy, token, sizeof copy);
    hostLibraryLog().tokens.push_back(copy);
    return 0;
}

void portOrigin(void* port, int16_t* vertical, int16_t* horizontal) {
    const auto* p = static_cast<const HostPort*>(port);
    *vertical = p ? p->originVertical : 0;
    *horizontal = p ? p->originHorizontal : 0;
}

void* portNativeWindow(void* port) {
    const auto* p = static_cast<const HostPort*>(port);
    return p ? p->nativeWindow : nullptr;
}

void keyMap(unsigned char keys[16]) {
    std::lock_guard lock(logMutex);
    std::memcpy(keys, hostLibraryLog().keys, 16);
}

} // namespace

HostLibraryLog& hostLibraryLog() {
    static HostLibraryLog log;
    return log;
}

const RTAS_HostLibrary& hostLibrary() {
    static const RTAS_HostLibrary library{sizeof(RTAS_HostLibrary), &dispatchToken, &portOrigin, &portNativeWindow,
                                          &keyMap};
    return library;
}

std::unique_ptr<RtasModule> RtasModule::load(const std::string& path, std::string& error) {
    std::unique_ptr<RtasModule> module(new RtasModule);
    module->handle = openLibrary(path, error);
    if (!module->handle)
        return nullptr;
    RtasModule& m = *module;
    if (!take(m.handle, "WinPlugInOpen", m.open, error) || !take(m.handle, "WinPlugInClose", m.close, error) ||
        !take(m.handle, "_PI_GetRoutineDescriptor", m.routines, error) ||
        !take(m.handle, "NewPlugIn", m.newPlugIn, error))
        return nullptr; // the destructor unloads it
    const RTAS_Result opened = m.open(&hostLibrary());
    if (opened != kRTAS_NoErr) {
        error = path + ": opening the module answered " + std::to_string(opened);
        return nullptr;
    }
    m.opened = true;
    m.descriptor = m.routines();
    if (!m.descriptor || m.descriptor->size < sizeof(RTAS_RoutineDescriptor) || !m.descriptor->getGroup) {
        error = path + ": the module gives no routine descriptor";
        return nullptr;
    }
    return module;
}

void* RtasModule::exported(const char* name) const { return handle ? symbol(handle, name) : nullptr; }

RtasModule::~RtasModule() {
    if (!handle)
        return;
    if (opened)
        close();
    closeLibrary(handle);
}

} // namespace tallowmere::rtashost
