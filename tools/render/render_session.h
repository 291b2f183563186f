#pragma once
// One offline render through a VST3 module, done the way a host does it: the module is loaded and
// its effect made through the factory, set up (state, program, parameters, buses, processing),
// fed the input block by block, and asked for its latency and meters.
#include "tools/render/render_options.h"
#include "tools/render/test_signals.h"
#include "tools/vst3_host/vst3_module.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class iMeterReadings;

namespace tallowmere::render {

// Gain reduction of one channel in dB over a render: 0 = none, positive = attenuation, negative =
// an upward boost. `farthest` is the reading farthest from 0. Not a number when the effect keeps
// no meter for the channel.
struct GainReductionStats {
    double last = 0.0;
    double mean = 0.0;
    double farthest = 0.0;
    double sum = 0.0; // of readings times the frames they stood for
    double frames = 0.0;
};

// A parameter as the module describes it.
struct ParameterDescription {
    std::string name;  // enum name, "kDynThresh"
    std::string title; // display name, "Threshold"
    std::string units; // unit or a stepped parameter's options ("Off/PL/Split")
    double min = 0.0;
    double max = 0.0;
    double defaultValue = 0.0;
    int stepCount = 0; // 0 continuous, 1 a switch, n: n + 1 positions
};

class RenderSession {
public:
    // Loads `bundle` and sets its effect up for `channels` (1 or 2) main channels, a side chain of
    // `keyChannels` (0 for none) and the options' state, program, parameters, block size and sample
    // size. Nothing, with `error` saying why, when any of it fails; `warnings` collects what was
    // adjusted on the way (clamped values).
    static std::unique_ptr<RenderSession> open(const RenderOptions& options, const std::string& bundle,
                                               std::size_t channels, std::size_t keyChannels, double rate,
                                               std::string& error, std::vector<std::string>& warnings);
    ~RenderSession();
    RenderSession(const RenderSession&) = delete;
    RenderSession& operator=(const RenderSession&) = delete;

    std::uint32_t latency() const { return latencySamples; }
    bool bypassed() const { return isBypassed; }
    // The name of the program --program chose (empty without it, or when the effect names none).
    const std::string& programName() const { return programText; }

    // Processes frames [0, frames) of `in` (and of `key` when the session has a side chain) into
    // `out`; frames is at most the block size, every buffer at least that long.
    void process(Audio& in, Audio* key, Audio& out, std::size_t frames);

    // The effect's editor view as hosts ask for it, showing what was rendered; null when the effect
    // has none. Release it before the session ends.
    Steinberg::IPtr<Steinberg::IPlugView> createView();

    // Per channel; empty when the module offers no meters.
    const std::vector<GainReductionStats>& gainReduction() const { return gains; }
    std::optional<bool> clip();

private:
    RenderSession() = default;

    std::unique_ptr<vst3host::Vst3Module> module;
    Steinberg::IPtr<Steinberg::FUnknown> host;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    iMeterReadings* meters = nullptr;
    bool active = false;
    bool doublePrecision = false;
    bool keyed = false;
    std::uint32_t latencySamples = 0;
    bool isBypassed = false;
    std::string programText;
    std::vector<GainReductionStats> gains;
    std::int64_t position = 0;

    std::vector<std::vector<float>> floats[3]; // main in, key, main out
    std::vector<float*> floatPointers[3];
    std::vector<double*> doublePointers[3];
    Steinberg::Vst::AudioBusBuffers inputBuses[2];
    Steinberg::Vst::AudioBusBuffers outputBuses[1];
    Steinberg::Vst::ProcessContext context{};
    Steinberg::Vst::ProcessData data;
};

struct RenderResult {
    Audio output;              // as long as the input; the effect's latency is not compensated
    std::uint32_t latency = 0; // samples, as the effect reported it before the first block
    // Final gain reduction per channel in dB (as in GainReductionStats::last); empty when the
    // module offers no meters.
    std::vector<double> gainReductionDb;
    std::optional<bool> clip;
    std::string programName; // of --program, when given
};

// Renders the whole of `input` (1 or 2 channels) at `rate`, with `key` (1 or 2 channels, the
// input's length) on the side chain when given. Nothing, with `error` saying why, when the module
// cannot be loaded or set up.
std::optional<RenderResult> renderThroughPlugin(const RenderOptions& options, const std::string& bundle,
                                                const Audio& input, const Audio* key, double rate, std::string& error);

// The module's parameters, named by this product's enum names; nothing, with `error` saying why,
// when the module cannot be loaded or is not this product's.
std::optional<std::vector<ParameterDescription>> describeParameters(const std::string& bundle, std::string& error);

// The enum names of the effect's parameters in index order ("kBypass", "kIpTrim", ...).
const std::vector<std::string>& parameterNames();

} // namespace tallowmere::render
