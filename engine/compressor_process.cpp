// The block process: every stage of the engine over one host block, in double precision.
#include "engine/compressor.h"

#include "engine/dsp_math.h"
#include "engine/noise.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <xmmintrin.h>
#define TALLOWMERE_HAVE_MXCSR 1
#endif

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// While a block runs, denormal operands and results count as zero: the recursive states already
// flush themselves, but the converters, the convolver and the filters multiply whatever decays
// into them, and a denormal multiply costs a hundred times a normal one. The host's setting is
// put back at the end of the block.
class DenormalsAreZero {
public:
#ifdef TALLOWMERE_HAVE_MXCSR
    DenormalsAreZero() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero); }
    ~DenormalsAreZero() { _mm_setcsr(saved_); }

private:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned saved_;
#endif
};

// A register of host samples, their bit patterns, the mask of their magnitude bits and the same
// samples as doubles.
template <class Sample>
struct SampleLanes;
template <>
struct SampleLanes<float> {
    static constexpr int kCount = 4;
    using Values = float __attribute__((vector_size(16)));
    using Bits = int32_t __attribute__((vector_size(16)));
    using Widened = double __attribute__((vector_size(32)));
    static constexpr int32_t kMagnitude = 0x7FFFFFFF;
};
template <>
struct SampleLanes<double> {
    static constexpr int kCount = 2;
    using Values = double __attribute__((vector_size(16)));
    using Bits = int64_t __attribute__((vector_size(16)));
    using Widened = Values;
    static constexpr int64_t kMagnitude = 0x7FFFFFFFFFFFFFFF;
};

// A host sample widened to double; one that is not finite reads as silence (finiteOrZero).
template <class Sample>
void readChannel(const Sample* in, double* out, int frames) {
    if (!in) {
        std::fill_n(out, frames, 0.0);
        return;
    }
    // A register at a time: the magnitude compared with the largest finite value (false for
    // infinities and NaN) masks the sample.
    using Lanes = SampleLanes<Sample>;
    using Values = typename Lanes::Values;
    using Bits = typename Lanes::Bits;
    constexpr Sample kLargest = std::numeric_limits<Sample>::max();
    int i = 0;
    for (; i + Lanes::kCount <= frames; i += Lanes::kCount) {
        Values x;
        std::memcpy(&x, in + i, sizeof x);
        const Bits bits = std::bit_cast<Bits>(x);
        const Bits finite = std::bit_cast<Values>(bits & Lanes::kMagnitude) <= kLargest;
        const auto widened = __builtin_convertvector(std::bit_cast<Values>(bits & finite), typename Lanes::Widened);
        std::memcpy(out + i, &widened, sizeof widened);
    }
    for (; i < frames; ++i) {
        const Sample x = in[i];
        out[i] = std::fabs(x) <= kLargest ? static_cast<double>(x) : 0.0;
    }
}

void scale(double* x, double g, int frames) {
    for (int i = 0; i < frames; ++i)
        x[i] *= g;
}

void multiply(double* x, const double* g, int frames) {
    for (int i = 0; i < frames; ++i)
        x[i] *= g[i];
}

// Mid/side and back: (1 + 2)/2, (1 - 2)/2; then 1 + 2, 1 - 2.
void encodeMidSide(double* a, double* b, int frames) {
    for (int i = 0; i < frames; ++i) {
        const double x = a[i], y = b[i];
        a[i] = (x + y) * 0.5;
        b[i] = (x - y) * 0.5;
    }
}

void decodeMidSide(double* a, double* b, int frames) {
    for (int i = 0; i < frames; ++i) {
        const double x = a[i], y = b[i];
        a[i] = x + y;
        b[i] = x - y;
    }
}

