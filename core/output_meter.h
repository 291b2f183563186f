#pragma once
// The effect's output meters: per channel an envelope of the output level with the ballistics of
// the chosen meter type, and a sticky flag for output samples over the clip threshold. The audio
// thread measures each block; the editor and the adapters read levels and flag, clear the flag,
// and change ballistics and threshold from their own threads. Every field is an atomic, so a
// reader may see a level from the middle of a block, and a clear that races with a clip may be
// lost for that block.
#include <atomic>

// One-pole coefficient of meter type `type` (taken modulo 4: Digital, PPM, VU, BBC) for a rising
// (attack) or falling level at sampleRate.
double meterCoefficient(int type, bool attack, double sampleRate);

class OutputMeter {
public:
    static constexpr int kChannels = 2;
    // The limits a preference picks from: 0 dB, or -0.1 dB for converters that clip early.
    static constexpr double kClipAtZeroDb = 1.0;
    static constexpr double kClipBelowZeroDb = 0.988553;

    void setBallistics(int type, double sampleRate);
    void setClipThreshold(double threshold) { clipThreshold.store(threshold, kRelaxed); }

    // Follows the magnitudes of channels[0 .. count-1] (count 1 or 2) sample by sample, then tests
    // them against the threshold while the flag is clear. A sample that is not finite counts as
    // a clip and sets its channel's level back to 0, so it never sticks in the meter.
    void measure(const float* const* channels, int count, int frames);
    void measure(const double* const* channels, int count, int frames);

    // Channel 0, or channel 1 for any other number.
    float level(int channel) const;
    bool clipped() const { return clip.load(kRelaxed); }
    void setClipped(bool on) { clip.store(on, kRelaxed); }
    // Levels to 0 and the flag cleared.
    void clear();

    double attack() const { return attackCoeff.load(kRelaxed); }
    double release() const { return releaseCoeff.load(kRelaxed); }
    double threshold() const { return clipThreshold.load(kRelaxed); }

private:
    static constexpr auto kRelaxed = std::memory_order_relaxed;

    template <class Sample>
    void run(const Sample* const* channels, int count, int frames);

    std::atomic<double> levels[kChannels] = {};
    std::atomic<double> attackCoeff{1.0};
    std::atomic<double> releaseCoeff{1.0};
    std::atomic<double> clipThreshold{kClipAtZeroDb};
    std::atomic<bool> clip{false};
};
