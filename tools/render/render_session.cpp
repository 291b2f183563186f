/*
 * Loads the Tallowmere VST3 module, builds one effect instance in the order a host would, and
 * pushes audio through it block by block. RenderSession::open checks a state file on a spare
 * instance, builds the real one and confirms its parameter titles are this product's. It then sets
 * up the buses, applies the state, the program and the single parameters, prepares offline
 * processing and waits for the latency to settle. process converts a block to the effect's sample
 * size, runs it and collects the gain-reduction meter readings. renderThroughPlugin slices whole
 * files into blocks for process; describeParameters uses a fresh instance for --list. The session
 * owns the component from open on and winds it down in its destructor.
 */
#include "tools/render/render_session.h"

#include "adapters/vst3/meter_readings.h"
#include "core/param_enum.h"
#include "platform/vst3/host_application.h"
#include "platform/vst3/memory_stream.h"
#include "platform/vst3/utf16_text.h"
#include "tools/vst3_host/effect_session.h"

#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace tallowmere::render {
namespace {

// The program is selected by setting this parameter to a plain value counted from 0.
constexpr ParamID kProgramParamId = 0x70726F67; // 'prog'
// A state file larger than this is no state of ours.
constexpr std::uintmax_t kMaxStateFileBytes = 64u << 20;

// Any count other than 1, zero included, gives stereo.
SpeakerArrangement arrangementOf(std::size_t channels) {
    return channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
}

// The unsigned char cast keeps std::tolower away from negative values, which it is not defined
// for.
std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Converted by narrowText into a 256-byte stack buffer, then copied into the returned string.
std::string narrow(const String128 text) {
    char out[256];
    tallowmere::vst3::narrowText(text, out, sizeof out);
    return out;
}

// Uses %g: six significant digits, in the shorter of fixed and exponential form. For example, -20
// gives "-20", 0.5 gives "0.5" and 1e-7 gives "1e-07".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The parameter list macro expands the given macro once per parameter, and this one keeps the
// title. The order is the list's, which makeEffect compares index by index with the controller.
// The vector is built on the first call.
const std::vector<std::string>& parameterTitles() {
#define TALLOWMERE_RENDER_TITLE(id, title, ...) title,
    static const std::vector<std::string> titles = {
        TALLOWMERE_PARAMETERS(TALLOWMERE_RENDER_TITLE, TALLOWMERE_RENDER_TITLE)};
#undef TALLOWMERE_RENDER_TITLE
    return titles;
}

// The effect settles its latency on its idle tick (every 10 ms): wait until the reported value
// has held still over several ticks.
uint32 settledLatency(IAudioProcessor* processor) {
    uint32 latency = processor->getLatencySamples();
    int unchanged = 0;
    // At most 200 polls, about 2 s, ending after 6 equal readings in a row, about 60 ms. If the
    // value changes at poll 3, the count restarts and polls 4 to 9 must agree. When it never
    // settles, the last reading is returned anyway.
    for (int i = 0; i < 200 && unchanged < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const uint32 now = processor->getLatencySamples();
        unchanged = now == latency ? unchanged + 1 : 0;
        latency = now;
    }
    return latency;
}

// One effect made and initialised through the module's factory.
struct Effect {
    IPtr<IComponent> component;
    IPtr<IAudioProcessor> processor;
    IPtr<IEditController> controller;
    // Kept as long as the effect, because the component was initialised with this host.
    IPtr<tallowmere::vst3::HostApplication> host;

