/*
 * Checks nControlMouse's cursor hiding against a fake window system that logs each cursor request.
 * The fake installs itself as the window system for its lifetime, so each test creates it before
 * the control and lets it outlive the control, whose destructor still shows the cursor. The tests
 * pin down that repeated hide or show requests do nothing, that showing restores the position
 * saved at hiding, and that turning hiding off leaves the cursor alone.
 */
#include "editor_framework/ncontrol_mouse.h"
#include "platform/vstgui/headless/headless_window_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A window system whose cursor only records what is asked of it.
class FakeCursor : public CHeadlessWindowSystem {
public:
    // Installs the fake and restores the window system it replaced on destruction.
    FakeCursor() : previous(setWindowSystem(this)) {}
    ~FakeCursor() override { setWindowSystem(previous); }

    CPoint getCursorPosition() override {
        calls.push_back("get");
        return position;
    }
    void setCursorPosition(const CPoint& p) override {
        calls.push_back("set " + std::to_string(p.x) + "," + std::to_string(p.y));
        position = p;
    }
    void showCursor(bool show) override { calls.push_back(show ? "show" : "hide"); }

    CPoint position{100, 200};
    std::vector<std::string> calls;

private:
    CWindowSystem* previous;
};

using Calls = std::vector<std::string>;

} // namespace

TEST(nControlMouse, HidesOnceAndPutsTheCursorBackWhereTheDragBegan) {
    FakeCursor cursor;
    nControlMouse control;
    control.setCursorShown(false, true);
    cursor.position = CPoint(300, 50);   // the pointer moves while hidden
    control.setCursorShown(false, true); // a second hide request changes nothing
    EXPECT_TRUE(control.isCursorHidden());
    control.setCursorShown(true, true);
    control.setCursorShown(true, true); // nor does a second show
    // One get saves (100, 200) at hiding, and showing puts the cursor back there although the
    // pointer has moved to (300, 50).
    EXPECT_EQ(cursor.calls, (Calls{"get", "hide", "set 100,200", "show"}));
    EXPECT_FALSE(control.isCursorHidden());

    // Without positions only the visibility changes; moveSavedCursor truncates its sums.
    cursor.calls.clear();
    // The saved (100, 200) moves by (2.9, -1.5): 102.9 becomes 102 and 198.5 becomes 198.
    control.moveSavedCursor(2.9f, -1.5f);
    // Hiding without positions makes no get, so show restores the moved saved point.
    control.setCursorShown(false, false);
    control.setCursorShown(true, true);
    EXPECT_EQ(cursor.calls, (Calls{"hide", "set 102,198", "show"}));
}

TEST(nControlMouse, WithHideMouseOffTheCursorIsNeverTouched) {
    FakeCursor cursor;
    nControlMouse control;
    control.setHideMouse(false);
    control.setCursorShown(false, true);
    control.setCursorShown(true, true);
    EXPECT_TRUE(cursor.calls.empty());
    EXPECT_FALSE(control.isCursorHidden());
}

TEST(nControlMouse, ACursorHiddenWhenTheControlGoesAwayIsShownAgain) {
    FakeCursor cursor;
    {
        nControlMouse control;
        control.setCursorShown(false, true);
    }
    // Showing from the destructor sets no position, unlike a show with positions.
    EXPECT_EQ(cursor.calls, (Calls{"get", "hide", "show"}));
}
