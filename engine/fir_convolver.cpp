#include "engine/fir_convolver.h"

#include "engine/dsp_math.h"
#include "engine/fast_math.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

// Partition layout (N = size; the same offsets in history_, outputs_ and the kernels):
// - Doubles 0..3, tap 0: kernel[0] = h[0]; history[0..1] hold the last two inputs of channel 1
//   and history[2..3] those of channel 2, the current one at index (position AND 1).
// - Partition c (c = 1, 2, 4, ... N/2) owns the 4c doubles from 4c on.
//   Direct (c <= 16): the kernel holds the c taps in its first c doubles; history and outputs
//   give channel 1 the first 2c doubles and channel 2 the second 2c; history slots 0..c-1 are
//   the block's inputs, outputs hold the head (c values) and then the tail (c values).
//   FFT (c >= 32): 2c complex values. The kernel is the forward transform of the c taps (real
//   parts, zero-padded to 2c points), scaled by 1/(2c) so that forward-multiply-inverse gives
//   the plain convolution. History slot p holds (channel 1, channel 2) inputs; outputs slots
//   0..c-1 are the head, c..2c-1 the tail.

namespace {
int checkedSize(int size) {
    if (size < 1 || !std::has_single_bit(static_cast<unsigned>(size)))
        throw std::invalid_argument("FIRConvolver: size must be a power of two");
    return size;
}
} // namespace

FIRConvolver::FIRConvolver(int size)
    : size_(checkedSize(size)),
      mask_(size - 1),
      levels_(std::countr_zero(static_cast<unsigned>(size))),
      fft_(2 * std::max(size, 2)),
      history_(4 * static_cast<size_t>(size), 0.0),
      outputs_(history_.size(), 0.0),
      kernels_(std::vector<double>(history_.size(), 0.0)),
      activity_(static_cast<size_t>(levels_), 0) {}

void FIRConvolver::loadKernel(const double* h) {
    std::vector<double>& k = kernels_.writeBuffer();
    std::fill(k.begin(), k.end(), 0.0);
    k[0] = finiteOrZero(h[0]);
    for (int c = 1; c < size_; c *= 2) {
        double* area = k.data() + 4 * c;
        if (c <= kLargestDirect) {
            for (int i = 0; i < c; ++i)
                area[i] = finiteOrZero(h[c + i]);
        } else {
            for (int i = 0; i < c; ++i)
                area[2 * i] = finiteOrZero(h[c + i]);
            fft_.forward(4 * c, area);
            const double scale = 1.0 / (2 * c);
            for (int i = 0; i < 4 * c; ++i)
                area[i] *= scale;
        }
    }
    kernels_.publish();
}

const double* FIRConvolver::takeKernel() {
    kernels_.takeNew();
    return kernels_.current().data();
}

// Completes partition c's block: convolves the c inputs in its history with its c taps and
// turns the 2c results into a new head (plus the previous block's tail) and a new tail.
void FIRConvolver::convolveBlock(int c, const double* kernel) {
    const int base = 4 * c;
    double* hist = history_.data() + base;
    double* out = outputs_.data() + base;
    const double* taps = kernel + base;

    if (c <= kLargestDirect) {
        // Result j of the block is sum over m of taps[j-m]*in[m]; results 0..c-1 join the
        // previous tail as the head, results c..2c-2 become the new tail (which the head
        // needs first, so all heads are done before any tail). The two channels run side by
        // side: independent sums that share the tap loads.
        const double* in1 = hist;
        const double* in2 = hist + 2 * c;
        double* head1 = out;
        double* head2 = out + 2 * c;
        double* tail1 = head1 + c;
        double* tail2 = head2 + c;
        for (int j = 0; j < c; ++j) {
            double sum1 = tail1[j], sum2 = tail2[j];
            for (int m = 0; m <= j; ++m) {
                sum1 += taps[j - m] * in1[m];
                sum2 += taps[j - m] * in2[m];
            }
            head1[j] = sum1;
            head2[j] = sum2;
        }
        for (int j = c; j < 2 * c; ++j) {
            double sum1 = 0.0, sum2 = 0.0;
            for (int m = j - c + 1; m < c; ++m) {
                sum1 += taps[j - m] * in1[m];
                sum2 += taps[j - m] * in2[m];
            }
            tail1[j - c] = sum1;
            tail2[j - c] = sum2;
        }
        return;
    }

    const int level = std::countr_zero(static_cast<unsigned>(c));
    const unsigned active = activity_[level];
    activity_[level] = 0;
    if (active == 0) {
        // Both channels silent for the whole block: the result is zero without transforming.
        for (int j = 0; j < 2 * c; ++j) {
            out[j] = out[2 * c + j];
            out[2 * c + j] = 0.0;
        }
        return;
    }
    std::fill(hist + 2 * c, hist + 4 * c, 0.0);
    fft_.forward(4 * c, hist);
    // Each complex product on one pair of doubles: {xr*kr - xi*ki, xi*kr + xr*ki}.
    using tallowmere::fastmath::Double2;
    const Double2 conjugateSign = {-1.0, 1.0};
    for (int j = 0; j < 2 * c; ++j) {
        Double2 x, k;
        std::memcpy(&x, hist + 2 * j, sizeof x);
        std::memcpy(&k, taps + 2 * j, sizeof k);
        const Double2 real = {k[0], k[0]}, imag = Double2{k[1], k[1]} * conjugateSign;
        const Double2 product = x * real + Double2{x[1], x[0]} * imag;
        std::memcpy(hist + 2 * j, &product, sizeof product);
    }
    fft_.inverse(4 * c, hist);
    const double keep1 = (active & 1u) ? 1.0 : 0.0;
    const double keep2 = (active & 2u) ? 1.0 : 0.0;
    double* tail = out + 2 * c;
    for (int j = 0; j < c; ++j) {
        out[2 * j] = keep1 * hist[2 * j] + tail[2 * j];
        out[2 * j + 1] = keep2 * hist[2 * j + 1] + tail[2 * j + 1];
        tail[2 * j] = keep1 * hist[2 * (c + j)];
        tail[2 * j + 1] = keep2 * hist[2 * (c + j) + 1];
    }
}

