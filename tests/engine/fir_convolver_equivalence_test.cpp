// The convolver against the plain per-sample form it replaced, kept here as the reference: every
// partition stepped sample by sample, the direct ones by block convolution, the FFT ones with
// natural-order transforms. Both compute the same sums in another order, so they agree to
// rounding for every kernel, channel layout and run of block sizes.
#include "engine/dsp_math.h"
#include "engine/fft.h"
#include "engine/fir_convolver.h"

#include "tests/engine/support/random_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Convolves with the kernel split into tap 0 and partitions of taps c to 2c−1 for c = 1, 2, 4 …
// size/2. Partition c occupies a 4c-double region at offset 4c in history_, outputs_ and kernel_,
// which keeps offsets 0 to 3 free for the one-sample input delay. Partitions with c up to 16 use
// direct block convolution. Larger ones pack left into the real slots and right into the imaginary
// slots of a 2c-point complex FFT; since the kernel is real, the two channels separate cleanly.
class ReferenceConvolver {
public:
    explicit ReferenceConvolver(int size)
        : size_(size),
          fft_(2 * std::max(size, 2)),
          history_(4 * size_, 0.0),
          outputs_(history_.size(), 0.0),
          kernel_(history_.size(), 0.0),
          activity_(std::countr_zero(static_cast<unsigned>(size)), 0) {}

    void loadKernel(const double* h) {
        std::fill(kernel_.begin(), kernel_.end(), 0.0);
        // Non-finite taps are stored as zero.
        kernel_[0] = finiteOrZero(h[0]);
        for (int c = 1; c < size_; c *= 2) {
            double* area = kernel_.data() + 4 * c;
            if (c <= kLargestDirect) {
                for (int i = 0; i < c; ++i)
                    area[i] = finiteOrZero(h[c + i]);
            } else {
                for (int i = 0; i < c; ++i)
                    area[2 * i] = finiteOrZero(h[c + i]);
                // For FFT levels the taps go into the real slots and are zero-padded to 2c complex
                // points before the transform. The factor 1/(2c) is applied here once, at load
                // time.
                fft_.forward(4 * c, area);
                for (int i = 0; i < 4 * c; ++i)
                    area[i] *= 1.0 / (2 * c);
            }
        }
    }

    void step(bool stereo, double x1, double x2, double& y1, double& y2) {
        x1 = finiteOrZero(x1);
        x2 = stereo ? finiteOrZero(x2) : 0.0;
        // history_[0..1] and [2..3] hold the current and previous sample of each channel,
        // alternating by parity. The partitions are fed u and v, the previous inputs, because
        // every partition starts at tap 1 or later.
        const int q = position_ & 1;
        history_[q] = x1;
        history_[2 + q] = x2;
        const double u = history_[1 - q], v = history_[3 - q];
        // Tap 0 acts on the current input directly.
        double acc1 = kernel_[0] * x1, acc2 = kernel_[0] * x2;
        for (int c = 1, level = 0; c < size_; c *= 2, ++level) {
            const int base = 4 * c;
            // Partition c completes when position_ ≡ c/2 mod c, that is, when c/2 is the lowest
            // set bit of position_. At most one level above c = 1 completes on any sample; for
            // position 2, only c = 4 completes. The first output of the block completes exactly
            // when it is due: tap c times the input from c samples back. Partitions therefore add
            // no delay beyond their own taps.
            const int p = (position_ + c / 2 - 1) & (c - 1);
            const bool complete = p == c - 1;
            // On completion the new block's first result is read at once; otherwise the next slot
            // is read.
            const int read = complete ? 0 : p + 1;
            if (c <= kLargestDirect) {
                history_[base + p] = u;
                history_[base + 2 * c + p] = v;
                if (complete)
                    convolveDirect(c);
                acc1 += outputs_[base + read];
                acc2 += outputs_[base + 2 * c + read];
            } else {
                history_[base + 2 * p] = u;
                history_[base + 2 * p + 1] = v;
                // Records for each block whether left (bit 1) or right (bit 2) had any nonzero
                // input, so silent blocks can skip the FFT.
                activity_[level] |= (u != 0.0 ? 1 : 0) | (v != 0.0 ? 2 : 0);
                if (complete)
                    convolveFFT(c, level);
                acc1 += outputs_[base + 2 * read];
                acc2 += outputs_[base + 2 * read + 1];
            }
        }
        // The mask needs size to be a power of two.
        position_ = (position_ + 1) & (size_ - 1);
        y1 = acc1;
        y2 = acc2;
    }

private:
    static constexpr int kLargestDirect = 16;

