// The engine object: ramps, buffers, histories, delay lines, latency, rate, reset and getters.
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

TEST(CompressorObject, ConstructsReadyToRun) {
    auto e = std::make_unique<compressor>();
    EXPECT_EQ(e->getBufferFrames(), 4096);
    EXPECT_EQ(e->bufferChannels, 2);
    EXPECT_EQ(e->getLatency(), 0);
    EXPECT_EQ(e->convolverLength, 2048);
    EXPECT_EQ(e->getGainReduction(0), 1.0f);
    EXPECT_EQ(e->getGainReduction(1), 1.0f);
    EXPECT_EQ(e->getClipLimiterGain(), 1.0f);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(e->getHistoryPosition(k), 0);
    EXPECT_EQ(e->getHistoryBuffer(4)[123].load(), 1.0f);
    EXPECT_EQ(e->getHistoryBuffer(2)[123].load(), 0.0f);
}

TEST(CompressorObject, FiltersByIndex) {
    auto e = std::make_unique<compressor>();
    EQ* expected[] = {&e->scHPF[0], &e->scLPF[0], &e->scBell[0], &e->mainHPF[0], &e->mainLPF[0], &e->dryLPF[0]};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(e->getFilter(i), expected[i % 6]) << i;
    EXPECT_EQ(e->getFilter(-1), expected[5]);
}

TEST(CompressorRamps, StartFromTheValueReached) {
    auto e = std::make_unique<compressor>();
    double target = 1.0, step = 0.0;
    int count = 0;
    e->startRamp(&target, 3.0, &step, &count);
    EXPECT_EQ(count, 1000);
    EXPECT_DOUBLE_EQ(step, 0.002);
    count = 500; // halfway: the ramp stands at 2
    e->startRamp(&target, 0.0, &step, &count);
    EXPECT_EQ(count, 1000);
    EXPECT_DOUBLE_EQ(target - count * step, 2.0);
    EXPECT_DOUBLE_EQ(step, 0.002 * -1.0);
    // The same target again, or one that is not finite, leaves it alone.
    e->startRamp(&target, 0.0, &step, &count);
    e->startRamp(&target, std::numeric_limits<double>::quiet_NaN(), &step, &count);
    EXPECT_EQ(target, 0.0);
    EXPECT_EQ(count, 1000);
}

TEST(CompressorRamps, RenderedBlockByBlock) {
    auto e = std::make_unique<compressor>();
    e->setMix(50.0, 100.0, 0.0); // wet/dry toward 0.5
    std::vector<double> seen;
    for (int block : {300, 1, 699, 64}) {
        e->fillBlock(kRampWetDry, block);
        seen.insert(seen.end(), e->rampBuf, e->rampBuf + block);
    }
    ASSERT_EQ(seen.size(), 1064u);
    for (size_t i = 0; i < seen.size(); ++i)
        ASSERT_NEAR(seen[i], i < 1000 ? 1.0 - 0.5 * i / 1000.0 : 0.5, 1e-15) << i;
    EXPECT_EQ(e->rampCount[kRampWetDry], 0);
}

TEST(CompressorRamps, SettersAimTheRightRamps) {
    auto e = std::make_unique<compressor>();
    e->makeupGain = 2.0;
    e->setTrimGain(-6.0, 6.0);
    e->setMix(25.0, 150.0, -12.0);
    EXPECT_DOUBLE_EQ(e->rampTarget[kRampInputTrim], std::pow(10.0, -6.0 / 20.0));
    EXPECT_DOUBLE_EQ(e->rampTarget[kRampOutputGain], 2.0 * std::pow(10.0, 6.0 / 20.0));
    EXPECT_DOUBLE_EQ(e->rampTarget[kRampWetDry], 0.25);
    EXPECT_DOUBLE_EQ(e->rampTarget[kRampSplitMix], 1.5);
    EXPECT_DOUBLE_EQ(e->rampTarget[kRampOutputTrim], std::pow(10.0, -12.0 / 20.0));
    e->reset(); // ramps jump to their targets
    for (int r = 0; r < kNumRamps; ++r)
        EXPECT_EQ(e->rampCount[r], 0) << r;
}

