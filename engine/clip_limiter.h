#pragma once
#include "engine/cascaded_average.h"
#include "engine/hold_cascade.h"

// Look-ahead clip limiter: one gain for all channels, held over a window of W samples and
// smoothed over about W more, applied to the signal delayed by W, so that the gain has reached a
// peak's reduction when the peak comes out.
//
// Audio thread only: configure() is called between blocks (the engine's cheap settings), reset()
// and setRate() while the audio is stopped. A window change takes effect at the next block.
// Owns no heap memory.

class ClipLimiter {
public:
    static constexpr int kMaxWindow = HoldCascade::kCapacity; // largest window W in samples
    static constexpr int kRingSize = 8192;                    // delay rings
    static constexpr int kRingMask = kRingSize - 1;

    ClipLimiter();

    // Window for a basis of 0..1 (512 samples at 1.0); non-finite or negative bases give 0.
    static int windowFor(double basis);

    // enabled, basis 0..1, release in ms, ceiling and drive in dB, softness 0..1, post.
    // Non-finite values fall back to the neutral setting (0, or the ceiling at 0 dB).
    void configure(bool enabled, double basis, double releaseMs, double ceilingDb, double driveDb, double soft,
                   bool post);
    // The rate the release time is taken at (the host rate).
    void setRate(double rate);
    // Clears the signal history: gain back to 1, rings silent.
    void reset();
    // Limits buffers[0 .. channels-1] in place (frames samples each).
    void process(double* const* buffers, int frames, int channels);

    // --- hold (running maximum over the window): W as the power of two not below it, its
    // logarithm and their difference ---
    int holdSize = 1, holdLevels = 0, holdOffset = 1;

    // --- smoothing: two cascaded moving averages of 3W/4 and W/4 ---
    int clipWindowActive = 0; // window the averages were rebuilt for
    int clipWindow = 0;       // requested window W
    int clipDelayPos = 0;

    double clipReleaseMs = 250.0;
    double clipGainState = 1.0, clipGain = 1.0;
    double clipRate = 44100.0;
    double clipOutputGain = 1.0, clipInputGain = 1.0;
    double clipReleaseCoeff = 0.0, clipSoftness = 0.0;
    bool clipEnabled = false, clipPost = false;

    // Rings last: the per-sample scalars above stay together.
    HoldCascade hold;
    CascadedAverage smoothing;
    double clipDelayRings[2][kRingSize];

private:
    static constexpr int kChunk = 64;
    void beginBlock();
    template <bool Stereo>
    void delayAndPeaks(double* const* buffers, double* peaks, int n);
    template <bool Stereo>
    void gains(double* peaks, int n);
    template <bool Stereo>
    void applyDelayed(double* const* buffers, const double* gains, int n);
};
