/*
 * Turns the parameter table into engine configuration in two stages. readEngineSettings takes a
 * snapshot of every parameter as a plain EngineSettings value and converts units once. The
 * remaining functions push that snapshot into a compressor, its filters or a separate display
 * detector. limitLookahead can shorten the snapshot's lookahead to fit a latency limit before the
 * snapshot is applied, and engineLatency reports the delay a snapshot would cause.
 */
#include "core/engine_settings.h"

#include "core/param_enum.h"
#include "core/param_table.h"
#include "engine/compressor.h"
#include "engine/dsp_math.h"

#include <algorithm>
#include <cmath>

namespace {

// The parameter words: real value, normalised value, switch (any value but 0), whole number
// (toward zero) and percentage as a share.
struct Reader {
    const ParamTable& params;

    double value(ParamIndex i) const { return params.getReal(i); }
    double normalised(ParamIndex i) const { return params.getNormalised(i); }
    // The comparison is with 0.0f, so any nonzero real counts as on, negative values included.
    bool on(ParamIndex i) const { return params.getReal(i) != 0.0f; }
    // static_cast truncates toward zero, so a real value of 2.9 reads as 2 and -1.5 reads as -1.
    std::int32_t whole(ParamIndex i) const { return static_cast<std::int32_t>(params.getReal(i)); }
    double share(ParamIndex i) const { return value(i) / 100.0; }
};

// The noise generators give values in -1..1; a quarter of that is full scale at 0 dB.
constexpr double kNoiseScale = 0.25;

} // namespace