    // Overlap-add: head receives the first c outputs plus the tail left by the previous block, and
    // tail receives the remaining outputs. The first loop must read every old tail value before
    // the second loop overwrites it.
    void convolveDirect(int c) {
        const int base = 4 * c;
        const double* taps = kernel_.data() + base;
        for (int ch = 0; ch < 2; ++ch) {
            const double* in = history_.data() + base + 2 * c * ch;
            double* head = outputs_.data() + base + 2 * c * ch;
            double* tail = head + c;
            for (int j = 0; j < c; ++j) {
                double sum = tail[j];
                for (int m = 0; m <= j; ++m)
                    sum += taps[j - m] * in[m];
                head[j] = sum;
            }
            for (int j = c; j < 2 * c; ++j) {
                double sum = 0.0;
                for (int m = j - c + 1; m < c; ++m)
                    sum += taps[j - m] * in[m];
                tail[j - c] = sum;
            }
        }
    }

    void convolveFFT(int c, int level) {
        const int base = 4 * c;
        double* hist = history_.data() + base;
        double* out = outputs_.data() + base;
        const double* taps = kernel_.data() + base;
        const int active = activity_[level];
        activity_[level] = 0;
        // When neither channel had input, the block's contribution is zero. Shifting the old tail
        // into the head is therefore exact and saves both transforms.
        if (active == 0) {
            for (int j = 0; j < 2 * c; ++j) {
                out[j] = out[2 * c + j];
                out[2 * c + j] = 0.0;
            }
            return;
        }
        // Zero-pads the c complex inputs to 2c points, so circular convolution equals linear
        // convolution. The padding is needed every time because the previous inverse transform
        // left results there.
        std::fill(hist + 2 * c, hist + 4 * c, 0.0);
        fft_.forward(4 * c, hist);
        // Multiplies complex spectra; the kernel spectrum belongs to real taps, so the left result
        // stays in the real part and the right result in the imaginary part.
        for (int j = 0; j < 2 * c; ++j) {
            const double xr = hist[2 * j], xi = hist[2 * j + 1], kr = taps[2 * j], ki = taps[2 * j + 1];
            hist[2 * j] = xr * kr - xi * ki;
            hist[2 * j + 1] = xi * kr + xr * ki;
        }
        fft_.inverse(4 * c, hist);
        // A channel with no input in this block takes exactly 0 rather than rounding residue
        // leaked from the other channel beside it.
        const double keep1 = (active & 1) ? 1.0 : 0.0, keep2 = (active & 2) ? 1.0 : 0.0;
        double* tail = out + 2 * c;
        for (int j = 0; j < c; ++j) {
            out[2 * j] = keep1 * hist[2 * j] + tail[2 * j];
            out[2 * j + 1] = keep2 * hist[2 * j + 1] + tail[2 * j + 1];
            tail[2 * j] = keep1 * hist[2 * (c + j)];
            tail[2 * j + 1] = keep2 * hist[2 * (c + j) + 1];
        }
    }

    int size_;
    int position_ = 0;
    FFTWorkspace fft_;
    std::vector<double> history_, outputs_, kernel_;
    std::vector<int> activity_;
};

enum class Layout { Stereo, Mono, Alternating };

struct Case {
    const char* name;
    int size;
    Layout layout;
    unsigned seed;
    bool nonFinite; // NaN and infinities scattered through the input
    bool silentRight;
    bool newKernels; // a new kernel before every third block
};