// The two detector keys from the signed keys: weighted magnitudes, summed or the larger.
template <bool Peak1, bool Peak2>
void detectorMatrix(double* k1, double* k2, int frames, double m11, double m12, double m21, double m22) {
    for (int i = 0; i < frames; ++i) {
        const double a = std::fabs(k1[i]), b = std::fabs(k2[i]);
        k1[i] = Peak1 ? std::max(a * m11, b * m12) : a * m11 + b * m12;
        k2[i] = Peak2 ? std::max(a * m21, b * m22) : a * m21 + b * m22;
    }
}

// The listen modes whose signal still reaches the outputs while the effect is bypassed: the key
// and the output channels before decoding. The others give way to the aligned input.
bool listensWhileBypassed(int listen) {
    return listen == kListenSC || listen == kListenSC1 || listen == kListenSC2 || listen == kListenO1 ||
           listen == kListenO2;
}

// Converts n samples at factor 2 (2n out) or 0.5 (n/2 out), filling out completely.
void convert(Resampler& r, double factor, const double* in, int n, double* out, int outCount) {
    int used = 0;
    const int produced = std::max(r.process(factor, in, n, &used, out, outCount), 0);
    std::fill(out + produced, out + outCount, 0.0);
}

} // namespace

// Where the outputs go: exactly one of the two pointer tables is set. A null channel pointer is
// skipped.
struct compressor::OutputTarget {
    float** floats = nullptr;
    double** doubles = nullptr;
    int channels = 0;

    template <class Gen>
    void write(int ch, int frames, Gen gen) const {
        if (ch >= channels)
            return;
        if (doubles) {
            if (double* o = doubles[ch])
                for (int i = 0; i < frames; ++i)
                    o[i] = gen(i);
        } else if (float* o = floats[ch]) {
            for (int i = 0; i < frames; ++i)
                o[i] = static_cast<float>(gen(i));
        }
    }
    void copy(int ch, const double* src, int frames) const {
        write(ch, frames, [src](int i) { return src[i]; });
    }
    // The same signal on every output.
    void copyToAll(const double* src, int frames) const {
        for (int ch = 0; ch < channels; ++ch)
            copy(ch, src, frames);
    }
};

void compressor::process(float** inputs, float** outputs, int frames, int mainChannels, int sideChannels) {
    runBlock(inputs, outputs, frames, mainChannels, sideChannels);
}

void compressor::processDouble(double** inputs, double** outputs, int frames, int mainChannels, int sideChannels) {
    runBlock(inputs, outputs, frames, mainChannels, sideChannels);
}

template <class Sample>
void compressor::runBlock(Sample** inputs, Sample** outputs, int frames, int mainChannels, int sideChannels) {
    if (frames <= 0 || mainChannels <= 0 || !outputs)
        return;
    const int channels = std::min(mainChannels, kMaxChannels);
    DenormalsAreZero denormals;
    allocateBuffers(frames, channels);
    // The external key needs every key channel the block reads: a missing one (an inactive side
    // chain, or a one-channel key on two inputs) leaves the internal key, not a silent one. Only
    // pointers that were passed are looked at.
    bool keyPresent = inputs && sideChannels >= channels;
    for (int ch = 0; keyPresent && ch < channels; ++ch)
        keyPresent = inputs[mainChannels + ch] != nullptr;
    beginBlock(channels, keyPresent);

    // Everything the host gave is read before anything is written: the outputs may be the
    // inputs. The undelayed input goes to wetBuf, the external key to keyBuf.
    for (int ch = 0; ch < channels; ++ch)
        readChannel<Sample>(inputs ? inputs[ch] : nullptr, wetBuf[ch], frames);
    if (block.haveKey)
        for (int ch = 0; ch < channels; ++ch)
            readChannel<Sample>(inputs[mainChannels + ch], keyBuf[ch], frames);

    OutputTarget out;
    if constexpr (std::is_same_v<Sample, double>)
        out.doubles = outputs;
    else
        out.floats = outputs;
    out.channels = channels;
    processCore(frames, out);
}

