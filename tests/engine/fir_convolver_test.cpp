/*
 * Checks FIRConvolver against directConvolution, a definition-level sum that treats input before
 * the start as zero. Most tests use a fixture holding a 2048-tap convolver and a random kernel.
 * The tests cover impulse and delay accuracy, channel independence, and bit-identical output
 * whatever the block size. They also mix mono, stereo and block calls on one shared history, swap
 * kernels mid-stream, reset the state, handle non-finite taps and inputs, and reject sizes that
 * are not a power of two.
 */
#include "engine/fir_convolver.h"

#include "tests/engine/support/random_signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kTaps = 2048;

// y[n] = sum_k h[k] x[n-k], straight from the definition.
std::vector<double> directConvolution(const std::vector<double>& h, const std::vector<double>& x) {
    std::vector<double> y(x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
        for (size_t k = 0; k < h.size() && k <= n; ++k)
            y[n] += h[k] * x[n - k];
    return y;
}

struct Stereo {
    std::vector<double> left, right;
};

Stereo runStereo(FIRConvolver& conv, const std::vector<double>& x1, const std::vector<double>& x2) {
    Stereo y{std::vector<double>(x1.size()), std::vector<double>(x1.size())};
    for (size_t i = 0; i < x1.size(); ++i)
        conv.processStereo(x1[i], x2[i], &y.left[i], &y.right[i]);
    return y;
}

std::vector<double> impulse(size_t n) {
    std::vector<double> x(n, 0.0);
    x[0] = 1.0;
    return x;
}

class FIRConvolverTest : public ::testing::Test {
protected:
    FIRConvolver conv{kTaps};
    std::vector<double> kernel = randomSignal(kTaps, 1);
};

} // namespace

