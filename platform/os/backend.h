#pragma once
// What each OS backend (posix/, win32/) supplies to the shared code of this folder.
#include "platform/os/settings_store.h"

#include <filesystem>
#include <memory>

namespace tallowmere::os::backend {

std::unique_ptr<SettingsStore> makeProductSettingsStore();
std::filesystem::path defaultBankFolder();

} // namespace tallowmere::os::backend
