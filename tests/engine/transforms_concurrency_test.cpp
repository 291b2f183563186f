/*
 * Three concurrency checks: a convolver processes impulses while another thread loads 2000
 * kernels, and each partition must answer with one whole kernel generation and end on the last one
 * loaded; four threads windowing at once must get identical Kaiser windows; and four resamplers
 * built and run on separate threads must give identical output.
 */
#include "engine/fir_convolver.h"
#include "engine/kaiser_window.h"
#include "engine/resampler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr int kTaps = 2048;

// Generation g of the kernel is g * shape[k]: every tap of an untorn kernel gives the same g.
double shape(int k) { return 1.0 + 0.25 * ((k * 7) % 5); }

// Runs an impulse through the convolver (after a reset) and returns the kernel generation each
// partition answered with: tap 0, tap 1, taps 2-3, 4-7, ... Fails when the taps of one partition
// disagree, which a kernel mixed from two loads would cause.
std::vector<long> generationsSeen(FIRConvolver& conv) {
    conv.reset();
    std::vector<long> seen;
    long current = -1;
    // Partitions start at taps 1, 2, 4, 8 and so on: when n reaches next, a new generation is
    // recorded and next doubles, and every other tap must match the generation recorded last.
    for (int n = 0, next = 1; n < kTaps; ++n) {
        double y1, y2;
        // The right input is -2 times the left, so both channels must come out in that ratio from
        // the same kernel.
        conv.processStereo(n == 0 ? 1.0 : 0.0, n == 0 ? -2.0 : 0.0, &y1, &y2);
        // Kernel generation g puts g * shape(n) at tap n, so dividing by shape(n), which lies
        // between 1 and 2, recovers g.
        const double g = y1 / shape(n);
        const long whole = std::lround(g);
        EXPECT_NEAR(g, whole, 1e-6 * std::max(1L, whole)) << "tap " << n;
        EXPECT_NEAR(y2, -2.0 * y1, 1e-9 * std::max(1.0, std::fabs(y1))) << "tap " << n;
        if (n == 0 || n == next) {
            if (n != 0)
                next *= 2;
            seen.push_back(whole);
            current = whole;
        } else {
            EXPECT_EQ(whole, current) << "partition ending before tap " << next << " is torn at tap " << n;
        }
    }
    return seen;
}

} // namespace

TEST(FIRConvolverConcurrency, KernelsSwappedWhileProcessingAreNeverTornNorLost) {
    FIRConvolver conv(kTaps);
    constexpr long kLoads = 2000;
    std::atomic<bool> done{false};
    std::thread designer([&] {
        std::vector<double> h(kTaps);
        for (long g = 1; g <= kLoads; ++g) {
            for (int k = 0; k < kTaps; ++k)
                h[k] = static_cast<double>(g) * shape(k);
            conv.loadKernel(h.data());
        }
        done.store(true);
    });
    int trials = 0;
    // Checks continue until the designer finishes, with at least three impulse runs in all.
    while (!done.load() || trials < 3) {
        for (long g : generationsSeen(conv)) {
            ASSERT_GE(g, 0);
            ASSERT_LE(g, kLoads);
        }
        ++trials;
    }
    designer.join();
    for (long g : generationsSeen(conv))
        EXPECT_EQ(g, kLoads) << "the last kernel loaded must be the one in use";
}

TEST(KaiserWindowConcurrency, FirstDesignsOnSeveralThreadsShareOneTable) {
    std::vector<std::vector<double>> windows(4, std::vector<double>(2048, 1.0));
    std::vector<std::thread> threads;
    for (auto& w : windows)
        threads.emplace_back([&w] { applyKaiserWindow(w.data(), 2048, 12.0); });
    for (auto& t : threads)
        t.join();
    for (const auto& w : windows)
        EXPECT_EQ(w, windows[0]);
    EXPECT_EQ(windows[0][7], kaiserValue(12.0, 7, 2048));
}

TEST(ResamplerConcurrency, EnginesBuiltOnSeveralThreadsShareOneTable) {
    std::vector<std::vector<double>> outputs(4, std::vector<double>(512));
    std::vector<std::thread> threads;
    for (auto& out : outputs)
        threads.emplace_back([&out] {
            Resampler r = Resampler::constructForEngine();
            std::vector<double> in(256);
            for (int i = 0; i < 256; ++i)
                in[i] = std::sin(0.1 * i);
            int used = 0;
            r.process(2.0, in.data(), 256, &used, out.data(), 512);
        });
    for (auto& t : threads)
        t.join();
    for (const auto& out : outputs)
        EXPECT_EQ(out, outputs[0]);
}
