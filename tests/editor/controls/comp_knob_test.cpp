// The product knobs inside the editor base: the strip frame for a value, the wheel, the resets,
// the circular drag, the ratio knob's linear drag with stops, greyed knobs, and gestures that
// always close, each checked where it lands: the effect's value and the host's requests.
#include "editor/controls/comp_knob.h"

#include "core/param_enum.h"
#include "tests/editor/controls/support/control_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace controltest;

namespace {

const CRect kKnobRect(100, 100, 145, 145); // centre (122.5, 122.5)

// Parameter value as the effect holds it.
float effectValue(ControlRig& r, int32_t tag) { return r.plug().getParameter(tag); }

CCompKnob* addKnob(ControlRig& r, int32_t tag, float value) {
    CDIB* strip = makeNumberedStrip();
    auto* knob = new CCompKnob(kKnobRect, &r.editor(), tag, strip);
    strip->forget(); // the knob keeps its own reference
    r.add(knob);
    r.set(tag, value);
    return knob;
}

} // namespace

TEST(CompKnob, ShowsTheStripFrameOfItsValue) {
    ControlRig r;
    CCompKnob* knob = addKnob(r, kGain, 0.5f);
    const struct {
        float value;
        int32_t frame;
    } cases[] = {{0.0f, 225},  {0.5f, 0},   {1.0f, 135},
                 {0.25f, 293}, {0.75f, 67}, {0.9f, 107}}; // 0.9f lies just below 0.9: 107.99... truncates to 107
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CCompKnob::frameForValue(c.value), c.frame);
        r.set(kGain, c.value);
        EXPECT_EQ(knob->getValue(), c.value);
        EXPECT_EQ(shownFrame(r.window(), 101, 101), c.frame);
        EXPECT_EQ(shownFrame(r.window(), 144, 144), c.frame);
    }
    // Values from outside never leave the arc, and a value that is not a number is ignored.
    knob->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(knob->getValue(), 0.9f);
    knob->setValue(7.0f);
    EXPECT_EQ(knob->getValue(), 1.0f);
    EXPECT_EQ(CCompKnob::frameForValue(std::numeric_limits<float>::infinity()), 225);
}

TEST(CompKnob, WheelNotchMovesByTheIncrementAsOneGesture) {
    const struct {
        float increment;
        CButtonState buttons;
        float step;
    } cases[] = {{4.0f, 0, 0.04f}, {1.0f, 0, 0.01f}, {0.1f, 0, 0.001f}, {4.0f, kShift, 0.004f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.increment);
        ControlRig r;
        CCompKnob* knob = addKnob(r, kGain, 0.5f);
        knob->setWheelInc(c.increment);
        EXPECT_TRUE(r.window().wheel(120, 120, 1.0f, c.buttons));
        EXPECT_NEAR(knob->getValue(), 0.5f + c.step, 1e-6f);
        EXPECT_NEAR(effectValue(r, kGain), 0.5f + c.step, 1e-6f);
        EXPECT_EQ(r.gestures(), oneGesture(kGain));
        EXPECT_EQ(r.hostLog().size(), 3u);
        r.clearHost();
        r.editor().idle();
        EXPECT_TRUE(r.window().wheel(120, 120, -2.0f, c.buttons));
        EXPECT_NEAR(effectValue(r, kGain), 0.5f - c.step, 1e-6f);
    }
}

