/*
 * Drives a CFrame under the fixtures' headless window. A grey frame holds a blue container with a
 * red probe view and a hidden green one, and the tests read the window's shown bitmap and the
 * probes' recorded events. They check that children draw at parent-relative places and that idle
 * redraws and presents only what is dirty. They also check how presses, moves, wheel and keys are
 * routed: by hit testing in parent coordinates, to the view holding the mouse, or to the focus
 * view. Tree's constructor builds the views and runs one idle, so each test starts from a drawn
 * frame.
 */
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include "platform/vstgui/cview_container.h"

#include <gtest/gtest.h>

using namespace kittest;

namespace {

constexpr CColor kGrey = {60, 60, 60, 255};
constexpr CColor kBlue = {0, 0, 200, 255};

// A 100 x 80 frame with a container at (20, 10)-(70, 60) holding a red view at (5, 5)-(15, 15)
// and a hidden green one at (30, 30)-(40, 40).
struct Tree {
    HeadlessScope scope;
    Recorder recorder;
    CFrame frame{CRect(0, 0, 100, 80), nullptr, &recorder};
    // The container's rectangle is in frame coordinates, so its children's origin is (20, 10).
    CViewContainer* container = new CViewContainer(CRect(20, 10, 70, 60), &frame);
    ProbeView* red = new ProbeView(CRect(5, 5, 15, 15), kRedCColor);
    ProbeView* hidden = new ProbeView(CRect(30, 30, 40, 40), kGreenCColor);

    Tree() {
        frame.setBackgroundColor(kGrey);
        container->setBackgroundColor(kBlue);
        container->addView(red);
        container->addView(hidden);
        // Hidden before the first idle, so it is never drawn.
        hidden->setVisible(false);
        frame.addView(container);
        frame.idle();
    }
    const CBitmap& shown() { return headless(frame).getShown(); }
};

} // namespace

TEST(KitFrame, ComposesChildrenAtParentRelativePlacesAndSkipsHiddenViews) {
    Tree t;
    EXPECT_EQ(pixel(t.shown(), 0, 0), rgb(kGrey));
    EXPECT_EQ(pixel(t.shown(), 20, 10), rgb(kBlue));
    EXPECT_EQ(pixel(t.shown(), 25, 15), rgb(kRedCColor)); // 20 + 5, 10 + 5
    // The last red pixel: 25 plus 10 minus 1.
    EXPECT_EQ(pixel(t.shown(), 34, 24), rgb(kRedCColor));
    EXPECT_EQ(pixel(t.shown(), 35, 25), rgb(kBlue)); // right and bottom edges excluded
    // The hidden view sits at container (30, 30), which is frame (50, 40) to (60, 50).
    EXPECT_EQ(pixel(t.shown(), 55, 45), rgb(kBlue)); // where the hidden view would be
    EXPECT_EQ(t.hidden->draws, 0);
    // With true the deepest visible view is found and the hidden one is skipped; with false only
    // the frame's direct child comes back.
    EXPECT_EQ(t.frame.getViewAt(CPoint(55, 45), true), t.container);
    EXPECT_EQ(t.frame.getViewAt(CPoint(25, 15), true), t.red);
    EXPECT_EQ(t.frame.getViewAt(CPoint(25, 15), false), t.container);

    // Shown again it is drawn at its place on the next idle, and the window shows it.
    t.hidden->setVisible(true);
    t.frame.idle();
    EXPECT_EQ(pixel(t.shown(), 55, 45), rgb(kGreenCColor));
    EXPECT_EQ(t.frame.getViewAt(CPoint(55, 45), true), t.hidden);
}

TEST(KitFrame, IdleRedrawsOnlyWhatIsDirty) {
    Tree t;
    CFrame& frame = t.frame;
    auto* blue = new ProbeView(CRect(80, 60, 90, 70), kBlue);
    frame.addView(blue);
    frame.idle();
    // Counts reset after the first full draw.
    t.red->draws = blue->draws = 0;
    const int presents = headless(frame).getPresentCount();

    frame.idle(); // nothing dirty: nothing drawn or shown
    EXPECT_EQ(t.red->draws + blue->draws, 0);
    // An unchanged present count means the window was given no new image.
    EXPECT_EQ(headless(frame).getPresentCount(), presents);

    blue->colour = kYellowCColor;
    blue->setDirty();
    frame.idle();
    EXPECT_EQ(blue->draws, 1);
    EXPECT_EQ(t.red->draws, 0);
    EXPECT_EQ(pixel(t.shown(), 85, 65), rgb(kYellowCColor));

    // A removed view's place shows what lies below it.
    frame.removeView(blue);
    // (85, 65) lies outside the container, so the frame's grey background shows there.
    frame.idle();
    EXPECT_EQ(pixel(t.shown(), 85, 65), rgb(kGrey));
}