TEST_F(FIRConvolverTest, ImpulseResponseIsTheKernelAtEveryTap) {
    conv.loadKernel(kernel.data());
    const std::vector<double> x = impulse(2 * kTaps);
    // The right channel gets the impulse scaled by −0.5, so each channel's output must follow its
    // own input.
    std::vector<double> scaled(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        scaled[i] = -0.5 * x[i];
    const Stereo y = runStereo(conv, x, scaled);
    for (int k = 0; k < kTaps; ++k) {
        ASSERT_NEAR(y.left[k], kernel[k], 1e-12) << "tap " << k;
        ASSERT_NEAR(y.right[k], -0.5 * kernel[k], 1e-12) << "tap " << k;
    }
    // Repeats taps at and beside powers of two, plus the last tap, as individual EXPECT checks.
    for (int edge : {15, 16, 17, 31, 32, 33, 1023, 1024, 1025, 2047})
        EXPECT_NEAR(y.left[edge], kernel[edge], 1e-12) << edge;
    // After the kernel length the output must return to zero.
    for (size_t n = kTaps; n < x.size(); ++n)
        ASSERT_NEAR(y.left[n], 0.0, 1e-12) << n;
}

TEST_F(FIRConvolverTest, SingleTapsDelayExactly) {
    const std::vector<double> x = randomSignal(3 * kTaps, 2);
    for (int tap : {0, 1, 2, 16, 32, 1024, 2047}) {
        std::vector<double> h(kTaps, 0.0);
        h[tap] = 1.0;
        // A fresh convolver per tap, so each run starts from silence.
        FIRConvolver c(kTaps);
        c.loadKernel(h.data());
        const Stereo y = runStereo(c, x, x);
        for (size_t n = 0; n < x.size(); ++n) {
            const double expected = n >= size_t(tap) ? x[n - tap] : 0.0;
            ASSERT_NEAR(y.left[n], expected, 1e-12) << "tap " << tap << " n " << n;
        }
    }
}

TEST_F(FIRConvolverTest, StereoSignalMatchesDirectConvolution) {
    conv.loadKernel(kernel.data());
    const std::vector<double> x1 = randomSignal(3 * kTaps + 5, 3), x2 = randomSignal(3 * kTaps + 5, 4);
    const Stereo y = runStereo(conv, x1, x2);
    EXPECT_LT(maxError(y.left, directConvolution(kernel, x1)), 1e-11);
    EXPECT_LT(maxError(y.right, directConvolution(kernel, x2)), 1e-11);
}

TEST_F(FIRConvolverTest, SilentChannelStaysExactlyZero) {
    conv.loadKernel(kernel.data());
    const std::vector<double> signal = randomSignal(3 * kTaps, 5), silence(signal.size(), 0.0);
    const Stereo a = runStereo(conv, signal, silence);
    // Exactly zero: no rounding residue may leak from the busy channel into the silent one.
    for (size_t n = 0; n < signal.size(); ++n)
        ASSERT_EQ(a.right[n], 0.0) << n;
    EXPECT_LT(maxError(a.left, directConvolution(kernel, signal)), 1e-11);
    // After reset the channels are swapped, to check the left side in the same way.
    conv.reset();
    const Stereo b = runStereo(conv, silence, signal);
    for (size_t n = 0; n < signal.size(); ++n)
        ASSERT_EQ(b.left[n], 0.0) << n;
}

TEST_F(FIRConvolverTest, BlockSizesGiveIdenticalOutput) {
    conv.loadKernel(kernel.data());
    const std::vector<double> x1 = randomSignal(3 * 4096, 6), x2 = randomSignal(3 * 4096, 7);
    // The frame-by-frame run is the reference; each block size, including 4096, which is longer
    // than the kernel, must reproduce it bit for bit.
    const Stereo reference = runStereo(conv, x1, x2);
    for (int block : {1, 7, 17, 64, 511, 4096}) {
        FIRConvolver c(kTaps);
        c.loadKernel(kernel.data());
        std::vector<double> y1 = x1, y2 = x2;
        for (size_t start = 0; start < y1.size(); start += block) {
            const int frames = static_cast<int>(std::min<size_t>(block, y1.size() - start));
            c.processBlock(y1.data() + start, y2.data() + start, frames);
        }
        ASSERT_EQ(y1, reference.left) << block;
        ASSERT_EQ(y2, reference.right) << block;
    }
}

TEST_F(FIRConvolverTest, MonoAndStereoMayAlternate) {
    conv.loadKernel(kernel.data());
    const std::vector<double> x1 = randomSignal(2 * kTaps, 8), x2 = randomSignal(2 * kTaps, 9);
    std::vector<double> y1(x1.size());
    std::vector<double> block = {x1.begin() + 100, x1.begin() + 400};
    for (size_t n = 0; n < x1.size(); ++n) {
        if (n >= 100 && n < 400)
            continue; // done as a mono block below
        // Every third frame goes through processMono and the rest through processStereo, all on
        // one history. Only the left outputs are compared.
        if (n % 3 == 0)
            conv.processMono(x1[n], &y1[n]);
        else {
            double right;
            conv.processStereo(x1[n], x2[n], &y1[n], &right);
        }
        if (n == 99) {
            // Frames 100 to 399 run as one mono block right after frame 99, so the inputs stay in
            // order.
            conv.processBlock(block.data(), nullptr, static_cast<int>(block.size()));
            std::copy(block.begin(), block.end(), y1.begin() + 100);
        }
    }
    EXPECT_LT(maxError(y1, directConvolution(kernel, x1)), 1e-11);
}

TEST_F(FIRConvolverTest, SilentBeforeTheFirstKernel) {
    const std::vector<double> x = randomSignal(2 * kTaps, 10);
    // No kernel has been loaded, so the output must be exactly zero.
    const Stereo y = runStereo(conv, x, x);
    for (size_t n = 0; n < x.size(); ++n) {
        ASSERT_EQ(y.left[n], 0.0);
        ASSERT_EQ(y.right[n], 0.0);
    }
}

TEST_F(FIRConvolverTest, NewKernelAppliesOnTheNextCallToTheKeptHistory) {
    std::vector<double> identity(kTaps, 0.0), previous(kTaps, 0.0);
    identity[0] = 1.0;
    // previous is a one-sample delay.
    previous[1] = 1.0;
    conv.loadKernel(identity.data());
    const std::vector<double> x = randomSignal(6 * kTaps, 11);
    const size_t firstSwap = 3001, secondSwap = 4000;
    std::vector<double> y(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        if (n == firstSwap)
            conv.loadKernel(previous.data());
        if (n == secondSwap)
            conv.loadKernel(kernel.data());
        conv.processMono(x[n], &y[n]);
    }
    // The identity kernel passes input through exactly.
    EXPECT_EQ(y[firstSwap - 1], x[firstSwap - 1]);
    // The very next call already uses the new kernel, on the input fed before the swap.
    EXPECT_EQ(y[firstSwap], x[firstSwap - 1]);
    // Block results of the old kernel play out for at most the kernel length after a swap.
    const std::vector<double> expected = directConvolution(kernel, x);
    // Compares from kTaps after the last swap against the new kernel applied to the whole input,
    // including samples fed before the swap.
    for (size_t n = secondSwap + kTaps; n < x.size(); ++n)
        ASSERT_NEAR(y[n], expected[n], 1e-11) << n;
}

TEST_F(FIRConvolverTest, ResetForgetsTheSignal) {
    conv.loadKernel(kernel.data());
    const std::vector<double> noise = randomSignal(kTaps + 333, 12);
    runStereo(conv, noise, noise);
    // After reset, the impulse response must show no trace of the earlier noise.
    conv.reset();
    const std::vector<double> x = impulse(kTaps);
    const Stereo y = runStereo(conv, x, x);
    for (int k = 0; k < kTaps; ++k)
        ASSERT_NEAR(y.right[k], kernel[k], 1e-12) << k;
}

TEST_F(FIRConvolverTest, NonFiniteInputAndTapsCountAsZero) {
    std::vector<double> h = kernel;
    h[40] = std::numeric_limits<double>::quiet_NaN();
    h[3] = std::numeric_limits<double>::infinity();
    conv.loadKernel(h.data());
    // Zeroes the bad taps only in the local copy after loading, so the convolver received the
    // non-finite taps and the reference uses zeros.
    h[40] = h[3] = 0.0;
    std::vector<double> x = randomSignal(3 * kTaps, 13);
    std::vector<double> x2 = x;
    x2[500] = std::numeric_limits<double>::quiet_NaN();
    x2[900] = -std::numeric_limits<double>::infinity();
    const Stereo y = runStereo(conv, x2, x2);
    // The reference treats the non-finite inputs as zero.
    x[500] = x[900] = 0.0;
    EXPECT_LT(maxError(y.left, directConvolution(h, x)), 1e-11);
    EXPECT_LT(maxError(y.right, directConvolution(h, x)), 1e-11);
}

TEST(FIRConvolverSizes, EveryPowerOfTwoConvolvesExactly) {
    for (int size : {1, 2, 4, 32, 64, 256}) {
        FIRConvolver c(size);
        EXPECT_EQ(c.size(), size);
        const std::vector<double> h = randomSignal(size, size), x = randomSignal(4 * size + 50, 99);
        c.loadKernel(h.data());
        std::vector<double> y = x;
        // Mono, in place, over more than four kernel lengths.
        c.processBlock(y.data(), nullptr, static_cast<int>(y.size()));
        EXPECT_LT(maxError(y, directConvolution(h, x)), 1e-12) << size;
    }
    // Zero, negative and non-power-of-two sizes must throw.
    for (int bad : {0, -4, 3, 2047})
        EXPECT_THROW(FIRConvolver{bad}, std::invalid_argument) << bad;
}
