// The RTAS processes under ThreadSanitizer: the host's audio thread renders real-time blocks and
// reads meters while its other thread sets controls, bypass and key, saves and restores the
// state and asks the latency.
#include "core/param_enum.h"
#include "tests/adapters/rtas/support/rtas_rig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// The audio thread renders and reads meters without pause while this thread runs 60 rounds of host
// calls, so every call below overlaps rendering.
TEST(RtasConcurrency, RendersWhileTheHostChangesControlsStateAndBypass) {
    auto h = rtastest::makeProcess("RTST");
    CEffectProcessRTAS& rt = *h->realTime();
    // Saved before the audio thread starts, so each later restore has a state to use.
    const std::vector<unsigned char> saved = h->saveChunk(RTAS_FourCC("ZRTq"));
    ASSERT_FALSE(saved.empty());
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> in[3];
        std::vector<float> out[2];
        for (auto& channel : in)
            channel.assign(256, 0.0f);
        for (auto& channel : out)
            channel.assign(256, 0.0f);
        int32_t meters[4] = {};
        uint8_t clips[4] = {};
        long n = 0;
        // Runs at least 400 blocks and keeps going until `done` is set, so the two threads overlap
        // whichever finishes first.
        for (int block = 0; block < 400 || !done.load(); ++block) {
            // `n` carries on across blocks so the sine stays continuous: block 1 starts at n =
            // 256.
            for (int i = 0; i < 256; ++i, ++n) {
                const auto x = static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(n)));
                in[0][static_cast<std::size_t>(i)] = x;
                in[1][static_cast<std::size_t>(i)] = -x;
                in[2][static_cast<std::size_t>(i)] = x;
            }
            float* ins[3] = {in[0].data(), in[1].data(), in[2].data()};
            float* outs[2] = {out[0].data(), out[1].data()};
            rt.RenderAudio(ins, outs, 256);
            rt.getMeters(meters, clips, 4);
        }
    });
    for (int round = 0; round < 60; ++round) {
        h->set(kDynThresh + 1, round % 2 ? INT32_MIN / 2 : 0);
        // Lookahead goes to its maximum on rounds 0, 3, 6 and so on, and to 0 otherwise, so the
        // latency keeps changing between reads.
        h->set(kTDLookahead + 1, round % 3 ? 0 : INT32_MAX);
        rt.SetBypass(round % 5 == 0);
        rt.SetSideChainConnected(round % 4 == 0);
        EXPECT_LE(h->latency(), 4095);
        // Rounds 0, 10, 20, 30, 40 and 50 restore, six in all.
        if (round % 10 == 0) {
            EXPECT_EQ(h->restoreChunk(RTAS_FourCC("ZRTq"), saved), kRTAS_NoErr);
            EXPECT_FALSE(h->saveChunk(RTAS_FourCC("ZRTq")).empty());
        }
        h->clearClipIndicator();
    }
    // Set only after every round, then joined, so `rt` and `done` outlive the thread that uses
    // them.
    done = true;
    audio.join();
}

} // namespace