TEST(CompKnob, WheelCountsEveryEdgePixelAndNothingOutside) {
    ControlRig r;
    CCompKnob* knob = addKnob(r, kGain, 0.5f);
    knob->setWheelInc(1.0f);
    // Through the window at the top-left corner, directly at the bottom-right one.
    EXPECT_TRUE(r.window().wheel(100, 100, 1.0f));
    EXPECT_TRUE(knob->onWheel(CPoint(145, 145), 1.0f, 0));
    EXPECT_NEAR(knob->getValue(), 0.52f, 1e-6f);
    r.clearHost();
    for (const CPoint p : {CPoint(146, 120), CPoint(120, 99), CPoint(99, 99)}) {
        EXPECT_FALSE(knob->onWheel(p, 1.0f, 0));
    }
    knob->setMouseEnabled(false);
    EXPECT_FALSE(knob->onWheel(CPoint(120, 120), 1.0f, 0));
    EXPECT_NEAR(knob->getValue(), 0.52f, 1e-6f);
    EXPECT_TRUE(r.hostLog().empty());
    // At the end of the range the wheel is still taken, and nothing is reported.
    knob->setMouseEnabled(true);
    r.set(kGain, 1.0f);
    EXPECT_TRUE(knob->onWheel(CPoint(120, 120), 1.0f, 0));
    EXPECT_EQ(knob->getValue(), 1.0f);
    EXPECT_TRUE(r.hostLog().empty());
}

TEST(CompKnob, AltOrControlWithTheLeftButtonResetsToTheDefault) {
    for (const CButtonState modifier : {kAlt, kControl}) {
        SCOPED_TRACE(modifier);
        ControlRig r;
        CCompKnob* knob = addKnob(r, kGain, 0.8f);
        knob->setDefaultValue(0.25f);
        r.window().mouseDown(110, 110, kLButton | modifier);
        r.window().mouseMove(140, 140, kLButton | modifier); // no drag follows
        r.window().mouseUp(140, 140, kLButton | modifier);
        EXPECT_EQ(knob->getValue(), 0.25f);
        EXPECT_EQ(r.hostLog(), oneGesture(kGain, "0.25"));
        EXPECT_TRUE(r.cursorShown());
    }
}

TEST(CompKnob, DragFollowsThePointerAroundTheCentreWhateverTheEditorsKnobMode) {
    ControlRig r;
    // The editor base asks for the linear mode; these knobs stay circular.
    ASSERT_EQ(r.editor().getKnobMode(), kLinearMode);
    CCompKnob* knob = addKnob(r, kGain, 0.9f);
    r.window().mouseDown(101, 122); // left of the centre: a sixth of the arc
    EXPECT_NEAR(knob->getValue(), 1.0f / 6, 0.02f);
    EXPECT_FALSE(r.cursorShown());
    r.window().mouseMove(122, 101, kLButton); // straight up: the middle
    EXPECT_NEAR(knob->getValue(), 0.5f, 0.02f);
    r.window().mouseMove(144, 122, kLButton); // right: five sixths
    EXPECT_NEAR(knob->getValue(), 5.0f / 6, 0.02f);
    r.window().mouseMove(144, 122, kMButton); // without the left button nothing changes
    r.window().mouseUp(144, 122);
    EXPECT_TRUE(r.cursorShown());
    EXPECT_NEAR(effectValue(r, kGain), knob->getValue(), 1e-6f);
    const Log g = r.gestures();
    EXPECT_EQ(g, oneGesture(kGain));
    EXPECT_EQ(r.hostLog().size(), 5u); // one report per step that changed the value
    EXPECT_TRUE(r.plug().canUndo());
}

TEST(CompKnob, AMacControlPressIsNotTakenByAnyKnob) {
    ControlRig r;
    CDIB* strip = makeNumberedStrip();
    auto* q = r.add(new CCompKnobQ(CRect(200, 100, 245, 145), &r.editor(), kDynRatio, strip, "1,2", &r.plug()));
    CCompKnob* knob = addKnob(r, kGain, 0.5f);
    strip->forget();
    EXPECT_EQ(knob->onMouseDown(CPoint(120, 120), kLButton | kApple), kMouseEventNotImplemented);
    EXPECT_EQ(q->onMouseDown(CPoint(220, 120), kLButton | kApple), kMouseEventNotImplemented);
    EXPECT_EQ(knob->getValue(), 0.5f);
    EXPECT_TRUE(r.hostLog().empty());
    EXPECT_TRUE(r.cursorShown());
}

