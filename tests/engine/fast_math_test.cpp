#include "engine/fast_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

TEST(FastMath, ExpMatchesTheLibrary) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> wide(-700.0, 700.0), narrow(-40.0, 40.0);
    for (int i = 0; i < 200000; ++i) {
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
    EXPECT_EQ(fastExp(std::numeric_limits<double>::quiet_NaN()), fastExp(-700.0));
    EXPECT_GT(fastExp(-700.0), 0.0);
    EXPECT_TRUE(std::isfinite(fastExp(std::numeric_limits<double>::infinity())));
}

TEST(FastMath, LogMatchesTheLibrary) {
    std::mt19937_64 rng(12);
    std::uniform_real_distribution<double> exponent(-300.0, 300.0), nearOne(0.9, 1.1);
    for (int i = 0; i < 200000; ++i) {
        const double x = i % 2 ? std::pow(10.0, exponent(rng)) : nearOne(rng);
        // Absolute accuracy: what a level in dB needs, also where ln x is close to 0.
        ASSERT_NEAR(fastLog(x), std::log(x), 4e-16 * std::max(1.0, std::fabs(std::log(x)))) << x;
    }
    EXPECT_EQ(fastLog(1.0), 0.0);
    for (double x : {2.0, 0.5, 1e-10, 1e100, std::numeric_limits<double>::min(),
                     std::numeric_limits<double>::max(), std::nextafter(1.0, 2.0),
                     std::nextafter(1.0, 0.0)})
        EXPECT_NEAR(fastLog(x), std::log(x), 4e-16 * std::max(1.0, std::fabs(std::log(x)))) << x;
}

} // namespace
