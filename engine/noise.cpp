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

// 16807^4 mod (2^31 - 1): four steps at once.
constexpr int64_t kFourSteps = int64_t{16807} * 16807 % kModulus * 16807 % kModulus * 16807 % kModulus;

// The uniform values of the next kTrials trials from the in-range state s: trial t takes x from
// state 2t + 1 and y from state 2t + 2 after s, and ends[t] is the state after its y. Four
// chains, each four steps apart, run side by side; the states are the same integers as step by
// step, so the values are the same bits.
void drawTrials(int32_t s, double* xs, double* ys, int32_t* ends) {
#if defined(__SSE2__)
    const int32_t s1 = advanceInRange(s), s2 = advanceInRange(s1), s3 = advanceInRange(s2), s4 = advanceInRange(s3);
    // Lanes of 64 bits, the state in the low half: x of trials 2k and 2k + 1, and their y.
    __m128i x = _mm_set_epi64x(s3, s1), y = _mm_set_epi64x(s4, s2);
    const __m128i steps = _mm_set1_epi64x(kFourSteps), modulus = _mm_set1_epi64x(kModulus);
    // s * 16807^4 < 2^62; two folds of the high bits onto the low ones leave it below 2^31 - 1
    // (it is never a multiple of the modulus).
    const auto advance4 = [&](__m128i v) {
        const __m128i p = _mm_mul_epu32(v, steps);
        const __m128i f = _mm_add_epi64(_mm_and_si128(p, modulus), _mm_srli_epi64(p, 31));
        return _mm_add_epi64(_mm_and_si128(f, modulus), _mm_srli_epi64(f, 31));
    };
    const __m128d scale = _mm_set1_pd(kScale), two = _mm_set1_pd(2.0), one = _mm_set1_pd(1.0);
    const auto uniform = [&](__m128i v) {
        const __m128d u = _mm_cvtepi32_pd(_mm_shuffle_epi32(v, _MM_SHUFFLE(3, 1, 2, 0)));
        return _mm_sub_pd(_mm_mul_pd(two, _mm_mul_pd(u, scale)), one);
    };
    for (int t = 0; t < kTrials; t += 2) {
        _mm_storeu_pd(xs + t, uniform(x));
        _mm_storeu_pd(ys + t, uniform(y));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ends + t), _mm_shuffle_epi32(y, _MM_SHUFFLE(3, 1, 2, 0)));
        x = advance4(x);
        y = advance4(y);
    }
#else
    for (int t = 0; t < kTrials; ++t) {
        s = advanceInRange(s);
        xs[t] = 2.0 * (s * kScale) - 1.0;
        s = advanceInRange(s);
        ys[t] = 2.0 * (s * kScale) - 1.0;
        ends[t] = s;
    }
#endif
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
        drawTrials(s, xs, ys, ends);
        s = ends[kTrials - 1];
        // The accepted trials packed in order.
        int accepted = 0;
        for (int t = 0; t < kTrials; ++t) {
            const double x = xs[t], y = ys[t];
            const double r = x * x + y * y;
            xs[accepted] = x;
            ys[accepted] = y;
            ends[accepted] = ends[t];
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