TEST(CompKnob, TakenOutOfItsFrameMidDragItEndsTheGestureAndShowsTheCursor) {
    ControlRig r;
    CCompKnob* knob = addKnob(r, kGain, 0.5f);
    r.window().mouseDown(101, 122);
    r.window().mouseMove(122, 101, kLButton);
    ASSERT_FALSE(r.cursorShown());
    r.frame().removeView(knob); // as when the editor closes mid-drag
    r.editor().rebuildControlRegistry();
    EXPECT_TRUE(r.cursorShown());
    const Log g = r.gestures();
    EXPECT_EQ(g, oneGesture(kGain));
    r.window().mouseUp(122, 101); // the release finds nothing left to end
    EXPECT_EQ(r.gestures(), g);
}

TEST(CompKnobG, GreyedItShowsItsGreyPictureAndLetsClicksAndTheWheelPass) {
    ControlRig r;
    auto* below = r.add(new kittest::ProbeView(kKnobRect, kBlueCColor));
    auto* grey = new CDIB(45, 46);
    for (int32_t i = 0; i < 45 * 46; ++i) {
        uint8_t* p = grey->getPixels() + i * 4;
        p[0] = 33, p[1] = 22, p[2] = 11, p[3] = 255;
    }
    CDIB* strip = makeNumberedStrip();
    auto* knob = r.add(new CCompKnobG(kKnobRect, &r.editor(), kTDRelease, strip, grey));
    strip->forget();
    grey->forget();
    knob->setWheelInc(4.0f);
    r.set(kTDRelease, 0.5f);
    EXPECT_EQ(shownFrame(r.window(), 120, 120), 0);

    knob->setGreyed(true);
    EXPECT_TRUE(knob->isDirty());
    r.editor().idle();
    EXPECT_EQ(kittest::pixel(r.window().getShown(), 120, 120), (kittest::Rgb{11, 22, 33}));
    r.clearHost();
    r.window().click(120, 120);
    EXPECT_EQ(below->events, (std::vector<std::string>{"down", "up"}));
    EXPECT_FALSE(knob->onWheel(CPoint(120, 120), 1.0f, 0));
    EXPECT_EQ(knob->getValue(), 0.5f);
    EXPECT_TRUE(r.hostLog().empty());

    knob->setGreyed(false);
    r.editor().idle();
    EXPECT_EQ(shownFrame(r.window(), 120, 120), 0);
    EXPECT_TRUE(knob->onWheel(CPoint(120, 120), 1.0f, 0));
    EXPECT_NEAR(effectValue(r, kTDRelease), 0.54f, 1e-6f);
}

TEST(CompKnobQ, RatioStopsComeFromTheEffectsOwnMapping) {
    ControlRig r;
    CDIB* strip = makeNumberedStrip();
    CCompKnobQ knob(kKnobRect, nullptr, kDynRatio, strip, "1,1.2,1.4,1.6,2,3,4,5,10,20,Inf,-1", &r.plug());
    // The ratio's real value is 1 - 1/ratio on 0..2, its normalised value the square root of a half
    // of it.
    const double reals[] = {0, 1.0 / 6, 2.0 / 7, 0.375, 0.5, 2.0 / 3, 0.75, 0.8, 0.9, 0.95, 1, 2};
    ASSERT_EQ(knob.getStops().size(), std::size(reals));
    for (std::size_t i = 0; i < std::size(reals); ++i)
        EXPECT_NEAR(knob.getStops()[i], std::sqrt(reals[i] / 2), 1e-6) << i;

    // Empty items are skipped; an item that is no number becomes the bottom stop.
    CCompKnobQ odd(kKnobRect, nullptr, kDynRatio, strip, ",2,,abc,Infinity,", &r.plug());
    ASSERT_EQ(odd.getStops().size(), 3u);
    EXPECT_NEAR(odd.getStops()[0], 0.5f, 1e-6f);
    EXPECT_EQ(odd.getStops()[1], 0.0f);
    EXPECT_NEAR(odd.getStops()[2], std::sqrt(0.5), 1e-6);
    CCompKnobQ none(kKnobRect, nullptr, kDynRatio, strip, nullptr, &r.plug());
    EXPECT_TRUE(none.getStops().empty());
    EXPECT_EQ(none.nearestStop(0.7f), 0.0f);
    // Of two equally near stops the earlier wins.
    CCompKnobQ tie(kKnobRect, nullptr, kDynRatio, strip, "2,-1", &r.plug()); // 0.5 and 1
    EXPECT_EQ(tie.nearestStop(0.75f), 0.5f);
    strip->forget();
}

