#pragma once
// The signal engine of one plug-in instance. Embedded by value in the effect object and never
// shared; its delay rings are fixed members, so it is large and never lives on the stack.
#include "engine/detector_channel.h"

// The five click-free gain ramps.
enum RampIndex {
    kRampInputTrim = 0,
    kRampWetDry = 1,
    kRampOutputGain = 2,
    kRampOutputTrim = 3,
    kRampSplitMix = 4,
    kNumRamps = 5
};

class compressor {
public:
    static constexpr int kSplitDelaySize = 1024;
    static constexpr int kLookaheadSize = 8192;
    static constexpr int kOsDelaySize = 256;
    static constexpr int kLatencySize = 16384;

    compressor();
    virtual ~compressor();
    compressor(const compressor&) = delete;
    compressor& operator=(const compressor&) = delete;

    // Static curve of the first channel: output level in dB for an input level in dB.
    virtual double getTransferLevel(double inputDb);
    // Step response of the first channel's smoothing, count points.
    virtual void getTimeResponse(double* out, int count);

    // Detector configuration; each writes both channels alike. setRatio reads the channels'
    // expanderOffset, so that is written first.
    void setRatio(double ratio, double expansion, double kneeDb, bool invertRatio,
                  bool invertExpansion);
    void setDepthCeiling(double depthDb, double ceilingDb, double curve);
    void setHysteresis(double db);
    void setTimingShape(bool coupled, double attackType, double releaseType, bool arOrder,
                        double curveLaw);
    // Recomputes the detectors' coefficients from detectorSettings at the effective rate
    // (the host rate, doubled while oversampling).
    void updateTiming();

    // Gain ramps: the value at a rendered sample is target - count*step.
    double rampTarget[kNumRamps] = {1.0, 1.0, 1.0, 1.0, 1.0};
    double rampStep[kNumRamps] = {};
    int rampCount[kNumRamps] = {};

    double makeupGain = 1.0;
    double outputGainFactor = 1.0;
    double matrix11 = 0.0, matrix12 = 0.0, matrix21 = 0.0, matrix22 = 0.0, scExtMix = 0.0;
    bool bypassed = false, midSide = false, peak1 = false, peak2 = false;
    bool useExternalKey = false;
    bool channelBypass[2] = {false, false};
    bool preEQ = false;
    int splitMode = 0; // 0..2
    int listen = 0;    // 0..8
    bool scNoisePre = false, scNoiseOn = false;
    double scNoiseLevel = 0.0;
    bool noisePre = false, noiseOn = false;
    double noiseLevel = 0.0;
    int noiseState = 0;

    DetectorChannel detectors[2];

    double splitDelayRings[6][kSplitDelaySize] = {};
    int splitDelayPos = 0;

    bool oversample = false;
    double oversampleFactor = 1.0; // 1 or 2
    double baseRate = 44100.0;     // host rate
    double effectiveRate = 44100.0;
    bool historyShowsKey = false;
    int historyDecimation = 1; // 1, 2, 5 or 10

    double lookaheadRings[6][kLookaheadSize] = {};
    int lookaheadPos = 0, lookaheadSamples = 0;
    double osDelayRings[6][kOsDelaySize] = {};
    int osDelayPos = 0;
    double latencyRings[2][kLatencySize] = {};
    int latencyPos = 0;
    double clipDryRings[2][kLatencySize] = {};
    int clipDryPos = 0;

    DetectorSettings detectorSettings;
};
