#include "tests/platform/vstgui/support/kit_fixtures.h"

#include "platform/vstgui/cbutton.h"
#include "platform/vstgui/cknob.h"
#include "platform/vstgui/cslider.h"
#include "platform/vstgui/cswitch.h"
#include "platform/vstgui/cvu_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace kittest;

namespace {

// A 200 x 200 frame whose editor and listener record the gestures.
struct Bench {
    HeadlessScope scope;
    Recorder recorder;
    CFrame frame{CRect(0, 0, 200, 200), nullptr, &recorder};

    template <class T>
    T* add(T* view) {
        frame.addView(view);
        frame.idle(); // drawn once: the value as built counts as reported
        recorder.log.clear();
        return view;
    }
    CHeadlessWindow& window() { return headless(frame); }
};

using Log = std::vector<std::string>;

} // namespace

TEST(KitControls, KickButtonIsOnWhilePressedInsideAndOneGestureLong) {
    Bench b;
    auto* kick = b.add(new CKickButton(CRect(10, 10, 40, 30), &b.recorder, 7, nullptr));
    b.window().mouseDown(15, 15);
    b.window().mouseMove(100, 100, kLButton); // leaving turns it off
    b.window().mouseMove(20, 20, kLButton);
    b.window().mouseUp(20, 20);
    EXPECT_EQ(b.recorder.log, (Log{"begin 7", "changed 7 1", "changed 7 0", "changed 7 1", "changed 7 0", "end 7"}));
    EXPECT_EQ(kick->getValue(), 0.0f);
}

TEST(KitControls, MovieButtonTogglesWhilePressedInsideAndKeepsItsState) {
    Bench b;
    auto* movie = b.add(new CMovieButton(CRect(10, 10, 40, 30), &b.recorder, 3, nullptr));
    b.window().click(15, 15);
    EXPECT_EQ(movie->getValue(), 1.0f);
    EXPECT_EQ(b.recorder.log, (Log{"begin 3", "changed 3 1", "end 3"}));
    b.recorder.log.clear();
    b.window().mouseDown(15, 15);
    b.window().mouseMove(100, 100, kLButton); // released outside: back to where it started
    b.window().mouseUp(100, 100);
    EXPECT_EQ(movie->getValue(), 1.0f);
    EXPECT_EQ(b.recorder.log, (Log{"begin 3", "changed 3 0", "changed 3 1", "end 3"}));
    // Other buttons pass the press on.
    EXPECT_EQ(movie->onMouseDown(CPoint(15, 15), kRButton), kMouseEventNotHandled);
}

TEST(KitControls, LinearKnobDragCoversTheRangeIn200PixelsAndShiftKeepsItContinuous) {
    Bench b;
    b.recorder.knobMode = kLinearMode;
    auto* knob = b.add(new CKnob(CRect(50, 50, 90, 90), &b.recorder, 12, nullptr, nullptr));
    knob->setValue(0.25f);
    b.window().mouseDown(70, 70);
    b.window().mouseMove(70, 20, kLButton); // 50 pixels up
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    b.window().mouseMove(80, 20, kLButton | kShift); // 10 more; Shift scales what follows
    EXPECT_NEAR(knob->getValue(), 0.55f, 1e-5f);
    b.window().mouseMove(80, 30, kLButton | kShift); // 10 down, 1.5 times finer
    EXPECT_NEAR(knob->getValue(), 0.55f - 10.0f / 300.0f, 1e-5f);
    b.window().mouseMove(80, 30, kLButton); // Shift released: no jump
    EXPECT_NEAR(knob->getValue(), 0.55f - 10.0f / 300.0f, 1e-5f);
    b.window().mouseMove(80, -500, kLButton);
    EXPECT_EQ(knob->getValue(), 1.0f); // kept in range
    b.window().mouseUp(80, -500);
    EXPECT_EQ(b.recorder.log.front(), "begin 12");
    EXPECT_EQ(b.recorder.log.back(), "end 12");

    // Control with the left button resets to the default in one gesture, no drag.
    knob->setDefaultValue(0.3f);
    b.recorder.log.clear();
    b.window().mouseDown(70, 70, kLButton | kControl);
    b.window().mouseMove(70, 0, kLButton | kControl);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.3f);
    EXPECT_EQ(b.recorder.log, (Log{"begin 12", "changed 12 0.3", "end 12"}));
}

