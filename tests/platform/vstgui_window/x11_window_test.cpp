// The X11 backend under a private Xvfb server: skipped, with a message, where none can be started.
#include "tests/platform/vstgui_window/support/window_picture.h"

#include <gtest/gtest.h>

#if defined(TALLOWMERE_HAVE_X11)
#include "platform/vstgui/x11/x11_window_system.h"
#include "tests/support/x11_host_window.h"
#include "tests/support/xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using testsupport::XvfbServer;

// The frame opens inside the host's top-level window, and its own X window is the one all pixels
// are read from and all events are sent to; the ASSERT below stops the test when no window was
// created.
TEST(KitX11Window, ShowsTheHeadlessPicturesPixelsAndFeedsEventsBack) {
    XvfbServer server;
    if (server.name.empty())
        GTEST_SKIP() << "no X server could be started (Xvfb missing or failing): X11 backend not exercised";

    testsupport::X11HostWindow hostWindow(server.name, 160, 80);
    // connected() is false when the server at that name could not be reached, and then no window
    // system was installed and no window exists to open a frame into.
    ASSERT_TRUE(hostWindow.connected());
    CX11WindowSystem& system = hostWindow.system;
    Display* d = hostWindow.display;
    const Window parent = hostWindow.parent;

    {
        CFrame frame(CRect(0, 0, 160, 80), reinterpret_cast<void*>(parent), nullptr);
        const Window child = reinterpret_cast<Window>(frame.getPlatformWindow()->getNativeHandle());
        ASSERT_NE(child, 0u);
        kittest::ProbeView* probe = windowtest::buildPicture(frame);
        // The loop polls the server at most 50 times, with 10 ms between tries, so the wait ends
        // after about half a second even if the window never becomes viewable; the checks below
        // then report the mismatch.
        frame.idle();
        // Let the server map the window and expose it; each expose is answered from the buffer.
        for (int i = 0; i < 50; ++i) {
            XSync(d, False);
            system.processEvents();
            XWindowAttributes a;
            if (XGetWindowAttributes(d, child, &a) && a.map_state == IsViewable)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Redrawing the whole view once the window is viewable puts the picture into the window
        // even if earlier exposes came before mapping finished.
        frame.invalidRect(frame.getViewSize());
        frame.idle();
        XSync(d, False);

        {
            // The headless picture's window system is installed only for this block.
            windowtest::HeadlessPicture reference;
            // The 160 x 80 read covers the whole frame, so every pixel of the reference picture is
            // compared once.
            XImage* image = XGetImage(d, child, 0, 0, 160, 80, AllPlanes, ZPixmap);
            ASSERT_NE(image, nullptr);
            int differing = 0;
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 160; ++x) {
                    const unsigned long px = XGetPixel(image, x, y);
                    // The shift and masks take red, green and blue from bits 16-23, 8-15 and 0-7
                    // of the pixel value, which matches the 24-bit screen the server is started
                    // with.
                    const kittest::Rgb shown{static_cast<int>((px >> 16) & 0xFF), static_cast<int>((px >> 8) & 0xFF),
                                             static_cast<int>(px & 0xFF)};
                    // Each pixel that differs from the headless picture at the same place adds
                    // one, so any single wrong pixel fails the EXPECT below.
                    differing += !(shown == kittest::pixel(reference.shown(), x, y));
                }
            XDestroyImage(image);
            EXPECT_EQ(differing, 0);
        }

        // A press sent to the window reaches the view under it, in its coordinates.
        XEvent press;
        // Zeroing the event first leaves every field not set here (state, time, root coordinates)
        // at 0, so the backend sees no modifiers and no stray values.
        std::memset(&press, 0, sizeof press);
        press.xbutton.type = ButtonPress;
        press.xbutton.display = d;
        press.xbutton.window = child;
        press.xbutton.x = 125;
        press.xbutton.y = 55;
        press.xbutton.button = Button1;
        press.xbutton.same_screen = True;
        XSendEvent(d, child, False, ButtonPressMask, &press);
        // The release copies the press and sets Button1Mask in state, because X reports the button
        // as still held in the state of its own release.
        XEvent release = press;
        release.xbutton.type = ButtonRelease;
        release.xbutton.state = Button1Mask;
        XSendEvent(d, child, False, ButtonReleaseMask, &release);
        // X delivers wheel steps as presses of button 4, so this third event is expected to arrive
        // as "wheel" with a distance of 1.
        XEvent wheel = press;
        wheel.xbutton.button = Button4;
        XSendEvent(d, child, False, ButtonPressMask, &wheel);
        // XSync waits until the server has handled the three sent events, so the single
        // processEvents call below finds all of them queued.
        XSync(d, False);
        system.processEvents();
        EXPECT_EQ(probe->events, (std::vector<std::string>{"down", "up", "wheel"}));
        ASSERT_FALSE(probe->points.empty());
        // The sent point (125, 55) comes back unchanged because the frame fills its window from
        // the origin, so window and view coordinates are the same.
        EXPECT_EQ(probe->points[0], CPoint(125, 55));
        EXPECT_EQ(probe->wheelDistance, 1.0f);

        // Keys typed into the window reach the focus view.
        frame.setFocusView(probe);
        XEvent key;
        std::memset(&key, 0, sizeof key);
        key.xkey.type = KeyPress;
        key.xkey.display = d;
        key.xkey.window = child;
        // The keysym of 'q' has the same value as its character code, 113, and that is the number
        // the event is expected to carry.
        key.xkey.keycode = XKeysymToKeycode(d, 'q');
        key.xkey.same_screen = True;
        XSendEvent(d, child, False, KeyPressMask, &key);
        XSync(d, False);
        system.processEvents();
        EXPECT_EQ(probe->events.back(), "key 113");

        // Control with a letter comes as the letter with the control modifier (Ctrl+A selects all
        // in a text entry), and the editing keys by their names.
        const struct {
            KeySym sym;
            unsigned int state;
            const char* event;
        } keys[] = {
            {XK_a, ControlMask, "key 97 mod 8"},
            {XK_a, ControlMask | ShiftMask, "key 97 mod 9"},
            {XK_Home, 0, "key 0 virt 10"},
            {XK_End, 0, "key 0 virt 9"},
            {XK_Left, 0, "key 0 virt 11"},
            {XK_Right, 0, "key 0 virt 13"},
            {XK_BackSpace, 0, "key 0 virt 1"},
            {XK_Delete, 0, "key 0 virt 22"},
            {XK_Escape, 0, "key 0 virt 6"},
            {XK_Return, 0, "key 0 virt 4"},
            {XK_minus, 0, "key 45"},
        };
        for (const auto& k : keys) {
            SCOPED_TRACE(k.event);
            // Clearing the probe's events before each key lets the check compare the complete list
            // with the one expected event.
            probe->events.clear();
            key.xkey.keycode = XKeysymToKeycode(d, k.sym);
            // Only the keycode and the modifier state change between rounds; the rest of the event
            // is the one built for 'q' above.
            key.xkey.state = k.state;
            XSendEvent(d, child, False, KeyPressMask, &key);
            XSync(d, False);
            system.processEvents();
            EXPECT_EQ(probe->events, std::vector<std::string>{k.event});
        }
    }
}

#endif