TEST(CompKnobQ, DragsLinearlyShiftMidDragKeepsTheValueAndAltSnapsToAStop) {
    ControlRig r;
    CDIB* strip = makeNumberedStrip();
    auto* knob =
        new CCompKnobQ(kKnobRect, &r.editor(), kDynRatio, strip, "1,1.2,1.4,1.6,2,3,4,5,10,20,Inf,-1", &r.plug());
    strip->forget();
    r.add(knob);
    r.set(kDynRatio, 0.25f);
    CHeadlessWindow& w = r.window();
    w.mouseDown(122, 122);
    EXPECT_EQ(knob->getValue(), 0.25f); // a press alone changes nothing
    EXPECT_FALSE(r.cursorShown());
    w.mouseMove(122, 72, kLButton); // 50 up: a quarter of the range
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-5f);
    // Shift pressed: the step that brings it still counts at the old scale, then ten times finer.
    w.mouseMove(122, 62, kLButton | kShift);
    EXPECT_NEAR(knob->getValue(), 0.55f, 1e-5f);
    w.mouseMove(112, 52, kLButton | kShift); // 10 up and 10 left cancel out
    EXPECT_NEAR(knob->getValue(), 0.55f, 1e-5f);
    w.mouseMove(132, 52, kLButton | kShift); // 20 right
    EXPECT_NEAR(knob->getValue(), 0.56f, 1e-5f);
    // Shift released: no jump; the step that brings it counts at the fine scale.
    w.mouseMove(132, 42, kLButton);
    EXPECT_NEAR(knob->getValue(), 0.565f, 1e-5f);
    w.mouseMove(132, 32, kLButton);
    EXPECT_NEAR(knob->getValue(), 0.615f, 1e-5f);
    // Alt: the nearest stop (ratio 4: real 0.75, normalised sqrt(0.375)).
    w.mouseMove(132, 31, kLButton | kAlt);
    EXPECT_NEAR(knob->getValue(), std::sqrt(0.375f), 1e-6f);
    w.mouseMove(132, -500, kLButton);
    EXPECT_EQ(knob->getValue(), 1.0f); // kept in range
    w.mouseMove(132, 500, kLButton | kAlt);
    EXPECT_EQ(knob->getValue(), 0.0f); // ratio 1
    w.mouseUp(132, 500);
    EXPECT_TRUE(r.cursorShown());
    EXPECT_EQ(effectValue(r, kDynRatio), 0.0f);
    EXPECT_EQ(r.gestures(), oneGesture(kDynRatio));
}

TEST(CompKnobQ, AltStartsASnappingDragAndControlResets) {
    ControlRig r;
    CDIB* strip = makeNumberedStrip();
    auto* knob = new CCompKnobQ(kKnobRect, &r.editor(), kDynRatio, strip, "2,-1", &r.plug());
    strip->forget();
    r.add(knob);
    r.set(kDynRatio, 0.3f);
    knob->setDefaultValue(0.1f);
    EXPECT_EQ(knob->onMouseDown(CPoint(122, 122), kLButton | kAlt), kMouseEventHandled);
    EXPECT_EQ(knob->getValue(), 0.3f);
    knob->onMouseMoved(CPoint(122, 121), kLButton | kAlt);
    EXPECT_EQ(knob->getValue(), 0.5f);
    knob->onMouseUp(CPoint(122, 121), kLButton | kAlt);
    r.clearHost();

    EXPECT_EQ(knob->onMouseDown(CPoint(122, 122), kLButton | kControl),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(knob->getValue(), 0.1f);
    EXPECT_EQ(r.hostLog(), oneGesture(kDynRatio, "0.1"));
    EXPECT_TRUE(r.cursorShown());
}