TEST(KitControls, CircularKnobFollowsThePointerAngleOverItsArc) {
    CKnob knob(CRect(0, 0, 100, 100), nullptr, 0, nullptr, nullptr);
    constexpr float kPi = std::numbers::pi_v<float>;
    auto at = [](float degrees) { // a point 40 pixels from the centre, counter-clockwise from the right
        const float a = degrees * kPi / 180.0f;
        return CPoint(50 + static_cast<CCoord>(std::lround(40 * std::cos(a))),
                      50 - static_cast<CCoord>(std::lround(40 * std::sin(a))));
    };
    struct Case {
        float degrees;
        float value;
    };
    // The arc runs from lower left (225 degrees) clockwise over the top to lower right (-45).
    const Case cases[] = {{225, 0.0f},     {90, 0.5f},    {-45, 1.0f},
                          {180, 1.0f / 6}, {0, 5.0f / 6}, {-80, 1.0f}, // in the gap, nearer the end
                          {-100, 0.0f}};                               // in the gap, nearer the start
    for (const Case& c : cases) {
        EXPECT_NEAR(knob.valueFromPoint(at(c.degrees)), c.value, 0.02f) << c.degrees;
    }
    knob.setValue(0.5f);
    EXPECT_EQ(knob.valueToPoint(), CPoint(50, 3)); // straight up, radius 50 - inset 3
}

TEST(KitControls, KnobWheelStepsByTheWheelIncrementAsOneGesture) {
    Bench b;
    auto* knob = b.add(new CKnob(CRect(50, 50, 90, 90), &b.recorder, 2, nullptr, nullptr));
    knob->setValue(0.5f);
    knob->setWheelInc(0.04f);
    b.frame.idle();
    b.recorder.log.clear();
    EXPECT_TRUE(b.window().wheel(60, 60, 1.0f));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.54f);
    EXPECT_TRUE(b.window().wheel(60, 60, -1.0f, kShift));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.536f);
    EXPECT_EQ(b.recorder.log.size(), 6u);
    EXPECT_EQ(b.recorder.log[0], "begin 2");
    EXPECT_EQ(b.recorder.log[2], "end 2");
}

TEST(KitControls, SliderTakesTheValueOfTheHandlePosition) {
    Bench b;
    auto* handle = new CBitmap(10, 6);
    // A vertical slider, minimum at the bottom: the handle's top travels from 0 to 94.
    auto* slider = b.add(new CVerticalSlider(CRect(100, 0, 110, 100), &b.recorder, 4, 0, 94, handle, nullptr));
    handle->forget();
    b.window().mouseDown(105, 3); // off the handle: it is centred on the pointer, top at 0
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    b.window().mouseMove(105, 50, kLButton); // handle top at 47: half way
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    b.window().mouseMove(105, 60, kLButton | kShift); // 10 pixels, ten times finer
    EXPECT_NEAR(slider->getValue(), 0.5f - 10.0f / 94.0f / 10.0f, 1e-5f);
    b.window().mouseUp(105, 60);
    EXPECT_EQ(b.recorder.log.back(), "end 4");
    EXPECT_EQ(slider->getHandleRect().top, static_cast<CCoord>(std::lround((1.0f - slider->getValue()) * 94)));
}

TEST(KitControls, SwitchPositionsDivideTheView) {
    Bench b;
    auto* sw = b.add(new CVerticalSwitch(CRect(0, 0, 20, 40), &b.recorder, 9, 4, 10, 4, nullptr));
    struct Case {
        CCoord y;
        float value;
    };
    const Case cases[] = {{0, 0.0f}, {9, 0.0f}, {10, 1.0f / 3}, {25, 2.0f / 3}, {39, 1.0f}, {200, 1.0f}, {-5, 0.0f}};
    for (const Case& c : cases) {
        b.window().mouseDown(5, c.y < 0 ? 0 : (c.y >= 40 ? 39 : c.y));
        b.window().mouseMove(5, c.y, kLButton);
        b.window().mouseUp(5, c.y);
        EXPECT_FLOAT_EQ(sw->getValue(), c.value) << c.y;
    }
}

TEST(KitControls, VuMeterLightsTheLedsOfItsValue) {
    CVuMeter meter(CRect(0, 0, 10, 100), nullptr, nullptr, 10);
    const std::pair<float, int32_t> cases[] = {{0.0f, 0},  {0.04f, 0}, {0.05f, 1}, {0.5f, 5},
                                               {1.0f, 10}, {7.0f, 10}, {NAN, 0}};
    for (const auto& [value, leds] : cases) {
        meter.setValue(value);
        EXPECT_EQ(meter.litLeds(), leds) << value;
    }
}
