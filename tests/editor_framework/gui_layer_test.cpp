/*
 * Builds a small headless editor of nested containers, a highlight-capable control, a kick button
 * and probe views, then checks what the frame renders and how it routes mouse and wheel events.
 * Each test makes an Editor, whose constructor assembles the view tree and runs one idle pass.
 * render() idles again, saves the headless window to a temporary PNG and reads it back through
 * libpng, so pixel checks compare real output against the colour constants. Event tests drive the
 * headless window with down, move, up and wheel calls and read what the Recorder, the host
 * callback and the ProbeView children logged, with points in each child's parent coordinates. The
 * remaining tests cover hide state, raster ownership across copies and removal, the iControl
 * wrapper and the highlight palette arithmetic.
 */
#include "editor_framework/cdib.h"
#include "editor_framework/cg_frame.h"
#include "editor_framework/cg_view_container.h"
#include "editor_framework/highlight_control.h"
#include "editor_framework/icontrol_wrapper.h"
#include "editor_framework/ivst_frame_callback_interface.h"
#include "editor_framework/ncontrol.h"
#include "platform/vstgui/cbutton.h"
#include "platform/vstgui/cknob.h"
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace kittest;

namespace {

// Frame background; in a render every pixel not covered by a visible child shows this, which is
// how the hidden container's area is checked.
constexpr CColor kFrameBack = {30, 30, 30, 255};
// Lamp::draw paints every pixel of its raster this grey before the outline goes on, so pixels the
// outline skips read back as this colour.
constexpr CColor kLampColour = {90, 90, 90, 255};

// Fills a blank raster with one colour.
CDIB* solid(int w, int h, const CColor& c) {
    // The caller gets the raster with its first reference and must forget() it once a frame,
    // container or control holds it; only the first three bytes of each pixel are written.
    auto* dib = new CDIB(w, h);
    for (int i = 0; i < w * h; ++i) {
        // Pixels are four bytes in blue, green, red order, and the loop assumes rows of exactly w
        // * 4 bytes.
        uint8_t* p = dib->getPixels() + i * 4;
        p[0] = c.blue;
        p[1] = c.green;
        p[2] = c.red;
    }
    return dib;
}

// A drawn control with the highlight mix-in: the ancestor background, a grey body, the outlines.
class Lamp : public nControl, public CHighlightControl {
public:
    using nControl::nControl;
    // The order matters: the flat body goes to the context first and drawHighlight paints over it,
    // so the outline is never covered by the body.
    void draw(CDrawContext* context) override {
        for (int i = 0; i < width * height; ++i) {
            uint8_t* p = drawDib->getPixels() + i * 4;
            p[0] = kLampColour.blue;
            p[1] = kLampColour.green;
            p[2] = kLampColour.red;
        }
        drawDib->draw(context, size);
        drawHighlight(context, size);
    }
    // Expose the nControl rasters so the copy test can compare a copy's rasters with the
    // original's.
    CDIB* drawRaster() const { return drawDib; }
    CDIB* backgroundRaster() const { return backgroundDib; }
    // The copy test expects different rasters in the copy, so this relies on the copied nControl
    // base making its own.
    CView* newCopy() const override { return new Lamp(*this); }
};

// PNG pixels read back from a file.
struct Png {
    // If the file cannot be opened, width and height stay 0; if decoding fails, the pixel vector
    // is cleared while the sizes keep the header's values.
    explicit Png(const std::string& path) {
        png_image image;
        // libpng's simplified API needs a zeroed png_image with its version set before begin_read.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return;
        // Asks libpng to convert to packed 8-bit RGB, three bytes per pixel, which the buffer size
        // and at() both assume.
        image.format = PNG_FORMAT_RGB;
        width = static_cast<int>(image.width);
        height = static_cast<int>(image.height);
        rgb.resize(static_cast<std::size_t>(width) * height * 3);
        // Row stride 0 tells libpng to use the minimum stride for the format, matching the width *
        // 3 rows at() indexes.
        if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
            rgb.clear();
    }
    Rgb at(int x, int y) const {
        // Example: pixel (2, 1) of a 200-wide image starts at byte (1 * 200 + 2) * 3 = 606.
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

// The test editor: a CGFrame of 200 x 150 holding
//   a lamp at (10, 10)-(30, 20);
//   container A at (20, 30)-(120, 110) on a blue raster, with a kick button at (5, 5)-(25, 25)
//   (red off frame, green on frame) and an nCGViewContainer at (50, 40)-(90, 70) holding a
//   white probe at (2, 2)-(6, 6);
//   hidden container B at (130, 30)-(190, 90) on a yellow raster with a magenta probe.
struct Editor {
    // Declared first, so the headless scope is set up before every other member and torn down
    // after all of them.
    HeadlessScope scope;
    Recorder recorder;
    CGFrame frame{CRect(0, 0, 200, 150), nullptr, &recorder};
    // The frame and containers take these views through addView; the fixture keeps raw pointers
    // only for checks.
    Lamp* lamp = new Lamp(CRect(10, 10, 30, 20), &recorder, 1);
    CGViewContainer* a;
    CKickButton* kick;
    nCGViewContainer* inner;
    ProbeView* innerProbe = new ProbeView(CRect(2, 2, 6, 6), kWhiteCColor);
    CGViewContainer* b;
    ProbeView* hiddenProbe = new ProbeView(CRect(5, 5, 15, 15), kMagentaCColor);

    Editor() {
        frame.setBackgroundColor(kFrameBack);
        frame.addView(lamp);

        CDIB* blue = solid(100, 80, kBlueCColor);
        a = new CGViewContainer(CRect(20, 30, 120, 110), &frame, blue);
        blue->forget(); // the container holds it
        // The button strip is two 20-pixel frames stacked: rows 0 to 19 stay red (off), while
        // pixels 400 to 799 (rows 20 to 39) become green (on), matching the frame height of 20
        // passed below.
        CDIB* strip = solid(20, 40, kRedCColor);
        for (int i = 20 * 20; i < 20 * 40; ++i) {
            strip->getPixels()[i * 4 + 1] = 255; // the lower (on) frame green
            strip->getPixels()[i * 4 + 2] = 0;
        }
        // Tag 4 is what the recorder logs as "begin 4" and what the host callback reports for a
        // click on the button.
        kick = new CKickButton(CRect(5, 5, 25, 25), &recorder, 4, 20, strip);
        strip->forget();
        a->addView(kick);
        frame.addView(a);
        // The last argument false leaves it shown; the ownership test passes true and gets a
        // hidden container.
        inner = new nCGViewContainer(CRect(50, 40, 90, 70), &frame, false);
        a->addView(inner); // attached now: its raster takes A's pixels under it
        inner->addView(innerProbe);

        CDIB* yellow = solid(60, 60, kYellowCColor);
        b = new CGViewContainer(CRect(130, 30, 190, 90), &frame, yellow);
        yellow->forget();
        b->addView(hiddenProbe);
        // Hidden before it joins the frame, so no idle pass draws it or its probe, which the
        // picture test checks through hiddenProbe->draws.
        b->setHide(true);
        frame.addView(b);
        frame.idle();
    }

    // What the window shows, through a PNG file.
    Png render() {
        // Idles first so views marked dirty since the last pass are redrawn before the snapshot.
        frame.idle();
        // Naming the file by this object's address keeps two live Editors from writing the same
        // file.
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("gui_layer_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".png"))
                                     .string();
        // After a failed save the Png below has zero size, so the callers' size assertions fail
        // instead of reading pixels.
        EXPECT_TRUE(headless(frame).savePng(path.c_str()));
        Png png(path);
        std::remove(path.c_str());
        return png;
    }
};

// Stands in for the plugin host: getTagAtPoint reports the tag of the control under a point, and
// frameEvent logs each (kind, value) pair and answers takesClicks, which decides whether the host
// keeps the click.
class HostCallback : public iVSTFrameCallbackInterface {
public:
    explicit HostCallback(CFrame& frame) : frame(frame) {}
    void getTagAtPoint(int32_t x, int32_t y, int32_t* tag) override {
        // Leaves *tag unchanged when nothing, or no CControl, is under the point.
        if (auto* control = dynamic_cast<CControl*>(frame.getViewAt(CPoint(x, y), true)))
            *tag = control->getTag();
    }
    bool frameEvent(int32_t kind, int32_t value) override {
        events.push_back({kind, value});
        return takesClicks;
    }
    CFrame& frame;
    bool takesClicks = true;
    std::vector<std::pair<int32_t, int32_t>> events;
};

} // namespace

TEST(GuiLayerPicture, ShowsChildrenInPlaceNothingHiddenAndTheHighlightOutlines) {
    Editor e;
    // The outline takes the passed colour: palette entry 1 would be blue, yet the render expects
    // red.
    e.lamp->setHighlight(1, kRedCColor);
    e.lamp->setDirty();
    const Png png = e.render();
    ASSERT_EQ(png.width, 200);
    ASSERT_EQ(png.height, 150);

    // Children at their parent-relative places.
    EXPECT_EQ(png.at(0, 0), rgb(kFrameBack));
    EXPECT_EQ(png.at(20, 30), rgb(kBlueCColor));
    EXPECT_EQ(png.at(25, 35), rgb(kRedCColor)); // the kick button's off frame at 20 + 5, 30 + 5
    // The button's last pixel at 25 + 19, 35 + 19; one further on is container A's blue again.
    EXPECT_EQ(png.at(44, 54), rgb(kRedCColor));
    EXPECT_EQ(png.at(45, 55), rgb(kBlueCColor));
    EXPECT_EQ(png.at(72, 72), rgb(kWhiteCColor)); // 20 + 50 + 2, 30 + 40 + 2
    EXPECT_EQ(png.at(71, 71), rgb(kBlueCColor));  // the inner container shows A's pixels under it
    // Nothing of the hidden container or its child.
    for (int y = 30; y < 90; ++y)
        for (int x = 130; x < 190; ++x) {
            ASSERT_EQ(png.at(x, y), rgb(kFrameBack)) << x << "," << y;
        }
    // draws counts calls to the probe's draw, so 0 shows the hidden container never drew it at
    // all.
    EXPECT_EQ(e.hiddenProbe->draws, 0);

    // The highlight: a closed outline through (10, 10), (28, 10), (28, 18), (10, 18).
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {10, 10}, {28, 10}, {28, 18}, {10, 18}, {19, 10}, {28, 14}, {19, 18}, {10, 14}}) {
        EXPECT_EQ(png.at(x, y), rgb(kRedCColor)) << x << "," << y;
    }
    EXPECT_EQ(png.at(11, 11), rgb(kLampColour));
    EXPECT_EQ(png.at(29, 19), rgb(kLampColour)); // the outline stops two short of right and bottom

