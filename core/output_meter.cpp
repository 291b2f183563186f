#include "core/output_meter.h"

#include "engine/fast_math.h"

#include <algorithm>
#include <cmath>

namespace {

// Each type: the fraction a step response keeps (base) after `time` seconds, rising and falling.
struct Ballistics {
    double attackBase, attackTime, releaseBase, releaseTime;
};

// Digital follows a rising level at once (its attack row is not used).
constexpr Ballistics kBallistics[4] = {
    {0.0, 0.0, 0.1, 0.3},     // Digital
    {0.2, 0.005, 0.1, 1.5},   // PPM
    {0.1, 0.3, 0.9, 0.3},     // VU
    {0.2, 0.01, 0.0631, 2.8}, // BBC
};

int floorMod4(int type) { return ((type % 4) + 4) % 4; }

using tallowmere::fastmath::Double2;
using tallowmere::fastmath::laneMax;

// Runs a block of two channels is split into for the Digital ballistics, and the shortest block
// split so.
constexpr int kRuns = 4;
constexpr int kShortestSplit = 64;

// The Digital ballistics (attack 1) on two channels. A sample m either sets the level (when above
// it) or pulls it by release r towards itself, which is level' = max(m, k*level + r*m) with k =
// 1 - r. Maps of the form level -> max(c, A*level + B) compose into one of the same form, so the
// block is cut into kRuns runs whose maps are built side by side (the level's chain of one sample
// after another is what costs), then applied to the level in order; the frames left over go
// sample by sample. The same levels as sample by sample to rounding. Returns false, having
// changed nothing, when the block holds a sample that is not finite.
template <class Sample>
bool followDigital(const Sample* a, const Sample* b, int frames, double* level, double release, double& peak) {
    const int run = frames / kRuns;
    const double keep = 1.0 - release;
    const Double2 r = {release, release}, k = {keep, keep};
    Double2 c[kRuns] = {}, sum[kRuns] = {}, highest = {0.0, 0.0};
    for (int i = 0; i < run; ++i) {
        for (int j = 0; j < kRuns; ++j) {
            const Double2 m = {std::fabs(static_cast<double>(a[j * run + i])),
                               std::fabs(static_cast<double>(b[j * run + i]))};
            const Double2 pulled = r * m;
            c[j] = laneMax(m, k * c[j] + pulled);
            sum[j] = k * sum[j] + pulled;
            highest = laneMax(highest, m);
        }
    }
    // A sample that is not finite makes its run's sum infinite or NaN.
    Double2 poison = {0.0, 0.0};
    for (const Double2& s : sum)
        poison += s * 0.0;
    if (!std::isfinite(poison[0]) || !std::isfinite(poison[1]))
        return false;
    double scale = 1.0;
    for (int i = 0; i < run; ++i)
        scale *= keep;
    const Double2 A = {scale, scale};
    Double2 l = {level[0], level[1]};
    for (int j = 0; j < kRuns; ++j)
        l = laneMax(c[j], A * l + sum[j]);
    double la = l[0], lb = l[1];
    double top = std::max(highest[0], highest[1]);
    for (int i = kRuns * run; i < frames; ++i) {
        const double ma = std::fabs(static_cast<double>(a[i])), mb = std::fabs(static_cast<double>(b[i]));
        const double da = ma - la, db = mb - lb;
        la += da * (da > 0.0 ? 1.0 : release);
        lb += db * (db > 0.0 ? 1.0 : release);
        top = std::max(top, std::max(ma, mb));
    }
    level[0] = la;
    level[1] = lb;
    peak = top;
    return true;
}

// Follows up to two channels in one pass, their two chains side by side, and keeps their peak
// magnitude for the clip test.
template <class Sample>
double follow(const Sample* const* x, int count, int frames, double* level, double attack, double release) {
    double peak = 0.0;
    const bool split = count == 2 && attack == 1.0 && release > 0.0 && release < 1.0 && frames >= kShortestSplit &&
                       followDigital(x[0], x[1], frames, level, release, peak);
    if (split) {
        // Followed already.
    } else if (count == 2) {
        const Sample* const a = x[0];
        const Sample* const b = x[1];
        double la = level[0], lb = level[1];
        for (int i = 0; i < frames; ++i) {
            const double ma = std::fabs(static_cast<double>(a[i])), mb = std::fabs(static_cast<double>(b[i]));
            const double da = ma - la, db = mb - lb;
            la += da * (da > 0.0 ? attack : release);
            lb += db * (db > 0.0 ? attack : release);
            peak = std::max(peak, std::max(ma, mb));
        }
        level[0] = la;
        level[1] = lb;
    } else {
        const Sample* const a = x[0];
        double la = level[0];
        for (int i = 0; i < frames; ++i) {
            const double ma = std::fabs(static_cast<double>(a[i]));
            const double da = ma - la;
            la += da * (da > 0.0 ? attack : release);
            peak = std::max(peak, ma);
        }
        level[0] = la;
    }
    // Flushes levels too small to matter to zero, so they never turn denormal.
    for (int c = 0; c < count; ++c)
        level[c] = (level[c] + 1.0) - 1.0;
    return peak;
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
    if (frames <= 0 || count <= 0)
        return;
    count = count < kChannels ? count : kChannels;
    const double attack = attackCoeff.load(kRelaxed), release = releaseCoeff.load(kRelaxed);
    double level[kChannels];
    for (int c = 0; c < count; ++c)
        level[c] = levels[c].load(kRelaxed);
    const double peak = follow(channels, count, frames, level, attack, release);
    // Once a sample is not finite the level stays so to the block's end.
    bool nonFinite = false;
    for (int c = 0; c < count; ++c) {
        if (!std::isfinite(level[c])) {
            level[c] = 0.0;
            nonFinite = true;
        }
        levels[c].store(level[c], kRelaxed);
    }
    if (nonFinite) {
        clip.store(true, kRelaxed);
        return;
    }
    if (!clip.load(kRelaxed) && peak > clipThreshold.load(kRelaxed))
        clip.store(true, kRelaxed);
}

float OutputMeter::level(int channel) const { return static_cast<float>(levels[channel == 0 ? 0 : 1].load(kRelaxed)); }

void OutputMeter::clear() {
    for (auto& level : levels)
        level.store(0.0, kRelaxed);
    clip.store(false, kRelaxed);
}
