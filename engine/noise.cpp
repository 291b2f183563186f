#include "engine/noise.h"

#include <cmath>

namespace {

// XOR-ed around the stored state so that a state of 0 does not stall the generator.
constexpr int32_t kMask = 123459876;
constexpr int32_t kModulus = 2147483647;  // 2^31 - 1
constexpr double kScale = 1.0 / kModulus;

// Minimal-standard multiplicative step, s = 16807*s mod (2^31 - 1), in Schrage's form so that
// no intermediate leaves 32 bits.
int32_t advance(int32_t s) {
    const int32_t k = s / 127773;
    s = 16807 * (s - k * 127773) - 2836 * k;
    if (s < 0)
        s += kModulus;
    return s;
}

} // namespace

double uniformStep(int32_t* state) {
    const int32_t s = advance(*state ^ kMask);
    *state = s ^ kMask;
    return s * kScale;
}

// Polar method: a uniform point in the unit disc (origin excluded) maps to two Gaussian values.
void makeNoiseSample(double* out1, double* out2, int32_t* state) {
    double x, y, r;
    do {
        int32_t s = *state ^ kMask;
        s = advance(s);
        x = 2.0 * (s * kScale) - 1.0;
        s = advance(s);
        y = 2.0 * (s * kScale) - 1.0;
        *state = s ^ kMask;
        r = x * x + y * y;
    } while (r == 0.0 || r >= 1.0);
    const double f = std::sqrt(-2.0 * std::log(r) / r);
    *out1 = f * x;
    *out2 = f * y;
}
