// The product value texts inside the editor base: split colours, the vertical drag, the wheel,
// the resets, typed entry with and without Return, and greyed texts, each checked where it lands:
// the effect's value and the host's requests.
#include "editor/controls/comp_text.h"

#include "core/param_enum.h"
#include "editor_framework/bitmap_cache.h"
#include "tests/editor/controls/support/control_rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace controltest;

namespace {

// The click points at (40, 17) fall inside this rectangle, and every column offset passed to
// inkBetween is counted from its left edge of 10.
const CRect kTextRect(10, 10, 80, 24); // 70 x 14, as under the layout's knobs

// Returns the effect's own display string for the tag, which is the text a value text should show
// once it has caught up with the parameter.
std::string displayOf(ControlRig& r, int32_t tag) {
    char text[256];
    r.plug().getParameterDisplay(tag, text, sizeof text);
    return text;
}

template <class T = CCompText>
T* addText(ControlRig& r, int32_t tag, float value, bool split = true) {
    // The rig's editor goes into both editor arguments, and glyph bitmap 102 is used. The
    // parameter is then set, so every test starts from a known value.
    T* text = r.add(new T(kTextRect, &r.editor(), tag, getCachedBitmap(102), &r.editor(), split));
    r.set(tag, value);
    return text;
}

// What a glyph pixel of the window shows: nothing, the text colour (white: grey levels) or the
// unit colour (blue well above red).
enum class Ink { none, text, unit, other };

Ink inkAt(const CHeadlessWindow& w, int x, int y) {
    const kittest::Rgb p = kittest::pixel(w.getShown(), x, y);
    // Pixels whose brightest channel is below 40 count as background, so dark edge pixels around
    // glyphs are ignored.
    if (std::max({p.r, p.g, p.b}) < 40)
        return Ink::none;
    // Anti-aliased white glyphs stay grey, so all three channels lying within 2 of each other is
    // read as the text colour.
    if (std::abs(p.r - p.b) <= 2 && std::abs(p.r - p.g) <= 2)
        return Ink::text;
    // The 1.4 ratio is worked in integers: for (60, 120, 200), 60 * 14 / 10 = 84, blue 200 exceeds
    // that and green 120 exceeds red, so the pixel counts as unit ink.
    if (p.b > p.r * 14 / 10 && p.g > p.r)
        return Ink::unit;
    return Ink::other;
}

// The ink found in the view's columns [from, to), all rows; `none` when there is no ink, `other`
// when two kinds mix.
Ink inkBetween(const CHeadlessWindow& w, int from, int to) {
    Ink found = Ink::none;
    for (int x = kTextRect.left + from; x < kTextRect.left + to; ++x)
        for (int y = kTextRect.top; y < kTextRect.bottom; ++y) {
            const Ink ink = inkAt(w, x, y);
            if (ink == Ink::none)
                continue;
            // Returns at the first pixel of a second kind, so a mixed range reports other without
            // scanning the rest.
            if (found != Ink::none && found != ink)
                return Ink::other;
            found = ink;
        }
    return found;
}

} // namespace