    // open clears component after handing it to the session, so an effect that has been handed
    // over is not terminated twice.
    ~Effect() {
        if (component)
            component->terminate();
    }
};

// Both interfaces are queried on the component itself, so an effect whose controller is a separate
// object is refused. On any failure the unique_ptr is destroyed, which terminates the component.
std::unique_ptr<Effect> makeEffect(IPluginFactory* factory, const std::string& bundle, std::string& error) {
    auto effect = std::make_unique<Effect>();
    effect->host = owned(new tallowmere::vst3::HostApplication("tallowmere-render"));
    effect->component = vst3host::makeInitialisedComponent(factory, effect->host, bundle, error);
    if (!effect->component)
        return nullptr;
    effect->processor = FUnknownPtr<IAudioProcessor>(effect->component);
    effect->controller = FUnknownPtr<IEditController>(effect->component);
    if (!effect->processor || !effect->controller) {
        error = bundle + ": not an audio effect with its own controller";
        return nullptr;
    }
    // Names are ours: a module whose parameters are not this product's would take them wrongly.
    const std::vector<std::string>& titles = parameterTitles();
    // At least as many parameters as titles, and title i must equal titles[i] for each of them.
    // The loop stops at the first mismatch; extra parameters after the list are allowed.
    bool ours = effect->controller->getParameterCount() >= static_cast<int32>(titles.size());
    for (std::size_t i = 0; ours && i < titles.size(); ++i) {
        ParameterInfo parameter{};
        ours = effect->controller->getParameterInfo(static_cast<int32>(i), parameter) == kResultOk &&
               narrow(parameter.title) == titles[i];
    }
    if (!ours) {
        error = bundle + ": not a Tallowmere module (its parameters are not Tallowmere's)";
        return nullptr;
    }
    return effect;
}

std::optional<std::vector<char>> readStateFile(const std::string& path, std::string& error) {
    std::error_code ec;
    // The size is checked before reading. A missing path makes file_size fail, and a directory
    // fails is_regular_file. An empty file or one over 64 MiB is refused without being read.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec)) {
        error = "cannot read " + path + (ec ? ": " + ec.message() : ": not a file");
        return std::nullopt;
    }
    if (size == 0 || size > kMaxStateFileBytes) {
        error = path + " is not a bank or state file: " + (size == 0 ? "it is empty" : "it is far too large");
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file through its buffer. If the file could not be opened, the stream is left
    // failed without eof, which is reported below.
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!file.good() && !file.eof()) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return bytes;
}

// The component writes its state into an in-memory stream; nothing is returned when it refuses.
std::optional<std::vector<char>> stateOf(IComponent* component) {
    IPtr<tallowmere::vst3::MemoryStream> stream = owned(new tallowmere::vst3::MemoryStream());
    if (component->getState(stream) != kResultOk)
        return std::nullopt;
    return stream->bytes();
}

// Whether the effect takes `bytes` as its state. The effect keeps its state, and still answers
// kResultOk, when it cannot read a chunk; so a spare effect is given a mark (a parameter at a
// value no one sets) and the bytes, and must come out changed.
bool stateIsTaken(IPluginFactory* factory, const std::string& bundle, const std::vector<char>& bytes,
                  std::string& error) {
    // A separate instance, so the real effect never sees bytes it rejects. The probe is terminated
    // when it goes out of scope at return.
    auto probe = makeEffect(factory, bundle, error);
    if (!probe)
        return false;
    // The mark is set before the first snapshot. A state that really loads replaces it, so the
    // after state differs from the before state; ignored bytes leave the two equal.
    probe->controller->setParamNormalized(kIpTrim, 0.3183098861837907);
    const auto before = stateOf(probe->component);
    IPtr<tallowmere::vst3::MemoryStream> stream = owned(new tallowmere::vst3::MemoryStream(bytes));
    if (probe->component->setState(stream) != kResultOk)
        return false;
    const auto after = stateOf(probe->component);
    // A snapshot that could not be taken counts as not taken. error may then be empty, and the
    // caller supplies its own message.
    return before && after && *before != *after;
}

} // namespace

// #id turns each enum name into text, so kDynThresh becomes "kDynThresh". open uses a name's index
// in this list as its ParamID, so the order must follow the ids.
const std::vector<std::string>& parameterNames() {
#define TALLOWMERE_RENDER_NAME(id, ...) #id,
    static const std::vector<std::string> names = {
        TALLOWMERE_PARAMETERS(TALLOWMERE_RENDER_NAME, TALLOWMERE_RENDER_NAME)};
#undef TALLOWMERE_RENDER_NAME
    return names;
}

