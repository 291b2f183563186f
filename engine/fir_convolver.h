#pragma once
// Zero-latency partitioned FIR convolver for up to two channels.
//
// y[n] = sum_{k=0}^{N-1} h[k] * x[n-k], sample by sample, with no added delay. The kernel is cut
// into tap 0 and partitions of 1, 1, 2, 4, ... N/2 taps (partition c holds h[c] .. h[2c-1]).
// Partitions of up to 16 taps (taps 0 to 31 together) convolve directly; larger ones by FFT
// blocks of 2c points, with the two channels riding on the real and imaginary parts of one
// complex transform. Partition c completes its block when the sample counter is c/2 modulo c, so
// no two partitions compute a block on the same sample: the worst sample costs one 2c-point
// forward and inverse transform pair. Samples are taken in runs between those moments, the two
// channels of a frame side by side in one register.
//
// Threads: loadKernel runs on one design thread; everything else on the audio thread. A loaded
// kernel is prepared completely on the design thread and handed over whole; the audio thread
// takes the newest one at the start of its next process call, without allocating or locking.
#include "engine/fast_math.h"
#include "engine/fft.h"
#include "engine/publish_slot.h"

#include <cstdint>
#include <vector>

class FIRConvolver {
public:
    // size: the kernel length, a power of two (2048 in the engine); std::invalid_argument else.
    // Allocates everything it will ever use. Silent until the first loadKernel.
    explicit FIRConvolver(int size);
    FIRConvolver(const FIRConvolver&) = delete;
    FIRConvolver& operator=(const FIRConvolver&) = delete;

    // Design thread: stages h[0 .. size-1] (non-finite taps count as 0) for the audio thread.
    // The signal history is kept: the new kernel applies to it from the next process call on,
    // while block results already computed with the old kernel play out (at most size samples).
    void loadKernel(const double* h);

    // Audio thread. One frame; y1/y2 may alias the inputs' storage. Non-finite inputs enter as 0.
    void processStereo(double x1, double x2, double* y1, double* y2);
    // Channel 1 alone; channel 2's input counts as silence, so mono and stereo may alternate.
    void processMono(double x, double* y);
    // A block in place; ch2 == nullptr runs mono. Same result as calling the frame operations.
    void processBlock(double* ch1, double* ch2, int frames);
    // Clears the signal history; the kernel (and a staged one) is kept.
    void reset();

    int size() const { return size_; }
    // Built for transforms of up to 2*size doubles (one size-point complex transform) and only
    // read afterwards, so the kernel design may share it with the audio thread.
    const FFTWorkspace& fft() const { return fft_; }

private:
    // The taps up to this one convolve directly (the partitions of up to 16 taps).
    static constexpr int kDirectTaps = 32;
    // FFT partitions complete their blocks only at sample counts that are multiples of this.
    static constexpr int kRun = kDirectTaps / 2;

    // Direct tap sets kept for the samples after a kernel change (see takeKernel).
    static constexpr int kTapSets = 64;

    // frames <= kRun samples that do not cross a multiple of kRun in the sample counter.
    void processRun(const double* kernel, double* ch1, double* ch2, int frames);
    void convolveBlock(int c, const double* kernel);
    const double* takeKernel();
    using Double2 = tallowmere::fastmath::Double2;
    Double2 directAcrossChange(const Double2* in, uint32_t n) const;

    int size_;
    int mask_;
    int levels_;
    // Samples since construction or reset; its low bits are the position in every block.
    uint32_t count_ = 0;
    FFTWorkspace fft_;
    // The last kDirectTaps - 1 inputs, oldest first, each frame a pair (channel 1, channel 2).
    double recent_[2 * (kDirectTaps - 1)] = {};
    // Partition c >= 32 owns doubles 4c .. 8c-1 of both arrays (see fir_convolver.cpp).
    std::vector<double> history_;
    std::vector<double> outputs_;
    // The direct taps first, then the partitions' spectra at the same offsets as above.
    PublishSlot<std::vector<double>> kernels_;
    // Per FFT partition: bit 0 / bit 1 set when channel 1 / 2 had a non-zero input in the block
    // being filled. A silent channel's block result is then exactly zero, not transform rounding.
    std::vector<uint8_t> activity_;
    // A direct tap's product belongs to the kernel in use when its partition's block completed,
    // which for up to kDirectTaps - 2 samples after a change may be an older one. Kept: the direct
    // taps of the last kTapSets kernels, which of them each of the last 64 samples used, and how
    // many samples still need the older sets.
    std::vector<double> tapSets_;
    uint8_t setOfSample_[64] = {};
    int generation_ = 0;
    int changeLeft_ = 0;
};
