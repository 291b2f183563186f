/*
 * Wraps LoadLibraryW, GetProcAddress and FreeLibrary on Windows, and dlopen, dlsym and dlclose
 * elsewhere, behind void* handles so callers need no platform headers. It also converts between
 * UTF-8 text and paths, and builds the bundle path rule from those conversions. Symbol lookup and
 * close do nothing with a null handle.
 */
#include "tools/module_loading/shared_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tallowmere::modules {

void* openLibrary(const std::string& path, std::string& error) {
#ifdef _WIN32
    HMODULE library = LoadLibraryW(pathFromText(path).wstring().c_str());
    if (!library)
        error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(library);
#else
    // RTLD_NOW resolves every symbol at load, so a module with unresolved references fails here
    // and not at its first call. RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = why ? why : "cannot load " + path;
    }
    return library;
#endif
}

void* librarySymbol(void* library, const char* name) {
    if (!library)
        return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

void closeLibrary(void* library) {
    if (!library)
        return;
#ifdef _WIN32
    FreeLibrary(reinterpret_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

std::filesystem::path pathFromText(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string textFromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

const char* architectureName() {
#if defined(__x86_64__) || defined(_M_X64)
    return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    return "i386";
#else
    return "unknown";
#endif
}

std::string binaryInBundle(const std::string& bundle, const std::string& platformFolder, const std::string& extension) {
    std::filesystem::path folder = pathFromText(bundle);
    // For "Name.aaxplugin/" the filename is empty, and its parent "Name.aaxplugin" gives the stem
    // "Name", so the Windows result is Name.aaxplugin/Contents/x64/Name.aaxplugin.
    if (!folder.has_filename()) // a trailing separator
        folder = folder.parent_path();
    const std::string stem = textFromPath(folder.stem());
    return textFromPath(folder / "Contents" / pathFromText(platformFolder) / pathFromText(stem + extension));
}

} // namespace tallowmere::modules
