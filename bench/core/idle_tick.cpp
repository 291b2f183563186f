// The shared 10 ms idle tick over 1, 64 and 256 effects that have nothing to do (the usual case:
// a session at rest), and over the same effects when each had one parameter changed since the
// last tick. Nanoseconds per effect and tick: flat from 1 to 256 effects when the tick's cost is
// proportional to the work there is.
#include "core/audio_thread_scope.h"
#include "core/param_enum.h"
#include "core/plug.h"
#include "platform/os/idle_timer.h"
#include "platform/os/settings_store.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// An effect that does not join the process's shared timer: the benchmark ticks its own.
class BenchPlug : public Plug {
public:
    BenchPlug() : Plug(nullptr, Registration::bySubclass) {}
};

struct Environment {
    Environment() { tallowmere::os::setSettingsStoreForTesting(&store); }
    ~Environment() { tallowmere::os::setSettingsStoreForTesting(nullptr); }
    tallowmere::os::MemorySettingsStore store;
};

void tickEffect(void* effect) { static_cast<PlugBase*>(effect)->idleTick(); }

struct Session {
    explicit Session(int count) {
        for (int i = 0; i < count; ++i) {
            auto plug = std::make_unique<BenchPlug>();
            plug->setSampleRate(48000.0f);
            plug->setBlockSize(512);
            plug->resume();
            timer.addClient(&tickEffect, plug.get());
            effects.push_back(std::move(plug));
        }
        // Whatever the set-up left for the tick is done before the timing starts.
        for (int i = 0; i < 4; ++i)
            timer.tickNow();
    }
    ~Session() {
        for (auto& plug : effects)
            timer.removeClient(&tickEffect, plug.get());
    }

    Environment environment;
    tallowmere::os::IdleTimer timer;
    std::vector<std::unique_ptr<BenchPlug>> effects;
};

void setNanosecondsPerEffect(benchmark::State& state, int count) {
    state.counters["ns_per_instance"] = benchmark::Counter(static_cast<double>(state.iterations()) * count * 1e-9,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_IdleTickUnchanged(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Session session(count);
    for (auto _ : state)
        session.timer.tickNow();
    setNanosecondsPerEffect(state, count);
}
BENCHMARK(BM_IdleTickUnchanged)->ArgName("instances")->Arg(1)->Arg(64)->Arg(256);

// Each effect had its input trim moved on the audio thread since the last tick: the tick
// updates its engine and checks its latency.
void BM_IdleTickAfterAChange(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Session session(count);
    float value = 0.25f;
    for (auto _ : state) {
        state.PauseTiming();
        value = value == 0.25f ? 0.75f : 0.25f;
        for (auto& plug : session.effects) {
            tallowmere::AudioThreadScope audioThread;
            plug->setParameter(kIpTrim, value);
        }
        state.ResumeTiming();
        session.timer.tickNow();
    }
    setNanosecondsPerEffect(state, count);
}
BENCHMARK(BM_IdleTickAfterAChange)->ArgName("instances")->Arg(1)->Arg(64)->Arg(256);

} // namespace