TEST(KitFrame, MouseEventsReachTheViewInItsParentsCoordinates) {
    struct Case {
        CMouseEventResult answer;
        std::vector<std::string> events;
    };
    // A handled press gets the whole gesture; the other two answers stop after down.
    const Case cases[] = {
        {kMouseEventHandled, {"down", "moved", "up"}},
        {kMouseDownEventHandledButDontNeedMovedOrUpEvents, {"down"}},
        {kMouseEventNotHandled, {"down"}},
    };
    for (const Case& c : cases) {
        Tree t;
        t.red->answer = c.answer;
        CHeadlessWindow& window = headless(t.frame);
        window.mouseDown(26, 17);
        window.mouseMove(40, 30, kLButton);
        window.mouseUp(41, 31);
        EXPECT_EQ(t.red->events, c.events);
        ASSERT_FALSE(t.red->points.empty());
        // (26, 17) minus the container origin (20, 10).
        EXPECT_EQ(t.red->points[0], CPoint(6, 7));
        if (c.events.size() == 3) {
            // Moves outside the red view still reach it while it holds the mouse: (40, 30) and
            // (41, 31) minus (20, 10).
            EXPECT_EQ(t.red->points[1], CPoint(20, 20));
            EXPECT_EQ(t.red->points[2], CPoint(21, 21));
        }
    }
}

TEST(KitFrame, APressNotHandledGoesToTheViewBelowAndHiddenViewsGetNothing) {
    Tree t;
    // Added last, it lies over the red view at the same place and refuses the press.
    auto* over = new ProbeView(CRect(5, 5, 15, 15), kGreenCColor, kMouseEventNotHandled);
    t.container->addView(over);
    headless(t.frame).click(26, 16);
    EXPECT_EQ(over->events, std::vector<std::string>{"down"});
    // The red view below took the press, so it also gets the release.
    EXPECT_EQ(t.red->events, (std::vector<std::string>{"down", "up"}));

    headless(t.frame).click(55, 45); // over the hidden view
    EXPECT_TRUE(t.hidden->events.empty());

    // A mouse-disabled view is passed over too.
    t.red->events.clear();
    over->events.clear();
    t.red->setMouseEnabled(false);
    headless(t.frame).click(26, 16);
    EXPECT_TRUE(t.red->events.empty());
}

TEST(KitFrame, PointerEntersAndLeavesEveryViewOnItsWay) {
    Tree t;
    CHeadlessWindow& window = headless(t.frame);
    window.mouseMove(26, 16);
    EXPECT_EQ(t.red->events, std::vector<std::string>{"entered"});
    // The pointer (26, 16) less the container origin.
    EXPECT_EQ(t.red->points.back(), CPoint(6, 6));
    window.mouseMove(27, 17);
    // A move that stays inside sends no second entered event.
    EXPECT_EQ(t.red->events.size(), 1u);
    window.mouseMove(60, 50);
    EXPECT_EQ(t.red->events, (std::vector<std::string>{"entered", "exited"}));
    window.mouseMove(26, 16);
    // Leaving the window ends the pointer's stay in the red view it had entered again.
    window.mouseExit();
    EXPECT_EQ(t.red->events.back(), "exited");
    EXPECT_TRUE(t.hidden->events.empty());
}