    // Selected too: the outline and an inner ring (11, 11)..(27, 17) in the selection colour.
    e.lamp->setSelection(1, CHighlightControl::selectionStyleColour(0));
    e.lamp->setDirty();
    const Png selected = e.render();
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {10, 10}, {28, 18}, {11, 11}, {27, 11}, {27, 17}, {11, 17}, {19, 11}, {27, 14}}) {
        EXPECT_EQ(selected.at(x, y), rgb(kCyanCColor)) << x << "," << y;
    }
    // One pixel inside the inner ring is still the body, so selection adds exactly one extra
    // one-pixel ring.
    EXPECT_EQ(selected.at(12, 12), rgb(kLampColour));
    EXPECT_EQ(selected.at(26, 16), rgb(kLampColour));

    // Shown again, the hidden container appears and draws its child.
    e.b->setHide(false);
    const Png shown = e.render();
    EXPECT_EQ(shown.at(130, 30), rgb(kYellowCColor));
    EXPECT_EQ(shown.at(136, 36), rgb(kMagentaCColor));
}

TEST(GuiLayerEvents, AClickReachesAControlUnderAContainerInItsParentsCoordinates) {
    Editor e;
    auto* probe = new ProbeView(CRect(60, 5, 80, 25), kGreenCColor);
    e.a->addView(probe);
    // Frame point (85, 40) is (65, 10) in A, inside the probe's (60, 5)-(80, 25); the move and up
    // go to the same probe that took the down.
    headless(e.frame).mouseDown(85, 40);
    headless(e.frame).mouseMove(86, 42, kLButton);
    headless(e.frame).mouseUp(86, 42);
    EXPECT_EQ(probe->events, (std::vector<std::string>{"down", "moved", "up"}));
    EXPECT_EQ(probe->points[0], CPoint(65, 10)); // 85 - 20, 40 - 30
    EXPECT_EQ(probe->points[2], CPoint(66, 12));

    // The container's hit test takes its right and bottom edges; hidden, it takes nothing.
    EXPECT_TRUE(e.a->hitTest(CPoint(120, 110)));
    EXPECT_TRUE(e.a->hitTest(CPoint(20, 30)));
    EXPECT_FALSE(e.a->hitTest(CPoint(121, 110)));
    EXPECT_FALSE(e.a->hitTest(CPoint(120, 111)));
    // B's rectangle contains (140, 40), but while hidden its hit test, mouse and wheel handlers
    // all decline.
    EXPECT_FALSE(e.b->hitTest(CPoint(140, 40)));
    EXPECT_EQ(e.b->onMouseDown(CPoint(140, 40), kLButton), kMouseEventNotHandled);
    EXPECT_FALSE(e.b->onWheel(CPoint(140, 40), 1.0f, 0));
    headless(e.frame).click(140, 40);
    EXPECT_TRUE(e.hiddenProbe->events.empty());
}

