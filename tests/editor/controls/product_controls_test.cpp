// The controls as the product editor builds them from its layout: each knob and value text of
// the main row is ours, a typed value is read as the parameter's real value and replaces the
// offered text, the ratio knob has the layout's stops, and automatic release greys the release
// knob and text.
#include "core/param_enum.h"
#include "editor/controls/comp_knob.h"
#include "editor/controls/comp_text.h"
#include "tests/editor/support/editor_session.h"

#include <gtest/gtest.h>

using edtest::EditorSession;

namespace {

// The first registered control of that tag and class; null when there is none.
template <class T>
T* controlOf(PlugEd& editor, int32_t tag) {
    for (int32_t i = editor.findNextControl(tag, -1); i >= 0; i = editor.findNextControl(tag, i))
        if (auto* c = dynamic_cast<T*>(editor.getControl(i)))
            return c;
    return nullptr;
}

} // namespace

TEST(ProductControls, TheMainRowIsBuiltFromTheLayoutAndTakesTypedRealValues) {
    EditorSession s;
    s.open();
    s.idle();
    for (const int32_t tag : {kIpTrim, kDynThresh, kDynRatio, kTDAttack, kTDRelease, kGain, kWetDry}) {
        SCOPED_TRACE(tag);
        EXPECT_NE(controlOf<CCompKnob>(*s.editor, tag), nullptr);
        EXPECT_NE(controlOf<CCompText>(*s.editor, tag), nullptr);
    }
    auto* ratio = dynamic_cast<CCompKnobQ*>(controlOf<CCompKnob>(*s.editor, kDynRatio));
    ASSERT_NE(ratio, nullptr);
    EXPECT_EQ(ratio->getStops().size(), 12u);

    CCompText* threshold = controlOf<CCompText>(*s.editor, kDynThresh);
    ASSERT_NE(threshold, nullptr);
    const CRect r = threshold->getFrameRect();
    const CCoord x = (r.left + r.right) / 2;
    const CCoord y = (r.top + r.bottom) / 2;
    s.window().mouseDown(x, y, kLButton | kDoubleClick);
    ASSERT_TRUE(threshold->isEntryOpen());
    for (int i = 0; i < 40; ++i)
        s.window().pressKey(VKEY_BACK);
    s.window().typeText("-12");
    s.window().pressKey(VKEY_RETURN);
    EXPECT_FALSE(threshold->isEntryOpen());
    EXPECT_NEAR(s.plug->getParameterReal(kDynThresh), -12.0f, 1e-3f);
    EXPECT_EQ(s.host.count(audioMasterBeginEdit), s.host.count(audioMasterEndEdit));
    s.idle();
    char display[256];
    s.plug->getParameterDisplay(kDynThresh, display, sizeof display);
    EXPECT_STREQ(threshold->getText(), display);
}

TEST(ProductControls, WhatIsTypedAfterADoubleClickReplacesTheOfferedValue) {
    // Typed straight after the double click, with no key to clear the offered "0.00 dB" first;
    // the real values are the typed numbers, normalised on the threshold's -80..24 dB scale.
    const struct {
        const char* typed;
        float real;
    } cases[] = {{"-30", -30.0f}, {"12.5", 12.5f}, {"-80", -80.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EditorSession s;
        s.open();
        s.idle();
        CCompText* threshold = controlOf<CCompText>(*s.editor, kDynThresh);
        ASSERT_NE(threshold, nullptr);
        const CRect r = threshold->getFrameRect();
        s.window().mouseDown((r.left + r.right) / 2, (r.top + r.bottom) / 2, kLButton | kDoubleClick);
        ASSERT_TRUE(threshold->isEntryOpen());
        s.host.clear();
        s.window().typeText(c.typed);
        s.window().pressKey(VKEY_RETURN);
        EXPECT_FALSE(threshold->isEntryOpen());
        EXPECT_NEAR(s.plug->getParameter(kDynThresh), (c.real + 80.0f) / 104.0f, 1e-6f);
        // The gesture the double click began ends with the entry; only the typed value is sent.
        const std::vector<HostCall> calls = s.host.notifications();
        ASSERT_GE(calls.size(), 2u);
        for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
            EXPECT_EQ(calls[i].opcode, audioMasterAutomate);
            EXPECT_EQ(calls[i].index, kDynThresh);
            EXPECT_NEAR(calls[i].opt, (c.real + 80.0f) / 104.0f, 1e-6f);
        }
        EXPECT_EQ(calls.back().opcode, audioMasterEndEdit);
    }
}

TEST(ProductControls, AutomaticReleaseGreysTheReleaseKnobAndText) {
    EditorSession s;
    s.open();
    s.idle();
    auto* knob = dynamic_cast<CCompKnobG*>(controlOf<CCompKnob>(*s.editor, kTDRelease));
    auto* text = dynamic_cast<CCompTextG*>(controlOf<CCompText>(*s.editor, kTDRelease));
    ASSERT_TRUE(knob && text);
    s.plug->setParameter(kTDAutoRelease, 1.0f);
    s.idle(3);
    EXPECT_TRUE(knob->isGreyed());
    EXPECT_TRUE(text->isGreyed());
    s.plug->setParameter(kTDAutoRelease, 0.0f);
    s.idle(3);
    EXPECT_FALSE(knob->isGreyed());
    EXPECT_FALSE(text->isGreyed());
}
