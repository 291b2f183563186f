/*
 * Returns milliseconds since the first real-clock reading, taken from steady_clock, unless a test
 * has installed a clock function, which then answers every call until null is stored again.
 */
#include "platform/os/clock.h"

#include <atomic>
#include <chrono>

namespace tallowmere::os {
namespace {

std::atomic<ClockFunction> gTestClock{nullptr};

std::uint64_t realClock() {
    using namespace std::chrono;
    // Set on the first call only, so the first real reading is always 0.
    static const steady_clock::time_point start = steady_clock::now();
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

} // namespace

std::uint64_t monotonicMilliseconds() {
    if (ClockFunction clock = gTestClock.load(std::memory_order_relaxed))
        return clock();
    return realClock();
}

void setClockForTesting(ClockFunction clock) { gTestClock.store(clock, std::memory_order_relaxed); }

} // namespace tallowmere::os
