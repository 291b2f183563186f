/*
 * Runs ZOvevazoEQ from three threads at once: an audio thread processes blocks of 1 to 511
 * samples, an editor thread reads magnitudes and settings, and this thread makes 300 design
 * changes, with counters of non-finite audio and curve values that must stay zero.
 */
#include "engine/zovevazo_eq.h"
#include "tests/engine/support/random_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Designs on the update thread while the audio thread processes and the editor thread evaluates
// the prototype: no data race, and the audio never turns non-finite.
TEST(ZOvevazoEQConcurrency, DesignWhileProcessingAndDrawing) {
    ZOvevazoEQ eq;
    std::atomic<bool> done{false};
    std::atomic<long> nonFiniteAudio{0}, nonFiniteCurve{0}, blocks{0};

    std::thread audio([&] {
        const uint32_t sizes[] = {1, 17, 64, 511};
        const std::vector<double> input = randomSignal(511, 3);
        std::vector<double> buffer(511);
        // At least eight blocks run even if the designs finish first, so every block size is
        // tried.
        for (unsigned n = 0; !done.load() || n < 8; ++n) {
            const uint32_t count = sizes[n % 4];
            // Each block starts again from the same input, so processed audio never feeds back
            // into the next block.
            std::copy(input.begin(), input.begin() + count, buffer.begin());
            eq.processDouble(buffer.data(), count);
            for (uint32_t i = 0; i < count; ++i)
                if (!std::isfinite(buffer[i]))
                    nonFiniteAudio.fetch_add(1);
            blocks.fetch_add(1);
        }
    });
    std::thread editor([&] {
        while (!done.load()) {
            for (float f = 20.0f; f < 20000.0f; f *= 1.5f) {
                const float a = eq.getMagnitude(f, false), b = eq.getMagnitude(f, true);
                if (!std::isfinite(a) || !std::isfinite(b))
                    nonFiniteCurve.fetch_add(1);
            }
            (void)eq.getFrequency();
            (void)eq.getType();
            (void)eq.getOrder();
        }
    });

    const int types[] = {kEQTypeHPF, kEQTypeLowShelf, kEQTypeBell, kEQTypeHighShelf, kEQTypeLPF};
    for (int n = 0; n < 300; ++n) {
        // Bypass is on for every 13th design.
        eq.setBypass(n % 13 == 0 ? 1 : 0);
        eq.setType(types[n % 5]);
        eq.setOrder(1 + n % 8);
        eq.setFrequency(30.0f * float(1 + (n * 37) % 700));
        eq.setGain(float((n * 7) % 49 - 24));
        eq.setQ(0.3f + float(n % 10));
        eq.recompute(true);
        // The sample rate switches every 50 designs, alternately 48000 and 44100, and state resets
        // every 40th.
        if (n % 50 == 25)
            eq.setSampleRate(n % 100 == 25 ? 48000.0f : 44100.0f);
        if (n % 40 == 0)
            eq.resetState();
    }
    done.store(true);
    audio.join();
    editor.join();
    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(nonFiniteAudio.load(), 0);
    EXPECT_EQ(nonFiniteCurve.load(), 0);
}