EngineSettings readEngineSettings(const ParamTable& params, double sampleRate) {
    const Reader p{params};
    EngineSettings s;

    s.thresholdDb = p.value(kDynThresh);
    s.expanderOffset = p.value(kDynExpanderOffset);
    s.ratio = p.value(kDynRatio);
    s.expansion = p.value(kDynExpansion);
    s.kneeDb = p.value(kDynKnee);
    s.invertRatio = p.on(kDynInvRatio);
    s.invertExpansion = p.on(kDynInvExpansion);
    s.depthDb = p.value(kDynDepth);
    s.ceilingDb = p.value(kDynCeil);
    s.ceilingCurve = p.normalised(kDynCeilCurve);
    s.bleed = p.value(kDynBleed);
    s.analogKnee = p.value(kDynAnKnee);
    s.hysteresisDb = p.value(kDynHysth);
    s.coupled = p.on(kTDARCoupling);
    s.attackType = p.share(kTDAttackType);
    s.releaseType = p.share(kTDReleaseType);
    s.arOrder = p.on(kTDAROrder);
    s.curveLaw = p.share(kTDCurveLaw);

    DetectorSettings& d = s.detector;
    d.rmsMs = p.value(kTDRMS);
    d.holdMs = p.value(kTDHold);
    d.firSmoothMs = p.value(kTDFIRSmooth);
    d.vcaHz = p.value(kTDVCASmooth);
    d.tsEnabled = p.on(kTransOn);
    // The shaper's amounts count only while it is on (its switch is 0 or 1); single precision,
    // as the values are stored.
    const float shaperOn = params.getReal(kTransOn);
    // For example, an attack of 6 dB with the shaper switch at 0 gives 0 dB; with the switch at 1
    // it stays 6 dB.
    d.tsAttackDb = params.getReal(kTransAtt) * shaperOn;
    d.tsSustainDb = params.getReal(kTransSus) * shaperOn;
    d.tsEnvMs = p.value(kTransEnvTime);
    d.tsAttackMs = p.value(kTransAttTime);
    d.tsSustainMs = p.value(kTransSusTime);
    d.tsMaxDb = p.value(kTransMax);
    d.autoRelease = p.on(kTDAutoRelease);
    d.autoReleaseScale = p.share(kTDARScale);
    d.timeScale = p.share(kTDTimeScale);
    d.attackScale = p.value(kTDAttackScale);
    d.releaseScale = p.value(kTDReleaseScale);
    d.autoReleaseShortMs = p.value(kTDARShort);
    d.attackMs = p.value(kTDAttack);
    d.autoReleaseLongMs = p.value(kTDARLong);
    d.releaseMs = p.value(kTDRelease);

    s.matrix12 = p.share(kStereoC1C2);
    s.matrix21 = p.share(kStereoC2C1);
    s.matrix22 = p.share(kStereoC2C2);
    s.peak2 = p.on(kStereoC2Type);
    s.peak1 = p.on(kStereoC1Type);
    s.matrix11 = p.share(kStereoC1C1);

    s.inputTrimDb = p.value(kIpTrim);
    s.gainDb = p.value(kGain);
    s.wetDryPct = p.value(kWetDry);
    s.splitMixPct = p.value(kCompband);
    s.outputTrimDb = p.value(kCompgain);
    s.listen = p.whole(kListen);
    s.channelBypass[1] = p.on(kStereoC2Bypass);
    s.channelBypass[0] = p.on(kStereoC1Bypass);
    s.bypassed = p.on(kBypass);
    s.midSide = p.on(kStereoMS);
    s.useExternalKey = p.on(kSCIntExt);
    s.scExtMix = p.share(kSCExtMix);
    s.noisePre = p.on(kNoisePrePost);
    s.noiseOn = p.on(kNoise);
    // The level is the 0.25 scale times the linear gain, or zero when noise is off; 0 dB gives
    // 0.25 and -6 dB gives about 0.125.
    s.noiseLevel = s.noiseOn ? kNoiseScale * dbToGain(p.value(kNoiseGain)) : 0.0;
    // Its lowest setting (-200 dB) still counts as on.
    s.scNoiseOn = p.on(kSCNoise);
    s.scNoisePre = p.on(kSCNoisePrePost);
    // Unlike the main noise, this level is computed whether or not scNoiseOn is set; the switch is
    // carried separately.
    s.scNoiseLevel = kNoiseScale * dbToGain(p.value(kSCNoise));
    s.preEQ = p.on(kPreEQ);

    s.clipEnabled = p.on(kCLEnable);
    s.clipBasis = p.normalised(kCLBasis);
    s.clipReleaseMs = p.value(kCLRelease);
    s.clipCeilingDb = p.value(kCLCeil);
    s.clipDriveDb = p.value(kCLDrive);
    s.clipSoft = p.normalised(kCLSoft);
    s.clipPost = p.on(kCLPrePost);

    s.autoGain = p.on(kDynAutoGain);
    s.autoLevelDb = p.value(kDynAutoLevel);
    // Samples of the host rate, also while oversampling; the ring holds at most 8192. A real
    // value carries the rounding of its single-precision mapping (10 ms reads 9.999999 ms), which
    // must not cost a whole sample: 10 ms at 48 kHz is 480 samples, not 479.
    constexpr double kRoundingAllowance = 1e-3;
    const double lookahead = p.value(kTDLookahead) * sampleRate * 0.001 + kRoundingAllowance;
    // The cast truncates, so the allowance lifts only values that fall just short of a whole
    // sample. The clamp turns negative results into 0 and caps long settings at kMaxLookahead
    // before the cast.
    s.lookaheadSamples = static_cast<int>(std::clamp(lookahead, 0.0, double(compressor::kMaxLookahead)));
    s.oversample = p.on(kOversample);

    s.lpfOn = p.on(kLPFEnable);
    s.lpfFreq = p.value(kLPFFreq);
    s.lpfSlope = p.whole(kLPFSlope);
    s.hpfOn = p.on(kHPFEnable);
    s.hpfFreq = p.value(kHPFFreq);
    s.hpfSlope = p.whole(kHPFSlope);
    s.splitMode = p.whole(kSplitEQ);
    s.dryFreq = p.value(kDryLPFFreq);
    s.drySlope = p.whole(kDryLPFSlope);
    s.scActive = p.on(kSCEQActive);
    s.scHpfOn = p.on(kSCEQHPF);
    s.scHpfFreq = p.value(kSCEQHPFFreq);
    s.scHpfSlope = p.whole(kSCEQHPFSlope);
    s.scHpfShelf = p.on(kSCEQHPFType);
    s.scHpfGain = p.value(kSCEQHPFGain);
    s.scBellGain = p.value(kSCEQGain);
    s.scBellFreq = p.value(kSCEQFreq);
    s.scBellQ = p.value(kSCEQQ);
    s.scLpfOn = p.on(kSCEQLPF);
    s.scLpfFreq = p.value(kSCEQLPFFreq);
    s.scLpfSlope = p.whole(kSCEQLPFSlope);
    s.scLpfShelf = p.on(kSCEQLPFType);
    s.scLpfGain = p.value(kSCEQLPFGain);
    return s;
}

void configureDetector(DetectorChannel& detector, const EngineSettings& s) {
    detector.setThreshold(s.thresholdDb);
    // The expansion side of the curve starts from it, so it goes in before the ratios.
    detector.expanderOffset = s.expanderOffset;
    detector.setRatio(s.ratio, s.expansion, s.kneeDb, s.invertRatio, s.invertExpansion);
    detector.setDepthCeiling(s.depthDb, s.ceilingDb, s.ceilingCurve);
    detector.bleed = s.bleed;
    detector.analogKnee = s.analogKnee;
    detector.setHysteresis(s.hysteresisDb);
    detector.setTimingShape(s.coupled, s.attackType, s.releaseType, s.arOrder, s.curveLaw);
}

