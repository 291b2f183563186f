/*
 * Checks the engine's Resampler against sines and against its own other code paths: a doubling and
 * a halving converter in series give back a sine after a fixed delay, each call returns factor
 * times its input without writing past its capacity, block size, reset and held-back output leave
 * the stream unchanged, refused factors and configurations change nothing, non-finite input counts
 * as silence, and the polyphase and wide-vector paths match the table-read and pair paths.
 */
#include "engine/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

// The engine's use: a block of n frames goes up into 2n samples and 2n samples come down to n.
struct UpDown {
    Resampler up = Resampler::constructForEngine();
    Resampler down = Resampler::constructForEngine();

    // Each stage must take all its input and fill exactly its output: frames in becomes 2 *
    // frames, which halves back to frames, so twice needs room for 2 * frames.
    void block(const double* in, int frames, std::vector<double>& twice, double* out) {
        int used = 0;
        ASSERT_EQ(up.process(2.0, in, frames, &used, twice.data(), 2 * frames), 2 * frames);
        ASSERT_EQ(used, frames);
        used = 0;
        ASSERT_EQ(down.process(0.5, twice.data(), 2 * frames, &used, out, frames), frames);
        ASSERT_EQ(used, 2 * frames);
    }
};

// Sample i holds the sine at i - delay, so before the delay it holds the sine's earlier part, not
// silence.
std::vector<double> sine(double hz, double rate, size_t n, double delay = 0.0) {
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = std::sin(2 * std::numbers::pi * hz * (static_cast<double>(i) - delay) / rate);
    return x;
}

// Largest absolute difference from index from onward, in dB: a peak of 3e-4 gives about -70.5 dB,
// and an exact match gives minus infinity, which passes any upper bound.
double peakErrorDb(const std::vector<double>& y, const std::vector<double>& ref, size_t from) {
    double e = 0.0;
    for (size_t i = from; i < y.size(); ++i)
        e = std::max(e, std::fabs(y[i] - ref[i]));
    return 20 * std::log10(e);
}

} // namespace

TEST(Resampler, UpThenDownReproducesASineAfterTheFixedDelay) {
    // 82 base-rate samples up, 82 double-rate (41 base-rate) samples down.
    constexpr int kDelay = 82 + 41;
    const size_t total = 48000 / 4;
    const std::vector<double> x = sine(1000.0, 48000.0, total);
    for (int frames : {1, 17, 64, 511}) {
        UpDown chain;
        EXPECT_EQ(chain.up.inputHistory(), 82);
        std::vector<double> y(total), twice(2 * frames);
        // Only whole blocks run; for 511 frames that is 23 blocks, 11753 samples, and the resize
        // drops the unprocessed tail.
        for (size_t start = 0; start + frames <= total; start += frames)
            chain.block(x.data() + start, frames, twice, y.data() + start);
        y.resize(total / frames * frames);
        std::vector<double> expected = sine(1000.0, 48000.0, y.size(), kDelay);
        for (int i = 0; i < kDelay; ++i)
            expected[i] = 0.0;
        // From the first sample after the filters have filled (their reach is 50 samples).
        const double db = peakErrorDb(y, expected, kDelay + 50);
        EXPECT_LT(db, -70.0) << frames;
    }
}

TEST(Resampler, UpsampledSineLiesOnTheDoubleRateGrid) {
    Resampler up = Resampler::constructForEngine();
    const std::vector<double> x = sine(1000.0, 48000.0, 4000);
    std::vector<double> y(2 * x.size());
    int used = 0;
    ASSERT_EQ(up.process(2.0, x.data(), static_cast<int>(x.size()), &used, y.data(), static_cast<int>(y.size())),
              static_cast<int>(y.size()));
    // 82 base-rate samples of delay are 164 samples at the doubled rate.
    const std::vector<double> expected = sine(1000.0, 96000.0, y.size(), 164);
    EXPECT_LT(peakErrorDb(y, expected, 164 + 100), -70.0);
}

TEST(Resampler, EveryCallReturnsFactorTimesItsInput) {
    struct Case {
        double factor;
        int input;
        int output;
    };
    // Each call must return exactly factor times its input count, for block sizes from 1 to 8192
    // and for the factors 4 and 1 as well.
    const Case cases[] = {{2.0, 1, 2},       {2.0, 17, 34}, {2.0, 256, 512}, {2.0, 511, 1022},
                          {2.0, 4096, 8192}, {0.5, 2, 1},   {0.5, 34, 17},   {0.5, 1022, 511},
                          {0.5, 8192, 4096}, {4.0, 17, 68}, {1.0, 99, 99}};
    for (const Case& c : cases) {
        Resampler r = Resampler::constructForEngine();
        const std::vector<double> in = sine(440.0, 48000.0, static_cast<size_t>(c.input));
        for (int call = 0; call < 6; ++call) {
            if (call == 3)
                r.reset();
            // One extra slot, preset to 7.0, shows whether the call wrote beyond its output
            // capacity.
            std::vector<double> out(static_cast<size_t>(c.output) + 1, 7.0);
            int used = 0;
            ASSERT_EQ(r.process(c.factor, in.data(), c.input, &used, out.data(), c.output), c.output)
                << c.factor << " " << c.input << " call " << call;
            EXPECT_EQ(used, c.input);
            EXPECT_EQ(out[static_cast<size_t>(c.output)], 7.0) << "wrote past its capacity";
        }
    }
}

