#pragma once
// Inline exp and log for per-sample loops.
//
// A call into the maths library costs more than the function itself there: every
// floating-point register is caller-saved, so the states and coefficients a loop keeps in
// registers are spilled and reloaded around each call. These are table-driven, branch-free
// and accurate to about one part in 10^15, with no division; they rely on the default
// rounding to nearest and on nothing of the instruction set. Their tables are built at
// compile time.
//
// Each comes as well for a pair of doubles (SSE2 on x86-64, the compiler's generic vectors
// elsewhere) doing exactly the same operations, so both give the same bits for the same
// argument and a loop may mix them.
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tallowmere::fastmath {

// Two doubles, or two 64-bit integers, in one register. A comparison of two Double2 gives an
// Int2 mask (all ones where true).
using Double2 = double __attribute__((vector_size(16)));
using Int2 = std::int64_t __attribute__((vector_size(16)));
using UInt2 = std::uint64_t __attribute__((vector_size(16)));

// a > b ? a : b and a < b ? a : b in each lane (b where either is NaN). Written with the
// instructions themselves: the compiler turns these conditions into a compare and three logic
// operations when b is a constant.
[[gnu::always_inline]] inline Double2 laneMax(Double2 a, Double2 b) {
#if defined(__SSE2__)
    return _mm_max_pd(a, b);
#else
    return a > b ? a : b;
#endif
}

[[gnu::always_inline]] inline Double2 laneMin(Double2 a, Double2 b) {
#if defined(__SSE2__)
    return _mm_min_pd(a, b);
#else
    return a < b ? a : b;
#endif
}

inline constexpr int kExpTableBits = 5;
inline constexpr int kExpTableSize = 1 << kExpTableBits;
inline constexpr int kLogTableBits = 7;
inline constexpr int kLogTableSize = 1 << kLogTableBits;

// e^x by its Taylor series, in extended precision where the platform has it; for the tables.
constexpr long double seriesExp(long double x) {
    long double term = 1.0L, sum = 1.0L;
    for (int n = 1; n < 40; ++n) {
        term *= x / n;
        sum += term;
    }
    return sum;
}

// ln c for c in [1, 2) as 2*atanh((c - 1)/(c + 1)); for the tables.
constexpr long double seriesLog(long double c) {
    const long double s = (c - 1.0L) / (c + 1.0L);
    long double power = s, sum = 0.0L;
    for (int n = 1; n < 120; n += 2) {
        sum += power / n;
        power *= s * s;
    }
    return 2.0L * sum;
}

struct ExpTable {
    double twoPow[kExpTableSize]; // 2^(j/32)
};

struct LogTable {
    double inverse[kLogTableSize]; // 1/c_j for the centre c_j of mantissa interval j
    double logOf[kLogTableSize];   // ln of that exact inverse's reciprocal
};

constexpr ExpTable makeExpTable() {
    ExpTable t{};
    for (int j = 0; j < kExpTableSize; ++j)
        t.twoPow[j] = static_cast<double>(seriesExp(j * std::numbers::ln2_v<long double> / kExpTableSize));
    return t;
}

constexpr LogTable makeLogTable() {
    LogTable t{};
    for (int j = 0; j < kLogTableSize; ++j) {
        const long double centre = 1.0L + (j + 0.5L) / kLogTableSize;
        t.inverse[j] = static_cast<double>(1.0L / centre);
        // The log of 1/inverse as stored, so that m*inverse - 1 is exactly what is left over.
        t.logOf[j] = static_cast<double>(-seriesLog(2.0L * t.inverse[j]) + std::numbers::ln2_v<long double>);
    }
    return t;
}

inline constexpr ExpTable kExpTable = makeExpTable();
inline constexpr LogTable kLogTable = makeLogTable();

// ln 2/32 split so that n*high is exact for every n that occurs.
inline constexpr double kExpStep = std::numbers::ln2 / kExpTableSize;
inline constexpr double kExpStepHigh = std::bit_cast<double>(std::bit_cast<std::uint64_t>(kExpStep) & ~0xFFFFFFull);
inline constexpr double kExpStepLow =
    static_cast<double>(std::numbers::ln2_v<long double> / kExpTableSize - kExpStepHigh);
inline constexpr double kLn2High =
    std::bit_cast<double>(std::bit_cast<std::uint64_t>(std::numbers::ln2) & ~0xFFFFFFull);
inline constexpr double kLn2Low = static_cast<double>(std::numbers::ln2_v<long double> - kLn2High);

// Adding 1.5*2^52 rounds to a whole number (to nearest) and leaves it in the low bits, exactly
// for magnitudes below 2^51.
inline constexpr double kRoundMagic = 0x1.8p52;
inline constexpr std::int64_t kRoundMagicBits = std::bit_cast<std::int64_t>(kRoundMagic);
// e^x is cut to [-kExpLimit, kExpLimit]: its result is then always a positive normal number.
inline constexpr double kExpLimit = 700.0;
// A biased exponent e placed in the low bits of 2^52 reads as 2^52 + e.
inline constexpr std::uint64_t kTwoPow52Bits = 0x4330000000000000ull;
inline constexpr double kExponentBias = 0x1p52 + 1023.0;

// e^r - 1 - r for |r| <= ln2/64, to r^6: the remainder is below 1e-17.
template <class T>
[[gnu::always_inline]] inline T expTail(T r) {
    const T r2 = r * r;
    return r2 * ((0.5 + r * (1.0 / 6)) + r2 * ((1.0 / 24 + r * (1.0 / 120)) + r2 * (1.0 / 720)));
}

// ln(1 + r) - r for |r| below 1/256, to r^7: the remainder is below 1e-18.
template <class T>
[[gnu::always_inline]] inline T logTail(T r) {
    const T r2 = r * r;
    return r2 * ((-0.5 + r * (1.0 / 3)) + r2 * ((-0.25 + r * 0.2) + r2 * (-1.0 / 6 + r * (1.0 / 7))));
}

} // namespace tallowmere::fastmath

