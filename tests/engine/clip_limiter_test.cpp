#include "engine/clip_limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

struct Limiter {
    std::unique_ptr<ClipLimiter> clip = std::make_unique<ClipLimiter>();

    Limiter(double basis, double releaseMs, double ceilingDb, double driveDb, double soft) {
        clip->setRate(kRate);
        clip->configure(true, basis, releaseMs, ceilingDb, driveDb, soft, false);
    }
    // Mono in blocks of `block`.
    std::vector<double> run(std::vector<double> x, int block = 64) {
        for (size_t start = 0; start < x.size(); start += static_cast<size_t>(block)) {
            double* ch[1] = {x.data() + start};
            clip->process(ch, static_cast<int>(std::min<size_t>(static_cast<size_t>(block), x.size() - start)), 1);
        }
        return x;
    }
};

double db(double v) { return std::pow(10.0, v / 20.0); }

TEST(ClipLimiterWindow, BasisGivesTheWindow) {
    struct Row {
        double basis;
        int window, holdSize, holdLevels, holdOffset;
    };
    for (const Row& r :
         {Row{0.0, 0, 1, 0, 1}, Row{1.0, 512, 512, 9, 0}, Row{0.5, 256, 256, 8, 0}, Row{0.3, 153, 256, 8, 103},
          Row{8.0, 4096, 4096, 12, 0}, Row{100.0, 4096, 4096, 12, 0}, Row{-1.0, 0, 1, 0, 1}}) {
        auto limiter = std::make_unique<ClipLimiter>();
        ClipLimiter& c = *limiter;
        c.configure(true, r.basis, 250.0, 0.0, 0.0, 0.0, false);
        EXPECT_EQ(c.clipWindow, r.window) << r.basis;
        EXPECT_EQ(c.holdSize, r.holdSize) << r.basis;
        EXPECT_EQ(c.holdLevels, r.holdLevels) << r.basis;
        EXPECT_EQ(c.holdOffset, r.holdOffset) << r.basis;
    }
}

TEST(ClipLimiterGain, BasisZeroActsOnTheCurrentSampleOnly) {
    // Release 0: the gain is back at once. Ceiling 0 dB, no drive, hard knee.
    Limiter l(0.0, 0.0, 0.0, 0.0, 0.0);
    const std::vector<double> out = l.run({0.5, 2.0, 0.5, -4.0, 0.25});
    EXPECT_EQ(out, (std::vector<double>{0.5, 1.0, 0.5, -1.0, 0.25}));
}

TEST(ClipLimiterGain, AFullWindowBringsAnIsolatedPeakOutAtTheCeiling) {
    // W = 512: the peak comes out 512 samples later at the ceiling, and nothing before or after
    // it crosses the ceiling. (On its way out the held peak has just left the hold, so the gain
    // has begun its release by a part in 10^8.)
    Limiter l(1.0, 100.0, -1.0, 0.0, 0.0);
    std::vector<double> x(4000, 0.1);
    x[1000] = 2.0;
    const std::vector<double> out = l.run(x, 97);
    EXPECT_NEAR(out[1512], db(-1.0), 1e-7);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_LE(std::fabs(out[i]), db(-1.0) + 1e-7) << i;
    // Before the peak's window the quiet signal passes unchanged, delayed.
    EXPECT_NEAR(out[600], 0.1, 1e-15);
}

TEST(ClipLimiterGain, NoPeakPassesTheCeilingWhateverTheWindowAndRelease) {
    // The signal comes out W samples late, so the gain it meets must already hold its peak:
    // with a fast release a gain held over only the W newest samples lets the peak through.
    // Windows of 1..3 do not smooth; 4, 8 and 64 split into averages of exactly 3W/4 and W/4,
    // which keep unity gain, so the first peak comes out exactly at the ceiling.
    for (int w : {1, 2, 3, 4, 8, 64}) {
        for (double releaseMs : {0.0, 1.0}) {
            SCOPED_TRACE("window " + std::to_string(w) + ", release " + std::to_string(releaseMs));
            Limiter l(w / 512.0, releaseMs, 0.0, 0.0, 0.0);
            ASSERT_EQ(l.clip->clipWindow, w);
            std::vector<double> x(600, 0.1);
            x[300] = 2.0;
            x[301] = -1.5;
            x[400] = 1.25;
            const std::vector<double> out = l.run(x, 7);
            EXPECT_NEAR(out[300 + w], 1.0, 1e-12);
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_LE(std::fabs(out[i]), 1.0 + 1e-12) << i;
        }
    }
}