template <bool Stereo>
void FIRConvolver::step(const double* kernel, double x1, double x2, double& y1, double& y2) {
    x1 = finiteOrZero(x1);
    x2 = Stereo ? finiteOrZero(x2) : 0.0;
    const int q = position_ & 1;
    history_[q] = x1;
    history_[2 + q] = x2;
    // Partitions see the input one call late: tap 0 covers the current one.
    const double u = history_[1 - q];
    const double v = history_[3 - q];
    double acc1 = kernel[0] * x1;
    double acc2 = kernel[0] * x2;

    for (int c = 1, level = 0; c < size_; c *= 2, ++level) {
        // u goes to slot p of partition c's block. A block completes on the call at which its
        // head is first needed and is read out over that call and the next c-1 while the next
        // block fills. The offset c/2 staggers the partitions: c completes when the position
        // is c/2 modulo c, so the lowest set bit of the position picks at most one of them.
        const int base = 4 * c;
        const int p = (position_ + c / 2 - 1) & (c - 1);
        const bool complete = p == c - 1;
        if (c <= kLargestDirect) {
            history_[base + p] = u;
            history_[base + 2 * c + p] = v;
            if (complete)
                convolveBlock(c, kernel);
            const int read = complete ? 0 : p + 1;
            acc1 += outputs_[base + read];
            acc2 += outputs_[base + 2 * c + read];
        } else {
            history_[base + 2 * p] = u;
            history_[base + 2 * p + 1] = v;
            activity_[level] |= static_cast<uint8_t>((u != 0.0 ? 1u : 0u) | (v != 0.0 ? 2u : 0u));
            if (complete)
                convolveBlock(c, kernel);
            const int read = complete ? 0 : p + 1;
            acc1 += outputs_[base + 2 * read];
            acc2 += outputs_[base + 2 * read + 1];
        }
    }
    position_ = (position_ + 1) & mask_;
    y1 = acc1;
    y2 = acc2;
}

void FIRConvolver::processStereo(double x1, double x2, double* y1, double* y2) {
    step<true>(takeKernel(), x1, x2, *y1, *y2);
}

void FIRConvolver::processMono(double x, double* y) {
    double silent;
    step<false>(takeKernel(), x, 0.0, *y, silent);
}

void FIRConvolver::processBlock(double* ch1, double* ch2, int frames) {
    const double* kernel = takeKernel();
    if (ch2) {
        for (int i = 0; i < frames; ++i)
            step<true>(kernel, ch1[i], ch2[i], ch1[i], ch2[i]);
    } else {
        double silent;
        for (int i = 0; i < frames; ++i)
            step<false>(kernel, ch1[i], 0.0, ch1[i], silent);
    }
}

void FIRConvolver::reset() {
    std::fill(history_.begin(), history_.end(), 0.0);
    std::fill(outputs_.begin(), outputs_.end(), 0.0);
    std::fill(activity_.begin(), activity_.end(), 0);
    position_ = 0;
}