// Takes the block's settings, made safe, so that every stage of the block sees the same ones.
void compressor::beginBlock(int channels, bool keyPresent) {
    Block& b = block;
    const auto finite = [](double x) { return std::isfinite(x) ? x : 0.0; };
    b.channels = channels;
    b.haveKey = useExternalKey && keyPresent;
    b.midSide = midSide && channels == 2;
    b.bypassed = bypassed;
    b.listen = listen >= 0 && listen < kNumListenModes ? listen : kListenOut;
    const int split = splitMode.load(kRelaxed);
    b.splitMode = split == kSplitPL || split == kSplitBand ? split : kSplitOff;
    b.oversample = oversample;
    b.lookahead = std::clamp(lookaheadSamples, 0, kMaxLookahead);
    b.clipPre = clipLimiter.clipEnabled && !clipLimiter.clipPost;
    b.clipPost = clipLimiter.clipEnabled && clipLimiter.clipPost && b.listen == kListenOut;
    b.latency = latencyFor(b.oversample, b.lookahead, clipLimiter.clipEnabled, clipLimiter.clipWindow, b.splitMode);
    b.decimation = std::clamp(historyDecimation, 1, kMaxHistoryDecimation);
    for (int ch = 0; ch < kMaxChannels; ++ch)
        b.channelBypass[ch] = ch < channels && channelBypass[ch];
    b.matrix11 = finite(matrix11);
    b.matrix12 = finite(matrix12);
    b.matrix21 = finite(matrix21);
    b.matrix22 = finite(matrix22);
    b.keyMix = b.haveKey ? finite(scExtMix) : 0.0;
    b.noiseOn = noiseOn;
    b.noisePre = noisePre;
    b.noiseLevel = finite(noiseLevel);
    b.scNoiseOn = scNoiseOn;
    b.scNoisePre = scNoisePre;
    b.scNoiseLevel = finite(scNoiseLevel);
    guardDetectorFields();
    clearStaleState();
}

// A channel that was not there in the last block, or comes back from its bypass, starts from
// rest; whether the two detectors are still in step follows from which were reset.
void compressor::clearStaleChannels() {
    const Block& b = block;
    const int channels = b.channels;

    // A channel the last block did not have (the input was mono).
    bool detectorReset[kMaxChannels] = {};
    for (int ch = ranChannels; ch < channels; ++ch) {
        clearRing(latencyRings[ch]);
        clearRing(clipDryRings[ch]);
        clearRing(clipLimiter.clipDelayRings[ch]);
        for (int kind = 0; kind < 3; ++kind) {
            clearRing(lookaheadRings[2 * kind + ch]);
            clearRing(osDelayRings[2 * kind + ch]);
            clearRing(splitDelayRings[2 * kind + ch]);
        }
        detectors[ch].reset();
        detectorReset[ch] = true;
        for (auto* pair : {mainHPF, mainLPF, dryLPF, scLPF, scHPF, scBell})
            pair[ch].resetState();
        ranChannel[ch] = false;
    }
    ranChannels = channels;

    // A bypassed channel's detector and filters stand still: back on, it starts from rest
    // rather than from the gain and filter states of when it was bypassed.
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        const bool runs = ch < channels && !b.channelBypass[ch];
        if (runs && !ranGain[ch]) {
            detectors[ch].reset();
            detectorReset[ch] = true;
            for (auto* pair : {mainHPF, mainLPF, dryLPF})
                pair[ch].resetState();
        }
        ranGain[ch] = runs;
    }
    if (detectorReset[0] || detectorReset[1])
        detectorsInStep = detectorReset[0] && detectorReset[1];
}