// One 3066-sample call against 17-sample pieces, the last of them 6 samples, on a converter that
// first ran other input and was reset: the outputs must match bit for bit.
TEST(Resampler, BlockSizeAndResetDoNotChangeTheStream) {
    const std::vector<double> x = sine(3000.0, 48000.0, 2 * 511 * 3);
    std::vector<double> whole(2 * x.size());
    Resampler a = Resampler::constructForEngine();
    int used = 0;
    a.process(2.0, x.data(), static_cast<int>(x.size()), &used, whole.data(), static_cast<int>(whole.size()));

    Resampler b = Resampler::constructForEngine();
    std::vector<double> noise = sine(1234.0, 48000.0, 700), scratch(1400);
    used = 0;
    b.process(2.0, noise.data(), 700, &used, scratch.data(), 1400);
    b.reset();
    std::vector<double> pieces(whole.size());
    for (size_t start = 0; start < x.size(); start += 17) {
        const int n = static_cast<int>(std::min<size_t>(17, x.size() - start));
        used = 0;
        ASSERT_EQ(b.process(2.0, x.data() + start, n, &used, pieces.data() + 2 * start, 2 * n), 2 * n);
    }
    EXPECT_EQ(pieces, whole);
}

TEST(Resampler, OutputThatDoesNotFitIsDeliveredLater) {
    const std::vector<double> x = sine(500.0, 48000.0, 600);
    std::vector<double> reference(1200);
    Resampler a = Resampler::constructForEngine();
    int used = 0;
    a.process(2.0, x.data(), 600, &used, reference.data(), 1200);

    // used is not cleared between calls while the same 600 samples are offered each time; it must
    // end at 600 and the 50-sample chunks must join into exactly the one-call output.
    Resampler b = Resampler::constructForEngine();
    std::vector<double> got;
    used = 0;
    double chunk[50];
    // The guard ends the loop if output stops coming; 1200 samples in chunks of 50 need at least
    // 24 calls.
    for (int guard = 0; guard < 1000 && got.size() < reference.size(); ++guard) {
        const int n = b.process(2.0, x.data(), 600, &used, chunk, 50);
        ASSERT_GE(n, 0);
        got.insert(got.end(), chunk, chunk + n);
    }
    EXPECT_EQ(used, 600);
    EXPECT_EQ(got, reference);
    // Nothing pending and no input: nothing to do.
    EXPECT_EQ(b.process(2.0, x.data(), 0, &(used = 0), chunk, 50), 0);
    EXPECT_EQ(used, 0);
}

TEST(Resampler, UnsupportedFactorsReturnMinusOneAndChangeNothing) {
    const std::vector<double> x = sine(700.0, 48000.0, 300);
    std::vector<double> out(1200, 0.0);
    Resampler r = Resampler::constructForEngine();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Factors above 4 or below 0.5, zero, negative and non-finite are all refused, and used keeps
    // the 5 it was given.
    for (double factor : {4.01, 0.49, 0.25, 0.0, -2.0, nan, std::numeric_limits<double>::infinity()}) {
        int used = 5;
        EXPECT_EQ(r.process(factor, x.data(), 300, &used, out.data(), 1200), -1) << factor;
        EXPECT_EQ(used, 5);
    }
    int used = 0;
    // A supported factor afterwards gives the same 1200 samples as a fresh converter, so the
    // refusals left no state behind.
    EXPECT_EQ(r.process(4.0, x.data(), 300, &used, out.data(), 1200), 1200);
    Resampler fresh = Resampler::constructForEngine();
    std::vector<double> expected(1200);
    used = 0;
    fresh.process(4.0, x.data(), 300, &used, expected.data(), 1200);
    EXPECT_EQ(out, expected);
}

