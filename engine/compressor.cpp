// The engine object: construction, buffers, reset, sample rate, ramps, histories and getters.
#include "engine/compressor.h"

#include "engine/dsp_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int kDefaultBufferFrames = 4096;

} // namespace

compressor::compressor() : firConvolver(std::make_unique<FIRConvolver>(kConvolverLength)) {
    allocateBuffers(kDefaultBufferFrames, kMaxChannels);
    reset();
}

compressor::~compressor() = default;

// --- any-thread getters -------------------------------------------------------------------

const std::atomic<float>* compressor::getHistoryBuffer(int k) const {
    // An index out of range falls back to ring 0 instead of reading past the table.
    return history.rings[k >= 0 && k < HistoryRing::kRings ? k : 0];
}

int compressor::getHistoryPosition(int k) const {
    return history.positions[k >= 0 && k < HistoryRing::kPositions ? k : 0].load(kRelaxed);
}

float compressor::getGainReduction(int channel) const {
    const int c = channel & 1;
    // Only the low bit of channel is used. The newest value sits one slot before the write
    // position held in entry 2 + c, and it is read from ring 4 + c.
    const int newest = (history.positions[2 + c].load(kRelaxed) - 1) & HistoryRing::kMask;
    return history.rings[4 + c][newest].load(kRelaxed);
}

float compressor::getClipLimiterGain() const { return clipGainReading.load(kRelaxed); }

EQ* compressor::getFilter(int index) {
    // The double modulo also maps negative indices into 0..5; for example, -1 gives ((-1 % 6) + 6)
    // % 6 = 5, the last case.
    switch (((index % 6) + 6) % 6) {
    case 0:
        return &scHPF[0];
    case 1:
        return &scLPF[0];
    case 2:
        return &scBell[0];
    case 3:
        return &mainHPF[0];
    case 4:
        return &mainLPF[0];
    default:
        return &dryLPF[0];
    }
}

// The latency is the sum of the enabled stages' delays, each clamped to its range. Either split
// mode adds half the convolver length.
int compressor::latencyFor(bool oversampling, int lookahead, bool clipEnabled, int clipWindow, int split) {
    int latency = oversampling ? kOversampleLatency : 0;
    latency += std::clamp(lookahead, 0, kMaxLookahead);
    if (clipEnabled)
        latency += std::clamp(clipWindow, 0, ClipLimiter::kMaxWindow);
    if (split == kSplitPL || split == kSplitBand)
        latency += kConvolverLength / 2;
    return latency;
}

int compressor::getLatency() const {
    return latencyFor(oversample, lookaheadSamples, clipLimiter.clipEnabled, clipLimiter.clipWindow,
                      splitMode.load(kRelaxed));
}

// --- ramps ----------------------------------------------------------------------------------

void compressor::startRamp(double* target, double newTarget, double* step, int* count) {
    // A non-finite target would reach every sample the ramp renders.
    if (!std::isfinite(newTarget) || *target == newTarget)
        return;
    // present is the point the running ramp has reached, so a new target given mid-ramp starts
    // from there without a jump. For example, target 1 with step 0.01 and 20 steps left stands at
    // 0.8.
    const double present = *target - *count * *step;
    *count = kRampLength;
    *step = (newTarget - present) / kRampLength;
    *target = newTarget;
}

// The target is the product of both gains, so a change to either one restarts the same ramp.
void compressor::updateOutputGain() {
    startRamp(&rampTarget[kRampOutputGain], makeupGain * outputGainFactor, &rampStep[kRampOutputGain],
              &rampCount[kRampOutputGain]);
}

void compressor::setTrimGain(double inputTrimDb, double gainDb) {
    startRamp(&rampTarget[kRampInputTrim], dbToGain(inputTrimDb), &rampStep[kRampInputTrim],
              &rampCount[kRampInputTrim]);
    const double factor = dbToGain(gainDb);
    // A non-finite factor keeps the previous one, but the ramp is still updated with the current
    // makeup gain.
    if (std::isfinite(factor))
        outputGainFactor = factor;
    updateOutputGain();
}

void compressor::setMix(double wetDryPct, double splitMixPct, double outputTrimDb) {
    startRamp(&rampTarget[kRampSplitMix], splitMixPct / 100.0, &rampStep[kRampSplitMix], &rampCount[kRampSplitMix]);
    startRamp(&rampTarget[kRampOutputTrim], dbToGain(outputTrimDb), &rampStep[kRampOutputTrim],
              &rampCount[kRampOutputTrim]);
    startRamp(&rampTarget[kRampWetDry], wetDryPct / 100.0, &rampStep[kRampWetDry], &rampCount[kRampWetDry]);
}

