// Run under ThreadSanitizer: the shared idle timer ticking live instances on its own thread while
// the host's UI thread, the editor and the audio thread change parameters, programs and rows.
#include "core/audio_thread_scope.h"
#include "core/param_enum.h"
#include "platform/os/idle_timer.h"
#include "tests/core/support/recording_host.h"
#include "tests/core/support/test_plug.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using tallowmere::os::IdleTimer;

namespace {

// Waits for a condition that the timer thread brings about; the generous limit only keeps a
// broken timer from hanging the suite, it measures nothing.
bool eventually(const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

TEST(PlugBaseConcurrency, SharedTimerTicksExactlyTheLiveInstances) {
    RecordingHost host;
    std::vector<std::unique_ptr<TestPlug>> plugs;
    for (int i = 0; i < 3; ++i)
        plugs.push_back(std::make_unique<TestPlug>(&RecordingHost::callback, true, true));
    EXPECT_EQ(PlugBase::registeredInstanceCount(), 3u);
    EXPECT_TRUE(IdleTimer::shared().isRunning());
    EXPECT_TRUE(eventually([&] { return plugs[0]->ticks >= 2 && plugs[1]->ticks >= 2 && plugs[2]->ticks >= 2; }));

    // One leaves (its ticks end with its unregistration); the other two keep ticking.
    plugs.erase(plugs.begin() + 1);
    EXPECT_EQ(PlugBase::registeredInstanceCount(), 2u);
    EXPECT_TRUE(IdleTimer::shared().isRunning());
    const int first = plugs[0]->ticks, last = plugs[1]->ticks;
    EXPECT_TRUE(eventually([&] { return plugs[0]->ticks >= first + 3 && plugs[1]->ticks >= last + 3; }));

    // The last to leave stops the timer.
    plugs.clear();
    EXPECT_EQ(PlugBase::registeredInstanceCount(), 0u);
    EXPECT_FALSE(IdleTimer::shared().isRunning());
    EXPECT_EQ(IdleTimer::shared().clientCount(), 0u);

    // And a new instance starts it again; registering twice changes nothing.
    TestPlug again(&RecordingHost::callback, true, true);
    PlugBase::registerInstance(&again);
    EXPECT_EQ(PlugBase::registeredInstanceCount(), 1u);
    EXPECT_TRUE(eventually([&] { return again.ticks >= 1; }));
}

TEST(PlugBaseConcurrency, InstancesMadeAndDestroyedOnManyThreadsAtOnce) {
    RecordingHost host;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            for (int round = 0; round < 20; ++round) {
                TestPlug plug(&RecordingHost::callback, true, true);
                plug.setParameter(kIpTrim, round / 20.0f);
            }
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(PlugBase::registeredInstanceCount(), 0u);
    EXPECT_FALSE(IdleTimer::shared().isRunning());
}

TEST(PlugBaseConcurrency, TicksWhileParametersChangeOnOtherThreads) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback, true, true);
    std::atomic<bool> stop{false};
    constexpr int kRounds = 300;

    // The host's UI thread: automation, programs, rows, names.
    std::thread hostThread([&] {
        char name[32];
        for (int round = 0; round < kRounds; ++round) {
            plug.setParameterAutomated(round % kNumParams, (round % 10) / 10.0f);
            if (round % 25 == 0)
                plug.setProgram(round % 16);
            if (round % 30 == 0)
                plug.selectRow(round % 8);
            plug.setProgramNameIndexed(round % 2 ? "Vocal" : "Drum Bus", round % 16);
            plug.getProgramNameIndexed(0, (round + 1) % 16, name, sizeof name);
        }
    });
    // The editor: gestures, undo and redo, compare-row copies.
    std::thread editorThread([&] {
        for (int round = 0; round < kRounds; ++round) {
            const VstInt32 index = (round * 7) % kNumParams;
            plug.beginEdit(index);
            plug.setParameterAutomated(index, (round % 5) / 5.0f);
            plug.endEdit(index);
            if (round % 3 == 0)
                plug.undo();
            if (round % 5 == 0)
                plug.redo();
            if (round % 40 == 0)
                plug.storeRow(round % 8);
        }
    });
    // The audio thread: blocks, with host parameter changes (row switches among them) applied
    // inside the process call as a VST3 host delivers them.
    std::thread audioThread([&] {
        float in[2][64] = {}, out[2][64];
        float* inputs[2] = {in[0], in[1]};
        float* outputs[2] = {out[0], out[1]};
        for (int round = 0; !stop; ++round) {
            {
                tallowmere::AudioThreadScope scope;
                plug.setParameter((round * 13) % kNumParams, (round % 8) / 8.0f);
                if (round % 50 == 0)
                    plug.setParameter(kABBank, (round / 50 % 8) / 8.0f);
                plug.processReplacing(inputs, outputs, 64);
            }
            std::this_thread::yield();
        }
    });
    hostThread.join();
    editorThread.join();
    // Let the timer hand over what the audio thread left while nothing else changes.
    const int ticks = plug.ticks;
    EXPECT_TRUE(eventually([&] { return plug.ticks >= ticks + 3; }));
    stop = true;
    audioThread.join();

    EXPECT_EQ(plug.badValues, 0);
    EXPECT_EQ(plug.unmarkedBlocks, 0);
    EXPECT_GT(plug.updates, 0);
    for (VstInt32 i = 0; i < kNumParams; ++i) {
        const float n = plug.getParameter(i);
        EXPECT_TRUE(n >= 0.0f && n <= 1.0f) << i;
    }
}