TEST(CompText, SplitsNumberAndUnit) {
    const struct {
        const char* text;
        const char* number;
        const char* unit;
        bool swapped;
    } cases[] = {
        {"1:2.5", "1:", "2.5", true},    {"-12.0dB", "-12.0", "dB", false},
        {"Inf:1", "Inf", ":1", false},   {"1:Inf", "1:", "Inf", true},
        {"10:1", "10", ":1", false},     {"Off", "", "Off", false},
        {"150 ms", "150", " ms", false}, {"", "", "", false},
        {"1", "1", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // splitText is static, so it is checked without a rig. A leading ratio such as "1:"
        // becomes the number and marks the split as swapped.
        const CCompText::SplitText s = CCompText::splitText(c.text);
        EXPECT_EQ(s.number, c.number);
        EXPECT_EQ(s.unit, c.unit);
        EXPECT_EQ(s.swapped, c.swapped);
    }
}

TEST(CompText, SplitColoursDrawTheNumberAndTheUnitApart) {
    ControlRig r;
    auto* text = r.add(new CCompText(kTextRect, nullptr, kGain, getCachedBitmap(102), nullptr, true));
    GlyphFont large(getCachedBitmap(102));
    GlyphFont small(getCachedBitmap(101));
    // Both measuring fonts get zero space width, so a text such as "-20.00 dB" is measured with
    // its space counting nothing.
    large.spaceWidth = small.spaceWidth = 0;
    const struct {
        const char* text;
        const char* first;
        Ink firstInk;
        Ink secondInk;
    } cases[] = {{"1:2.5", "1:", Ink::unit, Ink::text},
                 {"-12.0dB", "-12.0", Ink::text, Ink::unit},
                 {"Inf:1", "Inf", Ink::text, Ink::unit},
                 // Too wide for the field in the large font: written in the small one, whole.
                 {"-20.00 dB", "-20.00", Ink::text, Ink::unit},
                 {"150.00 ms", "150.00", Ink::text, Ink::unit}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        text->setText(c.text);
        r.editor().idle();
        // This is the test's own font choice: the large font when the whole text fits the 70-pixel
        // width, otherwise the small one.
        const GlyphFont& font = large.textWidth(c.text) <= 70 ? large : small;
        // Compares addresses: the control's font for the text must be its own glyph font exactly
        // when the test expects the large one.
        EXPECT_EQ(&text->fontFor(c.text) == &text->getGlyphFont(), &font == &large);
        const int firstWidth = font.textWidth(c.first);
        const int all = font.textWidth(c.text);
        ASSERT_GT(firstWidth, 0);
        ASSERT_LE(all, 70);
        // Centring offset: a 50-pixel text gives x = 10, so ink is expected in view columns 10 to
        // 59 and nowhere outside them.
        const int x = (70 - all) / 2;
        EXPECT_EQ(inkBetween(r.window(), 0, x), Ink::none);
        EXPECT_EQ(inkBetween(r.window(), x, x + firstWidth), c.firstInk);
        EXPECT_EQ(inkBetween(r.window(), x + firstWidth, x + all), c.secondInk);
        EXPECT_EQ(inkBetween(r.window(), x + all, 70), Ink::none);
    }
    // Wider still: it starts at the left edge, so the number is never lost.
    text->setText("-123456789.00 dB");
    r.editor().idle();
    // The text is wider than the field even in the small font, so column 0 must already carry the
    // text ink of "-1".
    EXPECT_EQ(inkBetween(r.window(), 0, small.textWidth("-1")), Ink::text);
    // Without split colours, one colour, centred.
    auto* plain = r.add(new CCompText(CRect(10, 30, 80, 44), nullptr, kGain, getCachedBitmap(102), nullptr, false));
    plain->setText("1:2.5");
    plain->setTextColour(0x0000FF); // red
    r.editor().idle();
    int red = 0;
    for (int x = 10; x < 80; ++x)
        for (int y = 30; y < 44; ++y) {
            const kittest::Rgb p = kittest::pixel(r.window().getShown(), x, y);
            // With split colours off, no pixel of the second view may carry green or blue.
            EXPECT_EQ(p.g + p.b, 0);
            red += p.r > 40;
        }
    // More than ten red pixels show that the text was drawn at all.
    EXPECT_GT(red, 10);
}

TEST(CompText, ShortenToFitCutsTheTextFromItsEnd) {
    ControlRig r;
    auto* text = r.add(new CCompText(kTextRect, nullptr, kGain, getCachedBitmap(102), nullptr, false));
    text->setShortenToFit(true);
    text->setText("ABCDEFGHIJKLMNOP");
    r.editor().idle();
    // The longest beginning of the text that fits, centred.
    GlyphFont font(getCachedBitmap(102));
    std::string fit = "ABCDEFGHIJKLMNOP";
    // Drops characters from the end until the text fits in 70 pixels, giving the beginning the
    // control is expected to show.
    while (font.textWidth(fit.c_str()) > 70)
        fit.pop_back();
    const int x = (70 - font.textWidth(fit.c_str())) / 2;
    EXPECT_EQ(inkBetween(r.window(), 0, x), Ink::none);
    EXPECT_EQ(inkBetween(r.window(), x, x + font.textWidth(fit.c_str())), Ink::text);
}

TEST(CompText, FourHundredPixelsOfVerticalDragCoverTheRange) {
    ControlRig r;
    auto* text = addText(r, kGain, 0.5f);
    CHeadlessWindow& w = r.window();
    w.mouseDown(40, 17);
    // The cursor stays hidden for the whole drag and comes back on release.
    EXPECT_FALSE(r.cursorShown());
    w.mouseMove(40, -83, kLButton); // 100 up
    // 100 pixels up out of 400 adds a quarter of the range: 0.5 becomes 0.75.
    EXPECT_FLOAT_EQ(text->getValue(), 0.75f);
    w.mouseMove(45, -123, kLButton | kShift); // 40 up, ten times finer
    // With Shift, 40 pixels count as 40 of 4000: 0.75 + 0.01 = 0.76.
    EXPECT_FLOAT_EQ(text->getValue(), 0.76f);
    w.mouseMove(45, 1000, kLButton);
    EXPECT_EQ(text->getValue(), 0.0f);
    w.mouseMove(45, 800, kLButton); // 200 up
    // After clamping at 0 the overshoot is not kept: 200 up from the clamped point gives 200 / 400
    // = 0.5.
    EXPECT_FLOAT_EQ(text->getValue(), 0.5f);
    w.mouseUp(45, 800);
    EXPECT_TRUE(r.cursorShown());
    EXPECT_FLOAT_EQ(r.plug().getParameter(kGain), 0.5f);
    EXPECT_EQ(text->getText(), displayOf(r, kGain));
    EXPECT_EQ(r.gestures(), oneGesture(kGain));
    EXPECT_EQ(r.hostLog().size(), 6u);

    // A Shift press starts the drag without a step.
    r.clearHost();
    w.mouseDown(40, 17, kLButton | kShift);
    w.mouseMove(40, 7, kLButton | kShift);
    w.mouseUp(40, 7, kLButton | kShift);
    // Pressing with Shift held, then moving 10 up, adds 10 / 4000 = 0.0025.
    EXPECT_FLOAT_EQ(text->getValue(), 0.5025f);
    EXPECT_EQ(r.gestures(), oneGesture(kGain));
}

TEST(CompText, WheelAndResetsAreOneGestureEach) {
    ControlRig r;
    auto* text = addText(r, kGain, 0.5f);
    text->setWheelInc(4.0f);
    // The rectangle covers columns 10 to 79 and rows 10 to 23, so (10, 23) is still inside. With
    // an increment of 4, one notch takes 0.5 to 0.54.
    EXPECT_TRUE(r.window().wheel(10, 23, 1.0f)); // the corner pixel of the view
    EXPECT_FLOAT_EQ(r.plug().getParameter(kGain), 0.54f);
    EXPECT_EQ(r.gestures(), oneGesture(kGain));
    // Column 81 lies past the right edge, so the wheel is refused.
    EXPECT_FALSE(text->onWheel(CPoint(81, 15), 1.0f, 0));
    text->setDefaultValue(0.25f);
    // Alt and Control presses each reset to the default as one gesture carrying only 0.25.
    for (const CButtonState modifier : {kAlt, kControl}) {
        r.set(kGain, 0.9f);
        r.window().mouseDown(40, 17, kLButton | modifier);
        r.window().mouseUp(40, 17, kLButton | modifier);
        EXPECT_EQ(r.plug().getParameter(kGain), 0.25f);
        EXPECT_EQ(r.hostLog(), oneGesture(kGain, "0.25"));
        EXPECT_EQ(text->getText(), displayOf(r, kGain));
    }
    // An Apple-key press is left unimplemented and a right press unhandled. Neither hides the
    // cursor.
    EXPECT_EQ(text->onMouseDown(CPoint(40, 17), kLButton | kApple), kMouseEventNotImplemented);
    EXPECT_EQ(text->onMouseDown(CPoint(40, 17), kRButton), kMouseEventNotHandled);
    EXPECT_TRUE(r.cursorShown());
}

TEST(CompText, TypedValueWithReturnIsSetAsOneGesture) {
    ControlRig r;
    auto* text = addText(r, kGain, 0.5f);
    CHeadlessWindow& w = r.window();
    // A double click: the first press is an ordinary drag of no distance.
    w.click(40, 17);
    w.click(40, 17, kLButton | kDoubleClick);
    ASSERT_TRUE(text->isEntryOpen());
    EXPECT_EQ(r.frame().getFocusView(), text);
    EXPECT_EQ(text->getEntryText(), displayOf(r, kGain));
    // Forty backspaces are taken to clear the whole display text before the new value is typed.
    for (int i = 0; i < 40; ++i)
        w.pressKey(VKEY_BACK);
    w.typeText("0.75");
    w.pressKey(VKEY_RETURN);
    EXPECT_FALSE(text->isEntryOpen());
    EXPECT_EQ(r.plug().getParameter(kGain), 0.75f);
    EXPECT_EQ(text->getValue(), 0.75f);
    EXPECT_EQ(text->getText(), displayOf(r, kGain));
    const Log g = r.gestures();
    // Two gesture pairs: the first comes from the plain click before the double click, the second
    // from the entry.
    EXPECT_EQ(g, (Log{"begin 17", "end 17", "begin 17", "end 17"}));
    for (const std::string& s : r.hostLog()) {
        // rfind at 0 is a prefix test, so every automate request must carry 0.75.
        if (s.rfind("automate", 0) == 0) {
            EXPECT_EQ(s, "automate 17 0.75");
        }
    }
    EXPECT_TRUE(r.cursorShown());
}

TEST(CompText, LeavingTheEntryWithoutReturnRestoresTheDisplayText) {
    ControlRig r;
    auto* text = addText(r, kGain, 0.5f);
    const std::string shown = text->getText();
    ASSERT_EQ(shown, displayOf(r, kGain));
    CHeadlessWindow& w = r.window();
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        r.clearHost();
        w.mouseDown(40, 17, kLButton | kDoubleClick);
        ASSERT_TRUE(text->isEntryOpen());
        w.typeText("9");
        if (escape)
            w.pressKey(VKEY_ESCAPE);
        else
            w.click(300, 300); // a press elsewhere closes the entry
        EXPECT_FALSE(text->isEntryOpen());
        EXPECT_EQ(text->getText(), shown);
        EXPECT_EQ(r.plug().getParameter(kGain), 0.5f);
        // The double click still opened and closed a gesture, even though no value changed.
        EXPECT_EQ(r.hostLog(), oneGesture(kGain));
        // The restored text leaves the view marked for redraw.
        EXPECT_TRUE(text->isDirty());
    }
}