void applyEngineSettings(compressor& engine, const EngineSettings& s) {
    // Every detector channel receives the same curve and timing shape; the detector settings
    // themselves are stored once on the engine.
    for (DetectorChannel& d : engine.detectors)
        configureDetector(d, s);
    engine.detectorSettings = s.detector;

    engine.matrix12 = s.matrix12;
    engine.matrix21 = s.matrix21;
    engine.matrix22 = s.matrix22;
    engine.peak2 = s.peak2;
    engine.peak1 = s.peak1;
    engine.matrix11 = s.matrix11;

    engine.setTrimGain(s.inputTrimDb, s.gainDb);
    engine.setMix(s.wetDryPct, s.splitMixPct, s.outputTrimDb);
    engine.listen = s.listen;
    engine.channelBypass[1] = s.channelBypass[1];
    engine.channelBypass[0] = s.channelBypass[0];
    engine.bypassed = s.bypassed;
    engine.midSide = s.midSide;
    engine.useExternalKey = s.useExternalKey;
    engine.scExtMix = s.scExtMix;
    engine.noisePre = s.noisePre;
    engine.noiseOn = s.noiseOn;
    engine.noiseLevel = s.noiseLevel;
    engine.scNoiseOn = s.scNoiseOn;
    engine.scNoisePre = s.scNoisePre;
    engine.scNoiseLevel = s.scNoiseLevel;
    engine.preEQ = s.preEQ;
    engine.setClipLimiter(s.clipEnabled, s.clipBasis, s.clipReleaseMs, s.clipCeilingDb, s.clipDriveDb, s.clipSoft,
                          s.clipPost);

    // After the curve above, so the make-up matches it: the gain that brings the curve's output
    // for the chosen level back to that level.
    double makeup = 1.0;
    if (s.autoGain) {
        const double level = s.autoLevelDb;
        // For example, if the curve maps a level of -10 dB to -16 dB, the difference is -6, which
        // is negated to +6 dB, so makeup is about 2.0. A non-finite result falls back to unity.
        makeup = dbToGain(-(engine.getTransferLevel(level) - level));
        if (!std::isfinite(makeup))
            makeup = 1.0;
    }
    engine.makeupGain = makeup;
    engine.updateOutputGain();

    engine.lookaheadSamples = s.lookaheadSamples;
    engine.oversample = s.oversample;
    engine.oversampleFactor = s.oversample ? 2.0 : 1.0;
    // Called last, after the lookahead, the oversampling switch and its factor of 2 or 1 have been
    // set.
    engine.updateTiming();
}

// applyEngineSettings does not call this, so a caller that changes filter parameters must call it
// as well.
void designEngineFilters(compressor& engine, const EngineSettings& s) {
    engine.setMainFilters(s.lpfOn, s.lpfFreq, s.lpfSlope, s.hpfOn, s.hpfFreq, s.hpfSlope, s.splitMode);
    engine.setDryFilter(s.dryFreq, s.drySlope);
    engine.setSidechainFilters(s.scActive, s.scHpfOn, s.scHpfFreq, s.scHpfSlope, s.scHpfShelf, s.scHpfGain,
                               s.scBellGain, s.scBellFreq, s.scBellQ, s.scLpfOn, s.scLpfFreq, s.scLpfSlope,
                               s.scLpfShelf, s.scLpfGain);
}

void configureDisplayDetector(DetectorChannel& detector, const EngineSettings& s, double sampleRate) {
    configureDetector(detector, s);
    // The display detector's timing uses the engine's internal rate: at 44.1 kHz with oversampling
    // on, it is computed for 88.2 kHz.
    detector.updateTiming(s.detector, sampleRate * (s.oversample ? 2.0 : 1.0));
}

int engineLatency(const EngineSettings& s, int splitMode) {
    // The split mode is supplied by the caller rather than taken from s, and
    // ClipLimiter::windowFor turns the clip basis into the window.
    return compressor::latencyFor(s.oversample, s.lookaheadSamples, s.clipEnabled, ClipLimiter::windowFor(s.clipBasis),
                                  splitMode);
}

void limitLookahead(EngineSettings& s, int latencyLimit, int designedSplitMode) {
    // A limit of zero or less means no limit, and the lookahead stays as it was read.
    if (latencyLimit <= 0)
        return;
    const int window = ClipLimiter::windowFor(s.clipBasis);
    // The latency without lookahead is taken as the larger of two split modes, the one in the
    // settings and the one the filters were designed for, so the lookahead fits under the limit
    // with either.
    const int rest = std::max(compressor::latencyFor(s.oversample, 0, s.clipEnabled, window, s.splitMode),
                              compressor::latencyFor(s.oversample, 0, s.clipEnabled, window, designedSplitMode));
    // For example, a limit of 512 with 64 samples of other latency leaves 448, so a lookahead of
    // 480 becomes 448. When the rest already exceeds the limit the result is 0, and the lookahead
    // is never raised above the value that was read.
    s.lookaheadSamples = std::clamp(latencyLimit - rest, 0, s.lookaheadSamples);
}
