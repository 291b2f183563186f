#pragma once
// Running the whole engine over test signals, the way the effect calls it.
#include "engine/compressor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using Channels = std::vector<std::vector<double>>;

// The engine is large (fixed delay rings): keep it off the stack.
inline std::unique_ptr<compressor> makeEngine(double rate = 48000.0) {
    auto e = std::make_unique<compressor>();
    e->setSampleRate(rate);
    return e;
}

// A detector matrix that sends each channel to its own detector.
inline void ownChannelKeys(compressor& e) {
    e.matrix11 = e.matrix22 = 1.0;
    e.matrix12 = e.matrix21 = 0.0;
}

// Threshold, slope (0.75 is 4:1), hard knee, ceiling and depth out of the way.
inline void setCompression(compressor& e, double thresholdDb, double slope) {
    for (DetectorChannel& d : e.detectors) {
        d.setThreshold(thresholdDb);
        d.expanderOffset = 0.0;
    }
    e.setRatio(slope, 0.0, 0.0, false, false);
    e.setDepthCeiling(160.0, 160.0, 0.0);
    e.setHysteresis(0.0);
    e.setTimingShape(false, 0.0, 0.0, false, 0.0);
    e.updateTiming();
}

inline std::vector<double> sineWave(double hz, double amplitude, double rate, size_t n) {
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
    return x;
}

inline double rmsDb(const std::vector<double>& x, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += x[i] * x[i];
    return 10.0 * std::log10(sum / static_cast<double>(to - from));
}

// Runs main (and key) channels through the engine in blocks of `block` frames. Exactly
// main.size() + key.size() input pointers are passed, so reading past them is a fault.
inline Channels runDouble(compressor& e, const Channels& main, int block, const Channels& key = {}) {
    const int c = static_cast<int>(main.size());
    const int s = static_cast<int>(key.size());
    const size_t n = main[0].size();
    Channels out(c, std::vector<double>(n));
    std::vector<double*> ins(static_cast<size_t>(c + s)), outs(static_cast<size_t>(c));
    for (size_t start = 0; start < n; start += static_cast<size_t>(block)) {
        const int frames = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), n - start));
        for (int ch = 0; ch < c; ++ch) {
            ins[ch] = const_cast<double*>(main[ch].data()) + start;
            outs[ch] = out[ch].data() + start;
        }
        for (int k = 0; k < s; ++k)
            ins[c + k] = key[k].empty() ? nullptr : const_cast<double*>(key[k].data()) + start;
        e.processDouble(ins.data(), outs.data(), frames, c, s);
    }
    return out;
}

// The same through the single-precision entry, widened back for comparison.
inline Channels runFloat(compressor& e, const Channels& main, int block) {
    const int c = static_cast<int>(main.size());
    const size_t n = main[0].size();
    std::vector<std::vector<float>> in(c, std::vector<float>(n)), out(c, std::vector<float>(n));
    for (int ch = 0; ch < c; ++ch)
        std::transform(main[ch].begin(), main[ch].end(), in[ch].begin(),
                       [](double v) { return static_cast<float>(v); });
    std::vector<float*> ins(static_cast<size_t>(c)), outs(static_cast<size_t>(c));
    for (size_t start = 0; start < n; start += static_cast<size_t>(block)) {
        const int frames = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), n - start));
        for (int ch = 0; ch < c; ++ch) {
            ins[ch] = in[ch].data() + start;
            outs[ch] = out[ch].data() + start;
        }
        e.process(ins.data(), outs.data(), frames, c, 0);
    }
    Channels result(c, std::vector<double>(n));
    for (int ch = 0; ch < c; ++ch)
        std::copy(out[ch].begin(), out[ch].end(), result[ch].begin());
    return result;
}

// x delayed by d samples (silence before).
inline std::vector<double> delayed(const std::vector<double>& x, int d) {
    std::vector<double> y(x.size(), 0.0);
    for (size_t i = static_cast<size_t>(d); i < x.size(); ++i)
        y[i] = x[i - static_cast<size_t>(d)];
    return y;
}

// Every stage at work: compression with hold, RMS, FIR smoothing and the transient shaper,
// look-ahead, oversampling, the clip limiter before the compressor, the linear-phase split, all
// filters, mid/side, noise on both paths, and every ramp away from unity.
inline void everythingOn(compressor& e) {
    e.matrix11 = e.matrix22 = 0.8;
    e.matrix12 = e.matrix21 = 0.2;
    e.detectorSettings.rmsMs = 5.0;
    e.detectorSettings.holdMs = 2.0;
    e.detectorSettings.firSmoothMs = 3.0;
    e.detectorSettings.attackMs = 5.0;
    e.detectorSettings.releaseMs = 80.0;
    e.detectorSettings.tsEnabled = true;
    e.detectorSettings.tsAttackDb = 4.0;
    e.detectorSettings.tsSustainDb = -3.0;
    e.oversample = true;
    e.oversampleFactor = 2.0;
    setCompression(e, -20.0, 0.75);
    e.lookaheadSamples = 96;
    e.setClipLimiter(true, 0.5, 50.0, -1.0, 2.0, 0.3, false);
    e.setMainFilters(true, 12000.0, 24, true, 80.0, 12, kSplitBand);
    e.setDryFilter(8000.0, 12);
    e.setSidechainFilters(true, true, 100.0, 12, false, 0.0, 3.0, 2000.0, 1.0, true, 10000.0, 12, false, 0.0);
    e.midSide = true;
    e.noiseOn = true;
    e.noisePre = true;
    e.noiseLevel = 1e-4;
    e.scNoiseOn = true;
    e.scNoiseLevel = 1e-3;
    e.setTrimGain(2.0, 1.0);
    e.setMix(80.0, 50.0, -1.0);
}