TEST(ClipLimiterGain, BelowTheCeilingTheSignalOnlyWaits) {
    struct Row {
        const char* name;
        double drive, soft, gain;
    };
    // Softness 0: unity; drive +6 dB applies below the ceiling too; softness 1 (s = 0.5) follows
    // 1.5u - 0.5u^3, at u = 0.25 a gain of 1 + 0.5*(1 - 0.0625).
    for (const Row& r : {Row{"plain", 0.0, 0.0, 1.0}, Row{"drive +6 dB", 6.0, 0.0, db(6.0)},
                         Row{"soft", 0.0, 1.0, 1.0 + 0.5 * (1.0 - 0.0625)}}) {
        SCOPED_TRACE(r.name);
        Limiter l(0.5, 0.0, r.drive, r.drive, r.soft); // ceiling raised with the drive
        const std::vector<double> x(2000, 0.25);
        const std::vector<double> out = l.run(x, 33);
        EXPECT_EQ(out[255], 0.0);
        EXPECT_NEAR(out[1500], 0.25 * r.gain, 1e-12);
    }
}

TEST(ClipLimiterGain, ReleaseIsOnePoleAtTheReleaseTime) {
    Limiter l(0.0, 10.0, 0.0, 0.0, 0.0);
    const std::vector<double> out = l.run({4.0, 0.5, 0.5, 0.5});
    const double k = 1.0 - std::exp(-2.0 / (kRate * 10.0 / 1000.0));
    double g = 0.25;
    EXPECT_DOUBLE_EQ(out[0], 4.0 * g);
    for (int i = 1; i < 4; ++i) {
        g += k * (1.0 - g);
        EXPECT_NEAR(out[i], 0.5 * g, 1e-15) << i;
    }
}

TEST(ClipLimiterGain, OneGainForBothChannels) {
    auto clip = std::make_unique<ClipLimiter>();
    clip->configure(true, 0.0, 0.0, 0.0, 0.0, 0.0, false);
    std::vector<double> a = {0.5, 2.0}, b = {0.5, 0.5};
    double* ch[2] = {a.data(), b.data()};
    clip->process(ch, 2, 2);
    EXPECT_EQ(b[1], 0.25);
    EXPECT_EQ(clip->clipGain, 0.5);
}

TEST(ClipLimiterWindow, AWindowChangeTakesEffectAtTheNextBlock) {
    // Quiet, so only the delay shows: 256 samples, then 512 from the block after the change.
    Limiter l(0.5, 50.0, 0.0, 0.0, 0.0);
    std::vector<double> x(3000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.001 * static_cast<double>(i % 200);
    std::vector<double> first(x.begin(), x.begin() + 1000), second(x.begin() + 1000, x.end());
    first = l.run(first, 1000);
    l.clip->configure(true, 1.0, 50.0, 0.0, 0.0, 0.0, false);
    second = l.run(second, 2000);
    EXPECT_NEAR(first[999], x[999 - 256], 1e-15);
    for (size_t i = 0; i < second.size(); ++i)
        ASSERT_NEAR(second[i], x[1000 + i - 512], 1e-15) << i;
}

TEST(ClipLimiterWindow, AWiderWindowDoesNotBringBackOldPeaks) {
    // Peaks under a 64-sample window, a quiet stretch without a window, then the window back
    // while still quiet: the quiet signal below the ceiling passes at unity gain.
    Limiter l(64.0 / 512.0, 0.0, 0.0, 0.0, 0.0);
    l.run(std::vector<double>(200, 2.0), 50);
    for (double basis : {0.0, 3.0 / 512.0, 64.0 / 512.0}) {
        SCOPED_TRACE(basis);
        l.clip->configure(true, basis, 0.0, 0.0, 0.0, 0.0, false);
        const std::vector<double> out = l.run(std::vector<double>(300, 0.5), 50);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], 0.5, 1e-12) << i;
    }
}

} // namespace
