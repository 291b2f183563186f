// The wheel hook in real Win32 windows: frame windows listed, the hook installed and removed by
// activation, and the hook procedure handing a wheel turn over a frame window to it.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include "editor_framework/cg_frame.h"
#include "editor_framework/win32/win32_wheel_hook.h"
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

TEST(Win32WheelHook, ActivationInstallsTheHookAndItRoutesTurnsOverFrameWindows) {
    // A real visible popup placed on screen at (100, 100) with size 200 by 150 serves as the
    // parent; where no window can be created, the test is skipped.
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!parent)
        GTEST_SKIP() << "no window could be made: wheel hook not exercised";
    tallowmere::WheelRouter& router = tallowmere::wheelRouter();
    auto* frame = new CGFrame(CRect(0, 0, 200, 150), parent, nullptr);
    // The probe view covers the whole frame and records each wheel event with its frame-local
    // point.
    auto* probe = new kittest::ProbeView(CRect(0, 0, 200, 150), kGreenCColor);
    frame->addView(probe);
    // Only the frame's own child window is listed, not the parent window.
    auto child = static_cast<HWND>(frame->getPlatformWindow()->getNativeHandle());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(router.getFrameWindows(), std::vector<void*>{child});

    // Activation messages sent straight to the child drive the router: WA_ACTIVE installs the
    // hook, WA_INACTIVE removes it, and WA_CLICKACTIVE also installs it.
    SendMessageA(child, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(router.isInstalled());
    SendMessageA(child, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(router.isInstalled());
    SendMessageA(child, WM_ACTIVATE, WA_CLICKACTIVE, 0);
    ASSERT_TRUE(router.isInstalled());

    MOUSEHOOKSTRUCTEX record;
    std::memset(&record, 0, sizeof record);
    // Screen point (160, 140) is 60 by 40 into the parent placed at (100, 100), and two wheel
    // deltas in the high word should reach the view as a distance of 2.
    record.pt = {100 + 60, 100 + 40};
    record.mouseData = static_cast<DWORD>(2 * WHEEL_DELTA) << 16;
    // On a real desktop another window may cover that point, so routing is checked only when the
    // frame window is actually found there. A result of -1 means the hook handed the turn to the
    // frame.
    if (WindowFromPoint(record.pt) == child) {
        EXPECT_EQ(wheelHookProc(HC_ACTION, WM_MOUSEWHEEL, reinterpret_cast<LPARAM>(&record)), -1);
        ASSERT_EQ(probe->events, std::vector<std::string>{"wheel"});
        EXPECT_EQ(probe->points[0], CPoint(60, 40));
        EXPECT_EQ(probe->wheelDistance, 2.0f);
    } else {
        ADD_FAILURE() << "the frame window is not under its own centre";
    }
    // Elsewhere, other messages and negative codes pass on.
    record.pt = {5, 5};
    EXPECT_EQ(wheelHookProc(HC_ACTION, WM_MOUSEWHEEL, reinterpret_cast<LPARAM>(&record)), 0);
    record.pt = {160, 140};
    EXPECT_EQ(wheelHookProc(HC_ACTION, WM_MOUSEMOVE, reinterpret_cast<LPARAM>(&record)), 0);
    // A negative code passes on without the message being examined, and the probe still has only
    // its one event.
    EXPECT_EQ(wheelHookProc(-1, WM_MOUSEWHEEL, reinterpret_cast<LPARAM>(&record)), 0);
    EXPECT_EQ(probe->events.size(), 1u);

    // The last frame window takes the hook with it.
    frame->forget();
    EXPECT_TRUE(router.getFrameWindows().empty());
    EXPECT_FALSE(router.isInstalled());
    DestroyWindow(parent);
}
#endif
