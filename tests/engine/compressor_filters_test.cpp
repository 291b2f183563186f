// The engine's filter set-up, the linear-phase kernel and the main-signal stage.
#include "engine/compressor.h"
#include "support/engine_harness.h"
#include "support/random_signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

namespace {

struct BandRow {
    const char* name;
    const EQ& band;
    int32_t bypass, type, order;
    float frequency, gain, q;
};

void expectBand(const BandRow& r) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.band.getBypass(), r.bypass);
    EXPECT_EQ(r.band.getType(), r.type);
    EXPECT_EQ(r.band.getOrder(), r.order);
    EXPECT_EQ(r.band.getFrequency(), r.frequency);
    EXPECT_EQ(r.band.getGain(), r.gain);
    EXPECT_EQ(r.band.getQ(), r.q);
}

TEST(EngineFilterSetup, MainFiltersOnBothChannels) {
    auto e = makeEngine();
    e->setMainFilters(true, 8000.0, 24, false, 30.5, 18, kSplitOff);
    for (int ch = 0; ch < 2; ++ch) {
        expectBand({"main LPF", e->mainLPF[ch], 0, kEQTypeLPF, 4, 8000.0f, 0.0f, 0.707f});
        expectBand({"main HPF", e->mainHPF[ch], 1, kEQTypeHPF, 3, 30.5f, 0.0f, 0.707f});
    }
    EXPECT_EQ(e->splitMode.load(), kSplitOff);
    // A frequency that is not finite keeps the one the band has.
    e->setMainFilters(true, std::numeric_limits<double>::quiet_NaN(), 12, true, 40.0, 6, kSplitOff);
    expectBand({"main LPF kept", e->mainLPF[1], 0, kEQTypeLPF, 2, 8000.0f, 0.0f, 0.707f});
    expectBand({"main HPF", e->mainHPF[1], 0, kEQTypeHPF, 1, 40.0f, 0.0f, 0.707f});
}

TEST(EngineFilterSetup, DryFilterSlopes) {
    auto e = makeEngine();
    e->setDryFilter(5000.0, 0);
    expectBand({"off", e->dryLPF[0], 1, kEQTypeLPF, 2, 5000.0f, 0.0f, 0.707f});
    e->setDryFilter(6000.0, 24);
    expectBand({"24 dB", e->dryLPF[1], 0, kEQTypeLPF, 4, 6000.0f, 0.0f, 0.707f});
}

TEST(EngineFilterSetup, SidechainFiltersOrShelves) {
    auto e = makeEngine();
    // Filters: slopes give the orders, gains are 0.
    e->setSidechainFilters(true, true, 120.0, 18, false, 5.0, 4.0, 2500.0, 2.0, true, 9000.0, 6, false, -3.0);
    for (int ch = 0; ch < 2; ++ch) {
        expectBand({"sc LPF", e->scLPF[ch], 0, kEQTypeLPF, 1, 9000.0f, 0.0f, 0.707f});
        expectBand({"sc HPF", e->scHPF[ch], 0, kEQTypeHPF, 3, 120.0f, 0.0f, 0.707f});
        expectBand({"sc bell", e->scBell[ch], 0, kEQTypeBell, 2, 2500.0f, 4.0f, 2.0f});
    }
    // Shelves take order 2 and their gains; inactive bypasses all three.
    e->setSidechainFilters(false, true, 120.0, 18, true, 5.0, 4.0, 2500.0, 2.0, false, 9000.0, 6, true, -3.0);
    expectBand({"sc high shelf", e->scLPF[0], 1, kEQTypeHighShelf, 2, 9000.0f, -3.0f, 0.707f});
    expectBand({"sc low shelf", e->scHPF[0], 1, kEQTypeLowShelf, 2, 120.0f, 5.0f, 0.707f});
    expectBand({"sc bell", e->scBell[0], 1, kEQTypeBell, 2, 2500.0f, 4.0f, 2.0f});
    // A slope of 0 on a filter gives order 2.
    e->setSidechainFilters(true, true, 120.0, 0, false, 0.0, 0.0, 2500.0, 2.0, true, 9000.0, 0, false, 0.0);
    EXPECT_EQ(e->scLPF[1].getOrder(), 2);
    EXPECT_EQ(e->scHPF[1].getOrder(), 2);
}

// The FIR the PL mode runs, read off the output: an impulse with the split band left out.
std::vector<double> linearPhaseResponse(compressor& e) {
    e.setMix(100.0, 0.0, 0.0);
    std::vector<double> x(6000, 0.0);
    x[100] = 1.0;
    const Channels out = runDouble(e, {x}, 512);
    // Past the split-mix ramp; the kernel is centred on 100 + 1024.
    return std::vector<double>(out[0].begin() + 100, out[0].begin() + 100 + 2048);
}

double magnitudeAt(const std::vector<double>& h, double hz, double rate) {
    std::complex<double> sum = 0.0;
    for (size_t k = 0; k < h.size(); ++k)
        sum += h[k] * std::polar(1.0, -2.0 * std::numbers::pi * hz * static_cast<double>(k) / rate);
    return std::abs(sum);
}

// A second-order Butterworth low-pass: 1/sqrt(1 + (f/fc)^4).
double butterworth2(double f, double fc) { return 1.0 / std::sqrt(1.0 + std::pow(f / fc, 4.0)); }

