/*
 * Compares fastExp and fastLog with the standard library to within about one rounding: relative
 * error for exp, and error scaled by max(1, |ln x|) for log. It also checks that fastExp clamps
 * its argument to [-700, 700], sending NaN to the lower end, and that the two-lane Double2
 * overloads return the scalar results bit for bit. Fixed seeds make any failing argument
 * reproducible.
 */
#include "engine/fast_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

TEST(FastMath, ExpMatchesTheLibrary) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> wide(-700.0, 700.0), narrow(-40.0, 40.0);
    for (int i = 0; i < 200000; ++i) {
        // Odd iterations cover nearly the whole range where exp is finite, and even ones cover
        // moderate arguments more densely.
        const double x = i % 2 ? wide(rng) : narrow(rng);
        ASSERT_NEAR(fastExp(x) / std::exp(x), 1.0, 1e-15) << x;
    }
    EXPECT_EQ(fastExp(0.0), 1.0);
    for (double x : {1.0, -1.0, 0.5 * std::log(2.0), 1e-300, -1e-300, 700.0, -700.0})
        EXPECT_NEAR(fastExp(x) / std::exp(x), 1.0, 1e-15) << x;
}

TEST(FastMath, ExpKeepsOutOfRangeArgumentsFinite) {
    EXPECT_EQ(fastExp(1e6), fastExp(700.0));
    EXPECT_EQ(fastExp(-1e6), fastExp(-700.0));
    // A NaN argument gives the same result as the lower clamp.
    EXPECT_EQ(fastExp(std::numeric_limits<double>::quiet_NaN()), fastExp(-700.0));
    // The clamp keeps exp(-700) a positive normal value rather than zero.
    EXPECT_GT(fastExp(-700.0), 0.0);
    EXPECT_TRUE(std::isfinite(fastExp(std::numeric_limits<double>::infinity())));
}

TEST(FastMath, LogMatchesTheLibrary) {
    std::mt19937_64 rng(12);
    std::uniform_real_distribution<double> exponent(-300.0, 300.0), nearOne(0.9, 1.1);
    for (int i = 0; i < 200000; ++i) {
        // Odd iterations spread x from 1e-300 to 1e300 on a log scale. Even ones sit near 1, where
        // ln x is close to 0 and a purely relative bound would be too strict.
        const double x = i % 2 ? std::pow(10.0, exponent(rng)) : nearOne(rng);
        // Absolute accuracy: what a level in dB needs, also where ln x is close to 0.
        ASSERT_NEAR(fastLog(x), std::log(x), 4e-16 * std::max(1.0, std::fabs(std::log(x)))) << x;
    }
    EXPECT_EQ(fastLog(1.0), 0.0);
    for (double x : {2.0, 0.5, 1e-10, 1e100, std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                     std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0)})
        EXPECT_NEAR(fastLog(x), std::log(x), 4e-16 * std::max(1.0, std::fabs(std::log(x)))) << x;
}

// The two-lane versions do the same operations: a loop may mix them with the scalar ones.
TEST(FastMath, PairsGiveTheScalarResultsBitForBit) {
    using tallowmere::fastmath::Double2;
    // Compares bit patterns, so NaN results count as equal to each other, while 0.0 and -0.0 count
    // as different.
    const auto same = [](double a, double b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    };
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> wide(-800.0, 800.0), exponent(-300.0, 300.0);
    std::vector<double> expArgs = {0.0,
                                   -0.0,
                                   700.0,
                                   -700.0,
                                   1e6,
                                   -1e6,
                                   std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity()};
    std::vector<double> logArgs = {1.0,
                                   2.0,
                                   0.5,
                                   1e-10,
                                   std::numeric_limits<double>::min(),
                                   std::numeric_limits<double>::max(),
                                   std::nextafter(1.0, 0.0)};
    for (int i = 0; i < 100000; ++i) {
        // Every third argument is divided by 100, which packs more samples into [-8, 8].
        expArgs.push_back(wide(rng) / (i % 3 ? 1.0 : 100.0));
        logArgs.push_back(std::pow(10.0, exponent(rng)));
    }
    // The pairs overlap, so every argument except the first and last runs in both lanes, including
    // the special values at the front.
    for (size_t i = 0; i + 1 < expArgs.size(); ++i) {
        const Double2 e = fastExp(Double2{expArgs[i], expArgs[i + 1]});
        ASSERT_TRUE(same(e[0], fastExp(expArgs[i])) && same(e[1], fastExp(expArgs[i + 1])))
            << expArgs[i] << " " << expArgs[i + 1];
    }
    for (size_t i = 0; i + 1 < logArgs.size(); ++i) {
        const Double2 l = fastLog(Double2{logArgs[i], logArgs[i + 1]});
        ASSERT_TRUE(same(l[0], fastLog(logArgs[i])) && same(l[1], fastLog(logArgs[i + 1])))
            << logArgs[i] << " " << logArgs[i + 1];
    }
}

} // namespace
