// The product buttons inside the editor base: the two-state picture button and the band button
// with its alternate parameter, each press checked where it lands (the effect and the host) and
// in the picture shown.
#include "editor/controls/comp_buttons.h"

#include "core/param_enum.h"
#include "tests/editor/controls/support/control_rig.h"

#include <gtest/gtest.h>

#include <limits>

using namespace controltest;

namespace {

// A picture of columns x rows blocks of w x h pixels; block (c, r) has the colour
// (red 99, green c, blue r).
CDIB* makeBlocks(int32_t columns, int32_t rows, int32_t w, int32_t h) {
    auto* dib = new CDIB(columns * w, rows * h);
    for (int32_t y = 0; y < rows * h; ++y)
        for (int32_t x = 0; x < columns * w; ++x) {
            uint8_t* p = dib->getPixels() + y * dib->getStride() + x * 4;
            p[0] = static_cast<uint8_t>(y / h), p[1] = static_cast<uint8_t>(x / w), p[2] = 99, p[3] = 255;
        }
    return dib;
}

kittest::Rgb block(int32_t column, int32_t row) { return {99, column, row}; }

} // namespace

TEST(CompButton, TheLeftButtonTogglesItAsOneGestureAndOtherPressesPassOn) {
    ControlRig r;
    CDIB* picture = makeBlocks(1, 2, 31, 30);
    auto* button = r.add(new nCompButton(CRect(20, 20, 51, 50), &r.editor(), kDynAutoGain, picture, 30, CPoint()));
    picture->forget();
    r.editor().idle();
    EXPECT_EQ(kittest::pixel(r.window().getShown(), 30, 30), block(0, 0));
    r.window().click(30, 30);
    EXPECT_EQ(button->getValue(), 1.0f);
    EXPECT_EQ(r.plug().getParameter(kDynAutoGain), 1.0f);
    EXPECT_EQ(r.hostLog(), oneGesture(kDynAutoGain, "1"));
    r.editor().idle();
    EXPECT_EQ(kittest::pixel(r.window().getShown(), 30, 30), block(0, 1));
    r.clearHost();
    EXPECT_EQ(button->onMouseDown(CPoint(30, 30), kRButton), kMouseEventNotHandled);
    EXPECT_EQ(button->onMouseDown(CPoint(30, 30), kLButton | kApple), kMouseEventNotImplemented);
    EXPECT_EQ(button->getValue(), 1.0f);
    EXPECT_TRUE(r.hostLog().empty());
    // Values from outside stay in range; one that is not a number is ignored.
    button->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(button->getValue(), 1.0f);
    button->setValue(-2.0f);
    EXPECT_EQ(button->getValue(), 0.0f);
}

TEST(BandButton, ShowsItsBandAndSwitchesTheAlternateWithControlOrTheRightButton) {
    ControlRig r;
    // Three bands; rows: on, off, on with the alternate on, off with the alternate on.
    CDIB* picture = makeBlocks(3, 4, 20, 16);
    auto* band = r.add(new CBandButton(CRect(40, 40, 60, 56), &r.editor(), kLPFEnable, kHPFEnable, 1, picture));
    picture->forget();
    CMovieButton* alternate = band->getAlternateButton();
    ASSERT_NE(alternate, nullptr);
    EXPECT_EQ(alternate->getTag(), kHPFEnable);
    EXPECT_EQ(alternate->getViewSize(), band->getViewSize());
    EXPECT_FALSE(alternate->getMouseEnabled());
    EXPECT_TRUE(r.frame().isChild(alternate));
    r.editor().rebuildControlRegistry(); // the alternate is one of the editor's controls too

    auto shown = [&] {
        r.editor().idle();
        return kittest::pixel(r.window().getShown(), 50, 48);
    };
    EXPECT_EQ(shown(), block(1, 1)); // off
    r.window().click(50, 48);
    EXPECT_EQ(r.plug().getParameter(kLPFEnable), 1.0f);
    EXPECT_EQ(r.hostLog(), oneGesture(kLPFEnable, "1"));
    EXPECT_EQ(shown(), block(1, 0)); // on

    for (const CButtonState press : {CButtonState{kLButton | kControl}, CButtonState{kRButton}}) {
        SCOPED_TRACE(press);
        r.clearHost();
        const float before = r.plug().getParameter(kHPFEnable);
        r.window().mouseDown(50, 48, press);
        r.window().mouseUp(50, 48, press);
        EXPECT_EQ(r.plug().getParameter(kHPFEnable), 1.0f - before);
        EXPECT_EQ(r.plug().getParameter(kLPFEnable), 1.0f);
        EXPECT_EQ(r.hostLog(), oneGesture(kHPFEnable, before == 0.0f ? "1" : "0"));
        EXPECT_EQ(shown(), block(1, before == 0.0f ? 2 : 0));
    }
    EXPECT_EQ(band->onMouseDown(CPoint(50, 48), kLButton | kApple), kMouseEventNotImplemented);

    // Without an alternate tag nothing is laid over it and the right button passes on.
    CDIB* plain = makeBlocks(3, 4, 20, 16);
    auto* single = r.add(new CBandButton(CRect(80, 40, 100, 56), &r.editor(), kLPFEnable, -1, 2, plain));
    plain->forget();
    r.set(kLPFEnable, 1.0f);
    EXPECT_EQ(single->getAlternateButton(), nullptr);
    EXPECT_EQ(single->getAlternateTag(), 0);
    EXPECT_EQ(single->onMouseDown(CPoint(90, 48), kRButton), kMouseEventNotHandled);
    EXPECT_EQ(kittest::pixel(r.window().getShown(), 90, 48), block(2, 0)); // shares the tag: on
}