TEST(EngineLinearPhase, KernelFollowsTheMainFilters) {
    auto e = makeEngine(48000.0);
    e->setMainFilters(true, 1000.0, 12, false, 20.0, 12, kSplitPL);
    EXPECT_EQ(e->linearPhaseMemo.lpfFreq, 1000.0);
    EXPECT_EQ(e->linearPhaseMemo.rate, 48000.0);
    const std::vector<double> h = linearPhaseResponse(*e);
    for (double f : {100.0, 500.0, 1000.0, 2000.0, 4000.0})
        EXPECT_NEAR(magnitudeAt(h, f, 48000.0), butterworth2(f, 1000.0), 0.01) << f;
    // Linear phase: the kernel is symmetric about its centre, up to the window, whose own centre
    // lies half a sample before it.
    for (int k = 1; k < 1000; ++k)
        ASSERT_NEAR(h[1024 - k], h[1024 + k], 1e-4) << k;
}

TEST(EngineLinearPhase, TheDesignMemoIncludesTheRate) {
    // Designed at 48 kHz, the split switched off, the rate changed, the split on again with the
    // same filter: the kernel is redesigned for the new rate.
    auto e = makeEngine(48000.0);
    e->setMainFilters(true, 1000.0, 12, false, 20.0, 12, kSplitPL);
    e->setMainFilters(true, 1000.0, 12, false, 20.0, 12, kSplitOff);
    e->setSampleRate(96000.0);
    EXPECT_EQ(e->linearPhaseMemo.rate, 48000.0); // nothing designed while the split is off
    e->setMainFilters(true, 1000.0, 12, false, 20.0, 12, kSplitPL);
    EXPECT_EQ(e->linearPhaseMemo.rate, 96000.0);
    const std::vector<double> h = linearPhaseResponse(*e);
    EXPECT_NEAR(magnitudeAt(h, 1000.0, 96000.0), butterworth2(1000.0, 1000.0), 0.01);
    // The rate change with the split on redesigns at once.
    e->setSampleRate(48000.0);
    EXPECT_EQ(e->linearPhaseMemo.rate, 48000.0);
    e->reset();
    EXPECT_NEAR(magnitudeAt(linearPhaseResponse(*e), 1000.0, 48000.0), butterworth2(1000.0, 1000.0), 0.01);
}

TEST(EngineLinearPhase, SplitOffLeavesTheMemoAlone) {
    auto e = makeEngine();
    e->setMainFilters(true, 3000.0, 24, true, 100.0, 12, kSplitOff);
    EXPECT_FALSE(e->linearPhaseMemo.lpfOn);
    EXPECT_EQ(e->linearPhaseMemo.lpfFreq, 0.0);
    e->setMainFilters(true, 3000.0, 24, true, 100.0, 12, kSplitBand);
    EXPECT_TRUE(e->linearPhaseMemo.lpfOn);
    EXPECT_TRUE(e->linearPhaseMemo.hpfOn);
    EXPECT_EQ(e->linearPhaseMemo.lpfSlope, 24);
    EXPECT_EQ(e->linearPhaseMemo.hpfFreq, 100.0);
    EXPECT_EQ(e->splitMode.load(), kSplitBand);
}

TEST(EngineMainStage, IirFiltersSkipABypassedChannelTheFirFiltersBoth) {
    // A 5 kHz tone through a 1 kHz low-pass: cut on a processed channel.
    const std::vector<double> x = sineWave(5000.0, 0.5, 48000.0, 8000);
    for (int mode : {kSplitOff, kSplitPL}) {
        SCOPED_TRACE(mode);
        auto e = makeEngine();
        e->channelBypass[1] = true;
        e->setMainFilters(true, 1000.0, 24, false, 20.0, 12, mode);
        e->setMix(100.0, 0.0, 0.0);
        const Channels out = runDouble(*e, {x, x}, 256);
        EXPECT_LT(rmsDb(out[0], 4000, 8000), -40.0);
        if (mode == kSplitOff) {
            EXPECT_EQ(out[1], x);
        } else {
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_NEAR(out[1][i], out[0][i], 1e-15) << i;
        }
    }
}

TEST(EngineMainStage, PreEqPutsTheFiltersBeforeTheKey) {
    // A loud 100 Hz tone under a 2 kHz high-pass: with the filters first the detector hears
    // almost nothing (but for the filter fading in at the start); after the gain, it hears the
    // whole tone.
    const std::vector<double> x = sineWave(100.0, 0.9, 48000.0, 24000);
    for (bool pre : {true, false}) {
        SCOPED_TRACE(pre);
        auto e = makeEngine();
        ownChannelKeys(*e);
        setCompression(*e, -20.0, 0.75);
        e->preEQ = pre;
        e->setMainFilters(false, 20000.0, 12, true, 2000.0, 12, kSplitOff);
        runDouble(*e, {x}, 512);
        if (pre) {
            EXPECT_GT(e->getGainReduction(0), 0.99f);
        } else {
            EXPECT_LT(e->getGainReduction(0), 0.5f);
        }
    }
}

TEST(EngineMainStage, MainNoiseSkipsABypassedChannel) {
    auto e = makeEngine();
    e->noiseOn = true;
    e->noiseLevel = 0.25;
    e->channelBypass[1] = true;
    const std::vector<double> silence(20000, 0.0);
    const Channels out = runDouble(*e, {silence, silence}, 1000);
    EXPECT_NEAR(rmsDb(out[0], 0, 20000), 20.0 * std::log10(0.25), 0.2); // unit-variance noise
    EXPECT_EQ(out[1], silence);
}

} // namespace
