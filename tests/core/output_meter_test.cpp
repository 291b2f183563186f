#include "core/output_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// The ballistics sample by sample, as the meter is defined: d = |x| - level; level += d times the
// attack when d > 0, else the release; then the flush of levels too small to matter.
struct ReferenceMeter {
    double attack, release;
    double level[2] = {0.0, 0.0};

    template <class Sample>
    void measure(const Sample* const* x, int frames) {
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < frames; ++i) {
                const double d = std::fabs(static_cast<double>(x[c][i])) - level[c];
                level[c] += d * (d > 0.0 ? attack : release);
            }
            level[c] = (level[c] + 1.0) - 1.0;
        }
    }
};

// Bursts of a sine that rise and fall, silences and a step, on two channels that differ.
std::vector<double> programme(int frames, int channel) {
    std::vector<double> x(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = i / 48000.0;
        const double envelope = (i / 3000) % 3 == 2 ? 0.0 : 0.5 + 0.45 * std::sin(2 * std::numbers::pi * 3.0 * t);
        x[static_cast<size_t>(i)] =
            envelope * std::sin(2 * std::numbers::pi * (220.0 + 110.0 * channel) * t) + (i > frames / 2 ? 0.25 : 0.0);
    }
    return x;
}

// Whatever way the meter follows a block, its levels are those of the sample-by-sample ballistics,
// to the last bit of the level it reports, for every meter type, both sample widths and blocks of
// every size.
template <class Sample>
void expectSampleBySampleLevels() {
    constexpr int kFrames = 48000;
    std::vector<Sample> signal[2];
    for (int c = 0; c < 2; ++c) {
        const std::vector<double> x = programme(kFrames, c);
        signal[c].assign(x.begin(), x.end());
    }
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(type);
        OutputMeter meter;
        meter.setBallistics(type, 48000.0);
        ReferenceMeter reference{meterCoefficient(type, true, 48000.0), meterCoefficient(type, false, 48000.0)};
        int at = 0;
        for (int block = 0; at < kFrames; ++block) {
            const int frames = std::min(kFrames - at, 1 + (block * 131) % 1100);
            const Sample* channels[2] = {signal[0].data() + at, signal[1].data() + at};
            meter.measure(channels, 2, frames);
            reference.measure(channels, frames);
            for (int c = 0; c < 2; ++c) {
                const float expected = static_cast<float>(reference.level[c]);
                ASSERT_NEAR(meter.level(c), expected, std::nextafter(expected, 2.0f * expected + 1.0f) - expected)
                    << "channel " << c << " block " << block;
            }
            at += frames;
        }
    }
}

} // namespace

TEST(OutputMeter, LevelsAreThoseOfTheSampleBySampleBallistics) {
    expectSampleBySampleLevels<float>();
    expectSampleBySampleLevels<double>();
}

// A sample that is not finite anywhere in a long block still leaves only its own channel's level
// at 0, and the block counts as a clip.
TEST(OutputMeter, NonFiniteSampleInALongBlock) {
    for (const int where : {0, 100, 511}) {
        SCOPED_TRACE(where);
        OutputMeter meter;
        meter.setBallistics(0, 48000.0);
        std::vector<double> first(512, 0.5), second(512, 0.25);
        first[static_cast<size_t>(where)] = std::numeric_limits<double>::infinity();
        const double* channels[2] = {first.data(), second.data()};
        meter.measure(channels, 2, 512);
        EXPECT_TRUE(meter.clipped());
        EXPECT_EQ(meter.level(0), 0.0f);
        EXPECT_EQ(meter.level(1), 0.25f);
    }
}
