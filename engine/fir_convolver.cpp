#include "engine/fir_convolver.h"

#include "engine/dsp_math.h"
#include "engine/pair_loop.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

// Layout (N = size):
// - Kernel doubles 0 .. 2*kDirectTaps-1: the direct taps h[31], h[30] ... h[0] (0 beyond the
//   kernel's length), each in both lanes of a pair, so that the newest input meets h[0] last.
// - Partition c (c = 32, 64, ... N/2) owns the 4c doubles from 4c on in history_, outputs_ and
//   the kernel: 2c complex values. The kernel is the forward transform of the c taps (real parts,
//   zero-padded to 2c points) with its points in bit-reversed order, scaled by 1/(2c) so that
//   forward-multiply-inverse gives the plain convolution. History slot p holds the (channel 1,
//   channel 2) inputs of the block being filled; outputs slots 0..c-1 are the head, c..2c-1 the
//   tail.

namespace {

using tallowmere::fastmath::Double2;
using tallowmere::pairs::load;
using tallowmere::pairs::splat;
using tallowmere::pairs::store;
using tallowmere::pairs::swapped;

int checkedSize(int size) {
    if (size < 1 || !std::has_single_bit(static_cast<unsigned>(size)))
        throw std::invalid_argument("FIRConvolver: size must be a power of two");
    return size;
}

// Bit 0 / bit 1 set when channel 1 / 2 of the frame is not zero.
unsigned activeChannels(Double2 frame) { return (frame[0] != 0.0 ? 1u : 0u) | (frame[1] != 0.0 ? 2u : 0u); }

} // namespace

FIRConvolver::FIRConvolver(int size)
    : size_(checkedSize(size)),
      mask_(size - 1),
      levels_(std::countr_zero(static_cast<unsigned>(size))),
      fft_(2 * std::max(size, 2)),
      history_(4 * static_cast<size_t>(size), 0.0),
      outputs_(history_.size(), 0.0),
      kernels_(std::vector<double>(std::max<size_t>(history_.size(), 2 * kDirectTaps), 0.0)),
      activity_(static_cast<size_t>(levels_), 0),
      tapSets_(static_cast<size_t>(kTapSets) * kDirectTaps, 0.0) {}

void FIRConvolver::loadKernel(const double* h) {
    std::vector<double>& k = kernels_.writeBuffer();
    std::fill(k.begin(), k.end(), 0.0);
    for (int t = 0; t < std::min(size_, kDirectTaps); ++t)
        store(k.data() + 2 * (kDirectTaps - 1 - t), splat(finiteOrZero(h[t])));
    for (int c = kDirectTaps; c < size_; c *= 2) {
        double* area = k.data() + 4 * c;
        for (int i = 0; i < c; ++i)
            area[2 * i] = finiteOrZero(h[c + i]);
        fft_.forwardToReversed(4 * c, area, true);
        const double scale = 1.0 / (2 * c);
        for (int i = 0; i < 4 * c; ++i)
            area[i] *= scale;
    }
    kernels_.publish();
}

const double* FIRConvolver::takeKernel() {
    if (const std::vector<double>* fresh = kernels_.takeNew()) {
        generation_ = (generation_ + 1) % kTapSets;
        for (int t = 0; t < kDirectTaps; ++t)
            tapSets_[static_cast<size_t>(generation_ * kDirectTaps + t)] = (*fresh)[2 * (kDirectTaps - 1 - t)];
        changeLeft_ = kDirectTaps;
    }
    return kernels_.current().data();
}

// The direct part of output n as the partitions of up to 16 taps give it when the kernel
// changed lately: input s meets tap k (of partition c, the largest power of two <= k) in the
// kernel in use when c's block holding s completed, on the first sample from s + 1 on whose
// count is c/2 modulo c. in[kDirectTaps - 1] is input n.
FIRConvolver::Double2 FIRConvolver::directAcrossChange(const Double2* in, uint32_t n) const {
    constexpr int kKept = kDirectTaps - 1;
    const auto tap = [&](uint32_t sample, int k) {
        return splat(tapSets_[static_cast<size_t>(setOfSample_[sample & 63] * kDirectTaps + k)]);
    };
    Double2 acc = tap(n, 0) * in[kKept];
    for (int k = 1; k < kDirectTaps; ++k) {
        const uint32_t c = std::bit_floor(static_cast<uint32_t>(k));
        const uint32_t entered = n - static_cast<uint32_t>(k) + 1;
        acc += tap(entered + ((c / 2 - entered) & (c - 1)), k) * in[kKept - k];
    }
    return acc;
}

// Completes FFT partition c's block: convolves the c inputs in its history with its c taps and
// turns the 2c results into a new head (plus the previous block's tail) and a new tail.
void FIRConvolver::convolveBlock(int c, const double* kernel) {
    const int base = 4 * c;
    double* hist = history_.data() + base;
    double* head = outputs_.data() + base;
    double* tail = head + 2 * c;
    const double* spectrum = kernel + base;

    const int level = std::countr_zero(static_cast<unsigned>(c));
    const unsigned active = activity_[level];
    activity_[level] = 0;
    if (active == 0) {
        // Both channels silent for the whole block: the result is zero without transforming.
        std::copy(tail, tail + 2 * c, head);
        std::fill(tail, tail + 2 * c, 0.0);
        return;
    }
    fft_.forwardToReversed(4 * c, hist, true);
    // Each complex product on one pair of doubles: {xr*kr - xi*ki, xi*kr + xr*ki}.
    const Double2 conjugateSign = {-1.0, 1.0};
    for (int j = 0; j < 2 * c; ++j) {
        const Double2 x = load(hist + 2 * j), k = load(spectrum + 2 * j);
        store(hist + 2 * j, x * splat(k[0]) + swapped(x) * (splat(k[1]) * conjugateSign));
    }
    fft_.inverseFromReversed(4 * c, hist);
    // A channel silent for the whole block gives exactly zero rather than transform rounding.
    const Double2 keep = {(active & 1u) ? 1.0 : 0.0, (active & 2u) ? 1.0 : 0.0};
    for (int j = 0; j < c; ++j) {
        store(head + 2 * j, keep * load(hist + 2 * j) + load(tail + 2 * j));
        store(tail + 2 * j, keep * load(hist + 2 * (c + j)));
    }
}

