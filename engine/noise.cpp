#include "engine/noise.h"

#include "engine/fast_math.h"

#include <algorithm>
#include <bit>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The wide path: AVX2 code built alongside and chosen when the module loads on a processor that runs
// it, so the module itself still asks for no more than SSE2. Not on Windows, where GCC cannot keep
// the stack aligned for the 32-byte registers it may spill.
#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define TALLOWMERE_WIDE_NOISE 1
#include <immintrin.h>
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

#if defined(__SSE2__)

namespace {

// The same step for 0 < s < 2^31 - 1, where the product has at most 46 bits: 2^31 = 1 mod
// (2^31 - 1) folds its high bits onto its low ones, without the division.
int32_t advanceInRange(int32_t s) {
    const int64_t product = int64_t{16807} * s;
    int64_t folded = (product & kModulus) + (product >> 31);
    if (folded >= kModulus)
        folded -= kModulus;
    return static_cast<int32_t>(folded);
}

// 16807^4 mod (2^31 - 1): four steps at once.
constexpr int64_t kFourSteps = int64_t{16807} * 16807 % kModulus * 16807 % kModulus * 16807 % kModulus;

// Trials drawn at a time. Each batch is drawn, then transformed, then packed: the transform of
// one trial is a long chain of dependent steps, and the trials of a batch overlap theirs.
constexpr int kTrials = 32;

// A batch of trials and their values. ends[t] is the state after trial t's y; r[t] = x^2 + y^2;
// bit t of accepted is set for a trial inside the unit disc (r < 1). r is never 0: x = 0 would
// need 2s/(2^31 - 1) within a rounding of 1, and for a whole s it is at least 1/(2^31 - 1) away.
struct Batch {
    alignas(32) double x[kTrials];
    alignas(32) double y[kTrials];
    alignas(32) double r[kTrials];
    alignas(32) int64_t ends[kTrials];
    alignas(32) double a[kTrials]; // f*x and f*y, f = sqrt(-2 ln(r)/r)
    alignas(32) double b[kTrials];
    uint32_t accepted;
};

// The trials that follow an in-range state. Trial t takes x from the state 2t + 1 and y from the
// state 2t + 2 steps on. Four chains, each four steps apart, run side by side; the states are the
// same integers as step by step, so the values are the same bits.
class TrialStream {
public:
    explicit TrialStream(int32_t s) {
        const int32_t s1 = advanceInRange(s), s2 = advanceInRange(s1), s3 = advanceInRange(s2);
        const int32_t s4 = advanceInRange(s3);
        x_ = _mm_set_epi64x(s3, s1);
        y_ = _mm_set_epi64x(s4, s2);
    }

    void next(Batch& batch) {
        uint32_t accepted = 0;
        for (int t = 0; t < kTrials; t += 2) {
            const __m128d x = uniform(x_), y = uniform(y_);
            _mm_store_pd(batch.x + t, x);
            _mm_store_pd(batch.y + t, y);
            _mm_store_si128(reinterpret_cast<__m128i*>(batch.ends + t), y_);
            const __m128d r = _mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y));
            _mm_store_pd(batch.r + t, r);
            accepted |= static_cast<uint32_t>(_mm_movemask_pd(_mm_cmplt_pd(r, _mm_set1_pd(1.0)))) << t;
            x_ = advanceFour(x_);
            y_ = advanceFour(y_);
        }
        batch.accepted = accepted;
    }

private:
    // s * 16807^4 < 2^62; two folds of the high bits onto the low ones leave it below 2^31 - 1
    // (it is never a multiple of the modulus).
    static __m128i advanceFour(__m128i v) {
        const __m128i steps = _mm_set1_epi64x(kFourSteps), modulus = _mm_set1_epi64x(kModulus);
        const __m128i p = _mm_mul_epu32(v, steps);
        const __m128i f = _mm_add_epi64(_mm_and_si128(p, modulus), _mm_srli_epi64(p, 31));
        return _mm_add_epi64(_mm_and_si128(f, modulus), _mm_srli_epi64(f, 31));
    }

    // 2*(s/(2^31 - 1)) - 1; scaling by 2 commutes with the rounding, so one multiply by the doubled
    // scale gives the same bits.
    static __m128d uniform(__m128i v) {
        const __m128d s = _mm_cvtepi32_pd(_mm_shuffle_epi32(v, _MM_SHUFFLE(3, 1, 2, 0)));
        return _mm_sub_pd(_mm_mul_pd(s, _mm_set1_pd(2.0 * kScale)), _mm_set1_pd(1.0));
    }

    __m128i x_, y_;
};

