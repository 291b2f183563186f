#pragma once
// Every engine setting the 97 parameters give, converted once from an instance table. One
// conversion serves every reader, so the engine and what the editor and host are shown cannot
// drift apart: the audio thread applies the cheap part to the engine at a block's start, the
// update side designs the filters from it and keeps a display copy of the first detector and the
// latency.
#include "engine/detector_channel.h"

#include <cstdint>

class ParamTable;
class compressor;

struct EngineSettings {
    // Static curve (both detectors).
    double thresholdDb = 0.0, expanderOffset = 0.0;
    double ratio = 0.0, expansion = 0.0, kneeDb = 0.0;
    bool invertRatio = false, invertExpansion = false;
    double depthDb = 0.0, ceilingDb = 0.0, ceilingCurve = 0.0;
    double bleed = 0.0, analogKnee = 0.0, hysteresisDb = 0.0;
    // Timing shape; the shares are 0..1.
    bool coupled = false, arOrder = false;
    double attackType = 0.0, releaseType = 0.0, curveLaw = 0.0;
    DetectorSettings detector;
    // Detector matrix (0..1) and its peak modes.
    double matrix11 = 0.0, matrix12 = 0.0, matrix21 = 0.0, matrix22 = 0.0;
    bool peak1 = false, peak2 = false;
    // Gains and mixes.
    double inputTrimDb = 0.0, gainDb = 0.0;
    double wetDryPct = 100.0, splitMixPct = 100.0, outputTrimDb = 0.0;
    int listen = 0;
    bool channelBypass[2] = {false, false};
    bool bypassed = false, midSide = false, useExternalKey = false;
    double scExtMix = 1.0;
    bool noisePre = false, noiseOn = false;
    double noiseLevel = 0.0;
    bool scNoiseOn = false, scNoisePre = false;
    double scNoiseLevel = 0.0;
    bool preEQ = true;
    // Clip limiter: basis and softness 0..1.
    bool clipEnabled = false, clipPost = true;
    double clipBasis = 1.0, clipReleaseMs = 250.0, clipCeilingDb = 0.0, clipDriveDb = 0.0, clipSoft = 0.0;
    // Automatic make-up gain, aimed at the curve's output for autoLevelDb.
    bool autoGain = false;
    double autoLevelDb = -6.0;
    // Look-ahead in samples of the host rate (0..8192).
    int lookaheadSamples = 0;
    bool oversample = false;

    // The filters: the costly designs, throttled on the update side.
    bool lpfOn = false, hpfOn = false;
    double lpfFreq = 24000.0, hpfFreq = 20.0;
    std::int32_t lpfSlope = 12, hpfSlope = 12, splitMode = 0;
    double dryFreq = 24000.0;
    std::int32_t drySlope = 0;
    bool scActive = false, scHpfOn = false, scHpfShelf = false, scLpfOn = false, scLpfShelf = false;
    double scHpfFreq = 20.0, scHpfGain = 0.0, scBellGain = 0.0, scBellFreq = 1000.0, scBellQ = 0.8;
    double scLpfFreq = 24000.0, scLpfGain = 0.0;
    std::int32_t scHpfSlope = 12, scLpfSlope = 12;
};

// The settings of the table's current values; the look-ahead is taken at sampleRate (the host
// rate, also while oversampling).
EngineSettings readEngineSettings(const ParamTable& params, double sampleRate);

// The static curve and the timing shape of one detector; the engine's two get them alike.
void configureDetector(DetectorChannel& detector, const EngineSettings& s);

// Audio side: writes every cheap setting into the engine (both detectors, timing, matrix, gains,
// mixes, switches, noise, clip limiter, make-up gain computed from the new curve, look-ahead,
// oversampling), then recomputes the detectors' coefficients.
void applyEngineSettings(compressor& engine, const EngineSettings& s);

// Update side: the main, dry and side-chain filter designs.
void designEngineFilters(compressor& engine, const EngineSettings& s);

// A detector set up like the engine's first channel (static curve and timing) at the host rate,
// doubled while oversampling: what the editor's curve and time-response graphs are drawn from.
void configureDisplayDetector(DetectorChannel& detector, const EngineSettings& s, double sampleRate);

// The latency the engine runs with for these settings and the split mode it has designed for.
int engineLatency(const EngineSettings& s, int splitMode);

// Shortens the look-ahead so that the latency stays within `latencyLimit` samples, both for the
// settings' split mode and for the one the engine has designed (it follows the settings a tick
// later). A limit of 0 or less limits nothing.
void limitLookahead(EngineSettings& s, int latencyLimit, int designedSplitMode);