TEST(CompressorBuffers, GrowOnlyAndKeepTwoChannels) {
    auto e = std::make_unique<compressor>();
    double* const before = e->mainBuf[0];
    e->allocateBuffers(0, 1); // an empty block keeps everything
    e->allocateBuffers(-5, 2);
    e->allocateBuffers(256, 1);
    EXPECT_EQ(e->mainBuf[0], before);
    EXPECT_EQ(e->getBufferFrames(), 4096);

    e->prepare(6000);
    EXPECT_EQ(e->getBufferFrames(), 6000);
    EXPECT_EQ(e->bufferChannels, 2);
    for (int ch = 0; ch < 2; ++ch) {
        for (double* b : {e->mainBuf[ch], e->wetBuf[ch], e->keyBuf[ch], e->splitBuf[ch]})
            EXPECT_EQ(std::count(b, b + 6000, 0.0), 6000);
        for (double* b : {e->osSignalBuf[ch], e->osGainBuf[ch]})
            EXPECT_EQ(std::count(b, b + 12000, 0.0), 12000);
    }
    // A longer block than prepared still runs.
    const std::vector<double> x = randomSignal(7000, 5);
    const Channels out = runDouble(*e, {x, x}, 7000);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(out[0][i], x[i], 1e-15);
    EXPECT_EQ(e->getBufferFrames(), 7000);
}

TEST(CompressorHistory, DecimationKeepsEveryNthSampleFromEachBlockStart) {
    std::vector<std::atomic<float>> a(HistoryRing::kLength), b(HistoryRing::kLength);
    std::vector<double> src(64);
    for (int i = 0; i < 64; ++i)
        src[i] = i;
    // 64 frames at 10: 6 entries (0, 10, ... 50), the last 4 frames dropped.
    int pos = compressor::writeHistory(a.data(), b.data(), src.data(), nullptr, 0, 64, 10);
    EXPECT_EQ(pos, 6);
    pos = compressor::writeHistory(a.data(), b.data(), src.data(), nullptr, pos, 64, 10);
    EXPECT_EQ(pos, 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(a[i].load(), static_cast<float>((i % 6) * 10)) << i;
        EXPECT_EQ(b[i].load(), 0.0f); // no source: zeros
    }
    // Across the end of the ring.
    pos = compressor::writeHistory(a.data(), b.data(), src.data(), src.data(), HistoryRing::kLength - 3, 8, 1);
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(a[HistoryRing::kLength - 1].load(), 2.0f);
    EXPECT_EQ(a[4].load(), 7.0f);
}

TEST(CompressorHistory, GainReductionFollowsTheChannelsAndKeepsABypassedOnesLast) {
    auto e = makeEngine();
    ownChannelKeys(*e);
    e->detectorSettings.attackMs = e->detectorSettings.releaseMs = 0.0;
    setCompression(*e, -20.0, 0.5);
    const std::vector<double> loud(2000, 0.5); // half of (20 log 0.5 + 20) dB off
    runDouble(*e, {loud, loud}, 500);
    const float g = static_cast<float>(std::pow(10.0, -0.5 * (20.0 * std::log10(0.5) + 20.0) / 20.0));
    EXPECT_NEAR(e->getGainReduction(0), g, 1e-5);
    EXPECT_NEAR(e->getGainReduction(1), g, 1e-5);
    e->channelBypass[1] = true;
    const std::vector<double> quiet(2000, 0.01);
    runDouble(*e, {quiet, quiet}, 500);
    EXPECT_NEAR(e->getGainReduction(0), 1.0f, 1e-6);
    EXPECT_NEAR(e->getGainReduction(1), g, 1e-5);
    EXPECT_EQ(e->getHistoryPosition(2), 4000);
    EXPECT_EQ(e->getHistoryPosition(3), 2000);
    e->reset();
    EXPECT_EQ(e->getGainReduction(1), 1.0f);
}