// The transforms run on every trial of a batch, outside ones too (their r is below 2, their q at
// most 0: the square root of its size keeps them ordinary numbers, as a host may have unmasked
// floating-point exceptions). Kept out of line: inlined into the batch loop they were scheduled
// into a chain that took twice as long.
[[gnu::noinline]] void transformExact(Batch& batch) {
    using tallowmere::fastmath::Double2;
    for (int t = 0; t < kTrials; t += 2) {
        const Double2 r = _mm_load_pd(batch.r + t);
        const Double2 q = -2.0 * fastLog(r) / r;
        const __m128d f = _mm_sqrt_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), q));
        _mm_store_pd(batch.a + t, _mm_mul_pd(f, _mm_load_pd(batch.x + t)));
        _mm_store_pd(batch.b + t, _mm_mul_pd(f, _mm_load_pd(batch.y + t)));
    }
}

// The same in single precision, four trials at once. ln r = e*ln 2 + ln m with m in [sqrt(1/2),
// sqrt(2)), and ln m = 2*atanh(s), s = (m - 1)/(m + 1), |s| <= 0.1716, by its series to s^9 (the
// rest is below 3e-9 of it). For r in [sqrt(1/2), 1) m - 1 is r - 1 taken in double precision,
// where it is exact, so ln r keeps its relative precision as r approaches 1. Every step of the
// chain loses at most about 7e-7 relatively; the largest value, about 9.2, is then off by less
// than 6e-6: within kCoarseNoiseError.
[[gnu::noinline]] void transformCoarse(Batch& batch) {
    const __m128d one = _mm_set1_pd(1.0);
    for (int t = 0; t < kTrials; t += 4) {
        const __m128d r01 = _mm_load_pd(batch.r + t), r23 = _mm_load_pd(batch.r + t + 2);
        const __m128 rf = _mm_movelh_ps(_mm_cvtpd_ps(r01), _mm_cvtpd_ps(r23));
        const __m128 belowOne = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(r01, one)), _mm_cvtpd_ps(_mm_sub_pd(r23, one)));

        // r = 2^e * m (r is positive and normal in single precision: at least about 4e-19, below 2).
        const __m128i bits = _mm_castps_si128(rf);
        __m128i e = _mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127));
        __m128i m = _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F800000));
        const __m128i high = _mm_castps_si128(_mm_cmpgt_ps(_mm_castsi128_ps(m), _mm_set1_ps(1.41421356f)));
        m = _mm_sub_epi32(m, _mm_and_si128(high, _mm_set1_epi32(0x00800000))); // m/2
        e = _mm_sub_epi32(e, high);                                            // e + 1
        const __m128 upperOctave = _mm_castsi128_ps(_mm_cmpeq_epi32(e, _mm_setzero_si128()));
        const __m128 mMinusOne =
            _mm_or_ps(_mm_and_ps(upperOctave, belowOne),
                      _mm_andnot_ps(upperOctave, _mm_sub_ps(_mm_castsi128_ps(m), _mm_set1_ps(1.0f))));

        const __m128 mPlusOne = _mm_add_ps(mMinusOne, _mm_set1_ps(2.0f));
        const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), _mm_mul_ps(mPlusOne, rf)); // 1/((m + 1)*r)
        const __m128 s = _mm_mul_ps(_mm_mul_ps(mMinusOne, rf), inverse);
        const __m128 z = _mm_mul_ps(s, s);
        __m128 series = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(2.0f / 9.0f), z), _mm_set1_ps(2.0f / 7.0f));
        series = _mm_add_ps(_mm_mul_ps(series, z), _mm_set1_ps(2.0f / 5.0f));
        series = _mm_add_ps(_mm_mul_ps(series, z), _mm_set1_ps(2.0f / 3.0f));
        series = _mm_add_ps(_mm_mul_ps(series, z), _mm_set1_ps(2.0f));
        const __m128 logR =
            _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(e), _mm_set1_ps(0.693147181f)), _mm_mul_ps(s, series));
        // -2 ln(r)/r, with 1/r = (m + 1)*inverse.
        const __m128 q = _mm_mul_ps(_mm_mul_ps(logR, _mm_set1_ps(-2.0f)), _mm_mul_ps(mPlusOne, inverse));
        const __m128 f = _mm_sqrt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), q));
        const __m128d f01 = _mm_cvtps_pd(f), f23 = _mm_cvtps_pd(_mm_movehl_ps(f, f));
        _mm_store_pd(batch.a + t, _mm_mul_pd(f01, _mm_load_pd(batch.x + t)));
        _mm_store_pd(batch.b + t, _mm_mul_pd(f01, _mm_load_pd(batch.y + t)));
        _mm_store_pd(batch.a + t + 2, _mm_mul_pd(f23, _mm_load_pd(batch.x + t + 2)));
        _mm_store_pd(batch.b + t + 2, _mm_mul_pd(f23, _mm_load_pd(batch.y + t + 2)));
    }
}

