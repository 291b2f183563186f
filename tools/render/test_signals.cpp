#include "tools/render/test_signals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tallowmere::render {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A small generator of our own, so every platform and library gives the same noise.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : state(seed ? seed : 1) {}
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

double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

// One hit of each instrument, added into the channels from `start` on.
void addKick(Audio& out, std::size_t start, double rate, double gain) {
    double phase = 0.0;
    const auto length = static_cast<std::size_t>(0.45 * rate);
    for (std::size_t i = 0; i < length && start + i < out[0].size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // A falling pitch from 150 Hz towards 48 Hz and a short click at the start.
        const double hz = 48.0 + 102.0 * std::exp(-t / 0.035);
        phase += kTwoPi * hz / rate;
        const double body = std::sin(phase) * std::exp(-t / 0.22);
        const double click = t < 0.004 ? (1.0 - t / 0.004) * 0.4 : 0.0;
        const double x = gain * (body + click);
        out[0][start + i] += x;
        out[1][start + i] += x;
    }
}

void addSnare(Audio& out, std::size_t start, double rate, double gain, Noise& noise) {
    const auto length = static_cast<std::size_t>(0.3 * rate);
    double previous = 0.0;
    for (std::size_t i = 0; i < length && start + i < out[0].size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double white = noise.next();
        const double bright = white - 0.6 * previous; // tilts the noise towards the highs
        previous = white;
        const double rattle = 0.55 * bright * std::exp(-t / 0.09);
        const double tone = 0.5 * std::sin(kTwoPi * 185.0 * t) * std::exp(-t / 0.06);
        const double x = gain * (rattle + tone);
        out[0][start + i] += x;
        out[1][start + i] += x * 0.95;
    }
}

void addHat(Audio& out, std::size_t start, double rate, double gain, double decay, Noise& noise) {
    const auto length = static_cast<std::size_t>(6.0 * decay * rate);
    double previous = 0.0;
    for (std::size_t i = 0; i < length && start + i < out[0].size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double white = noise.next();
        const double high = white - previous; // first difference: mostly highs
        previous = white;
        const double x = gain * 0.35 * high * std::exp(-t / decay);
        out[0][start + i] += x * 0.7; // a little to the right
        out[1][start + i] += x;
    }
}

Audio drums(double seconds, double rate) {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    Audio out(2, std::vector<double>(frames, 0.0));
    Noise noise(0x5EED5EEDull);
    // 120 beats per minute in sixteenths; a two-bar pattern with some variation in strength.
    const double sixteenth = 60.0 / 120.0 / 4.0;
    const auto steps = static_cast<std::size_t>(seconds / sixteenth) + 1;
    for (std::size_t step = 0; step < steps; ++step) {
        const auto start = static_cast<std::size_t>(std::llround(static_cast<double>(step) * sixteenth * rate));
        if (start >= frames)
            break;
        const std::size_t inBar = step % 16;
        const std::size_t bar = (step / 16) % 2;
        if (inBar == 0 || inBar == 8 || (bar == 1 && inBar == 10))
            addKick(out, start, rate, inBar == 10 ? 0.45 : 0.6);
        if (inBar == 4 || inBar == 12)
            addSnare(out, start, rate, 0.5, noise);
        if (bar == 1 && inBar == 15)
            addSnare(out, start, rate, 0.18, noise); // a ghost note
        if (inBar % 2 == 0)
            addHat(out, start, rate, inBar % 4 == 0 ? 0.35 : 0.22, inBar == 14 ? 0.08 : 0.018, noise);
    }
    // Peak at -3 dBFS.
    double peak = 0.0;
    for (const auto& channel : out)
        for (double x : channel)
            peak = std::max(peak, std::fabs(x));
    if (peak > 0.0) {
        const double scale = dbToGain(-3.0) / peak;
        for (auto& channel : out)
            for (double& x : channel)
                x *= scale;
    }
    return out;
}

} // namespace

Audio makeSignal(const SignalSpec& spec, double rate) {
    const auto frames = static_cast<std::size_t>(std::llround(spec.seconds * rate));
    switch (spec.kind) {
    case SignalSpec::kSine: {
        const double amplitude = std::sqrt(2.0) * dbToGain(spec.levelDb);
        std::vector<double> samples(frames);
        for (std::size_t i = 0; i < frames; ++i)
            samples[i] = amplitude * std::sin(kTwoPi * spec.frequency * static_cast<double>(i) / rate);
        return Audio(2, samples);
    }
    case SignalSpec::kNoise: {
        // Uniform noise in -a..a has an RMS of a / sqrt(3).
        const double amplitude = std::sqrt(3.0) * dbToGain(spec.levelDb);
        Audio out(2, std::vector<double>(frames));
        Noise noise(0xC0FFEEull);
        for (auto& channel : out)
            for (double& x : channel)
                x = amplitude * noise.next();
        return out;
    }
    case SignalSpec::kDrums:
        return drums(spec.seconds, rate);
    }
    return {};
}

} // namespace tallowmere::render
