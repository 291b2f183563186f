#pragma once
#include "engine/cascaded_average.h"
#include "engine/hold_cascade.h"

// The detector and gain computer of one audio channel: turns key samples into linear gains.
//
// A plain unit with a narrow life cycle: configure it (the set* operations and updateTiming),
// then run process() on blocks. It owns no heap memory and never allocates, so it can live
// inside the engine object and run on the audio thread.

// Detector settings as the parameters give them (times in ms); turned into per-channel
// coefficients by DetectorChannel::updateTiming at the channel's rate. The initial values are
// the product's parameter defaults.
struct DetectorSettings {
    double rmsMs = 0.0;
    double vcaHz = 20000.0;
    double holdMs = 0.0;
    double firSmoothMs = 0.0;
    double attackMs = 50.0;
    double releaseMs = 150.0;
    double attackScale = 1.0;
    double releaseScale = 1.0;
    double autoReleaseShortMs = 50.0;
    double autoReleaseLongMs = 500.0;
    double autoReleaseScale = 0.79; // share of each fall that charges the slow stage, 0..1
    double timeScale = 1.0;         // factor on the level-domain times, 0.25..4
    bool autoRelease = false;
    double tsAttackDb = 0.0; // transient amounts; 0 when the shaper is switched off
    double tsSustainDb = 0.0;
    double tsEnvMs = 50.0;
    double tsAttackMs = 100.0;
    double tsSustainMs = 750.0;
    double tsMaxDb = 12.0;
    bool tsEnabled = false;
};

// Number of doublings from 1 until n is reached (0 for n <= 1); n up to 2^30.
int ceilLog2(int n);
// Smallest power of two not below n (1 for n <= 1).
int nextPowerOfTwo(int n);

struct DetectorChannel {
    static constexpr int kHoldCapacity = HoldCascade::kCapacity;    // longest hold in samples
    static constexpr int kFirCapacity = CascadedAverage::kCapacity; // longest FIR smoothing in samples

    // A new channel is reset, at 44100 Hz, with a flat curve (unity gain) and no smoothing.
    DetectorChannel();

    // Configuration. Gain changes are in dB, positive meaning gain reduction.
    void setThreshold(double thresholdDb);
    // The ratio side of the knee and curve uses the ratio slope; the expansion side starts
    // expanderOffset dB below the threshold, so set expanderOffset before calling this.
    void setRatio(double ratio, double expansion, double kneeDb, bool invertRatio, bool invertExpansion);
    void setDepthCeiling(double depthDb, double ceilingDb, double curve);
    void setHysteresis(double db);
    void setTimingShape(bool coupledOn, double attackTypeShare, double releaseTypeShare, bool attackFirst,
                        double curveLaw);
    // All time-derived coefficients from the settings at `rate` (the channel's effective rate).
    void updateTiming(const DetectorSettings& s, double rate);
    void setAttackRelease(double attackMs, double releaseMs, double attackScale, double releaseScale,
                          bool autoReleaseOn, double shortMs, double longMs, double scale, double timeScaleFactor);
    void setTransientShaper(bool enabled, double attackDb, double sustainDb, double envMs, double attackMs,
                            double sustainMs, double maxDb);

    // Clears the signal history; the gain restarts at unity. Settings are kept.
    void reset();
    // Key samples in, linear gains out, in place. Non-finite key samples count as silence.
    void process(double* key, int count);

    // Linked channels. A channel that was in the same state as `leader` before the leader's last
    // process() of count samples, with the same settings and the same key, would have ended in
    // the leader's state: follow takes that state instead of working it out again (the leader's
    // gains serve as its own). Copies only what that block changed.
    void follow(const DetectorChannel& leader, int count);
    // Every setting that process() reads is the same in both (a NaN setting never is).
    bool sameSettings(const DetectorChannel& other) const;

    // The attack/release element on x with states P (attack stage), Q (fast release) and
    // S (slow release); a attack, b release, c slow-stage coefficient, d charge share.
    double smooth(double x, double& p, double& q, double& s, double a, double b, double c, double d) const;

    // Output level in dB of the static curve for an input level in dB (no hysteresis).
    double getTransferLevel(double inputDb) const;
    // Step response of the smoothing for display: count points, the step down at count/2.
    void getTimeResponse(double* out, int count) const;

    // --- signal level ---
    double meanSquare = 0.0;
    double rmsCoeff = 1.0;
    // Hold length L as the power of two not below it, its logarithm and their difference.
    int holdSize = 1, holdLevels = 0, holdOffset = 1;

    // --- FIR smoothing of the gain: two cascaded moving averages of 3n/4 and n/4 ---
    int firLengthActive = 0; // the length the averages were last rebuilt for
    int firLength = 0;

    double vcaState = 1.0, vcaCoeff = 1.0;

    // --- static curve ---
    double thresholdDb = 0.0, thresholdGain = 1.0;
    double ratioSlope = 0.0, expansionSlope = 0.0;
    double ceiling = 0.0, depth = 0.0;
    double knee = 0.0, analogKnee = 0.0, bleed = 0.0;
    // Inside the knee the ratio side is kneeRatio*(g + knee)^2 and the expansion side
    // kneeExpansion*(g - knee)^2; kept apart so that depth limits only the expansion side.
    double kneeRatio = 0.0, kneeExpansion = 0.0;
    double expanderOffset = 0.0;
    double ceilingUpper = 0.0, ceilingLower = 0.0, ceilingInvSpan = 0.0;
    double hysteresisUp = 1.0, hysteresisDown = 1.0;
    bool wasAbove = false;

    // --- timing ---
    double attackCoeffScaled = 1.0, releaseCoeffScaled = 1.0; // level domain (with timeScale)
    double autoReleaseLongCoeff = 1.0, autoReleaseScale = 0.0;
    double timeScale = 1.0;
    double attackType = 0.0, releaseType = 0.0;
    double levelWeight = 0.0, gainWeight = 1.0;
    int coupled = 0;
    bool arOrder = false; // false: release stage first; true: attack stage first
    double levelSmooth = 0.0, levelFast = 0.0, gainSmooth = 0.0, gainFast = 0.0;
    double levelSlow = 0.0, gainSlow = 0.0;

    // --- transient shaper ---
    double tsAttackEnv = 0.0, tsSustainEnv = 0.0, tsPeakEnv = 0.0;
    double tsPeakCoeff = 1.0, tsAttackCoeff = 1.0, tsSustainCoeff = 1.0;
    double tsAttackPower = 0.0, tsSustainPower = 0.0, tsMax = 1.0;
    bool tsEnabled = false;
    bool tsRan = false; // the followers ran in the last block

    double attackCoeff = 1.0, releaseCoeff = 1.0; // gain domain
    double channelRate = 44100.0;

    // Rings last: the per-sample scalars above stay together in a few cache lines.
    HoldCascade hold;
    CascadedAverage firAverage;

private:
    struct Block; // a block's settings and states, carried from chunk to chunk
    void beginBlock();
    void runChunk(Block& block, double* out, int n);
    void endBlock(const Block& block);
};
