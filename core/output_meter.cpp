#include "core/output_meter.h"

#include <cmath>

namespace {

// Each type: the fraction a step response keeps (base) after `time` seconds, rising and falling.
struct Ballistics {
    double attackBase, attackTime, releaseBase, releaseTime;
};

// Digital follows a rising level at once (its attack row is not used).
constexpr Ballistics kBallistics[4] = {
    {0.0, 0.0, 0.1, 0.3},      // Digital
    {0.2, 0.005, 0.1, 1.5},    // PPM
    {0.1, 0.3, 0.9, 0.3},      // VU
    {0.2, 0.01, 0.0631, 2.8},  // BBC
};

int floorMod4(int type) { return ((type % 4) + 4) % 4; }

template <class Sample>
double follow(const Sample* x, int frames, double level, double attack, double release) {
    for (int i = 0; i < frames; ++i) {
        const double d = std::fabs(static_cast<double>(x[i])) - level;
        level += d * (d > 0.0 ? attack : release);
    }
    // Flushes levels too small to matter to zero, so they never turn denormal.
    return (level + 1.0) - 1.0;
}

template <class Sample>
bool anyOver(const Sample* x, int frames, double threshold) {
    for (int i = 0; i < frames; ++i) {
        if (std::fabs(static_cast<double>(x[i])) > threshold)
            return true;
    }
    return false;
}

} // namespace

double meterCoefficient(int type, bool attack, double sampleRate) {
    const int row = floorMod4(type);
    if (attack && row == 0)
        return 1.0;
    const Ballistics& b = kBallistics[row];
    const double base = attack ? b.attackBase : b.releaseBase;
    const double time = attack ? b.attackTime : b.releaseTime;
    return 1.0 - std::pow(base, 1.0 / (sampleRate * time));
}

void OutputMeter::setBallistics(int type, double sampleRate) {
    attackCoeff.store(meterCoefficient(type, true, sampleRate), kRelaxed);
    releaseCoeff.store(meterCoefficient(type, false, sampleRate), kRelaxed);
}

void OutputMeter::measure(const float* const* channels, int count, int frames) { run(channels, count, frames); }

void OutputMeter::measure(const double* const* channels, int count, int frames) { run(channels, count, frames); }

template <class Sample>
void OutputMeter::run(const Sample* const* channels, int count, int frames) {
    if (frames <= 0)
        return;
    const double attack = attackCoeff.load(kRelaxed), release = releaseCoeff.load(kRelaxed);
    bool nonFinite = false;
    for (int c = 0; c < count && c < kChannels; ++c) {
        // Once a sample is not finite the level stays so to the block's end.
        double level = follow(channels[c], frames, levels[c].load(kRelaxed), attack, release);
        if (!std::isfinite(level)) {
            level = 0.0;
            nonFinite = true;
        }
        levels[c].store(level, kRelaxed);
    }
    if (nonFinite) {
        clip.store(true, kRelaxed);
        return;
    }
    if (clip.load(kRelaxed))
        return;
    const double limit = clipThreshold.load(kRelaxed);
    for (int c = 0; c < count && c < kChannels; ++c) {
        if (anyOver(channels[c], frames, limit)) {
            clip.store(true, kRelaxed);
            return;
        }
    }
}

float OutputMeter::level(int channel) const {
    return static_cast<float>(levels[channel == 0 ? 0 : 1].load(kRelaxed));
}

void OutputMeter::clear() {
    for (auto& level : levels)
        level.store(0.0, kRelaxed);
    clip.store(false, kRelaxed);
}