void FIRConvolver::processRun(const double* kernel, double* ch1, double* ch2, int frames) {
    constexpr int kKept = kDirectTaps - 1;
    // The kept inputs and then this run's, oldest first.
    Double2 x[kKept + kRun];
    for (int i = 0; i < kKept; ++i)
        x[i] = load(recent_ + 2 * i);
    for (int j = 0; j < frames; ++j)
        x[kKept + j] = Double2{finiteOrZero(ch1[j]), ch2 ? finiteOrZero(ch2[j]) : 0.0};

    for (int j = 0; j < frames; ++j)
        setOfSample_[(count_ + static_cast<uint32_t>(j)) & 63] = static_cast<uint8_t>(generation_);
    Double2 y[kRun];
    const int acrossChange = std::min(changeLeft_, frames);
    changeLeft_ -= acrossChange;
    for (int j = 0; j < acrossChange; ++j)
        y[j] = directAcrossChange(x + j, count_ + static_cast<uint32_t>(j));
    for (int j = acrossChange; j < frames; ++j) {
        const Double2* in = x + j;
        Double2 a0 = {0.0, 0.0}, a1 = a0, a2 = a0, a3 = a0;
#pragma GCC unroll 8
        for (int t = 0; t < kDirectTaps; t += 4) {
            a0 += load(kernel + 2 * t) * in[t];
            a1 += load(kernel + 2 * t + 2) * in[t + 1];
            a2 += load(kernel + 2 * t + 4) * in[t + 2];
            a3 += load(kernel + 2 * t + 6) * in[t + 3];
        }
        y[j] = (a0 + a1) + (a2 + a3);
    }

    if (size_ > kDirectTaps) {
        // The partitions see each input one sample late (tap 0 is direct): u[j] goes into their
        // blocks on sample j of the run.
        const Double2* u = x + kKept - 1;
        const int start = static_cast<int>(count_ & static_cast<uint32_t>(mask_));
        unsigned activeAfterFirst = 0;
        for (int j = 1; j < frames; ++j)
            activeAfterFirst |= activeChannels(u[j]);
        // Partition c completes on the sample whose count is c/2 modulo c, when the block's last
        // slot is filled; only the first sample of a run can be one. Its head is read out from
        // that sample on, over c samples, while the next block fills.
        const int lowest = start & -start;
        const int completing = lowest >= kRun && (start & (kRun - 1)) == 0 ? 2 * lowest : 0;
        for (int c = kDirectTaps, level = std::countr_zero(static_cast<unsigned>(kDirectTaps)); c < size_;
             c *= 2, ++level) {
            double* hist = history_.data() + 4 * c;
            int j = 0;
            if (c == completing) {
                store(hist + 2 * (c - 1), u[0]);
                activity_[level] |= static_cast<uint8_t>(activeChannels(u[0]));
                convolveBlock(c, kernel);
                j = 1;
            } else {
                activity_[level] |= static_cast<uint8_t>(activeChannels(u[0]));
            }
            for (; j < frames; ++j)
                store(hist + 2 * ((start + j + c / 2 - 1) & (c - 1)), u[j]);
            activity_[level] |= static_cast<uint8_t>(activeAfterFirst);
            const double* out = outputs_.data() + 4 * c + 2 * ((start + c / 2) & (c - 1));
            for (int i = 0; i < frames; ++i)
                y[i] += load(out + 2 * i);
        }
    }
    count_ += static_cast<uint32_t>(frames);

    for (int i = 0; i < kKept; ++i)
        store(recent_ + 2 * i, x[frames + i]);
    for (int j = 0; j < frames; ++j)
        ch1[j] = y[j][0];
    if (ch2)
        for (int j = 0; j < frames; ++j)
            ch2[j] = y[j][1];
}

void FIRConvolver::processStereo(double x1, double x2, double* y1, double* y2) {
    processBlock(&x1, &x2, 1);
    *y1 = x1;
    *y2 = x2;
}

void FIRConvolver::processMono(double x, double* y) {
    processBlock(&x, nullptr, 1);
    *y = x;
}

void FIRConvolver::processBlock(double* ch1, double* ch2, int frames) {
    const double* kernel = takeKernel();
    for (int i = 0; i < frames;) {
        const int n = std::min(frames - i, kRun - static_cast<int>(count_ & (kRun - 1)));
        processRun(kernel, ch1 + i, ch2 ? ch2 + i : nullptr, n);
        i += n;
    }
}

void FIRConvolver::reset() {
    std::fill(history_.begin(), history_.end(), 0.0);
    std::fill(outputs_.begin(), outputs_.end(), 0.0);
    std::fill(activity_.begin(), activity_.end(), 0);
    std::fill(std::begin(recent_), std::end(recent_), 0.0);
    count_ = 0;
}