#if defined(TALLOWMERE_WIDE_NOISE)

// Checked once, when the module loads (the processor and whether the system keeps its registers).
const bool kWideVectors = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// 16807^8 mod (2^31 - 1): eight steps at once.
constexpr int64_t kEightSteps = kFourSteps * kFourSteps % kModulus;

// TrialStream with four chains each eight steps apart: the same states, so the same bits.
class WideTrialStream {
public:
    [[gnu::target("avx2")]] explicit WideTrialStream(int32_t s) {
        int32_t states[8];
        for (int i = 0; i < 8; ++i)
            states[i] = s = advanceInRange(s);
        x_ = _mm256_set_epi64x(states[6], states[4], states[2], states[0]);
        y_ = _mm256_set_epi64x(states[7], states[5], states[3], states[1]);
    }

    [[gnu::target("avx2")]] void next(Batch& batch) {
        uint32_t accepted = 0;
        for (int t = 0; t < kTrials; t += 4) {
            const __m256d x = uniform(x_), y = uniform(y_);
            _mm256_store_pd(batch.x + t, x);
            _mm256_store_pd(batch.y + t, y);
            _mm256_store_si256(reinterpret_cast<__m256i*>(batch.ends + t), y_);
            const __m256d r = _mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y));
            _mm256_store_pd(batch.r + t, r);
            accepted |= static_cast<uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(r, _mm256_set1_pd(1.0), _CMP_LT_OQ)))
                        << t;
            x_ = advanceEight(x_);
            y_ = advanceEight(y_);
        }
        batch.accepted = accepted;
    }

private:
    [[gnu::target("avx2")]] static __m256i advanceEight(__m256i v) {
        const __m256i steps = _mm256_set1_epi64x(kEightSteps), modulus = _mm256_set1_epi64x(kModulus);
        const __m256i p = _mm256_mul_epu32(v, steps);
        const __m256i f = _mm256_add_epi64(_mm256_and_si256(p, modulus), _mm256_srli_epi64(p, 31));
        return _mm256_add_epi64(_mm256_and_si256(f, modulus), _mm256_srli_epi64(f, 31));
    }

    [[gnu::target("avx2")]] static __m256d uniform(__m256i v) {
        const __m256i low = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
        const __m256d s = _mm256_cvtepi32_pd(_mm256_castsi256_si128(low));
        return _mm256_sub_pd(_mm256_mul_pd(s, _mm256_set1_pd(2.0 * kScale)), _mm256_set1_pd(1.0));
    }

    __m256i x_, y_;
};

// transformCoarse eight trials at once: the same operations on every lane, so the same bits.
[[gnu::target("avx2")]] void transformCoarseWide(Batch& batch) {
    const __m256d one = _mm256_set1_pd(1.0);
    for (int t = 0; t < kTrials; t += 8) {
        const __m256d r0 = _mm256_load_pd(batch.r + t), r1 = _mm256_load_pd(batch.r + t + 4);
        const __m256 rf = _mm256_set_m128(_mm256_cvtpd_ps(r1), _mm256_cvtpd_ps(r0));
        const __m256 belowOne =
            _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(r1, one)), _mm256_cvtpd_ps(_mm256_sub_pd(r0, one)));
        const __m256i bits = _mm256_castps_si256(rf);
        __m256i e = _mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127));
        __m256i m =
            _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x007FFFFF)), _mm256_set1_epi32(0x3F800000));
        const __m256i high =
            _mm256_castps_si256(_mm256_cmp_ps(_mm256_castsi256_ps(m), _mm256_set1_ps(1.41421356f), _CMP_GT_OQ));
        m = _mm256_sub_epi32(m, _mm256_and_si256(high, _mm256_set1_epi32(0x00800000)));
        e = _mm256_sub_epi32(e, high);
        const __m256 upperOctave = _mm256_castsi256_ps(_mm256_cmpeq_epi32(e, _mm256_setzero_si256()));
        const __m256 mMinusOne =
            _mm256_or_ps(_mm256_and_ps(upperOctave, belowOne),
                         _mm256_andnot_ps(upperOctave, _mm256_sub_ps(_mm256_castsi256_ps(m), _mm256_set1_ps(1.0f))));
        const __m256 mPlusOne = _mm256_add_ps(mMinusOne, _mm256_set1_ps(2.0f));
        const __m256 inverse = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_mul_ps(mPlusOne, rf));
        const __m256 s = _mm256_mul_ps(_mm256_mul_ps(mMinusOne, rf), inverse);
        const __m256 z = _mm256_mul_ps(s, s);
        __m256 series = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f / 9.0f), z), _mm256_set1_ps(2.0f / 7.0f));
        series = _mm256_add_ps(_mm256_mul_ps(series, z), _mm256_set1_ps(2.0f / 5.0f));
        series = _mm256_add_ps(_mm256_mul_ps(series, z), _mm256_set1_ps(2.0f / 3.0f));
        series = _mm256_add_ps(_mm256_mul_ps(series, z), _mm256_set1_ps(2.0f));
        const __m256 logR =
            _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(e), _mm256_set1_ps(0.693147181f)), _mm256_mul_ps(s, series));
        const __m256 q = _mm256_mul_ps(_mm256_mul_ps(logR, _mm256_set1_ps(-2.0f)), _mm256_mul_ps(mPlusOne, inverse));
        const __m256 f = _mm256_sqrt_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), q));
        const __m256d f0 = _mm256_cvtps_pd(_mm256_castps256_ps128(f)),
                      f1 = _mm256_cvtps_pd(_mm256_extractf128_ps(f, 1));
        _mm256_store_pd(batch.a + t, _mm256_mul_pd(f0, _mm256_load_pd(batch.x + t)));
        _mm256_store_pd(batch.b + t, _mm256_mul_pd(f0, _mm256_load_pd(batch.y + t)));
        _mm256_store_pd(batch.a + t + 4, _mm256_mul_pd(f1, _mm256_load_pd(batch.x + t + 4)));
        _mm256_store_pd(batch.b + t + 4, _mm256_mul_pd(f1, _mm256_load_pd(batch.y + t + 4)));
    }
}

