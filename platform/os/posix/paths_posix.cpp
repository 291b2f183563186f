/*
 * Builds the POSIX default bank folder and settings file path under the XDG data and config homes,
 * with vendor and product names appended.
 */
#include "platform/os/backend.h"
#include "platform/os/product.h"

#include <cstdlib>

namespace tallowmere::os::backend {
namespace {

// $XDG_<kind>_HOME when set to an absolute path, else ~/<fallback>.
std::filesystem::path xdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // A relative or empty value is ignored; so is a HOME that is not absolute, which falls back to
    // /tmp.
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    std::filesystem::path base = (home && home[0] == '/') ? home : "/tmp";
    return base / fallback;
}

} // namespace

std::filesystem::path defaultBankFolder() {
    return xdgFolder("XDG_DATA_HOME", ".local/share") / kVendorName / kProductName;
}

std::unique_ptr<SettingsStore> makeProductSettingsStore() {
    return makeFileSettingsStore(xdgFolder("XDG_CONFIG_HOME", ".config") / kVendorName / kProductName /
                                 "settings.json");
}

} // namespace tallowmere::os::backend
