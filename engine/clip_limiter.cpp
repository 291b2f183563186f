#include "engine/clip_limiter.h"

#include "engine/cascaded_average.h"
#include "engine/detector_channel.h"
#include "engine/dsp_math.h"
#include "engine/hold_cascade.h"

#include <algorithm>
#include <cmath>
#include <iterator>

ClipLimiter::ClipLimiter() {
    configure(false, 0.0, clipReleaseMs, 0.0, 0.0, 0.0, false);
    reset();
}

int ClipLimiter::windowFor(double basis) {
    const double w = basis * 512.0;
    if (!(w > 0.0))
        return 0;
    return w >= kMaxWindow ? kMaxWindow : static_cast<int>(w);
}

void ClipLimiter::configure(bool enabled, double basis, double releaseMs, double ceilingDb, double driveDb, double soft,
                            bool post) {
    clipEnabled = enabled;
    const int w = windowFor(basis);
    holdSize = nextPowerOfTwo(w);
    holdLevels = ceilLog2(w);
    holdOffset = holdSize - w;
    clipWindow = w;
    clipReleaseMs = std::max(finiteOr(releaseMs, 0.0), 0.0);
    clipReleaseCoeff = timeCoeff(clipReleaseMs, clipRate);
    const double drive = finiteOr(driveDb, 0.0);
    const double ceiling = finiteOr(ceilingDb, 0.0);
    clipOutputGain = finiteOr(dbToGain(drive), 1.0);
    clipInputGain = finiteOr(dbToGain(drive - ceiling), 1.0);
    clipSoftness = std::clamp(finiteOr(soft, 0.0), 0.0, 1.0) / 2.0;
    clipPost = post;
}

void ClipLimiter::setRate(double rate) {
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;
    clipRate = rate;
    clipReleaseCoeff = timeCoeff(clipReleaseMs, clipRate);
}

void ClipLimiter::reset() {
    std::fill(std::begin(holdCascade), std::end(holdCascade), 0.0);
    holdPos = 0;
    std::fill(std::begin(firRing1), std::end(firRing1), 0.0);
    std::fill(std::begin(firRing2), std::end(firRing2), 0.0);
    firSum1 = firSum2 = 0.0;
    firPos1 = firPos2 = 0;
    for (auto& ring : clipDelayRings)
        std::fill(std::begin(ring), std::end(ring), 0.0);
    clipDelayPos = 0;
    clipGain = clipGainState = 1.0;
}

void ClipLimiter::rebuildSmoothing(int w) {
    clipWindowActive = w;
    rebuildCascadedAverage(firRing1, firRing2, firPos1, firPos2, kRingMask, w, firSum1, firSum2);
}

void ClipLimiter::process(double* const* buffers, int frames, int channels) {
    if (channels > 1)
        run<true>(buffers, frames);
    else
        run<false>(buffers, frames);
}

template <bool Stereo>
void ClipLimiter::run(double* const* buffers, int frames) {
    clearJoiningHoldLevels(holdCascade, blockHoldLevels, holdLevels);
    blockHoldSize = holdSize;
    blockHoldLevels = holdLevels;
    blockHoldOffset = holdOffset;
    if (clipWindow != clipWindowActive)
        rebuildSmoothing(clipWindow);

    // Settings and states in locals: the buffers could alias any double of the object as far
    // as the compiler knows.
    const int levels = blockHoldLevels, offset = blockHoldOffset, holdMask = blockHoldSize - 1;
    const int w = clipWindowActive;
    const bool smoothing = w > 3;
    const int lag1 = 3 * w / 4, lag2 = w / 4;
    const double scale1 = smoothing ? 4.0 / (3.0 * w) : 0.0;
    const double scale2 = smoothing ? 4.0 / w : 0.0;
    const double inputGain = clipInputGain, outputGain = clipOutputGain;
    const double softness = clipSoftness, release = clipReleaseCoeff;
    double state = clipGainState, gain = clipGain, sum1 = firSum1, sum2 = firSum2;
    int hold = holdPos, pos1 = firPos1, pos2 = firPos2, delayPos = clipDelayPos;
    double* const ch1 = buffers[0];
    double* const ch2 = Stereo ? buffers[1] : nullptr;
    double* const ring1 = clipDelayRings[0];
    double* const ring2 = clipDelayRings[1];

    for (int i = 0; i < frames; ++i) {
        double peak = std::fabs(ch1[i]);
        if constexpr (Stereo)
            peak = std::max(peak, std::fabs(ch2[i]));

        // Running maximum over the window: level j of the cascade keeps maxima over 2^j
        // samples; the last level reads at the offset that trims the span to W.
        for (int j = 0; j < levels; ++j) {
            const int mask = (1 << j) - 1; // also where level j starts in the cascade
            double* level = holdCascade + mask;
            const int write = hold & mask;
            const int read = j == levels - 1 ? (hold + offset) & mask : write;
            const double older = level[read];
            level[write] = peak;
            peak = std::max(peak, older);
        }
        hold = (hold + 1) & holdMask;
        // The sample leaving the delay now is W old, one more than the hold spans: its own
        // peak must be in the gain it meets, or a fast release lets it out unlimited.
        const int read = (delayPos - w) & kRingMask;
        if (w > 0) {
            peak = std::max(peak, std::fabs(ring1[read]));
            if constexpr (Stereo)
                peak = std::max(peak, std::fabs(ring2[read]));
        }

        // Static gain: a hard ceiling, or below it the soft curve u + s*(u - u^3), whose gain
        // is 1 + s*(1 - u^2); silence leaves the gain at 1.
        const double u = peak * inputGain;
        double target = 1.0;
        if (u >= 1.0)
            target = 1.0 / u;
        else if (u > 0.0)
            target = 1.0 + softness * (1.0 - u * u);
        // Instant attack, one-pole release.
        state = target < state ? target : state + release * (target - state);
        state = flushDenormal(state);

        double g = state;
        if (smoothing) {
            sum1 = flushDenormal(sum1 + state - firRing1[(pos1 - lag1) & kRingMask]);
            firRing1[pos1] = state;
            const double t = sum1 * scale1;
            sum2 = flushDenormal(sum2 + t - firRing2[(pos2 - lag2) & kRingMask]);
            firRing2[pos2] = t;
            g = sum2 * scale2;
        } else {
            // Keeps the history current, so a window change starts from the present gain.
            firRing1[pos1] = state;
        }
        pos1 = (pos1 + 1) & kRingMask;
        pos2 = (pos2 + 1) & kRingMask;
        gain = g;

        const double out = g * outputGain;
        ring1[delayPos] = ch1[i];
        ch1[i] = out * ring1[read];
        if constexpr (Stereo) {
            ring2[delayPos] = ch2[i];
            ch2[i] = out * ring2[read];
        }
        delayPos = (delayPos + 1) & kRingMask;
    }

    clipGainState = state;
    clipGain = gain;
    firSum1 = sum1;
    firSum2 = sum2;
    holdPos = hold;
    firPos1 = pos1;
    firPos2 = pos2;
    clipDelayPos = delayPos;
}
