// The controls through the VST3 adapter, as a host sees them: every user edit (a drag, a wheel
// turn, a typed value, a button press) arrives as performEdit between beginEdit and endEdit of
// its parameter, and a value the host sets is shown by the controls without coming back as an
// edit.
#include "adapters/vst3/vst3_wrap.h"
#include "core/param_enum.h"
#include "editor/controls/comp_buttons.h"
#include "editor/controls/comp_knob.h"
#include "editor/controls/comp_text.h"
#include "editor_framework/bitmap_cache.h"
#include "platform/vst3/host_application.h"
#include "tests/adapters/vst3/support/recording_handler.h"
#include "tests/editor/controls/support/control_rig.h"
#include "tools/vst3_host/host_ptr.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace Steinberg;
using namespace Steinberg::Vst;
using controltest::Log;

namespace {

editortest::LayoutEditor* latestEditor = nullptr;

// The test effect with an editor base of an empty layout, as the adapter's effect factory.
AudioEffect* makeEffectWithEditor(audioMasterCallback host) {
    auto* plug = new TestPlug(host, false);
    latestEditor = new editortest::LayoutEditor(plug, "<ui></ui>");
    return plug;
}

struct Vst3Rig {
    Vst3Rig() {
        wrap = owned(new VST3Wrap(&makeEffectWithEditor));
        editor = latestEditor;
        EXPECT_EQ(wrap->initialize(host), kResultOk);
        EXPECT_EQ(wrap->setComponentHandler(handler), kResultOk);
        editor->openFrame(editortest::fakeParentWindow(), "ui");
    }
    ~Vst3Rig() { wrap->terminate(); }

    template <class T>
    T* add(T* view) {
        editor->getFrame()->addView(view);
        editor->rebuildControlRegistry();
        editor->idle();
        return view;
    }
    // The host sets a value, as from its automation lane.
    void hostSets(int32_t tag, double value) {
        wrap->setParamNormalized(static_cast<ParamID>(tag), value);
        editor->idle();
    }
    CHeadlessWindow& window() const { return kittest::headless(*editor->getFrame()); }

    // What reached the host since the last call: "begin 17", "perform 17 0.25", "end 17".
    Log take() {
        Log log;
        for (const HandlerCall& c : handler->calls()) {
            char text[64];
            if (c.kind == HandlerCall::kBegin)
                std::snprintf(text, sizeof text, "begin %u", c.id);
            else if (c.kind == HandlerCall::kPerform)
                std::snprintf(text, sizeof text, "perform %u %g", c.id,
                              static_cast<double>(static_cast<float>(c.value)));
            else if (c.kind == HandlerCall::kEnd)
                std::snprintf(text, sizeof text, "end %u", c.id);
            else
                std::snprintf(text, sizeof text, "restart %d", c.flags);
            log.push_back(text);
        }
        handler->clear();
        return log;
    }

    kittest::HeadlessScope windows; // outlives the editor's frame
    IPtr<tallowmere::vst3::HostApplication> host = owned(new tallowmere::vst3::HostApplication("Test host"));
    IPtr<RecordingHandler> handler = owned(new RecordingHandler);
    tallowmere::vst3host::HostPtr<VST3Wrap> wrap; // every call through it is the host's
    editortest::LayoutEditor* editor = nullptr;
};

std::string s(int32_t tag) { return std::to_string(tag); }

} // namespace

TEST(ControlsThroughVst3, EveryUserEditReachesTheHostBetweenBeginAndEndEdit) {
    Vst3Rig rig;
    CDIB* strip = controltest::makeNumberedStrip();
    auto* knob = rig.add(new CCompKnob(CRect(100, 100, 145, 145), rig.editor, kGain, strip));
    strip->forget();
    auto* text = rig.add(
        new CCompText(CRect(100, 150, 170, 164), rig.editor, kDynThresh, getCachedBitmap(102), rig.editor, true));
    CDIB* picture = controltest::makeNumberedStrip(2, 30);
    auto* button = rig.add(new nCompButton(CRect(200, 100, 230, 130), rig.editor, kDynAutoGain, picture, 30, CPoint()));
    picture->forget();
    rig.hostSets(kGain, 0.9);
    rig.hostSets(kDynThresh, 0.5);
    EXPECT_EQ(rig.take(), Log{});

    // A drag: left of the knob's centre, then straight up.
    rig.window().mouseDown(101, 122);
    rig.window().mouseMove(122, 101, kLButton);
    rig.window().mouseUp(122, 101);
    Log log = rig.take();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "begin " + s(kGain));
    EXPECT_EQ(log.back(), "end " + s(kGain));
    for (std::size_t i = 1; i + 1 < log.size(); ++i)
        EXPECT_EQ(log[i].rfind("perform " + s(kGain) + " ", 0), 0u) << log[i];
    EXPECT_NEAR(rig.wrap->getParamNormalized(kGain), knob->getValue(), 1e-6);
    EXPECT_NEAR(knob->getValue(), 0.5f, 0.02f);

    // A wheel notch on the value text.
    text->setWheelInc(4.0f);
    EXPECT_TRUE(rig.window().wheel(120, 155, 1.0f));
    EXPECT_EQ(rig.take(),
              (Log{"begin " + s(kDynThresh), "perform " + s(kDynThresh) + " 0.54", "end " + s(kDynThresh)}));

    // A typed value: the gesture runs from the double click until the box closes.
    rig.window().mouseDown(120, 155, kLButton | kDoubleClick);
    ASSERT_TRUE(text->isEntryOpen());
    for (int i = 0; i < 40; ++i)
        rig.window().pressKey(VKEY_BACK);
    rig.window().typeText("0.25");
    rig.window().pressKey(VKEY_RETURN);
    log = rig.take();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "begin " + s(kDynThresh));
    EXPECT_EQ(log.back(), "end " + s(kDynThresh));
    for (std::size_t i = 1; i + 1 < log.size(); ++i)
        EXPECT_EQ(log[i], "perform " + s(kDynThresh) + " 0.25");
    EXPECT_EQ(rig.wrap->getParamNormalized(kDynThresh), 0.25);

    // A button press.
    rig.window().click(210, 110);
    EXPECT_EQ(rig.take(),
              (Log{"begin " + s(kDynAutoGain), "perform " + s(kDynAutoGain) + " 1", "end " + s(kDynAutoGain)}));
    EXPECT_EQ(button->getValue(), 1.0f);
}

TEST(ControlsThroughVst3, ValuesTheHostSetsAreShownAndNotReportedBack) {
    Vst3Rig rig;
    CDIB* strip = controltest::makeNumberedStrip();
    auto* knob = rig.add(new CCompKnob(CRect(100, 100, 145, 145), rig.editor, kGain, strip));
    strip->forget();
    auto* text =
        rig.add(new CCompText(CRect(100, 150, 170, 164), rig.editor, kGain, getCachedBitmap(102), rig.editor, true));
    for (const double v : {0.0, 0.25, 1.0}) {
        rig.hostSets(kGain, v);
        EXPECT_EQ(knob->getValue(), static_cast<float>(v));
        EXPECT_EQ(controltest::shownFrame(rig.window(), 120, 120), CCompKnob::frameForValue(static_cast<float>(v)));
        char display[256];
        rig.editor->getParameterDisplay(kGain, display, sizeof display);
        EXPECT_STREQ(text->getText(), display);
    }
    EXPECT_EQ(rig.take(), Log{});
}
