// Per-sample cost of the biquad cascade, steady and while a coefficient ramp runs.
#include "engine/df1_cascade.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
constexpr uint32_t kBlock = 512;

void loadAll(DF1Cascade& c, const BiquadCoeffs& s) {
    const BiquadCoeffs sections[kMaxSections] = {s, s, s, s};
    double flat[5 * kMaxSections];
    sectionsToArray(sections, kMaxSections, flat);
    c.loadCoefficients(flat);
}
} // namespace

static void BM_Cascade(benchmark::State& state) {
    const int sections = int(state.range(0));
    const bool ramping = state.range(1) != 0;
    const BiquadCoeffs a{0.2, 0.4, 0.2, -0.5, 0.3}, b{0.3, 0.3, 0.2, -0.6, 0.35};
    DF1Cascade c;
    c.setOrder(2 * sections);
    loadAll(c, a);
    std::vector<double> buffer(kBlock);
    for (uint32_t i = 0; i < kBlock; ++i)
        buffer[i] = (i % 64) / 64.0 - 0.5;
    for (int i = 0; i < 4; ++i)
        c.processDouble(buffer.data(), kBlock); // ramp over
    bool flip = false;
    for (auto _ : state) {
        if (ramping) {
            // A fresh design every block keeps every sample on the ramp path.
            loadAll(c, flip ? a : b);
            flip = !flip;
        }
        c.processDouble(buffer.data(), kBlock);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["s_per_sample_section"] = benchmark::Counter(
        double(kBlock) * sections, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Cascade)->ArgNames({"sections", "ramping"})->ArgsProduct({{1, 2, 4}, {0, 1}});
