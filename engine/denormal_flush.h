#pragma once
// The denormal flush of the engine's recursive states.
#include <cmath>

// Added to and then taken from every recursive state after its update: a denormal state
// becomes exactly zero instead of slowing the processor down as it decays.
inline constexpr double kDenormalGuard = 1e-30;

inline double flushDenormal(double state) {
    // Without fast-math the compiler keeps (x + c) - c as written.
    state += kDenormalGuard;
    state -= kDenormalGuard;
    return state;
}

// flushDenormal for a state in a recursion. Adding and taking away the guard changes nothing
// from a magnitude of 2^-46 up (the guard is below half a unit in the last place there), so only
// smaller values go through it: the test runs beside the recursion, where the two additions
// would double the latency of every step.
[[gnu::always_inline]] inline double flushDenormalFast(double v) {
    if (std::fabs(v) >= 0x1p-46) [[likely]]
        return v;
    return flushDenormal(v);
}