std::unique_ptr<RenderSession> RenderSession::open(const RenderOptions& options, const std::string& bundle,
                                                   std::size_t channels, std::size_t keyChannels, double rate,
                                                   std::string& error, std::vector<std::string>& warnings) {
    std::unique_ptr<RenderSession> session(new RenderSession);
    // Held by the session, so the module and its factory stay loaded as long as the effect lives.
    session->module = vst3host::Vst3Module::load(bundle, error);
    if (!session->module)
        return nullptr;
    IPluginFactory* factory = session->module->factory();

    // State first, checked on a spare effect, so that a file the effect cannot read fails here.
    std::optional<std::vector<char>> state;
    if (!options.stateFile.empty()) {
        state = readStateFile(options.stateFile, error);
        if (!state)
            return nullptr;
        // An error set while building the probe is kept; otherwise the generic message says the
        // file was not taken.
        if (!stateIsTaken(factory, bundle, *state, error)) {
            if (error.empty())
                error = options.stateFile + " is not a bank or state the plug-in can read: it took nothing from it";
            return nullptr;
        }
    }

    auto effect = makeEffect(factory, bundle, error);
    if (!effect)
        return nullptr;
    IComponent* component = effect->component;
    IEditController* controller = effect->controller;

    // Buses: the main bus as wide as the input, the side chain as wide as the key but never
    // narrower than the input. The effect keys only from a side chain with a channel for each of
    // its inputs, so a mono key on a stereo input goes to both key channels, as hosts feed one.
    const std::size_t keyBusChannels = std::max(keyChannels, channels);
    // Two examples: a stereo input with a mono key gives stereo and stereo, and a mono input with
    // no key gives max(0, 1) = 1, so mono for both. Two input buses are always offered.
    SpeakerArrangement ins[2] = {arrangementOf(channels), arrangementOf(keyBusChannels)};
    SpeakerArrangement outs[1] = {arrangementOf(channels)};
    if (effect->processor->setBusArrangements(ins, 2, outs, 1) != kResultOk) {
        error = "the effect does not take " + std::to_string(channels) + " channel(s)";
        return nullptr;
    }
    component->activateBus(kAudio, kInput, 0, true);
    component->activateBus(kAudio, kOutput, 0, true);
    // Keyed only when a key was given and the effect has a second input bus. Otherwise that bus
    // stays inactive, and process hands it over empty.
    session->keyed = keyChannels > 0 && component->getBusCount(kAudio, kInput) > 1;
    if (session->keyed)
        component->activateBus(kAudio, kInput, 1, true);

    // The state, then the program, then single parameters, as a user would set them.
    if (state) {
        // The bytes are moved, since this is their last use.
        IPtr<tallowmere::vst3::MemoryStream> stream = owned(new tallowmere::vst3::MemoryStream(std::move(*state)));
        if (component->setState(stream) != kResultOk) {
            error = "the effect refused the state in " + options.stateFile;
            return nullptr;
        }
    }
    if (options.program) {
        // Programs are numbered from 1 on the command line and from 0 in the parameter. The value
        // is set through the normalised form and read back. If the rounded read-back differs from
        // the request, the effect is taken to have no such program.
        const int32 program = *options.program - 1;
        controller->setParamNormalized(kProgramParamId, controller->plainParamToNormalized(kProgramParamId, program));
        const double selected =
            controller->normalizedParamToPlain(kProgramParamId, controller->getParamNormalized(kProgramParamId));
        if (std::lround(selected) != program) {
            error = "the effect has no program " + std::to_string(*options.program);
            return nullptr;
        }
        // The name is looked up in program list 0. Without IUnitInfo, programText stays empty and
        // this is no error.
        FUnknownPtr<IUnitInfo> units(component);
        String128 name{};
        if (units && units->getProgramName(0, program, name) == kResultOk)
            session->programText = narrow(name);
    }
    const std::vector<std::string>& names = parameterNames();
    for (const auto& [name, real] : options.settings) {
        const auto found = std::find_if(names.begin(), names.end(),
                                        [&](const std::string& known) { return lowerCase(known) == lowerCase(name); });
        if (found == names.end()) {
            error = "no parameter named " + name + " (--list shows every name, e.g. kDynThresh)";
            return nullptr;
        }
        const auto id = static_cast<ParamID>(found - names.begin());
        controller->setParamNormalized(id, controller->plainParamToNormalized(id, real));
        // What the effect made of it: clamped to the range, or rounded to a step.
        const double used = controller->normalizedParamToPlain(id, controller->getParamNormalized(id));
        // The tolerance is relative: 1e-4 × max(1, |real|). A request of -20 allows 0.002 of
        // difference. A request of 0.3 that comes back 0 differs by 0.3 and gets a warning.
        if (std::fabs(used - real) > 1e-4 * std::max(1.0, std::fabs(real))) {
            ParameterInfo info{};
            controller->getParameterInfo(static_cast<int32>(id), info);
            const double min = controller->normalizedParamToPlain(id, 0.0);
            const double max = controller->normalizedParamToPlain(id, 1.0);
            std::string why;
            // The reason is chosen in order: out of range first, then a single-step switch, then
            // stepping with its units.
            if (real < min || real > max)
                why = "outside its range " + number(min) + " to " + number(max);
            else if (info.stepCount == 1)
                why = "a switch (0 = off, 1 = on)";
            else
                why = "in steps (" + narrow(info.units) + ")";
            // The warning spells the name as listed (*found), not as typed, in the form "NAME=REAL
            // is WHY: USED used".
            warnings.push_back(*found + "=" + number(real) + " is " + why + ": " + number(used) + " used");
        }
    }
    // Whether what was set bypasses the effect.
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        ParameterInfo info{};
        if (controller->getParameterInfo(i, info) == kResultOk && (info.flags & ParameterInfo::kIsBypass) != 0)
            session->isBypassed =
                controller->normalizedParamToPlain(info.id, controller->getParamNormalized(info.id)) >= 0.5;
    }

    session->doublePrecision = options.doublePrecision;
    const int32 sampleSize = options.doublePrecision ? kSample64 : kSample32;
    if (effect->processor->canProcessSampleSize(sampleSize) != kResultOk) {
        error = "the effect does not process 64-bit samples";
        return nullptr;
    }
    // The block size is the most samples one call may bring; the last block of a render is often
    // shorter.
    ProcessSetup setup{kOffline, sampleSize, options.block, rate};
    if (effect->processor->setupProcessing(setup) != kResultOk) {
        error = "the effect refused the processing set-up";
        return nullptr;
    }
    component->setActive(true);
    effect->processor->setProcessing(true);
    // Set only after activation succeeds, so the destructor undoes only what was done.
    session->active = true;
    // Read after activation and after the parameters are set, since the value settles on the
    // effect's idle tick.
    session->latencySamples = settledLatency(effect->processor);

    // Buffers for one block of each bus.
    const std::size_t busChannels[3] = {channels, session->keyed ? keyBusChannels : 0, channels};
    for (int b = 0; b < 3; ++b) {
        session->floats[b].assign(busChannels[b], std::vector<float>(static_cast<std::size_t>(options.block)));
        for (auto& channel : session->floats[b])
            session->floatPointers[b].push_back(channel.data());
        session->doublePointers[b].resize(busChannels[b]);
    }
    // A playing transport at 120 BPM in 4/4 with valid tempo and time signature.
    // projectTimeSamples is advanced by process.
    session->context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
    session->context.sampleRate = rate;
    session->context.tempo = 120.0;
    session->context.timeSigNumerator = 4;
    session->context.timeSigDenominator = 4;
    session->data.processMode = kOffline;
    session->data.symbolicSampleSize = sampleSize;
    // Two inputs whenever the effect has a second input bus, keyed or not. When it is not keyed,
    // process leaves that bus with zero channels.
    session->data.numInputs = component->getBusCount(kAudio, kInput) > 1 ? 2 : 1;
    session->data.numOutputs = 1;
    session->data.inputs = session->inputBuses;
    session->data.outputs = session->outputBuses;
    session->data.processContext = &session->context;

    // A successful query adds a reference, which the destructor releases. Without the interface,
    // gains stays empty, process reads no meters and clip() gives nothing.
    if (component->queryInterface(iMeterReadings_iid, reinterpret_cast<void**>(&session->meters)) != kResultOk)
        session->meters = nullptr;
    if (session->meters)
        session->gains.resize(channels);

    // The handover: the session takes the component, processor and host, and Effect's destructor
    // will not terminate the cleared component. The controller is not kept; createView queries it
    // again.
    session->component = effect->component;
    session->processor = effect->processor;
    effect->component = nullptr; // the session terminates it
    session->host = effect->host;
    return session;
}