// Size 64 has only one partition above 16 (c = 32), size 16 uses only direct partitions, and size
// 1 has only tap 0.
const Case kCases[] = {
    {"stereo 2048", 2048, Layout::Stereo, 1, false, false, false},
    {"mono 2048", 2048, Layout::Mono, 2, false, false, false},
    {"mono and stereo blocks in turn", 2048, Layout::Alternating, 3, false, false, false},
    {"non-finite input", 2048, Layout::Stereo, 4, true, false, false},
    {"silent right channel", 2048, Layout::Stereo, 5, false, true, false},
    {"kernel changes", 2048, Layout::Stereo, 6, false, false, true},
    {"stereo 64 (one FFT partition)", 64, Layout::Stereo, 7, true, false, true},
    {"stereo 16 (direct only)", 16, Layout::Stereo, 8, false, false, true},
    {"stereo 1", 1, Layout::Stereo, 9, false, false, false},
};

} // namespace

TEST(FIRConvolverEquivalence, MatchesThePerSampleFormForOddBlockSizes) {
    for (const Case& tc : kCases) {
        SCOPED_TRACE(tc.name);
        // Uses at least three 2048-sample spans plus 777 extra frames, so every case runs many
        // full blocks of the largest partition.
        const int frames = 3 * std::max(tc.size, 2048) + 777;
        // Loud and quiet taps, as a designed kernel has.
        const auto kernel = [&](unsigned seed) {
            std::vector<double> h = randomSignal(tc.size, seed);
            // The envelope repeats every 97 taps, falling from 1 to about e^−9.6 ≈ 6.8e−5.
            for (size_t k = 0; k < h.size(); ++k)
                h[k] *= std::exp(-static_cast<double>(k % 97) / 10.0);
            return h;
        };
        const std::vector<double> h = kernel(tc.seed);
        std::vector<double> x1 = randomSignal(frames, tc.seed + 100), x2 = randomSignal(frames, tc.seed + 200);
        if (tc.silentRight)
            std::fill(x2.begin(), x2.end(), 0.0);
        if (tc.nonFinite) {
            const double inf = std::numeric_limits<double>::infinity();
            // Indices 31 and 32 straddle a block edge. The right channel's infinities fall one
            // frame after the left's NaNs, with the sign set by the parity of n.
            for (int n : {0, 31, 32, 1000, 1500, 4095}) {
                x1[n] = std::numeric_limits<double>::quiet_NaN();
                x2[n + 1] = n % 2 ? inf : -inf;
            }
        }

        FIRConvolver fast(tc.size);
        ReferenceConvolver slow(tc.size);
        fast.loadKernel(h.data());
        slow.loadKernel(h.data());
        std::vector<double> y1 = x1, y2 = x2;
        // Block sizes from 1 to 1100, mostly odd, so runs start at every position of the counter;
        // at first blocks of 1 to 5 frames, so that kernels also change within a few samples.
        int block = 1, index = 0;
        for (int start = 0; start < frames; start += block, ++index) {
            // The first 64 blocks are 1 to 5 frames long; after that the sizes scatter up to 1100.
            // For index 64, (389·64 + 7·64²) mod 1100 = 768, which gives 769 frames.
            block = std::min(frames - start, index < 64 ? 1 + index % 5 : 1 + (index * 389 + 7 * index * index) % 1100);
            // New kernels load into both convolvers between blocks, so the reference sees the same
            // change at the same frame.
            if (tc.newKernels && index % 3 == 2) {
                const std::vector<double> next = kernel(tc.seed + 1000 + index);
                fast.loadKernel(next.data());
                slow.loadKernel(next.data());
            }
            const bool mono = tc.layout == Layout::Mono || (tc.layout == Layout::Alternating && index % 2 == 1);
            // Processes the copies in place; a null right pointer selects mono.
            fast.processBlock(y1.data() + start, mono ? nullptr : y2.data() + start, block);
            for (int n = start; n < start + block; ++n) {
                double r1, r2;
                // The reference receives the original inputs, including the non-finite values, and
                // must agree with the convolver's output.
                slow.step(!mono, x1[n], x2[n], r1, r2);
                ASSERT_NEAR(y1[n], r1, 1e-9) << "frame " << n;
                ASSERT_TRUE(std::isfinite(y1[n])) << "frame " << n;
                if (!mono) {
                    ASSERT_NEAR(y2[n], r2, 1e-9) << "frame " << n;
                    if (tc.silentRight) {
                        // A silent right channel must come out exactly zero, not merely close to
                        // it.
                        ASSERT_EQ(y2[n], 0.0) << "frame " << n;
                    }
                }
            }
        }
    }
}