TEST(CompText, ADoubleClickOnTheOpenEntryFallsThroughToTheDrag) {
    ControlRig r;
    auto* text = addText(r, kGain, 0.5f);
    r.window().mouseDown(40, 17, kLButton | kDoubleClick);
    ASSERT_EQ(r.frame().getFocusView(), text);
    // The second double click is handled as a drag press while the entry stays open.
    EXPECT_EQ(text->onMouseDown(CPoint(40, 17), kLButton | kDoubleClick), kMouseEventHandled);
    text->onMouseMoved(CPoint(40, 13), kLButton);
    // 4 pixels up (17 to 13) out of 400 add 0.01.
    EXPECT_FLOAT_EQ(text->getValue(), 0.51f);
    text->onMouseUp(CPoint(40, 13), kLButton);
    r.frame().setFocusView(nullptr);
    EXPECT_FALSE(text->isEntryOpen());
    // The drag's gesture nests inside the entry's, and the entry's ends only when focus is taken
    // away.
    EXPECT_EQ(r.gestures(), (Log{"begin 17", "begin 17", "end 17", "end 17"}));
}

TEST(CompText, TakenOutOfItsFrameMidEntryOrDragItEndsTheGesture) {
    for (const bool entry : {false, true}) {
        SCOPED_TRACE(entry);
        ControlRig r;
        auto* text = addText(r, kGain, 0.5f);
        r.window().mouseDown(40, 17, entry ? kLButton | kDoubleClick : kLButton);
        EXPECT_EQ(text->isEntryOpen(), entry);
        // Removal and rebuilding the registry must end the open gesture, show the cursor again and
        // clear focus, whether a drag or an entry was running.
        r.frame().removeView(text);
        r.editor().rebuildControlRegistry();
        EXPECT_EQ(r.gestures(), oneGesture(kGain));
        EXPECT_TRUE(r.cursorShown());
        EXPECT_EQ(r.frame().getFocusView(), nullptr);
    }
}

