#pragma once
// The built-in input signals of the render tool, the same on every run: a sine and white noise at
// a chosen RMS level, and a drum-like loop (kick, snare, hi-hats) for listening and for the demo.
#include "tools/render/render_options.h"

#include <vector>

namespace tallowmere::render {

// Channels of samples, all of one length.
using Audio = std::vector<std::vector<double>>;

// Two channels at `rate`. The sine's and the noise's RMS level is spec.levelDb (a sine's peak is
// thus 3.01 dB higher); the drums peak near -3 dBFS.
Audio makeSignal(const SignalSpec& spec, double rate);

} // namespace tallowmere::render