// e^x. Arguments are cut to [-700, 700] (NaN counts as -700), so the result is always a
// positive normal number.
[[gnu::always_inline]] inline double fastExp(double x) {
    using namespace tallowmere::fastmath;
    if (!(x > -kExpLimit))
        x = -kExpLimit;
    if (x > kExpLimit)
        x = kExpLimit;
    // x = (32k + j)*ln2/32 + r with |r| <= ln2/64: e^x = 2^k * 2^(j/32) * e^r.
    const double rounded = x * (kExpTableSize / std::numbers::ln2) + kRoundMagic;
    const double nd = rounded - kRoundMagic;
    const std::int64_t n = std::bit_cast<std::int64_t>(rounded) - kRoundMagicBits;
    const double r = (x - nd * kExpStepHigh) - nd * kExpStepLow;
    const double p = (1.0 + r) + expTail(r);
    // 2^k from k + 1023 in the exponent bits; n is above -1023*32, so the sum is positive.
    const auto biased = static_cast<std::uint64_t>(n + 1023 * kExpTableSize) >> kExpTableBits;
    const double scale = std::bit_cast<double>(biased << 52);
    return kExpTable.twoPow[n & (kExpTableSize - 1)] * p * scale;
}

// ln x for positive normal x (zero, negative, subnormal and non-finite x are not handled).
[[gnu::always_inline]] inline double fastLog(double x) {
    using namespace tallowmere::fastmath;
    // x = 2^e * m with m in [1, 2); the top mantissa bits pick the interval of m, whose
    // tabulated inverse leaves m*inverse = 1 + r with |r| below 1/256.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const double ed = std::bit_cast<double>((bits >> 52) | kTwoPow52Bits) - kExponentBias;
    const auto j = static_cast<int>((bits >> (52 - kLogTableBits)) & (kLogTableSize - 1));
    const double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    const double r = m * kLogTable.inverse[j] - 1.0;
    return (ed * kLn2High + kLogTable.logOf[j]) + (ed * kLn2Low + r + logTail(r));
}

// fastExp of both lanes.
[[gnu::always_inline]] inline tallowmere::fastmath::Double2 fastExp(tallowmere::fastmath::Double2 x) {
    using namespace tallowmere::fastmath;
    const Double2 lowest = {-kExpLimit, -kExpLimit}, highest = {kExpLimit, kExpLimit};
    x = laneMin(laneMax(x, lowest), highest); // NaN takes the lowest
    const Double2 rounded = x * (kExpTableSize / std::numbers::ln2) + kRoundMagic;
    const Double2 nd = rounded - kRoundMagic;
    const Int2 n = std::bit_cast<Int2>(rounded) - kRoundMagicBits;
    const Double2 r = (x - nd * kExpStepHigh) - nd * kExpStepLow;
    const Double2 p = (1.0 + r) + expTail(r);
    const UInt2 biased = std::bit_cast<UInt2>(n + 1023 * kExpTableSize) >> kExpTableBits;
    const Double2 scale = std::bit_cast<Double2>(biased << 52);
    const Int2 j = n & (kExpTableSize - 1);
    const Double2 table = {kExpTable.twoPow[j[0]], kExpTable.twoPow[j[1]]};
    return table * p * scale;
}

// fastLog of both lanes.
[[gnu::always_inline]] inline tallowmere::fastmath::Double2 fastLog(tallowmere::fastmath::Double2 x) {
    using namespace tallowmere::fastmath;
    const UInt2 bits = std::bit_cast<UInt2>(x);
    const Double2 ed = std::bit_cast<Double2>((bits >> 52) | kTwoPow52Bits) - kExponentBias;
    const UInt2 j = (bits >> (52 - kLogTableBits)) & (kLogTableSize - 1);
    const Double2 m = std::bit_cast<Double2>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    const Double2 inverse = {kLogTable.inverse[j[0]], kLogTable.inverse[j[1]]};
    const Double2 logOf = {kLogTable.logOf[j[0]], kLogTable.logOf[j[1]]};
    const Double2 r = m * inverse - 1.0;
    return (ed * kLn2High + logOf) + (ed * kLn2Low + r + logTail(r));
}
