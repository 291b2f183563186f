#pragma once
// Inline exp and log for per-sample loops.
//
// A call into the maths library costs more than the function itself there: every
// floating-point register is caller-saved, so the states and coefficients a loop keeps in
// registers are spilled and reloaded around each call. These are table-driven, branch-free
// and accurate to about one part in 10^15, with no division and no rounding-mode or
// instruction-set assumptions. Their tables are built at compile time.
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tallowmere::fastmath {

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
        t.twoPow[j] = static_cast<double>(
            seriesExp(j * std::numbers::ln2_v<long double> / kExpTableSize));
    return t;
}

constexpr LogTable makeLogTable() {
    LogTable t{};
    for (int j = 0; j < kLogTableSize; ++j) {
        const long double centre = 1.0L + (j + 0.5L) / kLogTableSize;
        t.inverse[j] = static_cast<double>(1.0L / centre);
        // The log of 1/inverse as stored, so that m*inverse - 1 is exactly what is left over.
        t.logOf[j] = static_cast<double>(-seriesLog(2.0L * t.inverse[j]) +
                                         std::numbers::ln2_v<long double>);
    }
    return t;
}

inline constexpr ExpTable kExpTable = makeExpTable();
inline constexpr LogTable kLogTable = makeLogTable();

// ln 2/32 split so that n*high is exact for every n that occurs.
inline constexpr double kExpStep = std::numbers::ln2 / kExpTableSize;
inline constexpr double kExpStepHigh =
    std::bit_cast<double>(std::bit_cast<std::uint64_t>(kExpStep) & ~0xFFFFFFull);
inline constexpr double kExpStepLow = static_cast<double>(
    std::numbers::ln2_v<long double> / kExpTableSize - kExpStepHigh);
inline constexpr double kLn2High =
    std::bit_cast<double>(std::bit_cast<std::uint64_t>(std::numbers::ln2) & ~0xFFFFFFull);
inline constexpr double kLn2Low =
    static_cast<double>(std::numbers::ln2_v<long double> - kLn2High);

} // namespace tallowmere::fastmath

// e^x. Arguments are cut to [-700, 700] (NaN counts as -700), so the result is always a
// positive normal number.
[[gnu::always_inline]] inline double fastExp(double x) {
    using namespace tallowmere::fastmath;
    if (!(x > -700.0))
        x = -700.0;
    if (x > 700.0)
        x = 700.0;
    // x = (32k + j)*ln2/32 + r with |r| <= ln2/64: e^x = 2^k * 2^(j/32) * e^r.
    const double scaled = x * (kExpTableSize / std::numbers::ln2);
    const auto n = static_cast<std::int64_t>(scaled + std::copysign(0.5, scaled)); // nearest
    const double nd = static_cast<double>(n);
    const double r = (x - nd * kExpStepHigh) - nd * kExpStepLow;
    const auto j = static_cast<int>(n & (kExpTableSize - 1));
    const std::int64_t k = (n - j) / kExpTableSize;
    // e^r to r^6: the remainder is below 1e-17 for |r| <= ln2/64.
    const double r2 = r * r;
    const double p = (1.0 + r) + r2 * ((0.5 + r * (1.0 / 6)) +
                                       r2 * ((1.0 / 24 + r * (1.0 / 120)) + r2 * (1.0 / 720)));
    const double scale = std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
    return kExpTable.twoPow[j] * p * scale;
}

// ln x for positive normal x (zero, negative, subnormal and non-finite x are not handled).
[[gnu::always_inline]] inline double fastLog(double x) {
    using namespace tallowmere::fastmath;
    // x = 2^e * m with m in [1, 2); the top mantissa bits pick the interval of m, whose
    // tabulated inverse leaves m*inverse = 1 + r with |r| below 1/256.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const auto e = static_cast<int>(bits >> 52) - 1023;
    const auto j = static_cast<int>((bits >> (52 - kLogTableBits)) & (kLogTableSize - 1));
    const double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    const double r = m * kLogTable.inverse[j] - 1.0;
    // ln(1 + r) to r^7: the remainder is below 1e-18.
    const double r2 = r * r;
    const double p = r2 * ((-0.5 + r * (1.0 / 3)) +
                           r2 * ((-0.25 + r * 0.2) + r2 * (-1.0 / 6 + r * (1.0 / 7))));
    const double ed = e;
    return (ed * kLn2High + kLogTable.logOf[j]) + (ed * kLn2Low + r + p);
}
