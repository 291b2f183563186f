#include "tools/render/render_session.h"

#include "adapters/vst3/meter_readings.h"
#include "core/param_enum.h"
#include "platform/vst3/host_application.h"
#include "platform/vst3/memory_stream.h"
#include "platform/vst3/utf16_text.h"
#include "tools/vst3_host/vst3_module.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace tallowmere::render {
namespace {

constexpr ParamID kProgramParamId = 0x70726F67; // 'prog'

SpeakerArrangement arrangementOf(std::size_t channels) {
    return channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
}

std::optional<std::vector<char>> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The effect settles its latency on its idle tick (every 10 ms): wait until the reported value
// has held still over several ticks.
uint32 settledLatency(IAudioProcessor* processor) {
    uint32 latency = processor->getLatencySamples();
    int unchanged = 0;
    for (int i = 0; i < 200 && unchanged < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const uint32 now = processor->getLatencySamples();
        unchanged = now == latency ? unchanged + 1 : 0;
        latency = now;
    }
    return latency;
}

// The audio of one channel set, handed to the plug-in in 32- or 64-bit blocks.
class BusFeed {
public:
    BusFeed(std::size_t channels, int block) : floats(channels, std::vector<float>(static_cast<std::size_t>(block))) {
        for (auto& channel : floats)
            floatPointers.push_back(channel.data());
        doublePointers.resize(channels);
    }

    // Points `bus` at samples [start, start + frames) of `audio` (copied for 32-bit samples).
    void load(AudioBusBuffers& bus, Audio& audio, std::size_t start, int32 frames, bool isDouble) {
        bus.numChannels = static_cast<int32>(audio.size());
        bus.silenceFlags = 0;
        for (std::size_t c = 0; c < audio.size(); ++c) {
            double* samples = audio[c].data() + start;
            doublePointers[c] = samples;
            if (!isDouble)
                std::transform(samples, samples + frames, floats[c].begin(),
                               [](double x) { return static_cast<float>(x); });
        }
        if (isDouble)
            bus.channelBuffers64 = doublePointers.data();
        else
            bus.channelBuffers32 = floatPointers.data();
    }

    // Copies 32-bit results back into `audio`.
    void store(Audio& audio, std::size_t start, int32 frames, bool isDouble) {
        if (isDouble)
            return;
        for (std::size_t c = 0; c < audio.size(); ++c)
            std::copy(floats[c].begin(), floats[c].begin() + frames, audio[c].begin() + static_cast<std::ptrdiff_t>(start));
    }

private:
    std::vector<std::vector<float>> floats;
    std::vector<float*> floatPointers;
    std::vector<double*> doublePointers;
};

} // namespace

const std::vector<std::string>& parameterNames() {
#define TALLOWMERE_RENDER_NAME(id, ...) #id,
    static const std::vector<std::string> names = {
        TALLOWMERE_PARAMETERS(TALLOWMERE_RENDER_NAME, TALLOWMERE_RENDER_NAME)};
#undef TALLOWMERE_RENDER_NAME
    return names;
}

