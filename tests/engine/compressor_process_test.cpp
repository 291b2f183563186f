// The whole engine over real signals: goldens, latency, listen modes, mid/side, external key,
// ramps, precision, block sizes and hostile input.
#include "engine/compressor.h"
#include "support/engine_harness.h"
#include "support/random_signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

Channels stereoOf(const std::vector<double>& x) { return {x, x}; }

double maxAbs(const std::vector<double>& x, size_t from = 0) {
    double m = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        m = std::max(m, std::fabs(x[i]));
    return m;
}

double maxDiff(const std::vector<double>& a, const std::vector<double>& b, size_t from = 0) {
    double m = 0.0;
    for (size_t i = from; i < std::min(a.size(), b.size()); ++i)
        m = std::max(m, std::fabs(a[i] - b[i]));
    return m;
}

// Whole-engine goldens, each worked out from the signal and the settings alone.
TEST(EngineGoldens, StereoIdenticalChannelsAt48k) {
    const double sineAmp = std::sqrt(2.0) * std::pow(10.0, -10.0 / 20.0); // -10 dBFS RMS
    struct Row {
        std::string name;
        std::vector<double> input;
        std::function<void(compressor&)> setup;
        std::function<void(const compressor&, const std::vector<double>& in, const std::vector<double>& out)> check;
    };
    const Row rows[] = {
        {"4:1 over -20 dB with 100 ms RMS: 10 dB over gives 7.5 dB less", sineWave(1000.0, sineAmp, kRate, 3 * 48000),
         [](compressor& e) {
             ownChannelKeys(e);
             e.detectorSettings.rmsMs = 100.0;
             setCompression(e, -20.0, 0.75);
         },
         [](const compressor& e, const std::vector<double>&, const std::vector<double>& out) {
             EXPECT_NEAR(rmsDb(out, 2 * 48000, 3 * 48000), -17.5, 0.02);
             EXPECT_NEAR(e.getGainReduction(0), std::pow(10.0, -7.5 / 20.0), 0.002);
             EXPECT_NEAR(e.getGainReduction(1), std::pow(10.0, -7.5 / 20.0), 0.002);
         }},
        {"defaults are transparent", randomSignal(20000, 11), [](compressor&) {},
         [](const compressor& e, const std::vector<double>& in, const std::vector<double>& out) {
             EXPECT_EQ(e.getLatency(), 0);
             EXPECT_LT(maxDiff(in, out), 1e-7); // -140 dBFS
         }},
        {"bypass gives the input delayed by the latency", randomSignal(20000, 12),
         [](compressor& e) {
             everythingOn(e);
             e.lookaheadSamples = 480;
             e.setClipLimiter(true, 1.0, 50.0, -1.0, 2.0, 0.0, false);
             e.setMainFilters(true, 12000.0, 24, true, 80.0, 12, kSplitPL);
             e.bypassed = true;
         },
         [](const compressor& e, const std::vector<double>& in, const std::vector<double>& out) {
             EXPECT_EQ(e.getLatency(), 246 + 480 + 512 + 1024);
             EXPECT_EQ(out, delayed(in, 2262));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto e = makeEngine(kRate);
        row.setup(*e);
        const Channels out = runDouble(*e, stereoOf(row.input), 512);
        row.check(*e, row.input, out[0]);
        EXPECT_EQ(out[0], out[1]);
    }
}

// Two tones well inside the band of every stage; an error at the right lag is small, one sample
// off it is large.
TEST(EngineLatency, OutputIsDelayedByTheReportedLatencyInEveryCombination) {
    const size_t n = 24000;
    std::vector<double> x = sineWave(300.0, 0.3, kRate, n);
    const std::vector<double> tone2 = sineWave(1100.0, 0.3, kRate, n);
    for (size_t i = 0; i < n; ++i)
        x[i] += tone2[i];
    // The clip limiter's window delays the signal before the compressor or after the mix alike.
    for (int combo = 0; combo < 24; ++combo) {
        const bool os = combo & 1, look = combo & 2, clip = combo & 4 || combo >= 16, split = combo & 8,
                   post = combo >= 16;
        SCOPED_TRACE("oversampling " + std::to_string(os) + " look-ahead " + std::to_string(look) + " clip " +
                     std::to_string(clip) + (post ? " after" : "") + " split " + std::to_string(split));
        auto e = makeEngine(kRate);
        e->oversample = os;
        e->oversampleFactor = os ? 2.0 : 1.0;
        e->updateTiming();
        e->lookaheadSamples = look ? 480 : 0;
        // A peak of 0.6 stays below the 0 dB ceiling: the limiter only delays.
        e->setClipLimiter(clip, 1.0, 100.0, 0.0, 0.0, 0.0, post);
        e->setMainFilters(false, 20000.0, 12, false, 20.0, 12, split ? kSplitPL : kSplitOff);
        e->setMix(100.0, 0.0, 0.0); // the split band is not mixed back in
        const int expected = (os ? 246 : 0) + (look ? 480 : 0) + (clip ? 512 : 0) + (split ? 1024 : 0);
        EXPECT_EQ(e->getLatency(), expected);
        EXPECT_EQ(compressor::latencyFor(os, look ? 480 : 0, clip, 512, split ? 1 : 0), expected);

        const Channels out = runDouble(*e, stereoOf(x), 333);
        const size_t from = static_cast<size_t>(expected) + 2048;
        const auto errorAt = [&](int lag) { return maxDiff(out[0], delayed(x, lag), from); };
        EXPECT_LT(errorAt(expected), 2e-3);
        EXPECT_GT(errorAt(expected - 1), 0.02);
        EXPECT_GT(errorAt(expected + 1), 0.02);
        if (!os && !split) { // no filtering at all: exact
            EXPECT_EQ(out[0], delayed(x, expected));
        }
    }
}

TEST(EngineLatency, ABypassedChannelStaysAlignedWhileOversampling) {
    const std::vector<double> x = sineWave(500.0, 0.5, kRate, 12000);
    auto e = makeEngine(kRate);
    e->oversample = true;
    e->oversampleFactor = 2.0;
    e->updateTiming();
    e->channelBypass[1] = true;
    const Channels out = runDouble(*e, stereoOf(x), 100);
    EXPECT_EQ(out[1], delayed(x, 246));
    EXPECT_LT(maxDiff(out[0], out[1], 1000), 2e-3);
}

// Each listen mode against the signal the mode names, worked out from the inputs: an engine that
// only halves its input (input trim) with a 100-sample look-ahead and an uneven detector matrix.
// Bypassed, the block ends before one key or channel is copied to both outputs: SC, SC1 and SC2
// give both keys, O1 and O2 both channels; the other modes give the input delayed by the latency,
// untrimmed.
TEST(EngineListen, EveryModeCarriesItsSignalBypassedOrNot) {
    const size_t n = 4000;
    const size_t settled = 1200; // the trim's ramp (1000 samples) and the look-ahead are done
    const int look = 100;
    const double g = 0.5;
    const std::vector<double> x1 = randomSignal(n, 21), x2 = randomSignal(n, 22);
    const double m11 = 0.5, m12 = 0.25, m21 = 0.125, m22 = 1.0;
    std::vector<double> sc1(n), sc2(n);
    for (size_t i = 0; i < n; ++i) {
        sc1[i] = g * (x1[i] * m11 + x2[i] * m12);
        sc2[i] = g * (x2[i] * m22 + x1[i] * m21);
    }
    const std::vector<double> zeros(n, 0.0);
    const std::vector<double> d1 = delayed(x1, look), d2 = delayed(x2, look);
    std::vector<double> t1 = d1, t2 = d2; // trimmed and delayed
    for (size_t i = 0; i < n; ++i) {
        t1[i] *= g;
        t2[i] *= g;
    }
    struct Row {
        int listen;
        std::vector<double> out1, out2;           // playing
        std::vector<double> bypassed1, bypassed2; // bypassed
    };
    const Row rows[] = {
        {kListenOut, t1, t2, d1, d2}, {kListenSC, sc1, sc2, sc1, sc2},  {kListenIn, d1, d2, d1, d2},
        {kListenDry, t1, t2, d1, d2}, {kListenSC1, sc1, sc1, sc1, sc2}, {kListenSC2, sc2, sc2, sc1, sc2},
        {kListenO1, t1, t1, t1, t2},  {kListenO2, t2, t2, t1, t2},      {kListenSplit, zeros, zeros, d1, d2},
    };
    for (const Row& row : rows) {
        for (bool bypass : {false, true}) {
            SCOPED_TRACE("listen " + std::to_string(row.listen) + (bypass ? " bypassed" : ""));
            auto e = makeEngine(kRate);
            e->matrix11 = m11;
            e->matrix12 = m12;
            e->matrix21 = m21;
            e->matrix22 = m22;
            e->lookaheadSamples = look;
            e->setTrimGain(20.0 * std::log10(g), 0.0);
            e->listen = row.listen;
            e->bypassed = bypass;
            const Channels out = runDouble(*e, {x1, x2}, 256);
            EXPECT_LT(maxDiff(out[0], bypass ? row.bypassed1 : row.out1, settled), 1e-12);
            EXPECT_LT(maxDiff(out[1], bypass ? row.bypassed2 : row.out2, settled), 1e-12);
        }
    }
}

TEST(EngineListen, SplitBandInTheTwoSplitModes) {
    // Flat main filters: PL carries the unfiltered signal delayed like the FIR output, Split the
    // unfiltered signal minus that output, which a flat kernel leaves near silence.
    const std::vector<double> x = sineWave(700.0, 0.5, kRate, 8000);
    for (int mode : {kSplitPL, kSplitBand}) {
        SCOPED_TRACE(mode);
        auto e = makeEngine(kRate);
        e->setMainFilters(false, 20000.0, 12, false, 20.0, 12, mode);
        e->listen = kListenSplit;
        const Channels out = runDouble(*e, {x}, 128);
        if (mode == kSplitPL) {
            EXPECT_EQ(out[0], delayed(x, 1024));
        } else {
            EXPECT_LT(maxAbs(out[0]), 1e-4);
        }
    }
}

TEST(EngineListen, MonoCopiesNothingBetweenChannels) {
    const std::vector<double> x = randomSignal(3000, 23);
    for (int listen : {kListenSC1, kListenSC2, kListenO1, kListenO2}) {
        for (bool bypass : {false, true}) {
            SCOPED_TRACE(std::to_string(listen) + (bypass ? " bypassed" : ""));
            auto e = makeEngine(kRate);
            e->matrix11 = 0.5;
            e->matrix22 = 3.0;
            e->listen = listen;
            e->bypassed = bypass;
            const Channels out = runDouble(*e, {x}, 64);
            std::vector<double> expected = x;
            if (listen == kListenSC1 || listen == kListenSC2)
                for (double& v : expected)
                    v *= 0.5; // k1 * matrix11; the second key is silent
            EXPECT_LT(maxDiff(out[0], expected), 1e-12);
        }
    }
}

TEST(EngineMidSide, EncodeAndDecodeAreAnIdentity) {
    const std::vector<double> x1 = randomSignal(5000, 31), x2 = randomSignal(5000, 32);
    auto e = makeEngine(kRate);
    e->midSide = true;
    const Channels out = runDouble(*e, {x1, x2}, 500);
    EXPECT_LT(maxDiff(out[0], x1), 1e-15);
    EXPECT_LT(maxDiff(out[1], x2), 1e-15);

    // Before decoding, the first channel is the mid signal.
    auto m = makeEngine(kRate);
    m->midSide = true;
    m->listen = kListenO1;
    const Channels mid = runDouble(*m, {x1, x2}, 500);
    for (size_t i = 0; i < x1.size(); ++i)
        ASSERT_NEAR(mid[1][i], (x1[i] + x2[i]) / 2, 1e-15);
}

// A quiet programme under the threshold, a loud key 10 dB over it (4:1 takes 7.5 dB off).
TEST(EngineExternalKey, TheKeyDrivesTheDetector) {
    const size_t n = 2 * 48000;
    const double keyAmp = std::sqrt(2.0) * std::pow(10.0, -10.0 / 20.0);
    const double mainAmp = std::sqrt(2.0) * std::pow(10.0, -30.0 / 20.0);
    const std::vector<double> x = sineWave(440.0, mainAmp, kRate, n);
    const std::vector<double> key = sineWave(1000.0, keyAmp, kRate, n);
    struct Row {
        const char* name;
        bool useKey;
        Channels keys;
        double expectedDb;
    };
    const Row rows[] = {
        {"key on, two key channels", true, {key, key}, -37.5},
        {"key off", false, {key, key}, -30.0},
        {"fewer key channels than inputs: not used", true, {key}, -30.0},
        {"a key channel not passed: neither is used", true, {key, {}}, -30.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto e = makeEngine(kRate);
        ownChannelKeys(*e);
        e->detectorSettings.rmsMs = 50.0;
        setCompression(*e, -20.0, 0.75);
        e->useExternalKey = row.useKey;
        e->scExtMix = 1.0;
        const Channels out = runDouble(*e, {x, x}, 480, row.keys);
        EXPECT_NEAR(rmsDb(out[0], n / 2, n), row.expectedDb, 0.05);
        EXPECT_NEAR(rmsDb(out[1], n / 2, n), row.expectedDb, 0.05);
    }
}

// A programme 10 dB over a -20 dB threshold at 4:1, so that the internal key takes 7.5 dB off
// (-17.5 dBFS) and a key channel read as silence would take none (-10). A present key sits at
// -4 dBFS, 16 dB over: 12 dB off (-22). The external key is used only when every key channel
// the block reads was passed; otherwise both channels key from the programme.
TEST(EngineExternalKey, AMissingKeyChannelLeavesTheInternalKey) {
    const size_t n = 2 * 48000;
    const std::vector<double> x = sineWave(1000.0, std::sqrt(2.0) * std::pow(10.0, -10.0 / 20.0), kRate, n);
    const std::vector<double> key = sineWave(200.0, std::sqrt(2.0) * std::pow(10.0, -4.0 / 20.0), kRate, n);
    const std::vector<double> none;
    constexpr double kInternal = -17.5, kExternal = -22.0;
    struct Row {
        const char* name;
        Channels main, keys;
        double expectedDb;
    };
    const Row rows[] = {
        {"stereo, no key channels", {x, x}, {}, kInternal},
        {"stereo, both key channels absent", {x, x}, {none, none}, kInternal},
        {"stereo, second key channel absent", {x, x}, {key, none}, kInternal},
        {"stereo, first key channel absent", {x, x}, {none, key}, kInternal},
        {"stereo, one key channel", {x, x}, {key}, kInternal},
        {"stereo, both key channels", {x, x}, {key, key}, kExternal},
        {"mono, key absent", {x}, {none}, kInternal},
        {"mono, key", {x}, {key}, kExternal},
        {"mono, key and an absent one it does not read", {x}, {key, none}, kExternal},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto e = makeEngine(kRate);
        ownChannelKeys(*e);
        e->detectorSettings.rmsMs = 100.0;
        setCompression(*e, -20.0, 0.75);
        e->useExternalKey = true;
        e->scExtMix = 1.0;
        const Channels out = runDouble(*e, row.main, 480, row.keys);
        for (const std::vector<double>& channel : out)
            EXPECT_NEAR(rmsDb(channel, n / 2, n), row.expectedDb, 0.05);
    }
}

// Each ramp moves the output by a known amount over 1000 samples in equal steps: no sample
// steps by more than total/1000.
TEST(EngineRamps, SettingChangesAreClickFree) {
    struct Row {
        const char* name;
        std::function<void(compressor&)> before, change;
        double total; // output change the ramp makes, on a DC input of 0.5
    };
    const double g6 = std::pow(10.0, -6.0 / 20.0);
    const Row rows[] = {
        {"wet/dry", [](compressor& e) { e.setTrimGain(0.0, -6.0); }, [](compressor& e) { e.setMix(0.0, 100.0, 0.0); },
         0.5 * (1.0 - g6)},
        {"split mix",
         [](compressor& e) {
             e.setMainFilters(false, 20000.0, 12, false, 20.0, 12, kSplitPL);
             e.setMix(100.0, 0.0, 0.0);
         },
         [](compressor& e) { e.setMix(100.0, 100.0, 0.0); }, 0.5},
        {"input trim", [](compressor&) {}, [](compressor& e) { e.setTrimGain(-6.0, 0.0); }, 0.5 * (1.0 - g6)},
        {"output gain", [](compressor&) {}, [](compressor& e) { e.setTrimGain(0.0, -6.0); }, 0.5 * (1.0 - g6)},
        {"output trim", [](compressor&) {}, [](compressor& e) { e.setMix(100.0, 100.0, -6.0); }, 0.5 * (1.0 - g6)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto e = makeEngine(kRate);
        row.before(*e);
        const Channels dc = {std::vector<double>(4096, 0.5)};
        runDouble(*e, dc, 4096); // settle
        row.change(*e);
        const Channels out = runDouble(*e, dc, 37);
        double largest = 0.0;
        for (size_t i = 1; i < out[0].size(); ++i)
            largest = std::max(largest, std::fabs(out[0][i] - out[0][i - 1]));
        EXPECT_LE(largest, row.total / 1000 * (1 + 1e-9) + 1e-6);
        EXPECT_NEAR(std::fabs(out[0].back() - out[0].front()), row.total, 1e-3);
    }
}

// A restarted ramp continues from where it had got to.
TEST(EngineRamps, ARestartContinuesFromTheValueReached) {
    auto e = makeEngine(kRate);
    const Channels dc = {std::vector<double>(500, 1.0)};
    e->setMix(100.0, 100.0, 20.0 * std::log10(3.0)); // output trim toward 3
    const Channels first = runDouble(*e, dc, 500);   // halfway: 2
    EXPECT_NEAR(first[0].back(), 1.0 + 2.0 * 499 / 1000, 1e-12);
    e->setMix(100.0, 100.0, 0.0); // back toward 1 from 2
    const Channels second = runDouble(*e, dc, 500);
    EXPECT_NEAR(second[0].front(), 2.0, 1e-12);
    EXPECT_NEAR(second[0].back(), 2.0 - 1.0 * 499 / 1000, 1e-12);
}

TEST(EnginePrecision, FloatAndDoublePathsAgree) {
    // Float-exact input, so both paths see the same samples.
    std::vector<double> x1 = randomSignal(20000, 41), x2 = randomSignal(20000, 42);
    for (auto* x : {&x1, &x2})
        for (double& v : *x)
            v = static_cast<float>(v * 0.5);
    auto d = makeEngine(kRate), f = makeEngine(kRate);
    everythingOn(*d);
    everythingOn(*f);
    const Channels outD = runDouble(*d, {x1, x2}, 256);
    const Channels outF = runFloat(*f, {x1, x2}, 256);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT(maxDiff(outD[ch], outF[ch]), 1e-6);
}

// Blocks of one size each, and of varying sizes with empty blocks between them.
Channels runVarying(compressor& e, const Channels& in) {
    const int sizes[] = {1, 0, 17, 511, 0, 64, 3, 4096, 250};
    const size_t n = in[0].size();
    Channels out(2, std::vector<double>(n));
    size_t at = 0;
    for (int k = 0; at < n; ++k) {
        const int frames = static_cast<int>(std::min<size_t>(static_cast<size_t>(sizes[k % 9]), n - at));
        double* ins[2] = {const_cast<double*>(in[0].data()) + at, const_cast<double*>(in[1].data()) + at};
        double* outs[2] = {out[0].data() + at, out[1].data() + at};
        e.processDouble(ins, outs, frames, 2, 0);
        at += static_cast<size_t>(frames);
    }
    return out;
}

TEST(EngineBlocks, BlockSizeDoesNotChangeTheOutput) {
    const std::vector<double> x1 = randomSignal(3 * 8192, 51), x2 = randomSignal(3 * 8192, 52);
    Channels reference;
    for (int block : {8192, 1, 17, 64, 4096, -1}) {
        SCOPED_TRACE(block);
        auto e = makeEngine(kRate);
        everythingOn(*e);
        const Channels out = block > 0 ? runDouble(*e, {x1, x2}, block) : runVarying(*e, {x1, x2});
        if (reference.empty()) {
            reference = out;
            continue;
        }
        EXPECT_EQ(out[0], reference[0]);
        EXPECT_EQ(out[1], reference[1]);
    }
}

TEST(EngineLinkedDetectors, ASharedDetectorGivesWhatTwoDetectorsGive) {
    // A full stereo link gives both detectors the same key, so the second can take the first
    // one's gains. In the second engine the detectors differ in a setting their block process
    // does not read (the channel rate), so they always run apart. Through hold and FIR changes,
    // a link that is broken and restored, a bypassed channel, mono blocks and a reset, the two
    // engines must agree bit for bit.
    const std::vector<double> x1 = randomSignal(6 * 4096, 61), x2 = randomSignal(6 * 4096, 62);
    auto shared = makeEngine(kRate);
    auto apart = makeEngine(kRate);
    for (compressor* e : {shared.get(), apart.get()}) {
        e->matrix11 = e->matrix12 = e->matrix21 = e->matrix22 = 0.5;
        e->detectorSettings.holdMs = 2.0;
        e->detectorSettings.firSmoothMs = 3.0;
        setCompression(*e, -30.0, 0.75);
    }
    apart->detectors[1].channelRate += 1.0;
    const std::vector<std::function<void(compressor&)>> changes = {
        [](compressor&) {},
        [](compressor& e) {
            e.detectorSettings.holdMs = 8.0;
            e.detectorSettings.firSmoothMs = 5.0;
            e.updateTiming();
        },
        [](compressor& e) { ownChannelKeys(e); },
        [](compressor& e) { e.matrix11 = e.matrix12 = e.matrix21 = e.matrix22 = 0.5; },
        [](compressor& e) {
            e.reset();
            e.channelBypass[1] = true;
        },
        [](compressor& e) { e.channelBypass[1] = false; },
        [](compressor& e) { e.reset(); },
    };
    for (size_t step = 0; step < changes.size(); ++step) {
        for (compressor* e : {shared.get(), apart.get()})
            changes[step](*e);
        apart->detectors[1].channelRate = shared->detectors[1].channelRate + 1.0;
        const size_t at = step % 6 * 4096;
        const Channels in = {std::vector<double>(x1.begin() + at, x1.begin() + at + 4096),
                             std::vector<double>(x2.begin() + at, x2.begin() + at + 4096)};
        const int block = step % 2 ? 333 : 512;
        ASSERT_EQ(runDouble(*shared, in, block), runDouble(*apart, in, block)) << "step " << step;
        if (step == 4) { // a mono block between two stereo ones
            ASSERT_EQ(runDouble(*shared, {in[0]}, 100), runDouble(*apart, {in[0]}, 100));
        }
    }
}

// Non-finite samples enter as silence: the run is the run of the same input with zeros there,
// and nothing non-finite comes out.
TEST(EngineHostileInput, NonFiniteSamplesLeaveNoTrace) {
    std::vector<double> x = randomSignal(12000, 61);
    std::vector<double> zeroed = x;
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (size_t i = 2000; i < 2600; ++i) {
        x[i] = bad[i % 3];
        zeroed[i] = 0.0;
    }
    auto e = makeEngine(kRate), ref = makeEngine(kRate);
    everythingOn(*e);
    everythingOn(*ref);
    const Channels out = runDouble(*e, {x, x}, 300);
    const Channels expected = runDouble(*ref, {zeroed, zeroed}, 300);
    EXPECT_EQ(out, expected);
    for (double v : out[0])
        ASSERT_TRUE(std::isfinite(v));
}

// Settings no parameter can give never reach a stage: the output stays finite and the delays
// stay inside their rings.
TEST(EngineHostileInput, OutOfRangeAndNonFiniteSettingsAreHarmless) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        std::function<void(compressor&)> apply;
    };
    const Row rows[] = {
        {"look-ahead beyond the ring", [](compressor& e) { e.lookaheadSamples = 1 << 20; }},
        {"negative look-ahead", [](compressor& e) { e.lookaheadSamples = -7; }},
        {"listen mode 42", [](compressor& e) { e.listen = 42; }},
        {"listen mode -1", [](compressor& e) { e.listen = -1; }},
        {"split mode 7", [](compressor& e) { e.setMainFilters(true, 1000.0, 12, false, 20.0, 12, 7); }},
        {"history decimation 0", [](compressor& e) { e.historyDecimation = 0; }},
        {"history decimation -3", [](compressor& e) { e.historyDecimation = -3; }},
        {"NaN trims",
         [=](compressor& e) {
             e.setTrimGain(nan, inf);
             e.setMix(nan, inf, nan);
         }},
        {"NaN make-up",
         [=](compressor& e) {
             e.makeupGain = nan;
             e.updateOutputGain();
         }},
        {"NaN clip limiter", [=](compressor& e) { e.setClipLimiter(true, nan, nan, nan, nan, nan, false); }},
        {"huge clip basis", [](compressor& e) { e.setClipLimiter(true, 1e9, 10.0, 0.0, 0.0, 0.0, true); }},
        {"NaN detector times",
         [=](compressor& e) {
             e.detectorSettings.attackMs = nan;
             e.detectorSettings.rmsMs = -inf;
             e.detectorSettings.vcaHz = 0.0;
             e.detectorSettings.holdMs = inf;
             e.updateTiming();
         }},
        {"NaN curve",
         [=](compressor& e) {
             e.setRatio(nan, inf, nan, false, false);
             e.setDepthCeiling(nan, nan, nan);
             e.setHysteresis(nan);
             e.setTimingShape(true, nan, nan, false, nan);
         }},
        {"NaN threshold, knee and bleed",
         [=](compressor& e) {
             for (DetectorChannel& d : e.detectors) {
                 d.setThreshold(nan);
                 d.analogKnee = nan;
                 d.bleed = inf;
             }
         }},
        {"NaN matrix and noise",
         [=](compressor& e) {
             e.matrix11 = nan;
             e.matrix12 = inf;
             e.noiseOn = true;
             e.noiseLevel = inf;
             e.scNoiseOn = true;
             e.scNoiseLevel = nan;
         }},
        {"NaN filter settings",
         [=](compressor& e) {
             e.setMainFilters(true, nan, 24, true, inf, 12, kSplitPL);
             e.setDryFilter(nan, 12);
             e.setSidechainFilters(true, true, nan, 12, true, nan, nan, nan, nan, true, inf, 12, true, nan);
         }},
        {"oversampling factor 3",
         [](compressor& e) {
             e.oversample = true;
             e.oversampleFactor = 3.0;
             e.updateTiming();
         }},
    };
    const std::vector<double> x = randomSignal(6000, 71);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto e = makeEngine(kRate);
        ownChannelKeys(*e);
        setCompression(*e, -20.0, 0.75);
        row.apply(*e);
        EXPECT_GE(e->getLatency(), 0);
        EXPECT_LE(e->getLatency(), 246 + 8192 + 4096 + 1024);
        const Channels out = runDouble(*e, {x, x}, 1000);
        for (int ch = 0; ch < 2; ++ch)
            for (double v : out[ch])
                ASSERT_TRUE(std::isfinite(v));
        EXPECT_TRUE(std::isfinite(e->getGainReduction(0)));
        EXPECT_TRUE(std::isfinite(e->getClipLimiterGain()));
    }
}

// The host may pass the same buffers in and out, and may hand over a block of 0 frames.
TEST(EngineHostileInput, InPlaceBuffersAndEmptyBlocks) {
    const std::vector<double> x1 = randomSignal(5000, 81), x2 = randomSignal(5000, 82);
    auto separate = makeEngine(kRate), inPlace = makeEngine(kRate);
    for (compressor* e : {separate.get(), inPlace.get()}) {
        everythingOn(*e);
        e->listen = kListenSC; // written before the block's end
    }
    const Channels expected = runDouble(*separate, {x1, x2}, 250);
    Channels buffers = {x1, x2};
    for (size_t start = 0; start < x1.size(); start += 250) {
        double* io[2] = {buffers[0].data() + start, buffers[1].data() + start};
        inPlace->processDouble(io, io, 250, 2, 0);
        inPlace->processDouble(io, io, 0, 2, 0);
    }
    EXPECT_EQ(buffers, expected);
    EXPECT_EQ(inPlace->getBufferFrames(), 4096);
}

} // namespace
