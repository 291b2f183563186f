/*
 * Checks applyKaiserWindow and kaiserValue against a reference built from a 300-term power series
 * for I0. The reference is evaluated at r = (i − m)/m with m = (n−1)/2, so r runs from −1 at the
 * first point to 1 at the last. The 2048-point window with β = 12 is pinned to known values and
 * exact symmetry, other lengths and β values must match the series to a relative 5e−7, and the
 * one-point case and in-place scaling are also checked.
 */
#include "engine/kaiser_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// I0 by its power series sum (x/2)^(2k) / (k!)^2, independent of the polynomial fit in use.
double seriesI0(double x) {
    double term = 1.0, sum = 1.0;
    for (int k = 1; k < 300; ++k) {
        // Each term is the previous one times (x/2)²/k².
        term *= (x / 2) * (x / 2) / (double(k) * k);
        sum += term;
    }
    return sum;
}

double referenceWindow(double beta, int i, int n) {
    const double m = (n - 1) / 2.0;
    const double r = (i - m) / m;
    // At either end r = ±1, so the window value is 1/I0(β).
    return seriesI0(beta * std::sqrt(1.0 - r * r)) / seriesI0(beta);
}

std::vector<double> windowOfOnes(int n, double beta) {
    std::vector<double> w(n, 1.0);
    applyKaiserWindow(w.data(), n, beta);
    return w;
}

} // namespace

TEST(KaiserWindow, EngineWindowValues) {
    const std::vector<double> w = windowOfOnes(2048, 12.0);
    EXPECT_NEAR(w[1023], 0.99999863, 5e-9);
    // With an even length the two middle points sit symmetrically and must be equal.
    EXPECT_EQ(w[1023], w[1024]);
    // I0(12) = 18948.925349...
    EXPECT_NEAR(w[0], 1.0 / 18948.925349296, 2e-11);
    EXPECT_NEAR(w[0], 5.27734e-5, 5e-11);
    EXPECT_EQ(w[0], w[2047]);
    for (int i = 0; i < 2048; i += 31)
        ASSERT_NEAR(w[i] / referenceWindow(12.0, i, 2048), 1.0, 5e-7) << i;
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(w[i], w[2047 - i]) << i;
    // kaiserValue(β, i, n) must give the same value the window applied at point i.
    EXPECT_EQ(kaiserValue(12.0, 100, 2048), w[100]);
}

TEST(KaiserWindow, OtherLengthsAndParametersAreNotTheCachedTable) {
    struct Case {
        int n;
        double beta;
    };
    for (const Case c : {Case{2048, 6.0}, Case{1024, 12.0}, Case{9, 5.0}, Case{2, 3.0}}) {
        const std::vector<double> w = windowOfOnes(c.n, c.beta);
        for (int i = 0; i < c.n; ++i)
            ASSERT_NEAR(w[i] / referenceWindow(c.beta, i, c.n), 1.0, 5e-7) << c.n << " " << c.beta << " " << i;
    }
    // A single point is left at 1; the reference would divide by m = 0 there, so it is not used.
    EXPECT_EQ(windowOfOnes(1, 12.0)[0], 1.0);
    // Scales data in place.
    std::vector<double> d(9, -2.0);
    applyKaiserWindow(d.data(), 9, 5.0);
    // The centre of 9 points has r = 0 and a window value of 1, so −2 is unchanged.
    EXPECT_DOUBLE_EQ(d[4], -2.0);
}
