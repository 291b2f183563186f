#pragma once
// The signal engine of one plug-in instance. Embedded by value in the effect object and never
// shared; its delay rings are fixed members, so it is large and never lives on the stack.
//
// Threads: who may call what
// - Audio side (the audio thread, or one thread between blocks): process and processDouble, and
//   every cheap setting: setTrimGain, setMix, setRatio, setDepthCeiling, setHysteresis,
//   setTimingShape, updateTiming, setClipLimiter, updateOutputGain, startRamp, and the plain
//   members (switches, matrix, noise, listen, lookaheadSamples, oversample, oversampleFactor,
//   makeupGain, history settings, detectorSettings, the detectors' thresholds). The effect applies
//   parameter changes to these at the start of a block, so they are plain members owned by the
//   audio thread and the setters start their ramps directly. getTransferLevel and
//   getTimeResponse read detector 0 and belong here too.
// - Update side (one thread at a time, concurrently with process; the effect serialises several
//   update threads): setMainFilters, setDryFilter, setSidechainFilters, designLinearPhaseFilter.
//   They design on the calling thread and hand whole coefficient sets and kernels over; the
//   split mode they store is an atomic that the audio thread reads once per block.
// - Stopped audio (no process running, no update-side call): construction, reset,
//   setSampleRate, prepare / allocateBuffers, resetBuffers.
// - Any thread: getHistoryBuffer, getHistoryPosition, getGainReduction, getClipLimiterGain,
//   getFilter (its getters and prototype evaluations), latencyFor.
//
// The audio thread never allocates once prepare() has sized the buffers for the longest block;
// a longer block still works, growing the buffers on the spot.
#include "engine/clip_limiter.h"
#include "engine/detector_channel.h"
#include "engine/fir_convolver.h"
#include "engine/history_ring.h"
#include "engine/resampler.h"
#include "engine/zovevazo_eq.h"

#include <atomic>
#include <cstdint>
#include <memory>

// The five click-free gain ramps.
enum RampIndex {
    kRampInputTrim = 0,
    kRampWetDry = 1,
    kRampOutputGain = 2,
    kRampOutputTrim = 3,
    kRampSplitMix = 4,
    kNumRamps = 5
};

// Listen modes: what the outputs carry.
enum ListenMode {
    kListenOut = 0,   // the processed signal
    kListenSC = 1,    // the signed key through the detector matrix
    kListenIn = 2,    // the input delayed by the latency
    kListenDry = 3,   // the dry path (after the dry filter)
    kListenSC1 = 4,   // key mix of detector 1 on both outputs
    kListenSC2 = 5,   // key mix of detector 2 on both outputs
    kListenO1 = 6,    // output channel 1 (before mid/side decoding) on both outputs
    kListenO2 = 7,    // output channel 2 on both outputs
    kListenSplit = 8, // the split band
    kNumListenModes = 9
};

// Split EQ modes of the main filters.
enum SplitMode { kSplitOff = 0, kSplitPL = 1, kSplitBand = 2 };

// The kernel step of the linear-phase design: spectrum holds n complex values (interleaved) of
// which entries 0 .. n/2 are set; leaves the centred, windowed n-tap kernel in its first n doubles.
void buildLinearPhaseKernel(double* spectrum, int n, const FFTWorkspace& fft);

class compressor {
public:
    static constexpr int kMaxChannels = 2;
    static constexpr int kSplitDelaySize = 1024;
    static constexpr int kLookaheadSize = 8192;
    static constexpr int kOsDelaySize = 256;
    static constexpr int kLatencySize = 16384;
    static constexpr int kConvolverLength = 2048;
    static constexpr int kRampLength = 1000;
    // Oversampling delays: the wet signal waits for the gain's extra up/down pair, the dry and
    // split paths for the whole chain (82 + 41 samples per pair of converters).
    static constexpr int kOversampleWetDelay = 123;
    static constexpr int kOversampleLatency = 246;
    static constexpr int kMaxLookahead = kLookaheadSize;
    static constexpr int kMaxHistoryDecimation = 10;

    compressor();
    virtual ~compressor();
    compressor(const compressor&) = delete;
    compressor& operator=(const compressor&) = delete;

    // Static curve of the first channel: output level in dB for an input level in dB.
    virtual double getTransferLevel(double inputDb);
    // Step response of the first channel's smoothing, count points.
    virtual void getTimeResponse(double* out, int count);
    // History ring k (0..5) and position k (0..3); other k give ring or position 0.
    virtual const std::atomic<float>* getHistoryBuffer(int k) const;
    virtual int getHistoryPosition(int k) const;
    // The newest linear gain of a channel (1.0 = no reduction).
    virtual float getGainReduction(int channel) const;
    // The clip limiter's linear gain at the end of the last block, 1.0 while it is disabled.
    virtual float getClipLimiterGain() const;
    // Channel 0's band of the pair index mod 6: scHPF, scLPF, scBell, mainHPF, mainLPF, dryLPF.
    virtual EQ* getFilter(int index);
    // Samples the output lags the input by, from the current settings (audio side; other threads
    // use latencyFor with their own copy of the settings).
    virtual int getLatency() const;
    // Moves a ramp toward newTarget over kRampLength samples from the value it has reached; the
    // same target again leaves it alone, and a non-finite one is ignored.
    virtual void startRamp(double* target, double newTarget, double* step, int* count);
    // Output-gain ramp toward makeupGain * outputGainFactor.
    virtual void updateOutputGain();