TEST(KitFrame, WheelGoesToTheFocusViewOrTheViewUnderThePointer) {
    Tree t;
    CHeadlessWindow& window = headless(t.frame);
    EXPECT_TRUE(window.wheel(26, 16, 1.0f));
    EXPECT_EQ(t.red->wheelDistance, 1.0f);
    EXPECT_EQ(t.red->points.back(), CPoint(6, 6));
    EXPECT_FALSE(window.wheel(55, 45, 1.0f)); // the hidden view takes nothing
    // (5, 5) is outside the container, where no view takes the wheel.
    EXPECT_FALSE(window.wheel(5, 5, 1.0f));   // nothing there

    auto* focus = new ProbeView(CRect(80, 60, 90, 70), kBlue);
    t.frame.addView(focus);
    t.frame.setFocusView(focus);
    // With a focus view set, the wheel goes to it wherever the pointer is, and the red view keeps
    // its earlier 1.
    EXPECT_TRUE(window.wheel(5, 5, -2.0f));
    EXPECT_EQ(focus->wheelDistance, -2.0f);
    EXPECT_EQ(t.red->wheelDistance, 1.0f);

    // The kit frame holds the wheel back while a view has the mouse.
    t.frame.setFocusView(nullptr);
    window.mouseDown(26, 16);
    // Refused between the down and the up on the red view.
    EXPECT_FALSE(window.wheel(26, 16, 1.0f));
    window.mouseUp(26, 16);
    EXPECT_TRUE(window.wheel(26, 16, 1.0f));
}

TEST(KitFrame, KeysGoToTheFocusViewAndAPressElsewhereEndsTheFocus) {
    struct FocusProbe : ProbeView {
        using ProbeView::ProbeView;
        void looseFocus() override { ++lost; }
        int lost = 0;
    };
    Tree t;
    auto* field = new FocusProbe(CRect(80, 60, 90, 70), kBlue);
    t.frame.addView(field);
    CHeadlessWindow& window = headless(t.frame);
    VstKeyCode key;
    key.character = 'a';
    // Returns -1 with no focus view and 1 once the focus view takes the key, which it logs as code
    // 97, the 'a'.
    EXPECT_EQ(window.keyDown(key), -1);
    t.frame.setFocusView(field);
    EXPECT_EQ(window.keyDown(key), 1);
    EXPECT_EQ(field->events.back(), "key 97");

    window.click(85, 65); // on the focus view: it keeps the focus
    EXPECT_EQ(t.frame.getFocusView(), field);
    window.click(26, 16);
    // A press on another view clears the focus, calls looseFocus once and still delivers the
    // press.
    EXPECT_EQ(t.frame.getFocusView(), nullptr);
    EXPECT_EQ(field->lost, 1);
    EXPECT_EQ(t.red->events.front(), "down");
}

TEST(KitFrame, AViewMayRemoveItselfWhileHandlingItsEvent) {
    struct SelfRemover : ProbeView {
        using ProbeView::ProbeView;
        CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override {
            ProbeView::onMouseDown(where, buttons);
            // The parent here is the frame, which the cast treats as a CViewContainer.
            static_cast<CViewContainer*>(getParentView())->removeView(this);
            return kMouseEventHandled;
        }
    };
    Tree t;
    auto* remover = new SelfRemover(CRect(80, 60, 90, 70), kBlue);
    t.frame.addView(remover);
    t.frame.setFocusView(remover);
    headless(t.frame).mouseDown(85, 65);
    // Only the container is left, and the focus that pointed at the removed view is cleared.
    EXPECT_EQ(t.frame.getNbViews(), 1);
    EXPECT_EQ(t.frame.getFocusView(), nullptr);
    headless(t.frame).mouseMove(86, 66, kLButton); // goes nowhere
    // The release must not reach the removed view either.
    headless(t.frame).mouseUp(86, 66);
}

TEST(KitFrame, ResizingKeepsTheFrameAndItsWindowInStep) {
    Tree t;
    // Wider and shorter than the original 100 by 80.
    EXPECT_TRUE(t.frame.setSize(120, 40));
    t.frame.idle();
    EXPECT_EQ(t.frame.getWidth(), 120);
    EXPECT_EQ(headless(t.frame).getShown().getWidth(), 120);
    EXPECT_EQ(headless(t.frame).getShown().getHeight(), 40);
    EXPECT_EQ(pixel(t.shown(), 25, 15), rgb(kRedCColor));
    // (110, 35) lies in the added width and is painted with the grey background.
    EXPECT_EQ(pixel(t.shown(), 110, 35), rgb(kGrey));
}
