#include "engine/noise.h"

#include "engine/fast_math.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// XOR-ed around the stored state so that a state of 0 does not stall the generator.
constexpr int32_t kMask = 123459876;
constexpr int32_t kModulus = 2147483647; // 2^31 - 1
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

// The same step for 0 < s < 2^31 - 1, where the product has at most 46 bits: 2^31 = 1 mod
// (2^31 - 1) folds its high bits onto its low ones, without the division.
int32_t advanceInRange(int32_t s) {
    const int64_t product = int64_t{16807} * s;
    int64_t folded = (product & kModulus) + (product >> 31);
    if (folded >= kModulus)
        folded -= kModulus;
    return static_cast<int32_t>(folded);
}

// Trials drawn at a time by makeNoiseSamples.
constexpr int kTrials = 32;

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

// The trials come first, each x and y with its disc test; the accepted ones are packed in order and
// transformed together. A state the generator cannot reach itself (set from outside) takes the
// plain form, which copes with any value.
void makeNoiseSamples(double* out1, double* out2, int count, int32_t* state) {
    using tallowmere::fastmath::Double2;
    int done = 0;
    while (done < count) {
        int32_t s = *state ^ kMask;
        if (s <= 0 || s >= kModulus) {
            makeNoiseSample(&out1[done], &out2[done], state);
            ++done;
            continue;
        }
        double xs[kTrials], ys[kTrials];
        int32_t ends[kTrials];
        int accepted = 0;
        for (int t = 0; t < kTrials; ++t) {
            s = advanceInRange(s);
            const double x = 2.0 * (s * kScale) - 1.0;
            s = advanceInRange(s);
            const double y = 2.0 * (s * kScale) - 1.0;
            const double r = x * x + y * y;
            xs[accepted] = x;
            ys[accepted] = y;
            ends[accepted] = s;
            accepted += r != 0.0 && r < 1.0;
        }
        // Rejected trials after the last pair used are drawn again by the next round, which
        // rejects them again: the state moves on only to the end of that pair.
        const int take = std::min(accepted, count - done);
        *state = (take > 0 ? ends[take - 1] : s) ^ kMask;
        int k = 0;
        for (; k + 2 <= take; k += 2) {
            const Double2 x = {xs[k], xs[k + 1]}, y = {ys[k], ys[k + 1]};
            const Double2 r = x * x + y * y;
            const Double2 q = -2.0 * fastLog(r) / r;
#if defined(__SSE2__)
            const Double2 f = _mm_sqrt_pd(q);
#else
            const Double2 f = {std::sqrt(q[0]), std::sqrt(q[1])};
#endif
            const Double2 a = f * x, b = f * y;
            out1[done + k] = a[0];
            out1[done + k + 1] = a[1];
            out2[done + k] = b[0];
            out2[done + k + 1] = b[1];
        }
        for (; k < take; ++k) {
            const double r = xs[k] * xs[k] + ys[k] * ys[k];
            const double f = std::sqrt(-2.0 * fastLog(r) / r);
            out1[done + k] = f * xs[k];
            out2[done + k] = f * ys[k];
        }
        done += take;
    }
}
