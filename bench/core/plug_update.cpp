// The effect's forced engine update at 48 kHz: the display copy of the detector, then every
// filter set-up, after every band changed (with and without the linear-phase split, whose kernel
// is redesigned when a main band moves) and after the side-chain high-pass alone changed.
// Seconds per update.
#include "core/param_enum.h"
#include "core/plug.h"
#include "platform/os/settings_store.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The effect with its table in reach, so values change without an update of their own.
class BenchPlug : public Plug {
public:
    BenchPlug() : Plug(nullptr, Registration::bySubclass) {}
    void store(VstInt32 index, float real) { params.setNormalised(index, params.realToNormalised(index, real)); }
};

struct Environment {
    Environment() { tallowmere::os::setSettingsStoreForTesting(&store); }
    ~Environment() { tallowmere::os::setSettingsStoreForTesting(nullptr); }
    tallowmere::os::MemorySettingsStore store;
};

std::unique_ptr<BenchPlug> makePlug(float splitMode) {
    auto plug = std::make_unique<BenchPlug>();
    plug->setSampleRate(48000.0f);
    plug->resume();
    for (const VstInt32 on : {kLPFEnable, kHPFEnable, kSCEQActive, kSCEQHPF, kSCEQLPF})
        plug->store(on, 1.0f);
    plug->store(kDryLPFSlope, 12.0f);
    plug->store(kSCEQGain, 6.0f); // a flat bell would need no design
    plug->store(kSplitEQ, splitMode);
    plug->requestEngineUpdate(true);
    return plug;
}

// Two settings of a band's frequency, taken in turn.
using Change = std::pair<VstInt32, std::pair<float, float>>;

const std::vector<Change> kEveryBand = {
    {kLPFFreq, {8000.0f, 9000.0f}},  {kHPFFreq, {40.0f, 60.0f}},      {kDryLPFFreq, {5000.0f, 6000.0f}},
    {kSCEQHPFFreq, {80.0f, 120.0f}}, {kSCEQFreq, {1000.0f, 1500.0f}}, {kSCEQLPFFreq, {10000.0f, 12000.0f}},
};
const std::vector<Change> kOneBand = {{kSCEQHPFFreq, {80.0f, 120.0f}}};

void run(benchmark::State& state, const std::vector<Change>& changes, float splitMode) {
    Environment environment;
    auto plug = makePlug(splitMode);
    bool second = false;
    for (auto _ : state) {
        second = !second;
        for (const Change& change : changes)
            plug->store(change.first, second ? change.second.second : change.second.first);
        plug->requestEngineUpdate(true);
    }
    state.counters["s_per_update"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void EveryBand(benchmark::State& state) { run(state, kEveryBand, 0.0f); }
void EveryBandLinearPhaseSplit(benchmark::State& state) { run(state, kEveryBand, 1.0f); }
void OneBand(benchmark::State& state) { run(state, kOneBand, 0.0f); }

} // namespace

BENCHMARK(EveryBand)->Unit(benchmark::kMicrosecond);
BENCHMARK(EveryBandLinearPhaseSplit)->Unit(benchmark::kMicrosecond);
BENCHMARK(OneBand)->Unit(benchmark::kMicrosecond);
