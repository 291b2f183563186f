/*
 * Tests a complex FFT over interleaved real and imaginary doubles for power-of-two sizes,
 * comparing it with a direct DFT summed in long double. The size argument counts doubles, which is
 * 2*points. Forward uses sign -1 and inverse uses +1 without scaling, so a round trip multiplies
 * by points. The tests cover the FFTWorkspace wrapper, the free complexFFT that grows a twiddle
 * table whose size is kept in work[0], the explicit makeTwiddles and fftForward pair, and
 * transforms to and from bit-reversed order with an optional zero upper half.
 */
#include "engine/fft.h"

#include "tests/engine/support/random_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using Complex = std::complex<long double>;

// The definition itself, summed in long double: X[k] = sum_j x[j] exp(sign*2*pi*i*j*k/m).
std::vector<double> directDft(const std::vector<double>& x, int sign) {
    const int m = static_cast<int>(x.size() / 2);
    std::vector<double> out(x.size());
    for (int k = 0; k < m; ++k) {
        Complex sum = 0;
        for (int j = 0; j < m; ++j) {
            // Reducing j*k mod m in integers first keeps the angle below 2*pi, so cos and sin stay
            // accurate even for large products.
            const long double angle = sign * 2 * std::numbers::pi_v<long double> * ((long long)j * k % m) / m;
            sum += Complex(x[2 * j], x[2 * j + 1]) * Complex(std::cos(angle), std::sin(angle));
        }
        out[2 * k] = static_cast<double>(sum.real());
        out[2 * k + 1] = static_cast<double>(sum.imag());
    }
    return out;
}

} // namespace

TEST(FFT, ImpulseGivesOnesAndInverseGivesHalfN) {
    // 8192 doubles covers the largest transform here, 4096 points.
    const FFTWorkspace ws(8192);
    for (int points = 2; points <= 4096; points *= 2) {
        std::vector<double> a(2 * points, 0.0);
        a[0] = 1.0;
        ws.forward(2 * points, a.data());
        for (int k = 0; k < points; ++k) {
            ASSERT_EQ(a[2 * k], 1.0) << points << " " << k;
            ASSERT_EQ(a[2 * k + 1], 0.0) << points << " " << k;
        }
        ws.inverse(2 * points, a.data());
        // The inverse is unscaled, so summing points ones puts points at index 0.
        EXPECT_NEAR(a[0], points, 1e-12 * points);
        for (int i = 1; i < 2 * points; ++i)
            ASSERT_NEAR(a[i], 0.0, 1e-12) << points << " " << i;
    }
}

TEST(FFT, MatchesTheDefinitionForBothSigns) {
    // One workspace built for the largest size serves every smaller one.
    const FFTWorkspace ws(2048);
    for (int points = 2; points <= 1024; points *= 2) {
        const std::vector<double> x = randomSignal(2 * points, points);
        std::vector<double> fwd = x, inv = x;
        ws.forward(2 * points, fwd.data());
        ws.inverse(2 * points, inv.data());
        // Rounding grows like log2(points) * sqrt(points) for inputs of magnitude 1.
        const double tol = 1e-14 * points;
        EXPECT_LT(maxError(fwd, directDft(x, -1)), tol) << points;
        EXPECT_LT(maxError(inv, directDft(x, +1)), tol) << points;
    }
}

TEST(FFT, RoundTripThroughTheTableRule) {
    std::vector<double> twiddles(8192);
    // work starts zeroed, so the first call builds the table from nothing, and later calls grow
    // it.
    std::vector<int32_t> work(2 + 4096, 0);
    for (int points = 2; points <= 4096; points *= 2) {
        const std::vector<double> x = randomSignal(2 * points, 7 * points);
        std::vector<double> a = x;
        complexFFT(2 * points, -1, a.data(), work.data(), twiddles.data());
        // The table size is points/2; for example, 4096 points gives 2048.
        EXPECT_EQ(work[0], points / 2) << "the table grows to exactly what the size needs";
        complexFFT(2 * points, +1, a.data(), work.data(), twiddles.data());
        for (double& v : a)
            v /= points;
        EXPECT_LT(maxError(a, x), 1e-12) << points;
    }
    // A smaller transform after the table has grown reads the larger table.
    std::vector<double> small = randomSignal(32, 3), expected = directDft(small, -1);
    complexFFT(32, -1, small.data(), work.data(), twiddles.data());
    // The table keeps its largest size: a 16-point transform leaves work[0] at 2048.
    EXPECT_EQ(work[0], 2048);
    EXPECT_LT(maxError(small, expected), 1e-14 * 16);
}

TEST(FFT, FreeFunctionsAndWorkspaceAgree) {
    const FFTWorkspace ws(256);
    EXPECT_EQ(ws.maxDoubles(), 256);
    std::vector<double> twiddles(256);
    std::vector<int32_t> work(2 + 128);
    // 64 entries is the table for 128 points, which is 256 doubles. fftForward takes that size
    // explicitly and must match the workspace bit for bit.
    makeTwiddles(64, work.data(), twiddles.data());
    EXPECT_EQ(work[0], 64);
    std::vector<double> a = randomSignal(256, 11), b = a;
    ws.forward(256, a.data());
    fftForward(256, b.data(), work.data(), work[0], twiddles.data());
    EXPECT_EQ(a, b);
}

TEST(FFT, ReversedOrderTransformsMatchTheDefinition) {
    const FFTWorkspace ws(4096);
    for (int points = 2; points <= 2048; points *= 2) {
        const int bits = std::countr_zero(static_cast<unsigned>(points));
        // Reverses the low bits of k; for example, with 8 points (3 bits), index 1 (001) maps to 4
        // (100).
        const auto reversed = [bits](int k) {
            int r = 0;
            for (int b = 0; b < bits; ++b)
                r |= ((k >> b) & 1) << (bits - 1 - b);
            return r;
        };
        for (const bool padded : {false, true}) {
            std::vector<double> x = randomSignal(2 * points, 3 * points + padded);
            std::vector<double> a = x;
            if (padded) {
                // The upper half is left as it is (not read) and counts as zero.
                std::fill(x.begin() + points, x.end(), 0.0);
                // Filling a's unread half with 1e300 would swamp the error check if any of it were
                // read, while x holds the zeros the reference assumes.
                std::fill(a.begin() + points, a.end(), 1e300);
            }
            ws.forwardToReversed(2 * points, a.data(), padded);
            const std::vector<double> expected = directDft(x, -1);
            std::vector<double> inOrder(a.size());
            for (int k = 0; k < points; ++k) {
                inOrder[2 * k] = a[2 * reversed(k)];
                inOrder[2 * k + 1] = a[2 * reversed(k) + 1];
            }
            EXPECT_LT(maxError(inOrder, expected), 1e-14 * points) << points << " padded " << padded;
            // Takes the bit-reversed spectrum back to natural order, unscaled, so dividing by
            // points recovers x, including its zeroed half.
            ws.inverseFromReversed(2 * points, a.data());
            for (double& v : a)
                v /= points;
            EXPECT_LT(maxError(a, x), 1e-13) << points << " padded " << padded;
        }
    }
}
