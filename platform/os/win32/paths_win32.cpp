#include "platform/os/backend.h"
#include "platform/os/product.h"

#include <string>

namespace tallowmere::os::backend {

// The folder stays "C:\Program Files\..." whatever the system's own program folder is called:
// users and their saved paths know the bank folder by this name.
std::filesystem::path defaultBankFolder() {
    return std::filesystem::path(L"C:\\Program Files") / kVendorName / kProductName;
}

std::unique_ptr<SettingsStore> makeProductSettingsStore() {
    return makeRegistrySettingsStore(std::string("SOFTWARE\\") + kVendorName + "\\" + kProductName);
}

} // namespace tallowmere::os::backend
