// The compressor's detector configuration: every operation writes both channels alike.
#include "engine/compressor.h"

double compressor::getTransferLevel(double inputDb) {
    return detectors[0].getTransferLevel(inputDb);
}

void compressor::getTimeResponse(double* out, int count) {
    detectors[0].getTimeResponse(out, count);
}

void compressor::setRatio(double ratio, double expansion, double kneeDb, bool invertRatio,
                          bool invertExpansion) {
    for (DetectorChannel& d : detectors)
        d.setRatio(ratio, expansion, kneeDb, invertRatio, invertExpansion);
}

void compressor::setDepthCeiling(double depthDb, double ceilingDb, double curve) {
    for (DetectorChannel& d : detectors)
        d.setDepthCeiling(depthDb, ceilingDb, curve);
}

void compressor::setHysteresis(double db) {
    for (DetectorChannel& d : detectors)
        d.setHysteresis(db);
}

void compressor::setTimingShape(bool coupled, double attackType, double releaseType,
                                bool arOrder, double curveLaw) {
    for (DetectorChannel& d : detectors)
        d.setTimingShape(coupled, attackType, releaseType, arOrder, curveLaw);
}

void compressor::updateTiming() {
    effectiveRate = baseRate * oversampleFactor;
    for (DetectorChannel& d : detectors)
        d.updateTiming(detectorSettings, effectiveRate);
}