    // Latency for a set of settings, as getLatency gives it for the same settings: 246 with
    // oversampling, the look-ahead (0..8192), the clip window (0..4096) while the clip limiter is
    // enabled, 1024 in a split mode (1 or 2).
    static int latencyFor(bool oversample, int lookaheadSamples, bool clipEnabled, int clipWindow, int splitMode);

    // One block: inputs holds mainChannels (1 or 2) main pointers followed by sideChannels key
    // pointers, outputs mainChannels pointers; inputs may be the outputs. A null input reads as
    // silence, a null output is skipped; non-finite samples enter as 0. frames <= 0 does nothing.
    void process(float** inputs, float** outputs, int frames, int mainChannels, int sideChannels);
    void processDouble(double** inputs, double** outputs, int frames, int mainChannels, int sideChannels);
    void processBlockEntry(float** inputs, float** outputs, int frames, int mainChannels, int sideChannels);
    void processBlockDoubleEntry(double** inputs, double** outputs, int frames, int mainChannels, int sideChannels);

    // Input trim and output gain in dB; the output-gain ramp aims at makeupGain * 10^(gainDb/20).
    void setTrimGain(double inputTrimDb, double gainDb);
    // Wet/dry and split mix in percent, output trim in dB.
    void setMix(double wetDryPct, double splitMixPct, double outputTrimDb);

    // Host rate; retunes detectors, filters, the linear-phase kernel and the clip limiter.
    void setSampleRate(double rate);
    // Clears every signal state, ring and history; ramps jump to their targets.
    void reset();
    // Sizes the work buffers for blocks of up to maxFrames, so that process never allocates.
    void prepare(int maxFrames);
    // Grows the work buffers to frames (they only grow, always for two channels, zeroed when
    // new); frames <= 0 keeps them. channels is accepted for the block's sake and not needed.
    void allocateBuffers(int frames, int channels);
    void resetBuffers();
    int getBufferFrames() const { return bufferFrames; }

    // Writes every decimation-th sample of srcA/srcB (null: zeros) at position; returns the
    // new position. A tail shorter than one step is dropped.
    static int writeHistory(std::atomic<float>* ringA, std::atomic<float>* ringB, const double* srcA,
                            const double* srcB, int position, int frames, int decimation);

    // Detector configuration; each writes both channels alike. setRatio reads the channels'
    // expanderOffset, so that is written first. Non-finite values never reach the channels.
    void setRatio(double ratio, double expansion, double kneeDb, bool invertRatio, bool invertExpansion);
    void setDepthCeiling(double depthDb, double ceilingDb, double curve);
    void setHysteresis(double db);
    void setTimingShape(bool coupled, double attackType, double releaseType, bool arOrder, double curveLaw);
    // Recomputes the detectors' coefficients from detectorSettings at the effective rate
    // (the host rate, doubled while oversampling).
    void updateTiming();

    // basis and soft 0..1 (the percentages / 100), times in ms, levels in dB.
    void setClipLimiter(bool enabled, double basis, double releaseMs, double ceilingDb, double driveDb, double soft,
                        bool post);

    // Update side: band settings, designs, the split mode (0 Off, 1 PL, 2 Split).
    void setMainFilters(bool lpfOn, double lpfFreq, int32_t lpfSlope, bool hpfOn, double hpfFreq, int32_t hpfSlope,
                        int32_t splitMode);
    void setDryFilter(double freq, int32_t slope);
    void setSidechainFilters(bool active, bool hpfOn, double hpfFreq, int32_t hpfSlope, bool hpfShelf, double hpfGain,
                             double bellGain, double bellFreq, double bellQ, bool lpfOn, double lpfFreq,
                             int32_t lpfSlope, bool lpfShelf, double lpfGain);
    // Designs the 2048-tap linear-phase kernel from the main filters' prototypes at the host
    // rate and hands it to the convolver.
    void designLinearPhaseFilter();

    // Stages of the block process (audio thread).
    void processMainFilters(int frames, int channels);
    void processClipLimiter(double** buffers, int frames, int channels);
    // In-place ring delay: buffer comes out delayed by delay (0 .. mask+1) samples; the ring
    // records it either way. Returns (position + frames) & mask.
    static int delayLine(double* buffer, double* ring, int frames, int mask, int delay, int position);
    // Renders ramp r into rampBuf for frames samples and advances it.
    void fillBlock(int r, int frames);

    // --- work buffers (two channels, bufferFrames each; the oversampled ones twice that) ---
    double* mainBuf[2] = {};
    double* wetBuf[2] = {};
    double* keyBuf[2] = {};
    double* splitBuf[2] = {};
    double* rampBuf = nullptr;
    int bufferFrames = 0, bufferChannels = 0;

