// The Win32 backend in real windows (Windows builds only; the Windows test run gives this suite a
// display).
#include "tests/platform/vstgui_window/support/window_picture.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include "platform/vstgui/cvstgui_timer.h"
#include "platform/vstgui/win32/win32_window_system.h"

#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

void pumpMessages(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
}

struct Ticks : CBaseObject {
    CMessageResult notify(CBaseObject*, const char* message) override {
        count += std::strcmp(message, CVSTGUITimer::kMsgTimer) == 0;
        return kMessageNotified;
    }
    int count = 0;
};

// A module's filter that takes presses of the left button (answering 42) and leaves the rest.
std::vector<UINT> filtered;
bool takeLeftPresses(HWND, UINT message, WPARAM, LPARAM, LRESULT* answer) {
    filtered.push_back(message);
    if (message != WM_LBUTTONDOWN)
        return false;
    *answer = 42;
    return true;
}

} // namespace

TEST(KitWin32Window, ShowsTheHeadlessPicturesPixelsAndFeedsEventsBack) {
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 160, 80, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!parent)
        GTEST_SKIP() << "no window could be made: Win32 backend not exercised";
    {
        CFrame frame(CRect(0, 0, 160, 80), parent, nullptr);
        auto child = static_cast<HWND>(frame.getPlatformWindow()->getNativeHandle());
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetParent(child), parent);
        kittest::ProbeView* probe = windowtest::buildPicture(frame);
        pumpMessages(50);
        frame.idle();

        {
            // What the window shows, read back through a 32-bit DIB, against the headless picture
            // (whose window system is installed only for this block).
            HDC windowDc = GetDC(child);
            HDC memory = CreateCompatibleDC(windowDc);
            BITMAPINFO info;
            std::memset(&info, 0, sizeof info);
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = 160;
            info.bmiHeader.biHeight = -80;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            void* bits = nullptr;
            HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            HGDIOBJ old = SelectObject(memory, dib);
            BitBlt(memory, 0, 0, 160, 80, windowDc, 0, 0, SRCCOPY);
            GdiFlush();
            windowtest::HeadlessPicture reference;
            int differing = 0;
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 160; ++x) {
                    const auto* p = static_cast<const uint8_t*>(bits) + (y * 160 + x) * 4;
                    differing += !(kittest::Rgb{p[2], p[1], p[0]} == kittest::pixel(reference.shown(), x, y));
                }
            SelectObject(memory, old);
            DeleteObject(dib);
            DeleteDC(memory);
            ReleaseDC(child, windowDc);
            EXPECT_EQ(differing, 0);
        }

        // Mouse, wheel and key messages reach the view under the pointer or the focus view.
        SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(125, 55));
        SendMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(125, 55));
        POINT screen = {125, 55};
        ClientToScreen(child, &screen);
        SendMessageA(child, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
        EXPECT_EQ(probe->events, (std::vector<std::string>{"down", "up", "wheel"}));
        ASSERT_FALSE(probe->points.empty());
        EXPECT_EQ(probe->points[0], CPoint(125, 55));
        EXPECT_EQ(probe->wheelDistance, 1.0f);
        frame.setFocusView(probe);
        SendMessageA(child, WM_CHAR, 'q', 0);
        EXPECT_EQ(probe->events.back(), "key 113");

        // Control with a letter comes as the letter with the control modifier (Ctrl+A selects all
        // in a text entry; the control character the message loop makes of it goes nowhere).
        // Control with Alt is AltGr on many keyboards: its character comes as WM_CHAR.
        BYTE keyboard[256] = {};
        GetKeyboardState(keyboard);
        const struct {
            bool alt;
            UINT message;
            WPARAM key;
            std::vector<std::string> events;
        } keys[] = {
            {false, WM_KEYDOWN, 'A', {"key 97 mod 8"}},
            {false, WM_CHAR, 0x01, {}},
            {true, WM_KEYDOWN, 'Q', {}},
            {true, WM_CHAR, '@', {"key 64"}},
        };
        for (const auto& k : keys) {
            SCOPED_TRACE(k.key);
            BYTE held[256];
            std::memcpy(held, keyboard, sizeof held);
            held[VK_CONTROL] = 0x80;
            held[VK_MENU] = k.alt ? 0x80 : 0;
            SetKeyboardState(held);
            probe->events.clear();
            SendMessageA(child, k.message, k.key, 1);
            EXPECT_EQ(probe->events, k.events);
        }
        SetKeyboardState(keyboard);

        // Timers fire from the thread's message loop.
        Ticks ticks;
        CVSTGUITimer timer(&ticks, 10);
        timer.start();
        for (int i = 0; i < 100 && ticks.count < 2; ++i)
            pumpMessages(10);
        timer.stop();
        EXPECT_GE(ticks.count, 2);
    }
    DestroyWindow(parent);
}

TEST(KitWin32Window, AModulesFilterSeesTheFramesMessagesFirstAndKeepsWhatItTakes) {
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 160, 80, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!parent)
        GTEST_SKIP() << "no window could be made: Win32 backend not exercised";
    {
        CFrame frame(CRect(0, 0, 160, 80), parent, nullptr);
        auto child = static_cast<HWND>(frame.getPlatformWindow()->getNativeHandle());
        kittest::ProbeView* probe = windowtest::buildPicture(frame);
        filtered.clear();
        EXPECT_EQ(setFrameMessageFilter(&takeLeftPresses), nullptr);
        // Taken: the filter's answer, and the probe under the press never hears of it.
        EXPECT_EQ(SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(125, 55)), 42);
        EXPECT_TRUE(probe->events.empty());
        // Left: the kit handles it as before.
        frame.setFocusView(probe);
        SendMessageA(child, WM_CHAR, 'q', 0);
        EXPECT_EQ(probe->events, std::vector<std::string>{"key 113"});
        EXPECT_EQ(filtered, (std::vector<UINT>{WM_LBUTTONDOWN, WM_CHAR}));
        // Without the filter the press reaches the probe again.
        EXPECT_EQ(setFrameMessageFilter(nullptr), &takeLeftPresses);
        SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(125, 55));
        SendMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(125, 55));
        EXPECT_EQ(probe->events.at(1), "down");
        EXPECT_EQ(filtered.size(), 2u);
    }
    DestroyWindow(parent);
}

#endif