// A stage that did not run in the last block starts again from silence: its rings and states
// still hold the audio of when it stopped, which would otherwise play out once more.
void compressor::clearStaleState() {
    const Block& b = block;
    const int channels = b.channels;
    clearStaleChannels();

    if (b.oversample && !ranOversampled) {
        for (auto& ring : osDelayRings)
            clearRing(ring);
    }
    ranOversampled = b.oversample;
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        const bool converts = b.oversample && ch < channels && !b.channelBypass[ch];
        if (converts && !ranChannel[ch])
            for (auto* pair : {signalUp, keyUp, signalDown, gainDown, gainUp})
                pair[ch].reset();
        ranChannel[ch] = converts;
    }

    if (b.splitMode != kSplitOff && ranSplitMode == kSplitOff) {
        for (auto& ring : splitDelayRings)
            clearRing(ring);
        // The split band's look-ahead and oversampling rings only run in a split mode.
        for (int ch = 0; ch < kMaxChannels; ++ch) {
            clearRing(lookaheadRings[4 + ch]);
            clearRing(osDelayRings[4 + ch]);
        }
        firConvolver->reset();
    }
    // The main high- and low-pass stood still while the FIR ran in their place.
    if (b.splitMode == kSplitOff && ranSplitMode != kSplitOff)
        for (int ch = 0; ch < kMaxChannels; ++ch) {
            mainHPF[ch].resetState();
            mainLPF[ch].resetState();
        }
    ranSplitMode = b.splitMode;
    // The key's own split delay runs only while the key is taken before the FIR.
    const bool keyDelay = b.splitMode != kSplitOff && (b.haveKey || !preEQ);
    if (keyDelay && !ranKeyDelay)
        for (int ch = 0; ch < kMaxChannels; ++ch)
            clearRing(splitDelayRings[4 + ch]);
    ranKeyDelay = keyDelay;

    if (b.clipPre && !ranClipPre) {
        clipLimiter.reset();
        for (auto& ring : clipDryRings)
            clearRing(ring);
    }
    ranClipPre = b.clipPre;
    if (b.clipPost && !ranClipPost)
        clipLimiter.reset();
    ranClipPost = b.clipPost;
}

void compressor::drawNoise(int frames) {
    const bool key = block.scNoiseOn, main = block.noiseOn;
    // Noise far below the signal (the default key noise is -200 dB) need not be exact to the last
    // bit; the draws, and so the state, are the same either way.
    const bool coarse = (!key || noisePrecisionFor(block.scNoiseLevel) == NoisePrecision::kCoarse) &&
                        (!main || noisePrecisionFor(block.noiseLevel) == NoisePrecision::kCoarse);
    const NoisePrecision precision = coarse ? NoisePrecision::kCoarse : NoisePrecision::kExact;
    if (key && main) {
        // Key and main pairs alternate frame by frame.
        constexpr int kFramesAtOnce = 64;
        double first[2 * kFramesAtOnce], second[2 * kFramesAtOnce];
        for (int start = 0; start < frames; start += kFramesAtOnce) {
            const int n = std::min(kFramesAtOnce, frames - start);
            makeNoiseSamples(first, second, 2 * n, &noiseState, precision);
            for (int i = 0; i < n; ++i) {
                noiseBuf[0][start + i] = first[2 * i];
                noiseBuf[1][start + i] = second[2 * i];
                noiseBuf[2][start + i] = first[2 * i + 1];
                noiseBuf[3][start + i] = second[2 * i + 1];
            }
        }
    } else if (key || main) {
        makeNoiseSamples(noiseBuf[key ? 0 : 2], noiseBuf[key ? 1 : 3], frames, &noiseState, precision);
    }
}

void compressor::addKeyNoise(int frames) {
    const double level = block.scNoiseLevel;
    for (int ch = 0; ch < block.channels; ++ch) {
        double* const key = keyBuf[ch];
        const double* const noise = noiseBuf[ch];
        for (int i = 0; i < frames; ++i)
            key[i] += noise[i] * level;
    }
}

void compressor::applyRamp(int r, int frames) {
    if (rampCount[r] > 0) {
        fillBlock(r, frames);
        for (int ch = 0; ch < block.channels; ++ch)
            multiply(wetBuf[ch], rampBuf, frames);
    } else if (rampTarget[r] != 1.0) {
        for (int ch = 0; ch < block.channels; ++ch)
            scale(wetBuf[ch], rampTarget[r], frames);
    }
}

