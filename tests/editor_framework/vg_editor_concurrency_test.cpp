// The editor's parameter echoes from other threads: the audio thread, and the idle tick that
// carries the effect's echoes off it. The views are touched on the editor's thread only, and
// after the last idle every control shows the newest value.
#include "core/audio_thread_scope.h"
#include "core/param_enum_registry.h"
#include "tests/editor_framework/support/editor_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace editortest;

TEST(VGEditorConcurrency, EchoesFromOtherThreadsReachTheControlsAtIdle) {
    EditorRig rig(readTestFile("test_layout.xml"));
    rig.open();
    VGEditor& ed = *rig.editor;
    const int32_t trim = paramIdForName("kIpTrim");
    const int32_t gain = paramIdForName("kGain");
    constexpr int kSteps = 2000;
    auto valueAt = [](int step) { return static_cast<float>(step) / kSteps; };

    std::atomic<bool> done{false};
    // The host's audio thread: direct echoes to the editor and parameter changes on the effect.
    std::thread audio([&] {
        tallowmere::AudioThreadScope scope;
        for (int step = 1; step <= kSteps; ++step) {
            ed.setParameter(trim, valueAt(step));
            rig.plug->setParameter(gain, valueAt(step));
        }
    });
    // The effect's idle tick, which hands the audio thread's echoes on to the editor.
    std::thread ticker([&] {
        while (!done)
            rig.plug->idleTick();
    });
    // The editor's thread keeps idling and reading while they run.
    float seen = 0.0f;
    for (int i = 0; i < 200; ++i) {
        ed.idle();
        seen += ed.getControlValue(trim) + ed.getControlValue(gain);
    }
    audio.join();
    done = true;
    ticker.join();
    rig.plug->idleTick();
    ed.idle();
    EXPECT_GE(seen, 0.0f);
    EXPECT_EQ(ed.getControlValue(trim), valueAt(kSteps));
    EXPECT_EQ(ed.getControl(21)->getValue(), valueAt(kSteps));
    EXPECT_EQ(ed.getControlValue(gain), valueAt(kSteps));
}
