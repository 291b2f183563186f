// One forward transform of the sizes the convolver and the kernel design use.
#include "engine/fft.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_FFTForward(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    // The workspace is built once with 4096, the largest value passed to forward (2 * 2048).
    const FFTWorkspace ws(4096);
    std::vector<double> a(2 * points);
    for (int i = 0; i < 2 * points; ++i)
        a[i] = (i % 7) * 0.1;
    for (auto _ : state) {
        // a is not refilled, so each call works on what the previous call left in it.
        ws.forward(2 * points, a.data());
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_point"] = benchmark::Counter(
        static_cast<double>(points), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

// Runs 64, 256, 1024 and 2048 points.
BENCHMARK(BM_FFTForward)->RangeMultiplier(4)->Range(64, 2048);