#endif

// count (at least 1) values from the in-range state s; returns the state after them. Rejected
// trials after the last value used are drawn again by the next call, which rejects them again:
// the state moves on only to the end of that value's trial.
template <class Stream, void (*kTransform)(Batch&)>
int32_t drawValues(double* out1, double* out2, int count, int32_t s) {
    Stream stream(s);
    Batch batch;
    int done = 0;
    for (;;) {
        stream.next(batch);
        uint32_t accepted = batch.accepted;
        if (accepted == 0)
            continue;
        kTransform(batch);
        if (count - done > kTrials) {
            // Every trial's values go to the next free place, and only an accepted one moves it
            // on: no branch on the acceptance. More values follow, so the state is not needed.
            for (int t = 0; t < kTrials; ++t) {
                out1[done] = batch.a[t];
                out2[done] = batch.b[t];
                done += static_cast<int>((accepted >> t) & 1);
            }
            continue;
        }
        while (accepted != 0) {
            const int t = std::countr_zero(accepted);
            accepted &= accepted - 1;
            out1[done] = batch.a[t];
            out2[done] = batch.b[t];
            if (++done == count)
                return static_cast<int32_t>(batch.ends[t]);
        }
    }
}

int32_t drawValues(double* out1, double* out2, int count, int32_t s, NoisePrecision precision, NoiseVectors vectors) {
    const bool coarse = precision == NoisePrecision::kCoarse;
#if defined(TALLOWMERE_WIDE_NOISE)
    if (vectors == NoiseVectors::kWidest && kWideVectors)
        return coarse ? drawValues<WideTrialStream, transformCoarseWide>(out1, out2, count, s)
                      : drawValues<WideTrialStream, transformExact>(out1, out2, count, s);
#endif
    return coarse ? drawValues<TrialStream, transformCoarse>(out1, out2, count, s)
                  : drawValues<TrialStream, transformExact>(out1, out2, count, s);
}

} // namespace

void makeNoiseSamples(double* out1, double* out2, int count, int32_t* state, NoisePrecision precision,
                      NoiseVectors vectors) {
    // A state the generator cannot reach itself (set from outside) takes the plain form, which
    // copes with any value, until it is in range.
    int done = 0;
    for (; done < count; ++done) {
        const int32_t s = *state ^ kMask;
        if (s > 0 && s < kModulus)
            break;
        makeNoiseSample(&out1[done], &out2[done], state);
    }
    if (done == count)
        return;
    const int32_t s = *state ^ kMask;
    *state = drawValues(out1 + done, out2 + done, count - done, s, precision, vectors) ^ kMask;
}

#else

void makeNoiseSamples(double* out1, double* out2, int count, int32_t* state, NoisePrecision, NoiseVectors) {
    for (int i = 0; i < count; ++i)
        makeNoiseSample(&out1[i], &out2[i], state);
}

#endif
