/*
 * Holds a process-wide flag that starts on and is only ever cleared; relaxed ordering suffices
 * because nothing else is published with it.
 */
#include "core/wheel_hook_flag.h"

#include <atomic>

namespace tallowmere {
namespace {

std::atomic<bool> gWheelHookEnabled{true};

} // namespace

bool wheelHookEnabled() { return gWheelHookEnabled.load(std::memory_order_relaxed); }

void disableWheelHook() { gWheelHookEnabled.store(false, std::memory_order_relaxed); }

} // namespace tallowmere
