// The engine's threads as the effect runs them: the audio thread processes and applies the cheap
// settings between blocks, an update thread redesigns the filters and the linear-phase kernel,
// and a display thread reads histories, meters and band settings. Run under ThreadSanitizer.
#include "engine/compressor.h"
#include "support/engine_harness.h"
#include "support/random_signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

TEST(EngineConcurrency, ProcessWhileFiltersAreRedesignedAndDisplaysRead) {
    auto e = makeEngine();
    ownChannelKeys(*e);
    setCompression(*e, -20.0, 0.75);
    std::atomic<bool> done{false};

    std::thread update([&] {
        for (int i = 0; i < 40; ++i) {
            const double f = 500.0 + 250.0 * (i % 7);
            e->setMainFilters(i % 2 == 0, f * 4, 12 + 6 * (i % 3), true, f / 10, 12, i % 3);
            e->setDryFilter(f * 8, 12 * (i % 3));
            e->setSidechainFilters(true, true, f / 5, 12, i % 2 == 1, 3.0, 2.0 * (i % 4), f, 1.0, true, f * 6, 24,
                                   false, 0.0);
        }
        done.store(true);
    });

    std::thread display([&] {
        double sink = 0.0;
        while (!done.load()) {
            for (int k = 0; k < 6; ++k) {
                const int pos = e->getHistoryPosition(k % 4);
                sink += e->getHistoryBuffer(k)[(pos - 1) & HistoryRing::kMask].load(std::memory_order_relaxed);
            }
            sink += e->getGainReduction(0) + e->getGainReduction(1) + e->getClipLimiterGain();
            for (int i = 0; i < 6; ++i)
                sink += e->getFilter(i)->getMagnitude(1000.0f, false);
        }
        EXPECT_TRUE(std::isfinite(sink));
    });

    const std::vector<double> x = randomSignal(256, 7);
    std::vector<double> y1(256), y2(256);
    double* ins[2] = {const_cast<double*>(x.data()), const_cast<double*>(x.data())};
    double* outs[2] = {y1.data(), y2.data()};
    int block = 0;
    while (!done.load() || block < 50) {
        // Cheap settings between blocks, as the effect applies them.
        e->setTrimGain(block % 2 ? -3.0 : 0.0, 1.0);
        e->setMix(block % 3 ? 100.0 : 70.0, 100.0, 0.0);
        e->lookaheadSamples = 32 * (block % 4);
        e->oversample = block % 5 == 0;
        e->oversampleFactor = e->oversample ? 2.0 : 1.0;
        e->updateTiming();
        e->setClipLimiter(block % 2 == 0, 0.3, 50.0, -1.0, 0.0, 0.0, false);
        e->processDouble(ins, outs, 256, 2, 0);
        for (double v : y1)
            ASSERT_TRUE(std::isfinite(v));
        ++block;
    }
    update.join();
    display.join();
}

} // namespace
