/*
 * Checks three numeric helpers: timeCoeff, the step coefficient of a one-pole smoother, against
 * its closed form; besselI0 against its power series; and the guards that zero out denormal and
 * non-finite values.
 */
#include "engine/dsp_math.h"

#include <gtest/gtest.h>

#include <limits>

TEST(DspMath, TimeCoeffIsTwoTimeConstants) {
    // 10 ms at 48 kHz spans 480 samples: a step reaches 1 - exp(-2) after them.
    const double k = timeCoeff(10.0, 48000.0);
    // k = 1 - exp(-2/480), so after 480 steps s = 1 - (1 - k)^480 = 1 - exp(-2).
    EXPECT_NEAR(k, 1.0 - std::exp(-2.0 / 480.0), 1e-15);
    double s = 0.0;
    for (int i = 0; i < 480; ++i)
        s += k * (1.0 - s);
    EXPECT_NEAR(s, 1.0 - std::exp(-2.0), 1e-12);
    // A zero time gives a coefficient of 1, so the smoother reaches its target in one sample.
    EXPECT_EQ(timeCoeff(0.0, 48000.0), 1.0);
}

TEST(DspMath, BesselI0MatchesSeries) {
    for (double x : {0.0, 0.5, 1.0, 3.7, 3.8, 6.0, 12.0, 20.0}) {
        // Power series sum (x/2)^(2k) / (k!)^2, independent of the polynomial fit.
        double term = 1.0, sum = 1.0;
        for (int k = 1; k < 200; ++k) {
            term *= (x / 2) * (x / 2) / (double(k) * k);
            sum += term;
        }
        // The ratio must stay within 2e-7 across 0 to 20, and the function must be exactly even.
        EXPECT_NEAR(besselI0(x) / sum, 1.0, 2e-7) << x;
        EXPECT_EQ(besselI0(-x), besselI0(x));
    }
}

TEST(DspMath, GuardsFlushDenormalsAndNonFinite) {
    EXPECT_EQ(flushDenormal(1e-310), 0.0);
    EXPECT_EQ(flushDenormal(0.25), 0.25);
    EXPECT_EQ(finiteOrZero(std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(finiteOrZero(-std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(finiteOrZero(-3.5), -3.5);
}
