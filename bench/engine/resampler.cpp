// The engine's converters on 256-frame blocks: ns per base-rate sample.
#include "engine/resampler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Block length in base-rate frames.
constexpr int kFrames = 256;

void BM_ResamplerUp2(benchmark::State& state) {
    // One converter serves every iteration, so its internal state carries across blocks as it
    // would in the engine.
    Resampler up = Resampler::constructForEngine();
    std::vector<double> in(kFrames), out(2 * kFrames);
    for (int i = 0; i < kFrames; ++i)
        in[i] = std::sin(0.05 * i);
    for (auto _ : state) {
        int used = 0;
        // The result goes to DoNotOptimize so the call cannot be dropped; used is reset before
        // each call.
        benchmark::DoNotOptimize(up.process(2.0, in.data(), kFrames, &used, out.data(), 2 * kFrames));
        benchmark::ClobberMemory();
    }
    // The base-rate sample count is kFrames in both tests: the input of the up converter and the
    // output of the down converter.
    state.counters["ns_per_sample"] =
        benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ResamplerDown2(benchmark::State& state) {
    Resampler down = Resampler::constructForEngine();
    std::vector<double> in(2 * kFrames), out(kFrames);
    for (int i = 0; i < 2 * kFrames; ++i)
        in[i] = std::sin(0.025 * i);
    for (auto _ : state) {
        int used = 0;
        benchmark::DoNotOptimize(down.process(0.5, in.data(), 2 * kFrames, &used, out.data(), kFrames));
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_sample"] =
        benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ResamplerUp2);
BENCHMARK(BM_ResamplerDown2);