// The block's stages in order; each works on the work buffers in place.
void compressor::processCore(int frames, const OutputTarget& out) {
    const Block& b = block;
    const bool split = b.splitMode != kSplitOff;

    drawNoise(frames);
    alignInput(frames, out);
    trimInput(frames);
    if (b.clipPre)
        clipBeforeDetector(frames);
    if (preEQ) {
        processMainFilters(frames, b.channels);
        if (split && b.haveKey)
            delayKeyForSplit(frames);
    }
    mixKey(frames);
    if (b.midSide)
        encodeAllMidSide(frames);
    filterKey(frames);
    writeInputHistory(frames);
    if (b.listen == kListenSC || b.listen == kListenSC1 || b.listen == kListenSC2)
        listenToKey(frames, out);
    applyDetectorMatrix(frames);
    if (!preEQ && split) {
        processMainFilters(frames, b.channels);
        delayKeyForSplit(frames);
    }
    applyGain(frames);
    if (!preEQ && !split)
        processMainFilters(frames, b.channels);
    splitDelayPos = (splitDelayPos + frames) & (kSplitDelaySize - 1);
    for (int ch = 0; ch < b.channels; ++ch)
        if (!b.channelBypass[ch])
            dryLPF[ch].processDouble(mainBuf[ch], static_cast<uint32_t>(frames));
    if (split)
        addSplitBand(frames);
    mixWetDry(frames);
    if (rampTarget[kRampOutputTrim] != 1.0 || rampCount[kRampOutputTrim] != 0)
        applyRamp(kRampOutputTrim, frames);
    writeOutputs(frames, out);
}

// Latency-aligned input, for bypass and Listen In; the ring records it either way.
void compressor::alignInput(int frames, const OutputTarget& out) {
    const Block& b = block;
    const bool aligned = b.listen == kListenIn || (b.bypassed && !listensWhileBypassed(b.listen));
    for (int ch = 0; ch < b.channels; ++ch) {
        if (aligned) {
            std::copy_n(wetBuf[ch], frames, mainBuf[ch]);
            delayLine(mainBuf[ch], latencyRings[ch], frames, kLatencySize - 1, b.latency, latencyPos);
            out.copy(ch, mainBuf[ch], frames);
        } else {
            delayLine(wetBuf[ch], latencyRings[ch], frames, kLatencySize - 1, 0, latencyPos);
        }
    }
    latencyPos = (latencyPos + frames) & (kLatencySize - 1);
}

// Input trim; the trimmed input is both the dry path and the signal to process.
void compressor::trimInput(int frames) {
    applyRamp(kRampInputTrim, frames);
    for (int ch = 0; ch < block.channels; ++ch)
        std::copy_n(wetBuf[ch], frames, mainBuf[ch]);
}

// The clip limiter before the detector; the dry path waits its window.
void compressor::clipBeforeDetector(int frames) {
    const int channels = block.channels;
    processClipLimiter(wetBuf, frames, channels);
    for (int ch = 0; ch < channels; ++ch)
        delayLine(mainBuf[ch], clipDryRings[ch], frames, kLatencySize - 1, clipLimiter.clipWindowActive, clipDryPos);
    clipDryPos = (clipDryPos + frames) & (kLatencySize - 1);
}

// The key waits the FIR's 1024 samples, to stay in line with the signal it controls.
void compressor::delayKeyForSplit(int frames) {
    for (int ch = 0; ch < block.channels; ++ch)
        delayLine(keyBuf[ch], splitDelayRings[4 + ch], frames, kSplitDelaySize - 1, kConvolverLength / 2,
                  splitDelayPos);
}

// The key: the external key mixed with the signal, or the signal itself.
void compressor::mixKey(int frames) {
    const Block& b = block;
    for (int ch = 0; ch < b.channels; ++ch) {
        double* const key = keyBuf[ch];
        const double* const wet = wetBuf[ch];
        if (b.haveKey) {
            const double mix = b.keyMix;
            for (int i = 0; i < frames; ++i)
                key[i] = wet[i] + mix * (key[i] - wet[i]);
        } else {
            std::copy_n(wet, frames, key);
        }
    }
}

