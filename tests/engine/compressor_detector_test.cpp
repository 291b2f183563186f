/*
 * Checks the compressor engine's detector side: its defaults after construction, how engine-level
 * setters reach each detector channel, the transfer curve used for auto makeup, timing rederived
 * at the oversampled rate, and the time response taken from the first channel. Each test builds
 * its own engine on the heap and changes only the settings it checks.
 */
#include "engine/compressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The engine is large (fixed delay rings): keep it off the stack.
std::unique_ptr<compressor> makeEngine() { return std::make_unique<compressor>(); }

// A fresh engine has no gain change in flight: every ramp targets unity with no steps left, and
// each detector starts at 44.1 kHz with unity VCA state and no active FIR.
TEST(CompressorDetector, ConstructsAtRestWithUnityGain) {
    auto engine = makeEngine();
    for (int i = 0; i < kNumRamps; ++i) {
        EXPECT_EQ(engine->rampTarget[i], 1.0);
        EXPECT_EQ(engine->rampCount[i], 0);
    }
    EXPECT_EQ(engine->makeupGain, 1.0);
    EXPECT_EQ(engine->outputGainFactor, 1.0);
    EXPECT_EQ(engine->baseRate, 44100.0);
    EXPECT_EQ(engine->oversampleFactor, 1.0);
    EXPECT_FALSE(engine->oversample);
    EXPECT_EQ(engine->historyDecimation, 1);
    EXPECT_EQ(engine->noiseState, 0);
    for (DetectorChannel& d : engine->detectors) {
        EXPECT_EQ(d.channelRate, 44100.0);
        EXPECT_EQ(d.firLengthActive, 0);
        EXPECT_EQ(d.vcaState, 1.0);
    }
}

TEST(CompressorDetector, ConfigurationReachesBothChannels) {
    auto engine = makeEngine();
    for (DetectorChannel& d : engine->detectors) {
        d.setThreshold(-20.0); // written directly by the parameter update
        d.expanderOffset = 0.0;
    }
    // Soft ceiling 10 dB with curve 0.5 at slope 1, gate of depth 40 below.
    engine->setRatio(1.0, 1.0, 0.0, false, false);
    engine->setDepthCeiling(40.0, 10.0, 0.5);
    engine->setHysteresis(6.0);
    engine->setTimingShape(true, 0.25, 0.75, true, 0.8);
    struct Row {
        double input, output;
    };
    // The engine's transfer level must match each channel's, so the curve set through the engine
    // reaches every detector.
    for (const Row& r : {Row{-10.0, -18.75}, Row{0.0, -10.0}, Row{-30.0, -70.0}}) {
        EXPECT_NEAR(engine->getTransferLevel(r.input), r.output, 1e-9) << r.input;
        for (DetectorChannel& d : engine->detectors)
            EXPECT_NEAR(d.getTransferLevel(r.input), r.output, 1e-9) << r.input;
    }
    // Hysteresis of 6 dB becomes a pair of linear factors, 10^(6/20) = 10^0.3 up and its
    // reciprocal down.
    for (DetectorChannel& d : engine->detectors) {
        EXPECT_NEAR(d.hysteresisUp, std::pow(10.0, 0.3), 1e-15);
        EXPECT_NEAR(d.hysteresisDown, std::pow(10.0, -0.3), 1e-15);
        EXPECT_EQ(d.coupled, 1);
        EXPECT_EQ(d.attackType, 0.25);
        EXPECT_EQ(d.releaseType, 0.75);
        EXPECT_TRUE(d.arOrder);
        EXPECT_EQ(d.levelWeight, 1.0);
        EXPECT_NEAR(d.gainWeight, 0.4, 1e-15);
    }
}

TEST(CompressorDetector, AutoMakeupLevelFromTheTransferCurve) {
    // Threshold -20, ratio 0.5, knee 0, ceiling and depth 160: -6 dB is 14 dB over, the change
    // 7 dB, so the transfer level is -13 dB.
    auto engine = makeEngine();
    for (DetectorChannel& d : engine->detectors)
        d.setThreshold(-20.0);
    engine->setRatio(0.5, 0.0, 0.0, false, false);
    engine->setDepthCeiling(160.0, 160.0, 0.0);
    EXPECT_NEAR(engine->getTransferLevel(-6.0), -13.0, 1e-12);
}

// The timing follows baseRate times oversampleFactor, so each value below is counted at 96 kHz:
// attack 10 ms is 960 samples, giving 1 - exp(-2/960); FIR smoothing 20 ms is 1920 samples.
TEST(CompressorDetector, TimingRunsAtTheOversampledRate) {
    auto engine = makeEngine();
    engine->baseRate = 48000.0;
    engine->oversampleFactor = 2.0;
    engine->detectorSettings.attackMs = 10.0;
    engine->detectorSettings.holdMs = 3.0 / 96.0; // 3 samples at 96 kHz
    engine->detectorSettings.firSmoothMs = 20.0;
    engine->updateTiming();
    EXPECT_EQ(engine->effectiveRate, 96000.0);
    for (DetectorChannel& d : engine->detectors) {
        EXPECT_EQ(d.channelRate, 96000.0);
        EXPECT_NEAR(d.attackCoeff, 1.0 - std::exp(-2.0 / 960.0), 1e-15);
        // A hold of 3 samples rounds up to a ring of 4 with 2 levels, and the offset is the 1 slot
        // left over (4 - 3).
        EXPECT_EQ(d.holdSize, 4);
        EXPECT_EQ(d.holdLevels, 2);
        EXPECT_EQ(d.holdOffset, 1);
        EXPECT_EQ(d.firLength, 1920);
    }
    // Back at unity oversampling, updateTiming must redo the channels: the same 20 ms is then 960
    // samples at 48 kHz.
    engine->oversampleFactor = 1.0;
    engine->updateTiming();
    EXPECT_EQ(engine->detectors[1].channelRate, 48000.0);
    EXPECT_EQ(engine->detectors[1].firLength, 960);
}

TEST(CompressorDetector, TimeResponseOfTheFirstChannel) {
    auto engine = makeEngine();
    // The second channel gets a different shape, so matching the first channel's output shows the
    // engine reads only detectors[0].
    engine->setTimingShape(false, 0.0, 1.0, false, 0.5);
    engine->detectors[1].setTimingShape(false, 1.0, 0.0, true, 0.0); // must not be used
    std::vector<double> fromEngine(101, -7.0), fromChannel(101, -7.0);
    engine->getTimeResponse(fromEngine.data(), 100);
    engine->detectors[0].getTimeResponse(fromChannel.data(), 100);
    EXPECT_EQ(fromEngine, fromChannel);
    // Only the first 100 entries are written; the sentinel at index 100 stays, and a count of 0
    // writes nothing.
    EXPECT_EQ(fromEngine[100], -7.0);
    double untouched = -7.0;
    engine->getTimeResponse(&untouched, 0);
    EXPECT_EQ(untouched, -7.0);
}

} // namespace
