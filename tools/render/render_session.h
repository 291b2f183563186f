#pragma once
// One offline render through a VST3 module, done the way a host does it: the module is loaded and
// its effect made through the factory, set up (state, program, parameters, buses, processing),
// fed the whole input block by block, and asked for its latency and meters.
#include "tools/render/render_options.h"
#include "tools/render/test_signals.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallowmere::render {

struct RenderResult {
    Audio output;              // as long as the input; the effect's latency is not compensated
    std::uint32_t latency = 0; // samples, as the effect reported it before the first block
    // Final gain reduction per channel in dB (0 = none, positive = attenuation, negative = an
    // upward boost); empty when the module offers no meters, not a number for a channel it
    // keeps none for.
    std::vector<double> gainReductionDb;
    std::optional<bool> clip;
    std::string programName; // of --program, when given
};

// Renders `input` (1 or 2 channels) at `rate`, with `key` (1 or 2 channels, the input's length)
// on the side chain when given. Nothing, with `error` saying why, when the module cannot be
// loaded or set up.
std::optional<RenderResult> renderThroughPlugin(const RenderOptions& options, const std::string& bundle,
                                                const Audio& input, const Audio* key, double rate,
                                                std::string& error);

// The enum names of the effect's parameters in index order ("kBypass", "kIpTrim", ...).
const std::vector<std::string>& parameterNames();

} // namespace tallowmere::render
