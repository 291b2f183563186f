#include "engine/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The same generator written plainly: s = 16807*s mod (2^31 - 1) in 64-bit arithmetic, with the
// mask XOR-ed around each pair of steps, and the polar method.
struct ReferenceNoise {
    int64_t stored = 0;
    void pair(double& a, double& b) {
        const int64_t m = 2147483647;
        double x, y, r;
        do {
            int64_t s = stored ^ 123459876;
            s = s * 16807 % m;
            x = 2.0 * (double(s) / m) - 1.0;
            s = s * 16807 % m;
            y = 2.0 * (double(s) / m) - 1.0;
            stored = s ^ 123459876;
            r = x * x + y * y;
        } while (r == 0.0 || r >= 1.0);
        const double f = std::sqrt(-2.0 * std::log(r) / r);
        a = f * x;
        b = f * y;
    }
};

} // namespace

TEST(Noise, FirstPairsFromStateZero) {
    int32_t state = 0;
    double a, b;
    makeNoiseSample(&a, &b, &state);
    EXPECT_NEAR(a, -1.7984362733, 1e-10);
    EXPECT_NEAR(b, -1.3134535928, 1e-10);
    makeNoiseSample(&a, &b, &state);
    EXPECT_NEAR(a, -0.0938555190, 1e-10);
    EXPECT_NEAR(b, 1.5870180704, 1e-10);
}

TEST(Noise, SequenceMatchesPlainArithmeticIncludingRejectedTrials) {
    int32_t state = 0;
    ReferenceNoise ref;
    for (int i = 0; i < 20000; ++i) {
        double a, b, ra, rb;
        makeNoiseSample(&a, &b, &state);
        ref.pair(ra, rb);
        ASSERT_NEAR(a, ra, 1e-12) << i;
        ASSERT_NEAR(b, rb, 1e-12) << i;
        ASSERT_EQ(state, static_cast<int32_t>(ref.stored)) << i;
    }
}

