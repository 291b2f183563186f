// The VST3 module as a host drives it, at 48 kHz in blocks of 512: loaded from its bundle, the
// effect made through the factory with a stereo main bus and a stereo side-chain bus, its
// parameters set through the controller, then one process call per block of a -10 dBFS sine on
// both buses.
//
// Per configuration: the mean ns per stereo frame; the worst block against the mean block (each
// block position of a round taken at its fastest over several rounds, so that a preemption does
// not stand for a slow block); and the page faults the first second of blocks after activation
// caused on the calling thread.
#include "core/param_enum.h"
#include "platform/vst3/host_application.h"
#include "tools/vst3_host/vst3_module.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr double kRate = 48000.0;
constexpr int32 kBlock = 512;
// A round covers 8192 frames, after which every periodic piece of work has recurred.
constexpr int kPositions = 8192 / kBlock;
// A round is 8192 / 512 = 16 blocks; the signal holds 4 rounds, 64 blocks or 32768 frames.
constexpr int kSignalBlocks = 4 * kPositions;

enum Config { kDefaults, kCompressing, kOversamplingOnly, kEverything, kNumConfigs };

const char* const kNames[kNumConfigs] = {"defaults", "compressing", "oversampling only", "everything on"};

using Settings = std::vector<std::pair<ParamIndex, double>>;

// Returns parameter and plain-value pairs. kDefaults and kNumConfigs return an empty list, and
// kEverything adds its settings after the two compressing ones.
Settings settingsFor(Config config) {
    const Settings compressing = {{kDynThresh, -20.0}, {kDynRatio, 0.75}};
    Settings s;
    switch (config) {
    case kDefaults:
    case kNumConfigs:
        break;
    case kCompressing:
        s = compressing;
        break;
    case kOversamplingOnly:
        s = {{kOversample, 1.0}};
        break;
    case kEverything:
        s = compressing;
        s.insert(s.end(), {{kTDRMS, 5.0},       {kTDHold, 2.0},      {kTDFIRSmooth, 3.0},     {kTransOn, 1.0},
                           {kTransAtt, 4.0},    {kTransSus, -3.0},   {kOversample, 1.0},      {kLPFEnable, 1.0},
                           {kLPFFreq, 12000.0}, {kLPFSlope, 24.0},   {kHPFEnable, 1.0},       {kHPFFreq, 80.0},
                           {kHPFSlope, 24.0},   {kSplitEQ, 2.0},     {kDryLPFFreq, 8000.0},   {kDryLPFSlope, 24.0},
                           {kSCEQActive, 1.0},  {kSCEQHPF, 1.0},     {kSCEQHPFFreq, 100.0},   {kSCEQGain, 3.0},
                           {kSCEQFreq, 2000.0}, {kSCEQLPF, 1.0},     {kSCEQLPFFreq, 10000.0}, {kCLEnable, 1.0},
                           {kCLDrive, 2.0},     {kCLSoft, 30.0},     {kTDLookahead, 5.0},     {kStereoMS, 1.0},
                           {kNoise, 1.0},       {kNoiseGain, -80.0}, {kSCNoise, -60.0},       {kWetDry, 80.0},
                           {kCompband, 50.0},   {kCompgain, -1.0}});
        break;
    }
    return s;
}

// Without a working effect no benchmark can run, so the whole process exits with status 1.
[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "bench_module_process: %s\n", why.c_str());
    std::exit(1);
}

// Counts minor plus major faults of the calling thread where RUSAGE_THREAD exists; elsewhere it
// returns 0, so faults_after_activation reads 0.
long pageFaultsOfThisThread() {
#if defined(RUSAGE_THREAD)
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
#else
    return 0;
#endif
}