void compressor::encodeAllMidSide(int frames) {
    encodeMidSide(keyBuf[0], keyBuf[1], frames);
    encodeMidSide(wetBuf[0], wetBuf[1], frames);
    encodeMidSide(mainBuf[0], mainBuf[1], frames);
    if (block.splitMode != kSplitOff)
        encodeMidSide(splitBuf[0], splitBuf[1], frames);
}

// The side-chain equaliser, with the key noise before or after it.
void compressor::filterKey(int frames) {
    const Block& b = block;
    if (b.scNoiseOn && b.scNoisePre)
        addKeyNoise(frames);
    for (int ch = 0; ch < b.channels; ++ch) {
        const auto n = static_cast<uint32_t>(frames);
        scLPF[ch].processDouble(keyBuf[ch], n);
        scHPF[ch].processDouble(keyBuf[ch], n);
        scBell[ch].processDouble(keyBuf[ch], n);
    }
    if (b.scNoiseOn && !b.scNoisePre)
        addKeyNoise(frames);
}

void compressor::writeInputHistory(int frames) {
    const bool stereo = block.channels == 2;
    const double* const shown = historyShowsKey ? keyBuf[0] : mainBuf[0];
    const double* const shown2 = stereo ? (historyShowsKey ? keyBuf[1] : mainBuf[1]) : nullptr;
    history.positions[0].store(writeHistory(history.rings[0], history.rings[1], shown, shown2,
                                            history.positions[0].load(kRelaxed), frames, block.decimation),
                               kRelaxed);
}

// Listen to the key: the signed keys through the detector matrix.
void compressor::listenToKey(int frames, const OutputTarget& out) {
    const Block& b = block;
    const double* const k1 = keyBuf[0];
    const double* const k2 = keyBuf[1];
    const double m11 = b.matrix11, m12 = b.matrix12, m21 = b.matrix21, m22 = b.matrix22;
    const auto key1 = [=](int i) { return k1[i] * m11 + k2[i] * m12; };
    const auto key2 = [=](int i) { return k2[i] * m22 + k1[i] * m21; };
    if (b.channels != 2) { // the second key is silent
        out.write(0, frames, [=](int i) { return k1[i] * m11; });
    } else if (b.listen == kListenSC || b.bypassed) {
        // Bypassed, the block ends before one key is copied to both outputs: each keeps its own.
        out.write(0, frames, key1);
        out.write(1, frames, key2);
    } else {
        for (int ch = 0; ch < 2; ++ch) {
            if (b.listen == kListenSC1)
                out.write(ch, frames, key1);
            else
                out.write(ch, frames, key2);
        }
    }
}

// The detector keys: the signed keys' magnitudes through the matrix.
void compressor::applyDetectorMatrix(int frames) {
    const Block& b = block;
    double* const k1 = keyBuf[0];
    if (b.channels != 2) {
        for (int i = 0; i < frames; ++i)
            k1[i] = std::fabs(k1[i]) * b.matrix11;
        return;
    }
    const double m11 = b.matrix11, m12 = b.matrix12, m21 = b.matrix21, m22 = b.matrix22;
    double* const k2 = keyBuf[1];
    if (peak1 && peak2)
        detectorMatrix<true, true>(k1, k2, frames, m11, m12, m21, m22);
    else if (peak1)
        detectorMatrix<true, false>(k1, k2, frames, m11, m12, m21, m22);
    else if (peak2)
        detectorMatrix<false, true>(k1, k2, frames, m11, m12, m21, m22);
    else
        detectorMatrix<false, false>(k1, k2, frames, m11, m12, m21, m22);
}