TEST(CompText, ValuesFromOutsideStayInRangeAndRefreshTheText) {
    ControlRig r;
    auto* text = addText(r, kGain, 0.5f);
    r.set(kGain, 0.25f);
    EXPECT_EQ(text->getText(), displayOf(r, kGain));
    text->setValue(std::numeric_limits<float>::quiet_NaN());
    // A NaN leaves the previous value of 0.25 in place.
    EXPECT_EQ(text->getValue(), 0.25f);
    text->setValue(-3.0f);
    // A negative value is clamped to the bottom of the range.
    EXPECT_EQ(text->getValue(), 0.0f);
    // Without an editor the text stays as it is.
    CCompText display(kTextRect, nullptr, kGain, getCachedBitmap(101), nullptr, false);
    display.setText("abc");
    display.setValue(0.7f);
    EXPECT_STREQ(display.getText(), "abc");
}

TEST(CompText, CopiesItsBackgroundFromARaster) {
    ControlRig r;
    auto* text = r.add(new CCompText(kTextRect, nullptr, kGain, getCachedBitmap(102), nullptr, true));
    CDIB source(100, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            uint8_t* p = source.getPixels() + y * source.getStride() + x * 4;
            // Byte 0 holds x, byte 1 holds y and byte 2 holds 5, so the expected colour {5, y, x}
            // shows byte 0 read as blue.
            p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 5;
        }
    text->copyBackgroundFrom(&source);
    r.editor().idle(); // copying asks for no redraw
    text->setDirty();
    r.editor().idle();
    // The empty text shows the source's pixels under the view.
    for (const CPoint p : {CPoint(10, 10), CPoint(79, 23), CPoint(45, 17)}) {
        // The view at (10, 10) shows source pixel (10, 10), so the source is read at the view's
        // own frame coordinates.
        EXPECT_EQ(kittest::pixel(r.window().getShown(), p.x, p.y), (kittest::Rgb{5, p.y, p.x}));
    }
}