TEST(GuiLayerEvents, AClickTheHostTakesReachesNoControl) {
    Editor e;
    HostCallback host(e.frame);
    e.frame.setFrameCallback(&host);
    // (30, 40) is (10, 10) in A, on the kick button; with takesClicks true the frame gives the
    // click to the host and asks for no move or up events.
    EXPECT_EQ(e.frame.onMouseDown(CPoint(30, 40), kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    headless(e.frame).mouseDown(30, 40);
    headless(e.frame).mouseMove(31, 41, kLButton);
    headless(e.frame).mouseUp(31, 41);
    // No edit reached the recorder and the button kept 0, so the move and up after a host-taken
    // down went nowhere.
    EXPECT_TRUE(e.recorder.log.empty());
    EXPECT_EQ(e.kick->getValue(), 0.0f);
    // One event per down, the direct onMouseDown and the headless one, each with kind 0 and the
    // button's tag 4 from getTagAtPoint.
    EXPECT_EQ(host.events, (std::vector<std::pair<int32_t, int32_t>>{{0, 4}, {0, 4}}));

    // Declined, the click goes on to the control; with no control under the point the host is
    // not asked.
    host.takesClicks = false;
    headless(e.frame).click(30, 40);
    EXPECT_EQ(e.recorder.log.front(), "begin 4");
    host.events.clear();
    // (5, 140) lies on the bare frame, outside every child.
    headless(e.frame).click(5, 140);
    EXPECT_TRUE(host.events.empty());
}

TEST(GuiLayerEvents, ADragBracketsItsChangesWithBeginAndEndEdit) {
    Editor e;
    auto* knob = new CKnob(CRect(10, 40, 40, 70), &e.recorder, 9, nullptr, nullptr);
    e.a->addView(knob);
    // The expected log shows each 10-pixel upward move adding 0.05: 0.05 after the first, 0.1
    // after the second.
    e.recorder.knobMode = kLinearMode;
    e.frame.idle();
    // (45, 85) is (25, 55) in A, inside the knob's (10, 40)-(40, 70).
    headless(e.frame).mouseDown(45, 85);
    headless(e.frame).mouseMove(45, 75, kLButton);
    headless(e.frame).mouseMove(45, 65, kLButton);
    headless(e.frame).mouseUp(45, 65);
    EXPECT_EQ(e.recorder.log, (std::vector<std::string>{"begin 9", "changed 9 0.05", "changed 9 0.1", "end 9"}));
}

TEST(GuiLayerEvents, TheWheelReachesTheFocusViewOrTheViewUnderThePointerEvenWhileDragging) {
    Editor e;
    auto* probe = new ProbeView(CRect(60, 5, 80, 25), kGreenCColor);
    e.a->addView(probe);
    EXPECT_TRUE(headless(e.frame).wheel(85, 40, 1.0f));
    EXPECT_EQ(probe->wheelDistance, 1.0f);
    EXPECT_EQ(probe->points.back(), CPoint(65, 10));

    // Unlike the kit frame, the wheel still arrives while a button is held on a view.
    headless(e.frame).mouseDown(85, 40);
    EXPECT_TRUE(headless(e.frame).wheel(85, 40, 1.0f));
    headless(e.frame).mouseUp(85, 40);
    EXPECT_EQ(probe->wheelDistance, 2.0f);

    e.frame.setFocusView(e.innerProbe);
    EXPECT_TRUE(headless(e.frame).wheel(5, 140, -1.0f));
    EXPECT_EQ(e.innerProbe->wheelDistance, -1.0f);
    // The inner container's frame offset is 20 + 50 and 30 + 40, so 70 on both axes.
    EXPECT_EQ(e.innerProbe->points.back(), CPoint(5 - 70, 140 - 70)); // in its parent's coordinates

    e.frame.setFocusView(nullptr);
    EXPECT_FALSE(headless(e.frame).wheel(140, 40, 1.0f)); // over the hidden container
    EXPECT_EQ(e.hiddenProbe->wheelDistance, 0.0f);
}

TEST(GuiLayerContainers, SetHideSwitchesTheVisibleStateAndMarksTheContainerDirty) {
    Editor e;
    EXPECT_TRUE(e.b->isHidden());
    EXPECT_FALSE(e.b->isVisible());
    EXPECT_EQ(e.frame.getViewAt(CPoint(140, 40), true), nullptr);
    // Clearing the flag first shows that setHide itself marks the container dirty.
    e.b->setDirty(false);
    e.b->setHide(false);
    EXPECT_TRUE(e.b->isVisible());
    EXPECT_TRUE(e.b->isDirty());
    EXPECT_EQ(e.frame.getViewAt(CPoint(140, 40), true), e.hiddenProbe);

    // The child list is the kit's.
    int n = 0;
    // Walks the frame's own linked child list: the lamp, A and B, but not views nested inside A or
    // B.
    for (CCView* entry = e.frame.getFirstChildEntry(); entry; entry = entry->pNext)
        ++n;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(e.a->getFirstChildEntry()->pView, e.kick);
}

TEST(GuiLayerContainers, TheOwnRasterBackgroundLivesAndDiesWithItsContainer) {
    HeadlessScope scope;
    CGFrame frame(CRect(0, 0, 50, 50), nullptr, nullptr);
    CDIB* back = solid(50, 50, kGreenCColor);
    frame.setBackground(back);
    back->forget();
    // Passing true makes the container hidden, with its own raster serving as its background.
    auto* container = new nCGViewContainer(CRect(10, 10, 30, 20), &frame, true);
    EXPECT_TRUE(container->isHidden());
    EXPECT_EQ(container->getBackground(), container->getRaster());
    EXPECT_EQ(container->getRaster()->getNbReference(), 1); // the kit took no reference
    // Attaching copies the frame's green background under the container into the container's
    // raster.
    frame.addView(container);
    EXPECT_EQ(pixel(*container->getRaster(), 0, 0), rgb(kGreenCColor));
    frame.removeView(container); // freed once (the address sanitizer run checks)
}

TEST(GuiLayerControls, CopiesOfDrawnControlsOwnTheirRasters) {
    auto* lamp = new Lamp(CRect(0, 0, 4, 3), nullptr, 5);
    // Marks the original's background so the copy can be shown to hold the same content in its own
    // raster.
    lamp->backgroundRaster()->getPixels()[0] = 42;
    auto* copy = static_cast<Lamp*>(lamp->newCopy());
    EXPECT_NE(copy->backgroundRaster(), lamp->backgroundRaster());
    EXPECT_NE(copy->drawRaster(), lamp->drawRaster());
    EXPECT_EQ(copy->backgroundRaster()->getPixels()[0], 42);
    EXPECT_EQ(copy->getTag(), 5);
    // Releasing the original must leave the copy's raster alive and unchanged.
    lamp->forget();
    EXPECT_EQ(copy->backgroundRaster()->getPixels()[0], 42); // still the copy's
    copy->forget();
}

TEST(GuiLayerControls, AWrapperStandsForItsIControl) {
    struct Page : iControl {
        Page() : iControl(509, CRect(1, 2, 3, 4)) {}
        void setDirty(bool val) override { dirty = val; }
        bool dirty = false;
    } page;
    // The wrapper forwards tag, size, value and dirty state to page, which lives on the stack and
    // outlives both the wrapper and its copy.
    iControlWrapper wrapper(&page);
    EXPECT_EQ(wrapper.getViewSize(), CRect(1, 2, 3, 4));
    EXPECT_EQ(wrapper.getTag(), 509);
    wrapper.setValue(3.0f);
    EXPECT_EQ(page.getValue(), 3.0f);
    EXPECT_EQ(wrapper.getValue(), 3.0f);
    wrapper.setDirty(true);
    EXPECT_TRUE(page.dirty);
    EXPECT_TRUE(wrapper.isTypeOf("CControl"));
    EXPECT_TRUE(wrapper.isTypeOf("iControlWrapper"));
    EXPECT_TRUE(wrapper.isTypeOf("CView"));
    EXPECT_FALSE(wrapper.isTypeOf("CKnob"));
    // The copy wraps the same page object, not a new one.
    CView* copy = wrapper.newCopy();
    EXPECT_EQ(static_cast<iControlWrapper*>(copy)->getWrapped(), &page);
    copy->forget();
}

TEST(GuiLayerControls, HighlightPaletteIndexIsTakenModuloFiveNonNegative) {
    // The index is taken modulo 5 and made non-negative: -1 gives 4 (black), -7 gives -2 then 3
    // (yellow), INT32_MIN gives -3 then 2 (green), INT32_MAX gives 2 (green).
    const std::pair<int32_t, CColor> cases[] = {
        {-1, kBlackCColor}, {0, kRedCColor},     {1, kBlueCColor},          {2, kGreenCColor},
        {3, kYellowCColor}, {4, kBlackCColor},   {9, kBlackCColor},         {-2, kYellowCColor},
        {-6, kBlackCColor}, {-7, kYellowCColor}, {INT32_MIN, kGreenCColor}, {INT32_MAX, kGreenCColor},
    };
    for (const auto& [index, colour] : cases) {
        EXPECT_EQ(CHighlightControl::highlightPaletteColour(index), colour) << index;
    }
    EXPECT_EQ(CHighlightControl::selectionStyleColour(0), kCyanCColor);
    EXPECT_EQ(CHighlightControl::selectionStyleColour(3), kMagentaCColor);
}
