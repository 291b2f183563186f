#pragma once
// The built-in input signals of the render tool, the same on every run: a sine and white noise at
// a chosen RMS level, and a drum-like loop (kick, snare, hi-hats) for listening and for the demo.
// They are made block by block, so an hour of signal costs no more memory than a few seconds.
#include "tools/render/render_options.h"

#include <cstdint>
#include <vector>

namespace tallowmere::render {

// Channels of samples, all of one length.
using Audio = std::vector<std::vector<double>>;

// A small generator of our own, so every platform and library gives the same noise.
class NoiseSource {
public:
    explicit NoiseSource(std::uint64_t seed) : state(seed ? seed : 1) {}
    // Uniform in -1..1.
    double next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<double>(state >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }

private:
    std::uint64_t state;
};

// Two channels of one signal at `rate`. The sine's and the noise's RMS level is spec.levelDb (a
// sine's peak is thus 3.01 dB higher); the drums (a two-bar loop at 120 beats per minute, repeated)
// peak at -3 dBFS.
class SignalGenerator {
public:
    SignalGenerator(const SignalSpec& spec, double rate);

    std::size_t frames() const { return total; }
    // The next frames of the signal into `block` (two channels, resized to hold them); fewer than
    // `wanted` at the end, none after it.
    std::size_t generate(Audio& block, std::size_t wanted);

private:
    SignalSpec spec;
    double rate;
    std::size_t total;
    std::size_t position = 0;
    NoiseSource noise{0xC0FFEEull};
    double amplitude = 0.0;
    // The drums: the first loop as played from silence, then the loop with the tails of the one
    // before it, repeated.
    Audio loops;
    std::size_t loopFrames = 0;
};

// The whole signal at once.
Audio makeSignal(const SignalSpec& spec, double rate);

} // namespace tallowmere::render