// Look-ahead, detector and gain for every channel, with the output gain.
void compressor::applyGain(int frames) {
    const bool gainMoving = rampCount[kRampOutputGain] > 0;
    if (gainMoving)
        fillBlock(kRampOutputGain, frames);
    const bool linked = linkDetectors(frames);
    for (int ch = 0; ch < block.channels; ++ch)
        processChannelGain(ch, frames, gainMoving, linked && ch == 1);
    lookaheadPos = (lookaheadPos + frames) & (kLookaheadSize - 1);
    if (block.oversample)
        osDelayPos = (osDelayPos + frames) & (kOsDelaySize - 1);
}

// The split band back into the processed signal at the split mix.
void compressor::addSplitBand(int frames) {
    const bool moving = rampCount[kRampSplitMix] > 0;
    if (moving)
        fillBlock(kRampSplitMix, frames);
    const double mix = rampTarget[kRampSplitMix];
    for (int ch = 0; ch < block.channels; ++ch) {
        double* const wet = wetBuf[ch];
        const double* const band = splitBuf[ch];
        if (moving)
            for (int i = 0; i < frames; ++i)
                wet[i] += rampBuf[i] * band[i];
        else
            for (int i = 0; i < frames; ++i)
                wet[i] += mix * band[i];
    }
}

// Wet/dry; at 100 % and settled it is skipped.
void compressor::mixWetDry(int frames) {
    if (rampTarget[kRampWetDry] == 1.0 && rampCount[kRampWetDry] == 0)
        return;
    const bool moving = rampCount[kRampWetDry] > 0;
    if (moving)
        fillBlock(kRampWetDry, frames);
    const double w = rampTarget[kRampWetDry];
    for (int ch = 0; ch < block.channels; ++ch) {
        double* const wet = wetBuf[ch];
        const double* const dry = mainBuf[ch];
        if (moving)
            for (int i = 0; i < frames; ++i)
                wet[i] += (1.0 - rampBuf[i]) * (dry[i] - wet[i]);
        else
            for (int i = 0; i < frames; ++i)
                wet[i] += (1.0 - w) * (dry[i] - wet[i]);
    }
}

// Listen O1/O2, the output history, mid/side decoding, the clip limiter after it all, and the
// outputs of the listen mode.
void compressor::writeOutputs(int frames, const OutputTarget& out) {
    const Block& b = block;
    const int channels = b.channels;
    if (b.bypassed && (b.listen == kListenO1 || b.listen == kListenO2)) {
        // Bypassed, the block ends before one channel is copied to both outputs: each keeps its own.
        for (int ch = 0; ch < channels; ++ch)
            out.copy(ch, wetBuf[ch], frames);
    } else if (b.listen == kListenO1) {
        out.copyToAll(wetBuf[0], frames);
    } else if (b.listen == kListenO2) {
        out.copyToAll(wetBuf[channels - 1], frames);
    }

    history.positions[1].store(writeHistory(history.rings[2], history.rings[3], wetBuf[0],
                                            channels == 2 ? wetBuf[1] : nullptr, history.positions[1].load(kRelaxed),
                                            frames, b.decimation),
                               kRelaxed);

    if (b.midSide)
        decodeMidSide(wetBuf[0], wetBuf[1], frames);

    if (b.clipPost)
        processClipLimiter(wetBuf, frames, channels);
    clipGainReading.store(clipLimiter.clipEnabled ? static_cast<float>(clipLimiter.clipGain) : 1.0f, kRelaxed);

    // Bypassed, the outputs keep the aligned input or the key or channel written above; SC, SC1,
    // SC2, In, O1 and O2 are written already.
    if (b.bypassed)
        return;
    for (int ch = 0; ch < channels; ++ch) {
        if (b.listen == kListenOut)
            out.copy(ch, wetBuf[ch], frames);
        else if (b.listen == kListenDry)
            out.copy(ch, mainBuf[ch], frames);
        else if (b.listen == kListenSplit)
            out.copy(ch, splitBuf[ch], frames);
    }
}