TEST(Noise, UniformStepIsOneMaskedStep) {
    int32_t state = 0;
    const int64_t expected = int64_t(123459876) * 16807 % 2147483647;
    EXPECT_DOUBLE_EQ(uniformStep(&state), double(expected) / 2147483647);
    EXPECT_EQ(state, static_cast<int32_t>(expected ^ 123459876));
    for (int i = 0; i < 10000; ++i) {
        const double u = uniformStep(&state);
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

TEST(Noise, EngineLevelAtZeroDbHasRmsQuarter) {
    // The engine scales by 0.25 * 10^(dB/20).
    const double level = 0.25 * std::pow(10.0, 0.0 / 20.0);
    int32_t state = 0;
    double sum = 0.0, squares[2] = {0.0, 0.0};
    const int pairs = 200000;
    for (int i = 0; i < pairs; ++i) {
        double a, b;
        makeNoiseSample(&a, &b, &state);
        sum += a + b;
        squares[0] += (level * a) * (level * a);
        squares[1] += (level * b) * (level * b);
    }
    EXPECT_NEAR(std::sqrt(squares[0] / pairs), 0.25, 0.25 * 0.01);
    EXPECT_NEAR(std::sqrt(squares[1] / pairs), 0.25, 0.25 * 0.01);
    EXPECT_NEAR(sum / (2 * pairs), 0.0, 0.01);
}

// The block form against the pair-at-a-time form: the same values to within 1e-9 (they differ
// only in the logarithm's last bits) and the same state after every block, for blocks of every
// size including those that end between an accepted pair and rejected trials.
TEST(Noise, BlocksGiveThePairSequenceAndState) {
    int32_t single = 0, blocked = 0;
    std::vector<double> a, b, ra, rb;
    for (int round = 0; round < 400; ++round) {
        const int count = (round * 37) % 101; // 0 .. 100
        a.assign(static_cast<size_t>(count), 0.0);
        b.assign(static_cast<size_t>(count), 0.0);
        makeNoiseSamples(a.data(), b.data(), count, &blocked);
        for (int i = 0; i < count; ++i) {
            double x, y;
            makeNoiseSample(&x, &y, &single);
            ASSERT_NEAR(a[static_cast<size_t>(i)], x, 1e-9 * std::max(1.0, std::fabs(x))) << round << " " << i;
            ASSERT_NEAR(b[static_cast<size_t>(i)], y, 1e-9 * std::max(1.0, std::fabs(y))) << round << " " << i;
        }
        ASSERT_EQ(blocked, single) << round;
    }
    // A state set from outside, out of the generator's own range, goes the same way too.
    for (const int32_t start : {int32_t{-5}, int32_t{-2000000000}}) {
        int32_t s1 = start, s2 = start;
        double x[8], y[8];
        makeNoiseSamples(x, y, 8, &s2);
        for (int i = 0; i < 8; ++i) {
            double p, q;
            makeNoiseSample(&p, &q, &s1);
            ASSERT_NEAR(x[i], p, 1e-9 * std::max(1.0, std::fabs(p))) << start;
            ASSERT_NEAR(y[i], q, 1e-9 * std::max(1.0, std::fabs(q))) << start;
        }
        EXPECT_EQ(s1, s2) << start;
    }
}

// Each level picks its precision, and over millions of draws in blocks of every size the values
// stay within what that precision promises of the plain arithmetic, scaled by the level within
// 1e-12, while the state after every block is the plain generator's, bit for bit. The widest
// vectors the processor runs and SSE2 alone give the same bits.
TEST(Noise, EachLevelDrawsWithinItsBoundAndKeepsTheState) {
    struct Case {
        double db; // the engine's level is 0.25 * 10^(dB/20)
        NoisePrecision expected;
        int pairs;
    };
    const Case cases[] = {
        {-200.0, NoisePrecision::kCoarse, 1 << 22},
        {-130.0, NoisePrecision::kCoarse, 1 << 20},
        {-120.0, NoisePrecision::kExact, 1 << 18},
        {0.0, NoisePrecision::kExact, 1 << 16},
    };
    for (const Case& c : cases) {
        const double level = 0.25 * std::pow(10.0, c.db / 20.0);
        const NoisePrecision precision = noisePrecisionFor(level);
        ASSERT_EQ(precision, c.expected) << c.db;
        EXPECT_EQ(noisePrecisionFor(-level), precision) << c.db;
        ReferenceNoise ref;
        int32_t state = 0, narrowState = 0;
        std::vector<double> a(600), b(600), narrowA(600), narrowB(600);
        double worst = 0.0;
        for (int done = 0, round = 0; done < c.pairs; ++round) {
            const int count = std::min((round * 97) % 600 + (round % 3 == 0 ? 0 : 1), c.pairs - done);
            makeNoiseSamples(a.data(), b.data(), count, &state, precision);
            makeNoiseSamples(narrowA.data(), narrowB.data(), count, &narrowState, precision, NoiseVectors::kSse2);
            for (int i = 0; i < count; ++i) {
                const auto at = static_cast<size_t>(i);
                double x, y;
                ref.pair(x, y);
                worst = std::max({worst, std::fabs(a[at] - x), std::fabs(b[at] - y)});
                ASSERT_EQ(a[at], narrowA[at]) << c.db << " dB, block " << round << ", pair " << i;
                ASSERT_EQ(b[at], narrowB[at]) << c.db << " dB, block " << round << ", pair " << i;
            }
            ASSERT_EQ(state, static_cast<int32_t>(ref.stored)) << c.db << " dB, block " << round;
            ASSERT_EQ(narrowState, state) << c.db << " dB, block " << round;
            done += count;
        }
        EXPECT_LE(worst * level, 1e-12) << c.db;
        EXPECT_LE(worst, precision == NoisePrecision::kCoarse ? kCoarseNoiseError : 1e-12) << c.db;
    }
}
