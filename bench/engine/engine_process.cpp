// The whole engine on the single-precision path at 48 kHz, stereo: mean ns per frame for blocks
// of 64 and 512 in the product's typical configurations, and the worst single block.
//
// The worst block: a round of blocks covers 8192 frames, after which every periodic piece of work
// (the convolver's largest partitions, the converters' internal rounds) has recurred; each block
// position is taken at its fastest over all rounds, so that a preemption does not stand for a
// slow block, and worst_block_ns is the slowest position.
#include "engine/compressor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kRound = 8192;
constexpr size_t kSignalFrames = 4 * 48000;

enum Config {
    kDefaults,
    kCompressing,
    kOversamplingOnly,
    kSplitOnly,
    kAllIirFilters,
    kEverything,
    kCompressingDecay,
    kEverythingDecay,
    kNumConfigs
};

const char* const kNames[kNumConfigs] = {"defaults",
                                         "compressing",
                                         "oversampling only",
                                         "linear-phase split only",
                                         "all IIR filters",
                                         "everything on",
                                         "compressing, decay into silence",
                                         "everything on, decay into silence"};

// Decaying noise bursts: attacks, releases and quiet passages for the detector. The decay
// variant lets each burst fade through the whole float range and then holds silence, so the
// filters' and smoothers' tails decay through the denormal range.
std::vector<float> signal(unsigned seed, bool decay) {
    std::vector<float> x(kSignalFrames);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.3);
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i % 24000);
        const double envelope = decay ? (t < 2400 ? std::exp(-t / 60.0) : 0.0) : std::exp(-t / 6000.0);
        x[i] = static_cast<float>(noise(rng) * envelope);
    }
    return x;
}

void compress(compressor& e) {
    e.matrix11 = e.matrix22 = 1.0;
    for (DetectorChannel& d : e.detectors)
        d.setThreshold(-20.0);
    e.setRatio(0.75, 0.0, 0.0, false, false);
    e.setDepthCeiling(160.0, 160.0, 0.0);
    e.updateTiming();
}

void oversampling(compressor& e) {
    e.oversample = true;
    e.oversampleFactor = 2.0;
    e.updateTiming();
}

void iirFilters(compressor& e) {
    e.setMainFilters(true, 12000.0, 24, true, 80.0, 24, kSplitOff);
    e.setDryFilter(8000.0, 24);
    e.setSidechainFilters(true, true, 100.0, 24, false, 0.0, 3.0, 2000.0, 1.0, true, 10000.0, 24, false, 0.0);
}

void everything(compressor& e) {
    compress(e);
    e.detectorSettings.rmsMs = 5.0;
    e.detectorSettings.holdMs = 2.0;
    e.detectorSettings.firSmoothMs = 3.0;
    e.detectorSettings.tsEnabled = true;
    e.detectorSettings.tsAttackDb = 4.0;
    e.detectorSettings.tsSustainDb = -3.0;
    oversampling(e);
    iirFilters(e);
    e.setMainFilters(true, 12000.0, 24, true, 80.0, 24, kSplitBand);
    e.setClipLimiter(true, 1.0, 50.0, -1.0, 2.0, 0.3, false);
    e.lookaheadSamples = 240;
    e.midSide = true;
    e.noiseOn = true;
    e.noiseLevel = 1e-4;
    e.scNoiseOn = true;
    e.scNoiseLevel = 1e-3;
    e.setMix(80.0, 50.0, -1.0);
}

struct Engine {
    std::unique_ptr<compressor> e = std::make_unique<compressor>();
    std::vector<float> in1, in2, out1, out2;
    size_t at = 0;

    Engine(Config config, int block) {
        e->setSampleRate(kRate);
        e->prepare(block);
        switch (config) {
        case kDefaults:
            break;
        case kCompressing:
        case kCompressingDecay:
            compress(*e);
            break;
        case kOversamplingOnly:
            oversampling(*e);
            break;
        case kSplitOnly:
            e->setMainFilters(true, 12000.0, 24, true, 80.0, 24, kSplitPL);
            break;
        case kAllIirFilters:
            iirFilters(*e);
            break;
        case kEverything:
        case kEverythingDecay:
            everything(*e);
            break;
        default:
            break;
        }
        const bool decay = config == kCompressingDecay || config == kEverythingDecay;
        in1 = signal(1, decay);
        in2 = signal(2, decay);
        out1.resize(static_cast<size_t>(block));
        out2.resize(static_cast<size_t>(block));
        // Past the start: ramps settled, rings filled.
        for (int i = 0; i < 48000 / block; ++i)
            run(block);
    }

    void run(int block) {
        if (at + static_cast<size_t>(block) > in1.size())
            at = 0;
        float* ins[2] = {in1.data() + at, in2.data() + at};
        float* outs[2] = {out1.data(), out2.data()};
        e->process(ins, outs, block, 2, 0);
        at += static_cast<size_t>(block);
    }
};

void BM_EngineProcess(benchmark::State& state) {
    const auto config = static_cast<Config>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    Engine engine(config, block);
    state.SetLabel(kNames[config]);
    for (auto _ : state) {
        engine.run(block);
        benchmark::DoNotOptimize(engine.out1.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter(block, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_EngineWorstBlock(benchmark::State& state) {
    const auto config = static_cast<Config>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    Engine engine(config, block);
    state.SetLabel(kNames[config]);
    const int positions = std::max(1, kRound / block);
    std::vector<double> fastest(static_cast<size_t>(positions), 1e300);
    for (auto _ : state) {
        for (int p = 0; p < positions; ++p) {
            const auto start = std::chrono::steady_clock::now();
            engine.run(block);
            const auto end = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(engine.out1.data());
            fastest[p] = std::min(fastest[p], std::chrono::duration<double, std::nano>(end - start).count());
        }
    }
    const double worst = *std::max_element(fastest.begin(), fastest.end());
    state.counters["worst_block_ns"] = worst;
    state.counters["worst_ns_per_frame"] = worst / block;
}

void configs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"config", "block"});
    for (int c = 0; c < kNumConfigs; ++c)
        for (int block : {64, 512})
            b->Args({c, block});
}

} // namespace

BENCHMARK(BM_EngineProcess)->Apply(configs);
BENCHMARK(BM_EngineWorstBlock)->Apply(configs)->Iterations(20);
