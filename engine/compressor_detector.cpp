// The compressor's detector configuration: every operation writes both channels alike. Values
// the parameters cannot give (NaN, infinities) are replaced by neutral ones here, so that no
// coefficient of a detector can turn its states into NaN for good.
#include "engine/compressor.h"

#include "engine/dsp_math.h"

#include <algorithm>
#include <cmath>

namespace {

// A time or rate in the settings: finite and not negative, else the default.
inline double timeOr(double x, double fallback) { return std::isfinite(x) && x >= 0.0 ? x : fallback; }

DetectorSettings sanitized(const DetectorSettings& s) {
    const DetectorSettings d;
    DetectorSettings r = s;
    r.rmsMs = timeOr(s.rmsMs, d.rmsMs);
    r.vcaHz = std::isfinite(s.vcaHz) && s.vcaHz > 0.0 ? s.vcaHz : d.vcaHz;
    r.holdMs = timeOr(s.holdMs, d.holdMs);
    r.firSmoothMs = timeOr(s.firSmoothMs, d.firSmoothMs);
    r.attackMs = timeOr(s.attackMs, d.attackMs);
    r.releaseMs = timeOr(s.releaseMs, d.releaseMs);
    r.attackScale = timeOr(s.attackScale, d.attackScale);
    r.releaseScale = timeOr(s.releaseScale, d.releaseScale);
    r.autoReleaseShortMs = timeOr(s.autoReleaseShortMs, d.autoReleaseShortMs);
    r.autoReleaseLongMs = timeOr(s.autoReleaseLongMs, d.autoReleaseLongMs);
    r.autoReleaseScale = std::clamp(finiteOr(s.autoReleaseScale, d.autoReleaseScale), 0.0, 1.0);
    r.timeScale = timeOr(s.timeScale, d.timeScale);
    r.tsAttackDb = finiteOr(s.tsAttackDb, 0.0);
    r.tsSustainDb = finiteOr(s.tsSustainDb, 0.0);
    r.tsEnvMs = timeOr(s.tsEnvMs, d.tsEnvMs);
    r.tsAttackMs = timeOr(s.tsAttackMs, d.tsAttackMs);
    r.tsSustainMs = timeOr(s.tsSustainMs, d.tsSustainMs);
    r.tsMaxDb = finiteOr(s.tsMaxDb, d.tsMaxDb);
    return r;
}

} // namespace

double compressor::getTransferLevel(double inputDb) { return detectors[0].getTransferLevel(inputDb); }

void compressor::getTimeResponse(double* out, int count) { detectors[0].getTimeResponse(out, count); }

void compressor::setRatio(double ratio, double expansion, double kneeDb, bool invertRatio, bool invertExpansion) {
    ratio = finiteOr(ratio, 0.0);
    expansion = finiteOr(expansion, 0.0);
    kneeDb = std::max(finiteOr(kneeDb, 0.0), 0.0);
    for (DetectorChannel& d : detectors) {
        d.expanderOffset = finiteOr(d.expanderOffset, 0.0);
        d.setRatio(ratio, expansion, kneeDb, invertRatio, invertExpansion);
    }
}

void compressor::setDepthCeiling(double depthDb, double ceilingDb, double curve) {
    depthDb = finiteOr(depthDb, 0.0);
    ceilingDb = finiteOr(ceilingDb, 0.0);
    curve = std::clamp(finiteOr(curve, 0.0), 0.0, 1.0);
    for (DetectorChannel& d : detectors)
        d.setDepthCeiling(depthDb, ceilingDb, curve);
}

void compressor::setHysteresis(double db) {
    db = finiteOr(db, 0.0);
    for (DetectorChannel& d : detectors)
        d.setHysteresis(db);
}

void compressor::setTimingShape(bool coupled, double attackType, double releaseType, bool arOrder, double curveLaw) {
    attackType = std::clamp(finiteOr(attackType, 0.0), 0.0, 1.0);
    releaseType = std::clamp(finiteOr(releaseType, 0.0), 0.0, 1.0);
    curveLaw = std::clamp(finiteOr(curveLaw, 0.0), 0.0, 1.0);
    for (DetectorChannel& d : detectors)
        d.setTimingShape(coupled, attackType, releaseType, arOrder, curveLaw);
}

void compressor::updateTiming() {
    // Only 1 and 2 match a rate the detectors are run at.
    oversampleFactor = oversampleFactor == 2.0 ? 2.0 : 1.0;
    effectiveRate = baseRate * oversampleFactor;
    const DetectorSettings settings = sanitized(detectorSettings);
    for (DetectorChannel& d : detectors)
        d.updateTiming(settings, effectiveRate);
}

// The threshold, analogue knee and bleed are written straight into the detectors; a value that
// is not finite is put back to neutral before a block can use it.
void compressor::guardDetectorFields() {
    for (DetectorChannel& d : detectors) {
        if (!std::isfinite(d.thresholdGain) || !(d.thresholdGain > 0.0) || !std::isfinite(d.thresholdDb))
            d.setThreshold(0.0);
        d.analogKnee = finiteOr(d.analogKnee, 0.0);
        d.bleed = finiteOr(d.bleed, 0.0);
    }
}