    HistoryRing history;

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
    // Written by setMainFilters on the update side; the audio thread reads it once per block.
    std::atomic<int> splitMode{kSplitOff};
    int listen = kListenOut;
    bool scNoisePre = false, scNoiseOn = false;
    double scNoiseLevel = 0.0;
    bool noisePre = false, noiseOn = false;
    double noiseLevel = 0.0;
    int32_t noiseState = 0;

    DetectorChannel detectors[2];

    ZOvevazoEQ mainHPF[2], mainLPF[2], dryLPF[2];
    std::unique_ptr<FIRConvolver> firConvolver;
    int convolverLength = kConvolverLength;
    double splitDelayRings[6][kSplitDelaySize] = {};
    int splitDelayPos = 0;
    ZOvevazoEQ scLPF[2], scHPF[2], scBell[2];

    ClipLimiter clipLimiter;

    // Main-filter settings and rate of the last linear-phase design (update side).
    struct LinearPhaseMemo {
        bool lpfOn = false, hpfOn = false;
        int32_t lpfSlope = 0, hpfSlope = 0;
        double lpfFreq = 0.0, hpfFreq = 0.0;
        double rate = 0.0;
    } linearPhaseMemo;

    Resampler signalUp[2]{Resampler::constructForEngine(), Resampler::constructForEngine()};
    Resampler keyUp[2]{Resampler::constructForEngine(), Resampler::constructForEngine()};
    Resampler signalDown[2]{Resampler::constructForEngine(), Resampler::constructForEngine()};
    Resampler gainDown[2]{Resampler::constructForEngine(), Resampler::constructForEngine()};
    Resampler gainUp[2]{Resampler::constructForEngine(), Resampler::constructForEngine()};
    double* osSignalBuf[2] = {};
    double* osGainBuf[2] = {};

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

private:
    // The settings one block runs with, taken and made safe at its start.
    struct Block {
        int channels = 1;
        bool haveKey = false;
        bool midSide = false;
        bool bypassed = false;
        int listen = kListenOut;
        int splitMode = kSplitOff;
        bool oversample = false;
        int lookahead = 0;
        bool clipPre = false, clipPost = false;
        int latency = 0;
        int decimation = 1;
        bool channelBypass[2] = {};
        double matrix11 = 0.0, matrix12 = 0.0, matrix21 = 0.0, matrix22 = 0.0, keyMix = 0.0;
        double noiseLevel = 0.0, scNoiseLevel = 0.0;
        bool noisePre = false, noiseOn = false, scNoisePre = false, scNoiseOn = false;
    };

    struct OutputTarget;

    template <class Sample>
    void runBlock(Sample** inputs, Sample** outputs, int frames, int mainChannels, int sideChannels);
    void beginBlock(int channels, bool keyPresent);
    void clearStaleState();
    void processCore(int frames, const OutputTarget& out);
    // The stages of processCore, in its order.
    void alignInput(int frames, const OutputTarget& out);
    void trimInput(int frames);
    void clipBeforeDetector(int frames);
    void delayKeyForSplit(int frames);
    void mixKey(int frames);
    void encodeAllMidSide(int frames);
    void filterKey(int frames);
    void writeInputHistory(int frames);
    void listenToKey(int frames, const OutputTarget& out);
    void applyDetectorMatrix(int frames);
    void applyGain(int frames);
    void addSplitBand(int frames);
    void mixWetDry(int frames);
    void writeOutputs(int frames, const OutputTarget& out);
    // gainsFromFirst: the key buffer already holds the first channel's gains, which serve this
    // channel too (linked detectors).
    void processChannelGain(int ch, int frames, bool gainMoving, bool gainsFromFirst = false);
    bool linkDetectors(int frames);
    void clearStaleChannels();
    // Multiplies wetBuf by ramp r (rendered while it moves, a constant once it has settled).
    void applyRamp(int r, int frames);
    // Both noise stages draw from one generator, pair by pair in frame order (key first), so the
    // sequence each sample gets does not depend on how the host cuts the blocks.
    void drawNoise(int frames);
    void addMainNoise(int frames);
    void addKeyNoise(int frames);
    void guardDetectorFields();
    void designLinearPhaseIfChanged(bool lpfOn, double lpfFreq, int32_t lpfSlope, bool hpfOn, double hpfFreq,
                                    int32_t hpfSlope);

    static constexpr size_t kBuffersPerFrame = kMaxChannels * 8 + 1 + 4;
    std::unique_ptr<double[]> bufferStore;
    double* noiseBuf[4] = {}; // key noise of channels 1 and 2, then main noise
    Block block;
    // What ran in the previous block, so that a stage switched back on starts from silence
    // rather than from what its rings held when it stopped.
    bool ranOversampled = false;
    int ranSplitMode = kSplitOff;
    bool ranKeyDelay = false;
    bool ranClipPre = false, ranClipPost = false;
    bool ranChannel[2] = {}; // through the converters
    bool ranGain[2] = {};    // through the detector and the channel's filters
    int ranChannels = 0;
    // Both detectors are in the same state (reset together, and fed alike since).
    bool detectorsInStep = true;
    // Any-thread reading of the clip limiter's gain.
    std::atomic<float> clipGainReading{1.0f};
};