// Sample i takes the value the ramp has with count - i steps still to go, and then the target. For
// example, count 3, step 0.1 and target 1 give 0.7, 0.8, 0.9, 1, 1. rampBuf must hold at least
// frames entries.
void compressor::fillBlock(int r, int frames) {
    const double target = rampTarget[r], step = rampStep[r];
    const int moving = std::min(rampCount[r], frames);
    const int count = rampCount[r];
    for (int i = 0; i < moving; ++i)
        rampBuf[i] = target - (count - i) * step;
    std::fill(rampBuf + moving, rampBuf + frames, target);
    rampCount[r] = count - moving;
}

// --- clip limiter ---------------------------------------------------------------------------

void compressor::setClipLimiter(bool enabled, double basis, double releaseMs, double ceilingDb, double driveDb,
                                double soft, bool post) {
    clipLimiter.configure(enabled, basis, releaseMs, ceilingDb, driveDb, soft, post);
    // When disabled, the reading is set back to unity at once.
    if (!enabled)
        clipGainReading.store(1.0f, kRelaxed);
}

void compressor::processClipLimiter(double** buffers, int frames, int channels) {
    clipLimiter.process(buffers, frames, channels);
}

// --- rate, reset, buffers -------------------------------------------------------------------

void compressor::setSampleRate(double rate) {
    // Zero, negative, NaN or infinite rates are ignored, and every stage keeps its previous rate.
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;
    baseRate = rate;
    updateTiming();
    // Both channels of every filter kind take the new rate.
    for (auto* pair : {mainHPF, mainLPF, dryLPF, scLPF, scHPF, scBell})
        for (int ch = 0; ch < kMaxChannels; ++ch)
            pair[ch].setSampleRate(static_cast<float>(rate));
    // The kernel is designed at the host rate; the memo knows the rate it was designed for.
    const int split = splitMode.load(kRelaxed);
    // The kernel is redesigned only while a split mode is on and the rate has changed. The memo's
    // rate is updated first.
    if (split != kSplitOff && linearPhaseMemo.rate != baseRate) {
        linearPhaseMemo.rate = baseRate;
        designLinearPhaseFilter();
    }
    clipLimiter.setRate(rate);
}

void compressor::reset() {
    resetBuffers();
    for (int& count : rampCount)
        count = 0;
    firConvolver->reset();
    clipLimiter.reset();
    clipGainReading.store(1.0f, kRelaxed);
    for (DetectorChannel& d : detectors)
        d.reset();
    detectorsInStep = true;
    for (auto* pair : {mainHPF, mainLPF, dryLPF, scLPF, scHPF, scBell})
        for (int ch = 0; ch < kMaxChannels; ++ch)
            pair[ch].resetState();
    // The converters would otherwise play the end of the audio before the reset.
    for (auto* pair : {signalUp, keyUp, signalDown, gainDown, gainUp})
        for (int ch = 0; ch < kMaxChannels; ++ch)
            pair[ch].reset();
    history.clear();
    clearRings(osDelayRings);
    clearRings(lookaheadRings);
    clearRings(splitDelayRings);
    clearRings(latencyRings);
    clearRings(clipDryRings);
    osDelayPos = lookaheadPos = splitDelayPos = latencyPos = clipDryPos = 0;
    ranOversampled = false;
    ranSplitMode = kSplitOff;
    ranKeyDelay = false;
    ranClipPre = ranClipPost = false;
    ranChannel[0] = ranChannel[1] = false;
    ranGain[0] = ranGain[1] = false;
    ranChannels = kMaxChannels; // every ring is silent now
}

void compressor::prepare(int maxFrames) { allocateBuffers(maxFrames, kMaxChannels); }

void compressor::allocateBuffers(int frames, int /*channels*/) {
    // Buffers only grow. A request no larger than the present size keeps them, so a smaller
    // prepare never reallocates.
    if (frames <= bufferFrames)
        return;
    // Per channel four block buffers and two double-rate ones, then the ramp and noise buffers.
    const size_t n = static_cast<size_t>(frames);
    auto store = std::make_unique<double[]>(kBuffersPerFrame * n); // zeroed
    double* p = store.get();
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        // Each channel takes 8n doubles: four single-rate buffers at 0 to 3n, then two double-rate
        // ones of 2n each at 4n and 6n.
        mainBuf[ch] = p;
        wetBuf[ch] = p + n;
        keyBuf[ch] = p + 2 * n;
        splitBuf[ch] = p + 3 * n;
        osSignalBuf[ch] = p + 4 * n;
        osGainBuf[ch] = p + 6 * n;
        p += 8 * n;
    }
    rampBuf = p;
    // p moves before each assignment, so the first noise buffer starts n after the ramp buffer and
    // each later one n further on.
    for (double*& noise : noiseBuf) {
        p += n;
        noise = p;
    }
    // The old store is released only after every pointer has been moved into the new one.
    bufferStore = std::move(store);
    bufferFrames = frames;
    bufferChannels = kMaxChannels;
}