TEST(Resampler, NonFiniteInputEntersAsSilence) {
    std::vector<double> x = sine(700.0, 48000.0, 400), clean = x;
    x[100] = std::numeric_limits<double>::quiet_NaN();
    x[200] = std::numeric_limits<double>::infinity();
    // The reference input has zeros where the other has NaN and infinity; the outputs must be
    // equal bit for bit.
    clean[100] = clean[200] = 0.0;
    Resampler a = Resampler::constructForEngine(), b = Resampler::constructForEngine();
    std::vector<double> ya(800), yb(800);
    int used = 0;
    a.process(2.0, x.data(), 400, &used, ya.data(), 800);
    used = 0;
    b.process(2.0, clean.data(), 400, &used, yb.data(), 800);
    EXPECT_EQ(ya, yb);
}

TEST(Resampler, RejectsUnusableConfigurations) {
    // A last argument of 0.5 instead of 2.0, a zero first argument and an infinite second argument
    // each make construction throw.
    EXPECT_THROW(Resampler(0.25, 4.0, 35, 0.5), std::invalid_argument);
    EXPECT_THROW(Resampler(0.0, 4.0, 35, 2.0), std::invalid_argument);
    EXPECT_THROW(Resampler(0.25, std::numeric_limits<double>::infinity(), 35, 2.0), std::invalid_argument);
}

// Doubling and halving on their polyphase kernels against the sample-by-sample table read: the
// same outputs to rounding, for blocks of every size, through pending output and a reset.
TEST(Resampler, KernelsGiveTheTableReadsOutputs) {
    for (const double factor : {2.0, 0.5}) {
        Resampler fast = Resampler::constructForEngine();
        Resampler plain = Resampler::constructForEngine();
        // plain runs sample by sample through the table read, fast on its polyphase kernels.
        plain.useTableReadOnly(true);
        const std::vector<double> x = sine(1234.5, 48000.0, 24000);
        std::vector<double> a(48000), b(48000);
        size_t at = 0;
        for (int round = 0; at < 20000; ++round) {
            // Up to blocks longer than one round of the converter's buffer.
            const int n = 1 + (round * 53) % (round < 30 ? 700 : 3000);
            // Every fifth round the room is n / 3, less than either factor needs (2 * n or n / 2),
            // so output is held back; both must still agree on count and on input used.
            const int capacity = round % 5 == 0 ? n / 3 : 2 * n + 2; // sometimes too little room
            int usedA = 0, usedB = 0;
            const int gotA = fast.process(factor, x.data() + at, n, &usedA, a.data(), capacity);
            const int gotB = plain.process(factor, x.data() + at, n, &usedB, b.data(), capacity);
            ASSERT_EQ(gotA, gotB) << factor << " " << round;
            ASSERT_EQ(usedA, usedB) << factor << " " << round;
            for (int i = 0; i < gotA; ++i)
                ASSERT_NEAR(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)], 1e-12) << factor << " " << round;
            // Advancing by the input used means anything not consumed is offered again next round.
            at += static_cast<size_t>(usedA);
            // Both are reset together mid-stream, so later outputs must agree from the same empty
            // history.
            if (round == 40) {
                fast.reset();
                plain.reset();
            }
        }
    }
}

// Four-double vectors, where the machine has them, against pairs: the same operations in each
// lane, so exactly the same outputs, for both factors, blocks of odd sizes and non-finite input.
TEST(Resampler, WideVectorsGiveThePairsBits) {
    if (!Resampler::wideVectorsAvailable())
        GTEST_SKIP() << "no wider vectors on this machine";
    for (const double factor : {2.0, 0.5}) {
        Resampler wide = Resampler::constructForEngine();
        Resampler pairs = Resampler::constructForEngine();
        pairs.useWideVectors(false);
        std::vector<double> x = sine(997.0, 48000.0, 30000);
        // Non-finite samples in the input; every output must still be finite and bit-equal between
        // the two paths.
        x[1234] = std::numeric_limits<double>::quiet_NaN();
        x[4321] = -std::numeric_limits<double>::infinity();
        std::vector<double> a(4000), b(4000);
        size_t at = 0;
        // A block is at most 1100 samples, so stopping 2200 short of the end keeps every read
        // inside x.
        for (int round = 0; at + 2200 < x.size(); ++round) {
            const int n = 1 + (round * 389) % 1100;
            int usedA = 0, usedB = 0;
            const int gotA = wide.process(factor, x.data() + at, n, &usedA, a.data(), 2 * n + 2);
            const int gotB = pairs.process(factor, x.data() + at, n, &usedB, b.data(), 2 * n + 2);
            ASSERT_EQ(gotA, gotB);
            ASSERT_EQ(usedA, usedB);
            for (int i = 0; i < gotA; ++i) {
                ASSERT_EQ(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)]) << factor << " " << round;
                ASSERT_TRUE(std::isfinite(a[static_cast<size_t>(i)]));
            }
            at += static_cast<size_t>(usedA);
        }
    }
}
