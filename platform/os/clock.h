#pragma once
// A monotonic millisecond clock (never CPU time), counted from the first use in the process.
#include <cstdint>

namespace tallowmere::os {

std::uint64_t monotonicMilliseconds();

// Tests inject a clock; null restores the real one.
using ClockFunction = std::uint64_t (*)();
void setClockForTesting(ClockFunction clock);

} // namespace tallowmere::os
