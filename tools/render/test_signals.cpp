#include "tools/render/test_signals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tallowmere::render {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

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

void addSnare(Audio& out, std::size_t start, double rate, double gain, NoiseSource& noise) {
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

void addHat(Audio& out, std::size_t start, double rate, double gain, double decay, NoiseSource& noise) {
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

// Two loops of the pattern from silence (or the first `frames` of them): the second holds the
// tails of the first's last hits, as every later repeat does.
Audio drumLoops(std::size_t loopFrames, std::size_t frames, double rate) {
    Audio out(2, std::vector<double>(frames, 0.0));
    NoiseSource noise(0x5EED5EEDull);
    // 120 beats per minute in sixteenths; a two-bar pattern with some variation in strength.
    const double sixteenth = 60.0 / 120.0 / 4.0;
    for (std::size_t step = 0; step < 64; ++step) {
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

SignalGenerator::SignalGenerator(const SignalSpec& spec, double rate)
    : spec(spec),
      rate(rate),
      total(static_cast<std::size_t>(std::llround(spec.seconds * rate))) {
    switch (spec.kind) {
    case SignalSpec::kSine:
        amplitude = std::sqrt(2.0) * dbToGain(spec.levelDb);
        break;
    case SignalSpec::kNoise:
        // Uniform noise in -a..a has an RMS of a / sqrt(3).
        amplitude = std::sqrt(3.0) * dbToGain(spec.levelDb);
        break;
    case SignalSpec::kDrums:
        // Two bars at 120 beats per minute: four seconds.
        loopFrames = std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(4.0 * rate)));
        loops = drumLoops(loopFrames, std::min(total, 2 * loopFrames), rate);
        break;
    }
}

std::size_t SignalGenerator::generate(Audio& block, std::size_t wanted) {
    const std::size_t n = std::min(wanted, total - position);
    block.resize(2);
    for (auto& channel : block)
        channel.resize(n);
    for (std::size_t i = 0; i < n; ++i, ++position) {
        switch (spec.kind) {
        case SignalSpec::kSine:
            block[0][i] = block[1][i] =
                amplitude * std::sin(kTwoPi * spec.frequency * static_cast<double>(position) / rate);
            break;
        case SignalSpec::kNoise:
            block[0][i] = amplitude * noise.next();
            block[1][i] = amplitude * noise.next();
            break;
        case SignalSpec::kDrums: {
            const std::size_t at = position < loopFrames ? position : loopFrames + (position - loopFrames) % loopFrames;
            block[0][i] = loops[0][at];
            block[1][i] = loops[1][at];
            break;
        }
        }
    }
    return n;
}

Audio makeSignal(const SignalSpec& spec, double rate) {
    SignalGenerator generator(spec, rate);
    Audio out;
    generator.generate(out, generator.frames());
    return out;
}

} // namespace tallowmere::render