TEST(CompressorHistory, InputRingsShowTheInputOrTheKey) {
    auto e = makeEngine();
    e->matrix11 = 1.0;
    e->historyDecimation = 2;
    const std::vector<double> x = {0.5, 0.25, -0.5, 0.75};
    runDouble(*e, {x}, 4);
    EXPECT_EQ(e->getHistoryPosition(0), 2);
    EXPECT_EQ(e->getHistoryBuffer(0)[1].load(), -0.5f);
    EXPECT_EQ(e->getHistoryBuffer(2)[1].load(), -0.5f); // the output
    // A key high-pass takes the DC out of the key, not out of the input.
    e->setSidechainFilters(true, true, 1000.0, 12, false, 0.0, 0.0, 1000.0, 1.0, false, 5000.0, 12, false, 0.0);
    const Channels dc = {std::vector<double>(4000, 0.5)};
    runDouble(*e, dc, 4000);
    int last = (e->getHistoryPosition(0) - 1) & HistoryRing::kMask;
    EXPECT_EQ(e->getHistoryBuffer(0)[last].load(), 0.5f);
    e->historyShowsKey = true;
    runDouble(*e, dc, 4000);
    last = (e->getHistoryPosition(0) - 1) & HistoryRing::kMask;
    EXPECT_NEAR(e->getHistoryBuffer(0)[last].load(), 0.0f, 1e-6f);
}

// The in-place ring delay against the plain definition: out[n] = in[n - d].
TEST(CompressorDelayLine, DelaysByExactlyTheGivenSamples) {
    const std::vector<double> x = randomSignal(5000, 3);
    for (int delay : {0, 1, 5, 100, 255, 256}) {
        for (int block : {1, 17, 300}) {
            std::vector<double> ring(256, 0.0), y = x;
            int pos = 0;
            for (size_t start = 0; start < y.size(); start += static_cast<size_t>(block)) {
                const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), y.size() - start));
                const int next = compressor::delayLine(y.data() + start, ring.data(), n, 255, delay, pos);
                EXPECT_EQ(next, (pos + n) & 255);
                pos = next;
            }
            ASSERT_EQ(y, delayed(x, delay)) << "delay " << delay << " block " << block;
        }
    }
}

TEST(CompressorLatency, SumOfTheStagesThatDelay) {
    struct Row {
        bool os;
        int look;
        bool clip;
        int window, split, expected;
    };
    for (const Row& r : {Row{true, 480, true, 512, 1, 2262}, Row{false, 0, false, 512, 0, 0},
                         Row{false, 0, false, 512, 2, 1024}, Row{true, 0, false, 4096, 0, 246},
                         Row{false, 9000, true, 9000, 5, 8192 + 4096}, Row{false, -3, true, -1, -1, 0}}) {
        EXPECT_EQ(compressor::latencyFor(r.os, r.look, r.clip, r.window, r.split), r.expected);
    }
    // 10 ms at 48 kHz, full window, PL.
    auto e = makeEngine();
    e->oversample = true;
    e->lookaheadSamples = 480;
    e->setClipLimiter(true, 1.0, 100.0, 0.0, 0.0, 0.0, false);
    e->setMainFilters(false, 20000.0, 12, false, 20.0, 12, kSplitPL);
    EXPECT_EQ(e->getLatency(), 246 + 480 + 512 + 1024);
}