// A session that failed in open before the handover has no component and skips all of this.
// Otherwise it runs the start-up in reverse: processing off, deactivate, release the meter
// reference, terminate.
RenderSession::~RenderSession() {
    if (!component)
        return;
    if (active) {
        processor->setProcessing(false);
        component->setActive(false);
    }
    if (meters)
        meters->release();
    component->terminate();
}

// frames must not exceed the block size, since the float buffers hold one block. In 64-bit mode
// the effect reads the caller's double vectors directly and writes into out in place. In 32-bit
// mode the inputs are converted to float copies and the output is copied back afterwards.
void RenderSession::process(Audio& in, Audio* key, Audio& out, std::size_t frames) {
    const auto n = static_cast<int32>(frames);
    Audio* audio[3] = {&in, keyed ? key : nullptr, &out};
    for (int b = 0; b < 3; ++b) {
        AudioBusBuffers& bus = b == 2 ? outputBuses[0] : inputBuses[b];
        bus = AudioBusBuffers();
        if (!audio[b])
            continue; // no key: an empty bus
        bus.numChannels = static_cast<int32>(floats[b].size());
        for (std::size_t c = 0; c < floats[b].size(); ++c) {
            // A bus wider than its audio (a mono key) repeats the audio's last channel.
            double* samples = (*audio[b])[std::min(c, audio[b]->size() - 1)].data();
            doublePointers[b][c] = samples;
            if (!doublePrecision && b < 2)
                std::transform(samples, samples + n, floats[b][c].begin(),
                               [](double x) { return static_cast<float>(x); });
        }
        if (doublePrecision)
            bus.channelBuffers64 = doublePointers[b].data();
        else
            bus.channelBuffers32 = floatPointers[b].data();
    }
    data.numSamples = n;
    context.projectTimeSamples = position;
    processor->process(data);
    // Advanced after the call, so the next block's projectTimeSamples continues where this one
    // ended.
    position += n;
    if (!doublePrecision)
        for (std::size_t c = 0; c < floats[2].size(); ++c)
            std::copy(floats[2][c].begin(), floats[2][c].begin() + n, out[c].begin());

    for (std::size_t c = 0; c < gains.size(); ++c) {
        // A negative gain means the effect keeps no such meter.
        const float gain = meters->getGainReduction(static_cast<int32>(c));
        // A gain of 0.5 gives about +6.02 dB (attenuation), 1 gives 0, and 2 gives about -6.02 dB
        // (a boost).
        const double db = gain < 0.0f ? NAN : 0.0 - 20.0 * std::log10(gain); // no "-0"
        GainReductionStats& stats = gains[c];
        stats.last = db;
        // The mean is weighted by frames. A 512-frame block at 6 dB followed by a 256-frame block
        // at 3 dB gives (3072 + 768) / 768 = 5 dB.
        stats.sum += db * n;
        stats.frames += n;
        stats.mean = stats.sum / stats.frames;
        // Written as a negated <=, so a NaN reading always replaces farthest, and so does any
        // reading once farthest is NaN.
        if (!(std::fabs(db) <= std::fabs(stats.farthest)))
            stats.farthest = db;
    }
}

