// Cost of one band design on the update thread, per band type: it bounds how often the engine
// update may redesign its twelve bands.
#include "engine/zovevazo_eq.h"

#include <benchmark/benchmark.h>

static void BM_BandDesign(benchmark::State& state) {
    const int type = int(state.range(0));
    const int order = int(state.range(1));
    ZOvevazoEQ eq;
    eq.setBypass(0);
    eq.setType(type);
    eq.setOrder(order);
    eq.setGain(6.0f);
    eq.setQ(1.0f);
    bool flip = false;
    for (auto _ : state) {
        // Alternate the corner so that every forced recompute designs.
        eq.setFrequency(flip ? 1000.0f : 1100.0f);
        flip = !flip;
        eq.recompute(true);
    }
    state.counters["s_per_design"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BandDesign)
    ->ArgNames({"type", "order"})
    ->Args({kEQTypeHPF, 2})
    ->Args({kEQTypeHPF, 3})
    ->Args({kEQTypeLowShelf, 2})
    ->Args({kEQTypeBell, 2})
    ->Args({kEQTypeNotch, 2})
    ->Args({kEQTypeHighShelf, 2})
    ->Args({kEQTypeLPF, 2})
    ->Args({kEQTypeLPF, 8})
    ->Args({kEQTypeBandPass, 2})
    ->Args({kEQTypeAllPass, 2});