TEST(CompTextG, GreyedItShowsOnlyItsBackgroundAndLetsClicksAndTheWheelPass) {
    ControlRig r;
    auto* below = r.add(new kittest::ProbeView(kTextRect, kBlackCColor));
    auto* text = addText<CCompTextG>(r, kTDRelease, 0.5f);
    text->setWheelInc(4.0f);
    r.editor().idle();
    // Number and unit inks mix, so the whole field reads other.
    EXPECT_EQ(inkBetween(r.window(), 0, 70), Ink::other); // number and unit
    text->setGreyed(true);
    r.editor().idle();
    EXPECT_EQ(inkBetween(r.window(), 0, 70), Ink::none);
    r.clearHost();
    r.window().click(40, 17);
    // While greyed, the click passes to the probe view underneath.
    EXPECT_EQ(below->events, (std::vector<std::string>{"down", "up"}));
    EXPECT_FALSE(text->onWheel(CPoint(40, 17), 1.0f, 0));
    // Neither the click nor the refused wheel reached the host.
    EXPECT_TRUE(r.hostLog().empty());
    text->setGreyed(false);
    EXPECT_TRUE(text->onWheel(CPoint(40, 17), 1.0f, 0));
    EXPECT_FLOAT_EQ(r.plug().getParameter(kTDRelease), 0.54f);
}