IPtr<IPlugView> RenderSession::createView() {
    FUnknownPtr<IEditController> controller(component);
    // Gives nothing when the component is not also a controller.
    return controller ? owned(controller->createView(ViewType::kEditor)) : nullptr;
}

std::optional<bool> RenderSession::clip() {
    if (!meters)
        return std::nullopt;
    return meters->getClipFlag() != 0;
}

std::optional<RenderResult> renderThroughPlugin(const RenderOptions& options, const std::string& bundle,
                                                const Audio& input, const Audio* key, double rate, std::string& error) {
    std::vector<std::string> warnings;
    auto session = RenderSession::open(options, bundle, input.size(), key ? key->size() : 0, rate, error, warnings);
    if (!session)
        return std::nullopt;
    RenderResult result;
    result.latency = session->latency();
    result.programName = session->programName();
    // Needs at least one input channel. The key is read over the same frame range, so each key
    // channel must hold at least frames samples.
    const std::size_t frames = input[0].size();
    const auto block = static_cast<std::size_t>(options.block);
    result.output.assign(input.size(), std::vector<double>(frames));
    Audio in(input.size(), std::vector<double>(block));
    Audio keyBlock(key ? key->size() : 0, std::vector<double>(block));
    Audio out(input.size(), std::vector<double>(block));
    for (std::size_t start = 0; start < frames; start += block) {
        // For example, 1000 frames with a block of 512 give blocks of 512 and 488.
        const std::size_t n = std::min(block, frames - start);
        for (std::size_t c = 0; c < in.size(); ++c)
            std::copy_n(input[c].begin() + static_cast<std::ptrdiff_t>(start), n, in[c].begin());
        for (std::size_t c = 0; c < keyBlock.size(); ++c)
            std::copy_n((*key)[c].begin() + static_cast<std::ptrdiff_t>(start), n, keyBlock[c].begin());
        session->process(in, key ? &keyBlock : nullptr, out, n);
        for (std::size_t c = 0; c < out.size(); ++c)
            std::copy_n(out[c].begin(), n, result.output[c].begin() + static_cast<std::ptrdiff_t>(start));
    }
    // Only each channel's final reading goes into the result; the mean and the farthest reading
    // stay in the session.
    for (const GainReductionStats& stats : session->gainReduction())
        result.gainReductionDb.push_back(stats.last);
    result.clip = session->clip();
    return result;
}

// Uses its own module and instance, so no render session is needed. Each name's parameter is
// looked up by index, and min, max and default are converted from the normalised 0, 1 and default
// into plain units.
std::optional<std::vector<ParameterDescription>> describeParameters(const std::string& bundle, std::string& error) {
    auto module = vst3host::Vst3Module::load(bundle, error);
    if (!module)
        return std::nullopt;
    auto effect = makeEffect(module->factory(), bundle, error);
    if (!effect)
        return std::nullopt;
    IEditController* controller = effect->controller;
    std::vector<ParameterDescription> out;
    const std::vector<std::string>& names = parameterNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        ParameterInfo info{};
        controller->getParameterInfo(static_cast<int32>(i), info);
        ParameterDescription parameter;
        parameter.name = names[i];
        parameter.title = narrow(info.title);
        parameter.units = narrow(info.units);
        parameter.min = controller->normalizedParamToPlain(info.id, 0.0);
        parameter.max = controller->normalizedParamToPlain(info.id, 1.0);
        parameter.defaultValue = controller->normalizedParamToPlain(info.id, info.defaultNormalizedValue);
        parameter.stepCount = info.stepCount;
        out.push_back(parameter);
    }
    return out;
}

} // namespace tallowmere::render