// Whether the second channel can take the first one's gains: both detectors run, in the same
// state, with the same settings, on the same key (as a full stereo link gives them). Then the
// second detector only follows the first. Decides whether the two are still in step after this
// block too.
bool compressor::linkDetectors(int frames) {
    const Block& b = block;
    const bool bothRun = b.channels == 2 && !b.channelBypass[0] && !b.channelBypass[1];
    // Oversampled, each detector's key comes through its own converter; the keys are not
    // compared there.
    detectorsInStep = detectorsInStep && bothRun && !b.oversample && detectors[0].sameSettings(detectors[1]) &&
                      std::memcmp(keyBuf[0], keyBuf[1], sizeof(double) * static_cast<size_t>(frames)) == 0;
    return detectorsInStep;
}

// Look-ahead, then the detector and the gain for one channel (oversampled or not).
void compressor::processChannelGain(int ch, int frames, bool gainMoving, bool gainsFromFirst) {
    const Block& b = block;
    const bool split = b.splitMode != kSplitOff;
    double* const wet = wetBuf[ch];
    double* const main = mainBuf[ch];
    double* const band = splitBuf[ch];
    double* const key = keyBuf[ch];

    constexpr int kLookMask = kLookaheadSize - 1;
    delayLine(wet, lookaheadRings[ch], frames, kLookMask, b.lookahead, lookaheadPos);
    delayLine(main, lookaheadRings[2 + ch], frames, kLookMask, b.lookahead, lookaheadPos);
    if (split)
        delayLine(band, lookaheadRings[4 + ch], frames, kLookMask, b.lookahead, lookaheadPos);

    constexpr int kOsMask = kOsDelaySize - 1;
    const auto alignForOversampling = [&](int wetDelay) {
        delayLine(wet, osDelayRings[2 + ch], frames, kOsMask, wetDelay, osDelayPos);
        delayLine(main, osDelayRings[ch], frames, kOsMask, kOversampleLatency, osDelayPos);
        if (split)
            delayLine(band, osDelayRings[4 + ch], frames, kOsMask, kOversampleLatency, osDelayPos);
    };

    // A bypassed channel keeps its signal, aligned with the processed one.
    if (b.channelBypass[ch]) {
        if (b.oversample)
            alignForOversampling(kOversampleLatency);
        return;
    }

    std::atomic<int>& gainPos = history.positions[2 + ch];
    const auto writeGainHistory = [&](const double* gains) {
        gainPos.store(
            writeHistory(history.rings[4 + ch], nullptr, gains, nullptr, gainPos.load(kRelaxed), frames, b.decimation),
            kRelaxed);
    };
    const double gain = rampTarget[kRampOutputGain];

    if (b.oversample) {
        const int twice = 2 * frames;
        double* const osGain = osGainBuf[ch];
        double* const osSignal = osSignalBuf[ch];
        convert(keyUp[ch], 2.0, key, frames, osGain, twice);
        detectors[ch].process(osGain, twice);
        convert(gainDown[ch], 0.5, osGain, twice, key, frames);
        writeGainHistory(key);
        // The wet signal waits for the gain's extra up/down pair; the dry and split paths wait
        // for the whole chain.
        alignForOversampling(kOversampleWetDelay);
        convert(gainUp[ch], 2.0, key, frames, osGain, twice);
        convert(signalUp[ch], 2.0, wet, frames, osSignal, twice);
        multiply(osSignal, osGain, twice);
        convert(signalDown[ch], 0.5, osSignal, twice, wet, frames);
        if (gainMoving)
            multiply(wet, rampBuf, frames);
        else if (gain != 1.0)
            scale(wet, gain, frames);
        return;
    }

    // A follower's gains are the first channel's: used from there, not copied.
    const double* gains = key;
    if (gainsFromFirst) {
        gains = keyBuf[0];
        detectors[ch].follow(detectors[0], frames);
    } else {
        detectors[ch].process(key, frames);
    }
    writeGainHistory(gains);
    if (gainMoving) {
        for (int i = 0; i < frames; ++i)
            wet[i] = gains[i] * rampBuf[i] * wet[i];
    } else {
        for (int i = 0; i < frames; ++i)
            wet[i] = gains[i] * gain * wet[i];
    }
}
