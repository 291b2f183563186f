// The AAX adapter while the host renders: parameter updates, master bypass, chunks, the effect's
// idle tick and the host's idle (where edits and latency reports reach it) on other threads than
// the render. Run under ThreadSanitizer.
#include "core/param_enum.h"
#include "tests/adapters/aax/support/aax_rig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace aaxtest;

namespace {

// One thread renders 256-sample blocks while the test thread sets threshold, look-ahead and master
// bypass, runs both idles, and restores or saves chunks. The output must stay finite and the
// reported latency non-negative.
TEST(AaxWrapConcurrency, RenderingWhileTheHostChangesParametersAndState) {
    auto instance = makeInstance(1);
    tallowmere::aaxhost::HostInstance& h = *instance;
    const std::string lookahead = h.idOf(kTDLookahead);
    const std::string threshold = h.idOf(kDynThresh);
    // Saved once before rendering starts, so each restore in the loop puts back this known state
    // while blocks are being rendered.
    const std::vector<unsigned char> state = h.saveChunk(AAXWrap_Parameters::kCoreChunkID);
    ASSERT_FALSE(state.empty());

    std::atomic<bool> done{false};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        std::vector<float> left(256), right(256), key(256), outL(256), outR(256);
        tallowmere::aaxhost::Transport transport;
        transport.playing = true;
        // Rendering continues until the test thread is done, and for at least 50 blocks in any
        // case.
        for (int block = 0; !done.load() || block < 50; ++block) {
            for (int i = 0; i < 256; ++i) {
                left[static_cast<std::size_t>(i)] = 0.5f * std::sin(0.01f * static_cast<float>(block * 256 + i));
                right[static_cast<std::size_t>(i)] = left[static_cast<std::size_t>(i)];
                key[static_cast<std::size_t>(i)] = 0.9f * std::sin(0.03f * static_cast<float>(i));
            }
            float* ins[2] = {left.data(), right.data()};
            float* outs[2] = {outL.data(), outR.data()};
            transport.ticks = block * 1000;
            // The key input is passed only on odd blocks, so rendering alternates between having a
            // sidechain and having none.
            h.render(ins, outs, block % 2 ? key.data() : nullptr, 256, &transport);
            for (float x : outL)
                if (!std::isfinite(x))
                    finite = false;
        }
    });
    // Restores happen in rounds 0, 8, …, 32 and controls-chunk saves in rounds 4, 12, …, 36.
    // Threshold cycles through 0.0 to 0.9, and look-ahead through 0, 0.25 and 0.5.
    for (int round = 0; round < 40; ++round) {
        h.set(threshold, (round % 10) / 10.0);
        h.set(lookahead, (round % 3) / 4.0);
        h.set("MasterBypassID", round % 2);
        coreOf(h).idleTick();
        h.idle();
        if (round % 8 == 0)
            h.restoreChunk(AAXWrap_Parameters::kCoreChunkID, state);
        if (round % 8 == 4)
            h.saveChunk(kAAX_ControlsChunkID);
    }
    done = true;
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_GE(h.latency(), 0);
}

} // namespace