TEST(CompressorRate, ASampleRateRetunesEveryStage) {
    auto e = std::make_unique<compressor>();
    e->setMainFilters(false, 20000.0, 12, true, 100.0, 12, kSplitOff);
    e->setClipLimiter(true, 0.0, 10.0, 0.0, 0.0, 0.0, false);
    e->setSampleRate(96000.0);
    EXPECT_EQ(e->baseRate, 96000.0);
    EXPECT_EQ(e->detectors[1].channelRate, 96000.0);
    EXPECT_EQ(e->clipLimiter.clipRate, 96000.0);
    EXPECT_NEAR(e->clipLimiter.clipReleaseCoeff, 1.0 - std::exp(-2.0 / 960.0), 1e-15);
    EXPECT_EQ(e->mainHPF[1].getSampleRate(), 96000.0f);
    EXPECT_EQ(e->getFilter(3)->getFrequency(), 100.0f);
    // A -3 dB corner still at 100 Hz: the band was redesigned for the new rate.
    EXPECT_NEAR(e->mainHPF[0].getDigitalMagnitude(100.0f), std::sqrt(0.5), 0.01);
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        e->setSampleRate(bad);
        EXPECT_EQ(e->baseRate, 96000.0);
    }
}

TEST(CompressorReset, StartsEveryPathFromSilence) {
    // Two engines with different pasts give the same output after a reset.
    const std::vector<double> a = randomSignal(6000, 9), b = randomSignal(6000, 10);
    auto one = makeEngine(), two = makeEngine();
    everythingOn(*one);
    everythingOn(*two);
    runDouble(*one, {a, a}, 512);
    runDouble(*two, {b, a}, 333);
    one->reset();
    two->reset();
    EXPECT_EQ(one->getGainReduction(0), 1.0f);
    EXPECT_EQ(one->getHistoryBuffer(2)[100].load(), 0.0f);
    EXPECT_EQ(runDouble(*one, {b, b}, 512), runDouble(*two, {b, b}, 512));
}

