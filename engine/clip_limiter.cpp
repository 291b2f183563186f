#include "engine/clip_limiter.h"

#include "engine/detector_channel.h"
#include "engine/dsp_math.h"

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
    hold.clear();
    smoothing.restart(0.0, clipWindowActive);
    for (auto& ring : clipDelayRings)
        std::fill(std::begin(ring), std::end(ring), 0.0);
    clipDelayPos = 0;
    clipGain = clipGainState = 1.0;
}

void ClipLimiter::process(double* const* buffers, int frames, int channels) {
    beginBlock();
    for (int start = 0; start < frames; start += kChunk) {
        const int n = std::min(kChunk, frames - start);
        double* const chunk[2] = {buffers[0] + start, channels > 1 ? buffers[1] + start : nullptr};
        double peaks[kChunk], scratch[kChunk];
        if (channels > 1) {
            delayAndPeaks<true>(chunk, peaks, n);
            hold.process(peaks, scratch, n);
            gains<true>(peaks, n);
            applyDelayed<true>(chunk, peaks, n);
        } else {
            delayAndPeaks<false>(chunk, peaks, n);
            hold.process(peaks, scratch, n);
            gains<false>(peaks, n);
            applyDelayed<false>(chunk, peaks, n);
        }
        clipDelayPos = (clipDelayPos + n) & kRingMask;
    }
}

// The window a block runs with, taken at its start.
void ClipLimiter::beginBlock() {
    hold.beginBlock(holdSize, holdLevels, holdOffset);
    if (clipWindow != clipWindowActive) {
        clipWindowActive = clipWindow;
        smoothing.rebuild(clipWindow);
    }
}

// The input into the delay rings, and the peak of each frame over the channels.
template <bool Stereo>
void ClipLimiter::delayAndPeaks(double* const* buffers, double* peaks, int n) {
    const double* const ch1 = buffers[0];
    const double* const ch2 = buffers[1];
    writeRing(ch1, clipDelayRings[0], kRingMask, clipDelayPos, n);
    if constexpr (Stereo)
        writeRing(ch2, clipDelayRings[1], kRingMask, clipDelayPos, n);
    for (int i = 0; i < n; ++i) {
        double peak = std::fabs(ch1[i]);
        if constexpr (Stereo)
            peak = std::max(peak, std::fabs(ch2[i]));
        peaks[i] = peak;
    }
}

// The held peaks (over the last W frames) to smoothed gains, in place.
template <bool Stereo>
void ClipLimiter::gains(double* peaks, int n) {
    // Settings and states in locals: the buffers could alias any double of the object as far
    // as the compiler knows.
    const int w = clipWindowActive;
    const bool smoothed = CascadedAverage::smooths(w);
    const double inputGain = clipInputGain, softness = clipSoftness, release = clipReleaseCoeff;
    const double* const ring1 = clipDelayRings[0];
    const double* const ring2 = clipDelayRings[1];
    CascadedAverage::Pass average = smoothing.begin(w);
    double state = clipGainState, gain = clipGain;
    const int delayPos = clipDelayPos;
    for (int i = 0; i < n; ++i) {
        double peak = peaks[i];
        // The frame leaving the delay now is W old, one more than the hold spans: its own peak
        // must be in the gain it meets, or a fast release lets it out unlimited.
        if (w > 0) {
            const int read = (delayPos + i - w) & kRingMask;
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

        if (smoothed) {
            gain = average.step(state);
        } else {
            // Keeps the history current, so a window change starts from the present gain.
            average.record(state);
            gain = state;
        }
        peaks[i] = gain;
    }
    smoothing.end(average);
    clipGainState = state;
    clipGain = gain;
}

// The delayed frames times the gains and the output gain, in place.
template <bool Stereo>
void ClipLimiter::applyDelayed(double* const* buffers, const double* gains, int n) {
    const int w = clipWindowActive, delayPos = clipDelayPos;
    const double outputGain = clipOutputGain;
    for (int c = 0; c < (Stereo ? 2 : 1); ++c) {
        double* const ch = buffers[c];
        const double* const ring = clipDelayRings[c];
        for (int i = 0; i < n; ++i)
            ch[i] = gains[i] * outputGain * ring[(delayPos + i - w) & kRingMask];
    }
}
