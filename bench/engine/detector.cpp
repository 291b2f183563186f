// Cost of the per-sample detector chain on 512-sample blocks: ns per sample of one channel.
#include "engine/detector_channel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

// A few seconds of decaying noise bursts: the detector sees attacks, releases and silence.
std::vector<double> keySignal() {
    std::vector<double> key(4 * static_cast<size_t>(kRate));
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 0.3);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = noise(rng) * std::exp(-double(i % 12000) / 3000.0);
    return key;
}

void runDetector(benchmark::State& state, const DetectorSettings& settings) {
    auto ch = std::make_unique<DetectorChannel>();
    // A 4:1 compressor 20 dB down with the default hard knee: the bursts cross the
    // threshold, so every part of the curve is exercised.
    ch->setThreshold(-20.0);
    ch->setRatio(0.75, 0.0, 0.0, false, false);
    ch->setDepthCeiling(160.0, 160.0, 0.0);
    ch->setHysteresis(0.0);
    ch->setTimingShape(false, 0.0, 0.0, false, 0.0);
    ch->updateTiming(settings, kRate);
    ch->reset();
    const std::vector<double> key = keySignal();
    std::vector<double> block(kBlock);
    size_t at = 0;
    for (auto _ : state) {
        std::memcpy(block.data(), key.data() + at, sizeof(double) * kBlock);
        ch->process(block.data(), kBlock);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
        at = (at + kBlock) % (key.size() - kBlock);
    }
    state.counters["ns_per_sample"] =
        benchmark::Counter(kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DetectorPeakDefault(benchmark::State& state) { runDetector(state, DetectorSettings{}); }

void BM_DetectorRmsHoldFirShaper(benchmark::State& state) {
    DetectorSettings s;
    s.rmsMs = 10.0;
    s.holdMs = 5.0;
    s.firSmoothMs = 20.0;
    s.tsEnabled = true;
    s.tsAttackDb = 6.0;
    s.tsSustainDb = -3.0;
    runDetector(state, s);
}

} // namespace

BENCHMARK(BM_DetectorPeakDefault);
BENCHMARK(BM_DetectorRmsHoldFirShaper);
