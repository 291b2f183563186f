// Run under ThreadSanitizer: the host saves and loads state on its UI thread while the audio
// thread automates parameters and the editor saves a bank of its own.
#include "core/audio_thread_scope.h"
#include "core/param_enum.h"
#include "tests/core/support/json_test_plug.h"
#include "tests/core/support/recording_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

TEST(PlugBaseJsonConcurrency, StateSavedAndLoadedWhileParametersAreAutomated) {
    RecordingHost host;
    JsonTestPlug plug(&RecordingHost::callback);
    // This bank is made before any thread starts, then reloaded again and again below while the
    // parameters move.
    const std::string bank = plug.makeChunk(false);
    std::atomic<bool> done{false};

    std::thread audio([&] {
        tallowmere::AudioThreadScope audioThread;
        // The row selector is replaced by kIpTrim so that no write switches rows. Every other
        // parameter gets values from 0.00 to 0.99.
        for (int n = 0; !done; ++n)
            plug.setParameter(n % kNumParams == kABBank ? kIpTrim : n % kNumParams,
                              static_cast<float>(n % 100) / 100.0f);
    });
    std::thread editor([&] {
        while (!done) {
            const std::string own = plug.makeChunk(false);
            EXPECT_FALSE(own.empty());
        }
    });

    // Even rounds save and restore a preset, odd rounds a bank. setChunk must answer with the full
    // size it was given.
    for (int i = 0; i < 100; ++i) {
        void* data = nullptr;
        const VstInt32 size = plug.getChunk(&data, i % 2 == 0);
        ASSERT_GT(size, 0);
        EXPECT_EQ(plug.setChunk(data, size, i % 2 == 0), size);
        EXPECT_TRUE(plug.loadChunk(bank.data(), bank.size(), false));
    }
    done = true;
    audio.join();
    editor.join();
    // Once all threads are stopped, every value must still be a normalised one in 0..1.
    for (VstInt32 i = 0; i < kNumParams; ++i) {
        const float value = plug.getParameter(i);
        EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << i;
    }
}
