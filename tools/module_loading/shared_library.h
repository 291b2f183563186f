#pragma once
// Opening a plug-in module the way hosts do (dlopen / LoadLibraryW), taking its exports and
// closing it again, and the bundle rule that finds a module's binary for this platform. Paths
// are UTF-8 text on every platform. Used by the test hosts of each format, which reach their
// modules through nothing else.
#include <filesystem>
#include <string>

namespace tallowmere::modules {

// The library at `path`, or null with `error` saying why.
void* openLibrary(const std::string& path, std::string& error);
// An exported symbol of an open library; null when it has none of that name.
void* librarySymbol(void* library, const char* name);
void closeLibrary(void* library);

// Conversions between UTF-8 text and the platform's own path encoding.
std::filesystem::path pathFromText(const std::string& text);
std::string textFromPath(const std::filesystem::path& path);

// This build's processor as bundles name it: x86_64, aarch64, i386 or unknown.
const char* architectureName();

// <bundle>/Contents/<platformFolder>/<bundle's stem><extension>; a trailing separator on
// `bundle` is ignored.
std::string binaryInBundle(const std::string& bundle, const std::string& platformFolder, const std::string& extension);

// An export as a function pointer of type Proc; false, with `error` naming the export, when the
// library has none.
template <class Proc>
bool takeExport(void* library, const char* name, Proc& proc, std::string& error) {
    proc = reinterpret_cast<Proc>(librarySymbol(library, name));
    if (!proc)
        error = std::string("the module does not export ") + name;
    return proc != nullptr;
}

} // namespace tallowmere::modules