void compressor::resetBuffers() {
    if (bufferStore)
        std::fill_n(bufferStore.get(), kBuffersPerFrame * static_cast<size_t>(bufferFrames), 0.0);
}

// --- histories and delays -------------------------------------------------------------------

namespace {

// count entries of every step-th sample of src (zeros without a source) from ring[0] on. The
// values are narrowed a chunk at a time, which the compiler does on several at once; then each
// entry is one plain store.
void storeHistory(std::atomic<float>* ring, const double* src, int count, int step) {
    constexpr int kChunk = 64;
    float values[kChunk];
    for (int start = 0; start < count; start += kChunk) {
        const int n = std::min(kChunk, count - start);
        if (!src)
            std::fill_n(values, n, 0.0f);
        else if (step == 1)
            for (int i = 0; i < n; ++i)
                values[i] = static_cast<float>(src[start + i]);
        else
            for (int i = 0; i < n; ++i)
                values[i] = static_cast<float>(src[static_cast<size_t>(start + i) * static_cast<size_t>(step)]);
#pragma GCC unroll 4
        for (int i = 0; i < n; ++i)
            ring[start + i].store(values[i], kRelaxed);
    }
}

} // namespace

int compressor::writeHistory(std::atomic<float>* ringA, std::atomic<float>* ringB, const double* srcA,
                             const double* srcB, int position, int frames, int decimation) {
    // A decimation below 1 is treated as 1, which stores every frame.
    const int n = std::max(decimation, 1);
    position &= HistoryRing::kMask;
    int remaining = frames;
    // Only whole groups of n frames are stored. For example, 10 frames at decimation 4 store 2
    // entries and leave 2 frames unstored.
    while (remaining >= n) {
        // count stops at the ring's end, so each storeHistory call writes one run without
        // wrapping; the loop then goes on from slot 0.
        const int count = std::min(remaining / n, HistoryRing::kLength - position);
        storeHistory(ringA + position, srcA, count, n);
        if (ringB)
            storeHistory(ringB + position, srcB, count, n);
        position = (position + count) & HistoryRing::kMask;
        remaining -= count * n;
        // Null sources stay null, so storeHistory keeps writing zeros for them.
        if (srcA)
            srcA += count * n;
        if (srcB)
            srcB += count * n;
    }
    return position;
}

int compressor::delayLine(double* buffer, double* ring, int frames, int mask, int delay, int position) {
    const int size = mask + 1;
    // delay is clamped to 0..size. A delay equal to size reads the slot about to be written, so it
    // returns the sample from size frames earlier.
    delay = std::clamp(delay, 0, size);
    int w = position & mask;
    if (delay == 0) {
        // Only recorded: the ring keeps the history for when a delay is asked for.
        for (int i = 0; i < frames;) {
            const int n = std::min(frames - i, size - w);
            std::memcpy(ring + w, buffer + i, sizeof(double) * static_cast<size_t>(n));
            i += n;
            w = (w + n) & mask;
        }
        return w;
    }
    int r = (position - delay) & mask;
    // Runs without a wrap of either index; within one the read stays ahead of the write, so a
    // delay shorter than the block reads what this block wrote.
    for (int i = 0; i < frames;) {
        // Each run stops at the nearest wrap of either index. For example, size 8, w 6, r 3 and 10
        // frames give a first run of 2.
        const int n = std::min({frames - i, size - w, size - r});
        double* const wp = ring + w;
        const double* const rp = ring + r;
        double* const bp = buffer + i;
        for (int j = 0; j < n; ++j) {
            // The slot is read before it is written, which is what keeps the delay equal to size
            // correct when r equals w.
            const double t = rp[j];
            wp[j] = bp[j];
            bp[j] = t;
        }
        i += n;
        w = (w + n) & mask;
        r = (r + n) & mask;
    }
    return w;
}

void compressor::processBlockEntry(float** inputs, float** outputs, int frames, int mainChannels, int sideChannels) {
    process(inputs, outputs, frames, mainChannels, sideChannels);
}

void compressor::processBlockDoubleEntry(double** inputs, double** outputs, int frames, int mainChannels,
                                         int sideChannels) {
    processDouble(inputs, outputs, frames, mainChannels, sideChannels);
}
