// Run under ThreadSanitizer: the product's effect processing audio while other threads automate
// every parameter, switch programs and compare rows, save and load its state, and tick it, as
// hosts, editors and the shared idle timer do at once.
#include "core/audio_thread_scope.h"
#include "core/param_enum.h"
#include "engine/eq.h"
#include "platform/os/clock.h"
#include "tests/core/support/plug_probe.h"
#include "tests/core/support/recording_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A small deterministic generator of values in 0..1, one per thread.
class Values {
public:
    explicit Values(std::uint32_t seed) : state(seed) {}
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }

private:
    std::uint32_t state;
};

template <class Sample>
bool processAndCheck(Plug& plug, std::vector<std::vector<Sample>>& buffers, int frames, int round) {
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < frames; ++i)
            buffers[ch][i] = static_cast<Sample>(0.5 * std::sin(0.01 * (round * frames + i) * (ch + 1)));
    Sample* inputs[4] = {buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data()};
    Sample* outputs[2] = {buffers[4].data(), round % 3 == 0 ? nullptr : buffers[5].data()};
    if constexpr (std::is_same_v<Sample, float>)
        plug.processReplacing(inputs, outputs, frames);
    else
        plug.processDoubleReplacing(inputs, outputs, frames);
    const int channels = outputs[1] ? 2 : 1;
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            if (!std::isfinite(outputs[ch][i]))
                return false;
    return true;
}

} // namespace

TEST(PlugConcurrency, ProcessingWhileEveryParameterProgramRowAndStateChanges) {
    RecordingHost host;
    PlugTestEnvironment env;
    // Real time, so that clock ticks pass and throttled designs happen on every side.
    tallowmere::os::setClockForTesting(nullptr);
    auto plug = std::make_unique<PlugProbe>(&RecordingHost::callback, true); // ticked by the shared timer too
    plug->setBlockSize(256);
    plug->resume();

    constexpr int kBlocks = 4000;
    constexpr int kRounds = 60;
    std::atomic<int> running{2};
    std::atomic<int> badBlocks{0};

    std::thread audio([&] {
        std::vector<std::vector<float>> floats(6, std::vector<float>(256));
        std::vector<std::vector<double>> doubles(6, std::vector<double>(256));
        Values values(7);
        for (int b = 0; b < kBlocks; ++b) {
            const int frames = 1 + (b * 37) % 256;
            {
                // A VST3 host's parameter queue, applied on the audio thread before the block.
                tallowmere::AudioThreadScope scope;
                plug->setParameter(kIpTrim, values.next());
                if (b % 200 == 0)
                    plug->setParameter(kABBank, values.next());
                if (b % 300 == 0)
                    plug->setProgram(b / 300);
            }
            const bool ok =
                b % 2 ? processAndCheck(*plug, floats, frames, b) : processAndCheck(*plug, doubles, frames, b);
            if (!ok)
                ++badBlocks;
        }
        --running;
    });

    std::thread automation([&] {
        Values values(11);
        for (int round = 0; round < kRounds; ++round) {
            for (VstInt32 i = 0; i < kNumParams; ++i) {
                plug->beginEdit(i);
                plug->setParameter(i, values.next());
                plug->endEdit(i);
            }
            plug->setProgram(round % 16);
            plug->setParameter(kABBank, plug->realToNormalised(kABBank, static_cast<float>(round % 8)));
            plug->undo();
            void* data = nullptr;
            const bool preset = round % 2 != 0;
            const VstInt32 size = plug->getChunk(&data, preset);
            const std::string chunk(static_cast<const char*>(data), static_cast<std::size_t>(size));
            plug->setChunk(const_cast<char*>(chunk.data()), size, preset);
        }
        --running;
    });

    // The editor's side: reading what it draws, clearing the clip flag, applying preferences,
    // and ticking the effect by hand besides the shared timer.
    std::vector<double> response(64);
    while (running > 0) {
        plug->idleTick();
        EXPECT_TRUE(std::isfinite(plug->getTransferLevel(-12.0)));
        plug->getTimeResponse(response.data(), 64);
        for (int band = 0; band < 6; ++band)
            EXPECT_TRUE(std::isfinite(plug->getEQ(band)->getFrequency()));
        EXPECT_TRUE(std::isfinite(plug->getOutputLevel(0) + plug->getOutputLevel(1)));
        EXPECT_TRUE(std::isfinite(plug->getGainReduction(0) + plug->getClipLimiterGain()));
        const int position = plug->getHistoryPosition(1);
        EXPECT_TRUE(std::isfinite(plug->getHistoryBuffer(2)[position].load(std::memory_order_relaxed)));
        if (plug->getClipFlag())
            plug->setClipFlag(false);
        plug->applyGlobalPreferences();
        std::this_thread::yield();
    }
    audio.join();
    automation.join();
    EXPECT_EQ(badBlocks, 0);
    plug.reset();
}
