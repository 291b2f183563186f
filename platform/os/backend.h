#pragma once
// What each OS backend (posix/, win32/) supplies to the shared code of this folder.
#include "platform/os/idle_timer.h"
#include "platform/os/settings_store.h"

#include <filesystem>
#include <memory>

namespace tallowmere::os::backend {

std::unique_ptr<SettingsStore> makeProductSettingsStore();
std::filesystem::path defaultBankFolder();

// The periodic part of IdleTimer: calls timer.tickNow() every period until stopped.
IdleTimer::Backend* startTimer(IdleTimer& timer, int periodMs);
// Returns once no tick runs any more, unless called from a tick itself.
void stopTimer(IdleTimer::Backend* backend);

} // namespace tallowmere::os::backend