std::optional<RenderResult> renderThroughPlugin(const RenderOptions& options, const std::string& bundle,
                                                const Audio& input, const Audio* key, double rate,
                                                std::string& error) {
    auto module = tallowmere::vst3host::Vst3Module::load(bundle, error);
    if (!module)
        return std::nullopt;
    IPluginFactory* factory = module->factory();
    PClassInfo info;
    if (factory->countClasses() < 1 || factory->getClassInfo(0, &info) != kResultOk) {
        error = bundle + ": the module offers no class";
        return std::nullopt;
    }
    IComponent* made = nullptr;
    if (factory->createInstance(info.cid, IComponent::iid, reinterpret_cast<void**>(&made)) != kResultOk || !made) {
        error = bundle + ": the effect could not be made";
        return std::nullopt;
    }
    IPtr<IComponent> component = owned(made);
    IPtr<tallowmere::vst3::HostApplication> host = owned(new tallowmere::vst3::HostApplication("tallowmere-render"));
    FUnknownPtr<IAudioProcessor> processor(component);
    FUnknownPtr<IEditController> controller(component);
    if (!processor || !controller || component->initialize(host) != kResultOk) {
        error = bundle + ": not an audio effect with its own controller";
        return std::nullopt;
    }

    RenderResult result;
    auto fail = [&](const std::string& why) {
        component->terminate();
        error = why;
        return std::nullopt;
    };

    // Buses: the main bus as wide as the input, the side chain as wide as the key.
    const std::size_t channels = input.size();
    SpeakerArrangement ins[2] = {arrangementOf(channels), arrangementOf(key ? key->size() : channels)};
    SpeakerArrangement outs[1] = {arrangementOf(channels)};
    if (processor->setBusArrangements(ins, 2, outs, 1) != kResultOk)
        return fail("the effect does not take " + std::to_string(channels) + " channel(s)");
    component->activateBus(kAudio, kInput, 0, true);
    component->activateBus(kAudio, kOutput, 0, true);
    const bool keyed = key && component->getBusCount(kAudio, kInput) > 1;
    if (keyed)
        component->activateBus(kAudio, kInput, 1, true);

    // State first, then the program, then single parameters, as a user would set them.
    if (!options.stateFile.empty()) {
        auto bytes = readFile(options.stateFile);
        if (!bytes)
            return fail("cannot read " + options.stateFile);
        IPtr<tallowmere::vst3::MemoryStream> stream = owned(new tallowmere::vst3::MemoryStream(std::move(*bytes)));
        if (component->setState(stream) != kResultOk)
            return fail("the effect refused the state in " + options.stateFile);
    }
    if (options.program) {
        const int32 program = *options.program - 1;
        controller->setParamNormalized(kProgramParamId, controller->plainParamToNormalized(kProgramParamId, program));
        FUnknownPtr<IUnitInfo> units(component);
        String128 name{};
        if (units && units->getProgramName(0, program, name) == kResultOk) {
            char text[128];
            tallowmere::vst3::narrowText(name, text, sizeof text);
            result.programName = text;
        }
    }
    const std::vector<std::string>& names = parameterNames();
    for (const auto& [name, real] : options.settings) {
        const auto found = std::find(names.begin(), names.end(), name);
        if (found == names.end())
            return fail("no parameter named " + name + " (names are the enum names, e.g. kDynThresh)");
        const auto id = static_cast<ParamID>(found - names.begin());
        controller->setParamNormalized(id, controller->plainParamToNormalized(id, real));
    }

    const int32 sampleSize = options.doublePrecision ? kSample64 : kSample32;
    if (processor->canProcessSampleSize(sampleSize) != kResultOk)
        return fail("the effect does not process 64-bit samples");
    ProcessSetup setup{kOffline, sampleSize, options.block, rate};
    if (processor->setupProcessing(setup) != kResultOk)
        return fail("the effect refused the processing set-up");
    component->setActive(true);
    processor->setProcessing(true);
    result.latency = settledLatency(processor);

    // The whole input, block by block, with the transport running from 0.
    Audio in = input;
    Audio keyAudio = keyed ? *key : Audio();
    result.output.assign(channels, std::vector<double>(in[0].size(), 0.0));
    BusFeed mainIn(channels, options.block), keyIn(keyAudio.size(), options.block), mainOut(channels, options.block);
    AudioBusBuffers inputBuses[2];
    AudioBusBuffers outputBuses[1];
    ProcessContext context{};
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
    context.sampleRate = rate;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    ProcessData data;
    data.processMode = kOffline;
    data.symbolicSampleSize = sampleSize;
    data.numInputs = component->getBusCount(kAudio, kInput) > 1 ? 2 : 1;
    data.numOutputs = 1;
    data.inputs = inputBuses;
    data.outputs = outputBuses;
    data.processContext = &context;
    const std::size_t frames = in[0].size();
    for (std::size_t start = 0; start < frames; start += static_cast<std::size_t>(options.block)) {
        const auto n = static_cast<int32>(std::min<std::size_t>(static_cast<std::size_t>(options.block), frames - start));
        mainIn.load(inputBuses[0], in, start, n, options.doublePrecision);
        if (keyed)
            keyIn.load(inputBuses[1], keyAudio, start, n, options.doublePrecision);
        else
            inputBuses[1] = AudioBusBuffers(); // no key: an empty bus
        mainOut.load(outputBuses[0], result.output, start, n, options.doublePrecision);
        data.numSamples = n;
        context.projectTimeSamples = static_cast<TSamples>(start);
        processor->process(data);
        mainOut.store(result.output, start, n, options.doublePrecision);
    }

    iMeterReadings* meters = nullptr;
    if (component->queryInterface(iMeterReadings_iid, reinterpret_cast<void**>(&meters)) == kResultOk && meters) {
        for (std::size_t c = 0; c < channels; ++c) {
            // A negative gain means the effect keeps no such meter.
            const float gain = meters->getGainReduction(static_cast<int32>(c));
            result.gainReductionDb.push_back(gain < 0.0f ? NAN : 0.0 - 20.0 * std::log10(gain)); // no "-0"
        }
        result.clip = meters->getClipFlag() != 0;
        meters->release();
    }
    processor->setProcessing(false);
    component->setActive(false);
    component->terminate();
    return result;
}

} // namespace tallowmere::render