// Switching a stage back on starts it from silence, not from what its rings held when it
// stopped: the output is the output of an engine that never had it on before.
TEST(CompressorReset, StagesSwitchedBackOnReplayNothing) {
    const std::vector<double> a = randomSignal(6000, 13), b = randomSignal(6000, 14);
    struct Row {
        const char* name;
        std::function<void(compressor&, bool)> set;
    };
    const Row rows[] = {
        {"oversampling",
         [](compressor& e, bool on) {
             e.oversample = on;
             e.oversampleFactor = on ? 2.0 : 1.0;
             e.updateTiming();
         }},
        {"split", [](compressor& e,
                     bool on) { e.setMainFilters(true, 5000.0, 12, false, 20.0, 12, on ? kSplitBand : kSplitOff); }},
        {"clip limiter before", [](compressor& e, bool on) { e.setClipLimiter(on, 0.7, 20.0, -3.0, 0.0, 0.0, false); }},
        {"clip limiter after", [](compressor& e, bool on) { e.setClipLimiter(on, 0.7, 20.0, -3.0, 0.0, 0.0, true); }},
        {"second channel", [](compressor&, bool) {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The second channel is off while the input is mono.
        const bool channels = std::string(row.name) == "second channel";
        auto used = makeEngine(), fresh = makeEngine();
        used->lookaheadSamples = fresh->lookaheadSamples = 300; // every ring holds some audio
        row.set(*used, true);
        runDouble(*used, {a, a}, 500);
        row.set(*used, false);
        const std::vector<double> silence(3000, 0.0);
        runDouble(*used, channels ? Channels{a} : Channels{a, a}, 500);
        // Silence through both, then the stage on again with new audio.
        runDouble(*used, channels ? Channels{silence} : Channels{silence, silence}, 500);
        runDouble(*fresh, {silence, silence}, 500);
        row.set(*used, true);
        row.set(*fresh, true);
        EXPECT_EQ(runDouble(*used, {b, b}, 500), runDouble(*fresh, {b, b}, 500));
    }
}

// In a split mode the key waits in its own ring for the FIR, but only while it is taken before
// the FIR (main filters after the key, or an external key). Taken again after a stretch in
// which the ring stood still, the key must not be what the ring kept from back then.
TEST(CompressorReset, TheSplitKeyDelayReplaysNoOldKey) {
    const std::vector<double> loud = randomSignal(3000, 15), b = randomSignal(3000, 16);
    const std::vector<double> silence(3000, 0.0);
    auto used = makeEngine(), fresh = makeEngine();
    for (compressor* e : {used.get(), fresh.get()}) {
        // Instant timing: the gain depends on the key alone, not on the engine's past.
        e->detectorSettings.attackMs = e->detectorSettings.releaseMs = 0.0;
        ownChannelKeys(*e);
        setCompression(*e, -20.0, 0.75);
        e->setMainFilters(false, 20000.0, 12, false, 20.0, 12, kSplitPL);
        e->setMix(100.0, 0.0, 0.0);
    }
    runDouble(*used, {loud, loud}, 500); // the key ring holds the loud key
    used->preEQ = true;                  // the key comes after the FIR: the ring stands still
    runDouble(*used, {silence, silence}, 500);
    used->preEQ = false;
    // The same number of samples, all silent, so that every ring position matches.
    runDouble(*fresh, {silence, silence}, 500);
    runDouble(*fresh, {silence, silence}, 500);
    EXPECT_EQ(runDouble(*used, {b, b}, 500), runDouble(*fresh, {b, b}, 500));
}

// A bypassed channel's detector and filters stand still; switched back on, the channel starts
// from rest as after a reset, not from the gain and filter states of when it was bypassed.
TEST(CompressorReset, AChannelSwitchedBackOnStartsFromRest) {
    const std::vector<double> loud = randomSignal(3000, 17), b = randomSignal(3000, 18);
    const std::vector<double> silence(3000, 0.0);
    auto used = makeEngine(), fresh = makeEngine();
    for (compressor* e : {used.get(), fresh.get()}) {
        ownChannelKeys(*e);
        setCompression(*e, -20.0, 0.75);
        e->setMainFilters(false, 20000.0, 12, true, 80.0, 12, kSplitOff);
        e->setDryFilter(5000.0, 12);
        e->setMix(50.0, 100.0, 0.0); // the dry path is heard too
    }
    runDouble(*used, {loud, loud}, 500); // the second channel compresses hard
    used->channelBypass[1] = true;
    runDouble(*used, {silence, silence}, 500);
    used->channelBypass[1] = false;
    runDouble(*fresh, {silence, silence}, 500);
    runDouble(*fresh, {silence, silence}, 500);
    EXPECT_EQ(runDouble(*used, {b, b}, 500)[1], runDouble(*fresh, {b, b}, 500)[1]);
}

// The main high- and low-pass stand still while a split mode runs the FIR instead; with the
// split mode off again they start from rest, not from the audio of when the split mode began.
TEST(CompressorReset, MainFiltersBackFromASplitModeStartFromRest) {
    const std::vector<double> loud = randomSignal(3000, 19), b = randomSignal(3000, 20);
    const std::vector<double> silence(3000, 0.0);
    auto used = makeEngine(), fresh = makeEngine();
    const auto split = [](compressor& e, int mode) { e.setMainFilters(true, 2000.0, 24, true, 80.0, 24, mode); };
    for (compressor* e : {used.get(), fresh.get()}) {
        split(*e, kSplitOff);
        runDouble(*e, {silence, silence}, 500); // the designs have ramped in
    }
    runDouble(*used, {loud, loud}, 500);
    runDouble(*fresh, {silence, silence}, 500);
    for (compressor* e : {used.get(), fresh.get()}) {
        split(*e, kSplitPL);
        runDouble(*e, {silence, silence}, 500);
        split(*e, kSplitOff);
    }
    EXPECT_EQ(runDouble(*used, {b, b}, 500), runDouble(*fresh, {b, b}, 500));
}

} // namespace