// One loaded module with one active effect, fed block after block.
class HostedEffect {
public:
    // The set-up order is: load the bundle, create the first class, query its processor and
    // controller, initialise with the host, arrange and activate the buses, set the parameters,
    // configure processing, build the signal, activate, wait, then run one second of blocks while
    // counting faults.
    explicit HostedEffect(Config config) {
        std::string error;
        module = tallowmere::vst3host::Vst3Module::load(TALLOWMERE_VST3_BUNDLE, error);
        if (!module)
            fail(error);
        IPluginFactory* factory = module->factory();
        PClassInfo info;
        // Only class 0 of the factory is used.
        if (factory->countClasses() < 1 || factory->getClassInfo(0, &info) != kResultOk)
            fail("the module offers no class");
        IComponent* made = nullptr;
        if (factory->createInstance(info.cid, IComponent::iid, reinterpret_cast<void**>(&made)) != kResultOk || !made)
            fail("the effect could not be made");
        // owned adopts the reference from createInstance, so the IPtr releases it. The processor
        // and controller from queryInterface are plain pointers released in the destructor.
        component = owned(made);
        if (component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&processor)) != kResultOk ||
            component->queryInterface(IEditController::iid, reinterpret_cast<void**>(&controller)) != kResultOk ||
            component->initialize(host) != kResultOk)
            fail("not an audio effect with its own controller");

        // Input bus 0 is the main stereo input and bus 1 the stereo side chain; there is one
        // stereo output.
        SpeakerArrangement ins[2] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
        SpeakerArrangement outs[1] = {SpeakerArr::kStereo};
        if (processor->setBusArrangements(ins, 2, outs, 1) != kResultOk)
            fail("the effect refused a stereo main bus with a stereo side chain");
        component->activateBus(kAudio, kInput, 0, true);
        component->activateBus(kAudio, kInput, 1, true);
        component->activateBus(kAudio, kOutput, 0, true);
        // Values are given in plain units and converted to normalized form by the controller
        // itself.
        for (const auto& [id, real] : settingsFor(config))
            controller->setParamNormalized(id, controller->plainParamToNormalized(id, real));

        // Realtime mode, 32-bit samples, at most 512 frames per call, at 48 kHz.
        ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
        if (processor->setupProcessing(setup) != kResultOk)
            fail("the effect refused the processing set-up");

        // A -10 dBFS sine, whole periods in the signal so that it loops without a step.
        const double amplitude = std::pow(10.0, -10.0 / 20.0);
        // 64 periods over 32768 frames make one period exactly 512 frames, about 93.75 Hz, so each
        // block holds the same samples and the signal loops without a step.
        const int frames = kSignalBlocks * kBlock;
        for (auto& channel : signal) {
            channel.resize(static_cast<size_t>(frames));
            for (int i = 0; i < frames; ++i)
                channel[static_cast<size_t>(i)] =
                    static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 64.0 * i / frames));
        }
        for (auto& channel : output)
            channel.resize(kBlock);

        // Activation comes first, then processing starts; run must only be called after both.
        component->setActive(true);
        processor->setProcessing(true);
        // The filter designs follow on the effect's idle tick.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long faultsBefore = pageFaultsOfThisThread();
        // 48000 / 512 = 93 blocks, about one second of audio, and the faults are counted across
        // them.
        for (int i = 0; i < static_cast<int>(kRate) / kBlock; ++i)
            run();
        faultsAfterActivation = pageFaultsOfThisThread() - faultsBefore;
    }

    // Shutdown reverses the start-up. The component reference is dropped here, before the members
    // are destroyed, and module, declared first, is destroyed last, after the effect's objects are
    // released.
    ~HostedEffect() {
        processor->setProcessing(false);
        component->setActive(false);
        processor->release();
        controller->release();
        component->terminate();
        component = nullptr;
    }

    void run() {
        // blockIndex wraps at 64, so the reads never pass the end of the signal.
        const size_t at = static_cast<size_t>(blockIndex) * kBlock;
        blockIndex = (blockIndex + 1) % kSignalBlocks;
        float* mainIn[2] = {signal[0].data() + at, signal[1].data() + at};
        // The side chain reads the same samples as the main input.
        float* keyIn[2] = {signal[0].data() + at, signal[1].data() + at};
        float* out[2] = {output[0].data(), output[1].data()};
        AudioBusBuffers inputs[2];
        inputs[0].numChannels = 2;
        inputs[0].channelBuffers32 = mainIn;
        inputs[1].numChannels = 2;
        inputs[1].channelBuffers32 = keyIn;
        AudioBusBuffers outputs[1];
        outputs[0].numChannels = 2;
        outputs[0].channelBuffers32 = out;
        // No parameter changes or events are attached; only the buffers and sizes are set.
        ProcessData data;
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = kBlock;
        data.numInputs = 2;
        data.numOutputs = 1;
        data.inputs = inputs;
        data.outputs = outputs;
        processor->process(data);
    }

    long faultsAfterActivation = 0;
    // Public so the benchmarks can pass it to DoNotOptimize; each call overwrites it.
    std::vector<float> output[2];

private:
    std::unique_ptr<tallowmere::vst3host::Vst3Module> module;
    IPtr<tallowmere::vst3::HostApplication> host = owned(new tallowmere::vst3::HostApplication("bench_module_process"));
    IPtr<IComponent> component;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    std::vector<float> signal[2];
    int blockIndex = 0;
};

void BM_ModuleProcess(benchmark::State& state) {
    const auto config = static_cast<Config>(state.range(0));
    // Loading, set-up and the one-second warm-up happen here, outside the timed loop.
    HostedEffect effect(config);
    state.SetLabel(kNames[config]);
    for (auto _ : state) {
        effect.run();
        benchmark::DoNotOptimize(effect.output[0].data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter(kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Measured once, in the constructor, over the warm-up blocks.
    state.counters["faults_after_activation"] = static_cast<double>(effect.faultsAfterActivation);
}

// Each block position at its fastest over the rounds: the mean of those against the slowest.
void BM_ModuleWorstBlock(benchmark::State& state) {
    const auto config = static_cast<Config>(state.range(0));
    HostedEffect effect(config);
    state.SetLabel(kNames[config]);
    // One slot per block position of a round; each timed iteration runs a whole round of 16
    // blocks.
    std::vector<double> fastest(kPositions, 1e300);
    for (auto _ : state) {
        for (int p = 0; p < kPositions; ++p) {
            const auto start = std::chrono::steady_clock::now();
            effect.run();
            const auto end = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(effect.output[0].data());
            // Keeping the minimum per position discards one-off delays such as preemption. Because
            // every block's input is identical, positions differ only by the effect's internal
            // periodic work.
            fastest[static_cast<size_t>(p)] = std::min(fastest[static_cast<size_t>(p)],
                                                       std::chrono::duration<double, std::nano>(end - start).count());
        }
    }
    const double worst = *std::max_element(fastest.begin(), fastest.end());
    double sum = 0.0;
    for (double t : fastest)
        sum += t;
    const double mean = sum / kPositions;
    state.counters["mean_block_ns"] = mean;
    state.counters["worst_block_ns"] = worst;
    // A ratio of 1 means the slowest position costs no more than the average.
    state.counters["worst_over_mean"] = worst / mean;
}

void configs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"config"});
    for (int c = 0; c < kNumConfigs; ++c)
        b->Args({c});
}

} // namespace

BENCHMARK(BM_ModuleProcess)->Apply(configs);
// A fixed 40 rounds give each of the 16 positions 40 timings.
BENCHMARK(BM_ModuleWorstBlock)->Apply(configs)->Iterations(40);
