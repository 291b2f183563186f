/*
 * Drives frames on an X server through Xlib. CX11WindowSystem owns the display connection, the map
 * from X window ids to CX11Window objects, the running timers and a blank cursor. getConnectionFd
 * and nextTimerDelay give a loop what it can wait on. processEvents then hands each queued event
 * to the window it names and fires every due timer. Each CX11Window copies the frame's back buffer
 * to its X window on present and Expose, and turns button, motion, leave and key events into the
 * frame's platform calls. File dialogs go to the desktop chooser.
 */
#include "platform/vstgui/x11/x11_window_system.h"

#include "platform/os/clock.h"
#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cframe.h"
#include "platform/vstgui/cvstgui_timer.h"
#include "platform/vstgui/x11/desktop_file_dialog.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

int64_t nowMs() { return static_cast<int64_t>(tallowmere::os::monotonicMilliseconds()); }

CButtonState modifiers(unsigned int state) {
    CButtonState b = 0;
    // Mod1 is taken as Alt, both here and in keyCode.
    if (state & ShiftMask)
        b |= kShift;
    if (state & ControlMask)
        b |= kControl;
    if (state & Mod1Mask)
        b |= kAlt;
    return b;
}

CButtonState heldButtons(unsigned int state) {
    CButtonState b = modifiers(state);
    if (state & Button1Mask)
        b |= kLButton;
    if (state & Button2Mask)
        b |= kMButton;
    if (state & Button3Mask)
        b |= kRButton;
    return b;
}

// Returns 0 for buttons above 3. A press of such a button reaches the frame with only its modifier
// bits.
CButtonState buttonFlag(unsigned int button) {
    switch (button) {
    case Button1:
        return kLButton;
    case Button2:
        return kMButton;
    case Button3:
        return kRButton;
    default:
        return 0;
    }
}

// The first bit set in a colour mask and the mask's width.
void maskShift(unsigned long mask, int& shift, int& bits) {
    // Example: the mask 0xF800 (red on a 16-bit visual) gives shift 11 and bits 5. A zero mask
    // gives 0 and 0.
    shift = 0;
    bits = 0;
    if (!mask)
        return;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++bits;
    }
}

} // namespace

// One frame's child window.
class CX11Window : public CPlatformWindow {
public:
    CX11Window(CX11WindowSystem& system, CFrame& frame, Window window, Visual* visual, int depth)
        : system(system),
          frame(frame),
          window(window),
          visual(visual),
          depth(depth) {
        // One graphics context per window, made with defaults and used only by XPutImage in
        // present.
        gc = XCreateGC(dpy(system.display), window, 0, nullptr);
    }
    ~CX11Window() override {
        // The window is taken out of the system's map first, so processEvents no longer routes
        // events to this object while it is torn down.
        system.forget(window);
        XFreeGC(dpy(system.display), gc);
        XDestroyWindow(dpy(system.display), window);
        XFlush(dpy(system.display));
    }

    void present(const CRect& rect) override {
        const CBitmap* buffer = frame.getBackBuffer();
        if (!buffer || !buffer->isLoaded())
            return;
        CRect r = rect;
        r.bound(CRect(0, 0, buffer->getWidth(), buffer->getHeight()));
        if (r.isEmpty())
            return;
        Display* d = dpy(system.display);
        // The frame buffer is blue, green, red, fourth byte: the byte order of a 24-bit TrueColor
        // visual with red in bits 16-23 on a least-significant-first image, shown as it is.
        // Other visuals get a converted copy.
        const bool direct =
            depth >= 24 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
        std::vector<uint32_t> converted;
        char* data = reinterpret_cast<char*>(const_cast<uint8_t*>(buffer->getBits()));
        if (!direct) {
            int rs, rb, gs, gb, bs, bb;
            maskShift(visual->red_mask, rs, rb);
            maskShift(visual->green_mask, gs, gb);
            maskShift(visual->blue_mask, bs, bb);
            converted.resize(static_cast<std::size_t>(buffer->getWidth()) * buffer->getHeight());
            for (std::size_t i = 0; i < converted.size(); ++i) {
                const uint8_t* p = buffer->getBits() + i * 4;
                // Each channel keeps its top bits and moves to its mask's position. Example: on a
                // 5-6-5 visual, red 255 becomes (255 >> 3) << 11 = 0xF800. The whole buffer is
                // converted even though only r is sent.
                converted[i] = (static_cast<uint32_t>(p[2] >> (8 - std::min(rb, 8))) << rs) |
                               (static_cast<uint32_t>(p[1] >> (8 - std::min(gb, 8))) << gs) |
                               (static_cast<uint32_t>(p[0] >> (8 - std::min(bb, 8))) << bs);
            }
            data = reinterpret_cast<char*>(converted.data());
        }
        // The image describes the whole buffer, 4 bytes per pixel with rows width*4 bytes apart.
        // XPutImage then sends just r, at the same position in the window.
        XImage* image = XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, data,
                                     static_cast<unsigned>(buffer->getWidth()),
                                     static_cast<unsigned>(buffer->getHeight()), 32, buffer->getWidth() * 4);
        if (!image)
            return;
        // Pixels are stored least-significant byte first, which matches blue, green, red order in
        // memory for the direct case and native uint32_t words for the converted one.
        image->byte_order = LSBFirst;
        XPutImage(d, window, gc, image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.width()),
                  static_cast<unsigned>(r.height()));
        // XDestroyImage would free the data pointer. Clearing it leaves the frame's buffer and the
        // converted vector to their owners.
        image->data = nullptr; // ours, not Xlib's to free
        XDestroyImage(image);
        XFlush(d);
    }

    void resize(CCoord width, CCoord height) override {
        // X rejects windows of zero size, so each side is kept at least 1.
        XResizeWindow(dpy(system.display), window, static_cast<unsigned>(std::max(width, 1)),
                      static_cast<unsigned>(std::max(height, 1)));
        XFlush(dpy(system.display));
    }

    void* getNativeHandle() const override { return reinterpret_cast<void*>(window); }

    void handle(XEvent& event) {
        switch (event.type) {
        case Expose:
            present(CRect(event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                          event.xexpose.y + event.xexpose.height));
            break;
        case ButtonPress: {
            const XButtonEvent& b = event.xbutton;
            const CPoint where(b.x, b.y);
            // X reports wheel notches as presses of buttons 4 and 5 (vertical) and 6 and 7
            // (horizontal). Buttons 4 and 7 count +1. Their releases are dropped below.
            if (b.button >= 4 && b.button <= 7) { // wheel notches
                const bool vertical = b.button <= 5;
                const float distance = (b.button == 4 || b.button == 7) ? 1.0f : -1.0f;
                frame.platformWheel(where, vertical ? kMouseWheelAxisY : kMouseWheelAxisX, distance,
                                    heldButtons(b.state));
                break;
            }
            CButtonState buttons = buttonFlag(b.button) | modifiers(b.state);
            // A second press of the same button soon and close by is a double click.
            if (b.button == lastButton && b.time - lastTime < 400 && std::abs(b.x - lastX) < 5 &&
                std::abs(b.y - lastY) < 5) {
                buttons |= kDoubleClick;
                lastButton = 0;
            } else {
                lastButton = b.button;
                lastTime = b.time;
                lastX = b.x;
                lastY = b.y;
            }
            // Clicking gives the window keyboard focus, so its KeyPress events reach the frame.
            XSetInputFocus(dpy(system.display), window, RevertToParent, b.time);
            frame.platformMouseDown(where, buttons);
            break;
        }
        case ButtonRelease:
            // Only buttons 1 to 3 report a release. This leaves out the wheel's presses, which
            // have no matching down.
            if (event.xbutton.button <= 3)
                frame.platformMouseUp(CPoint(event.xbutton.x, event.xbutton.y),
                                      buttonFlag(event.xbutton.button) | modifiers(event.xbutton.state));
            break;
        case MotionNotify:
            frame.platformMouseMoved(CPoint(event.xmotion.x, event.xmotion.y), heldButtons(event.xmotion.state));
            break;
        case LeaveNotify:
            frame.platformMouseExited();
            break;
        case KeyPress:
        case KeyRelease: {
            VstKeyCode key = keyCode(event.xkey);
            // Keys that map to neither a character nor a known virtual key, such as bare Shift,
            // never reach the frame.
            if (key.character == 0 && key.virt == 0)
                break;
            if (event.type == KeyPress)
                frame.platformKeyDown(key);
            else
                frame.platformKeyUp(key);
            break;
        }
        default:
            break;
        }
    }

    Window id() const { return window; }

private:
    static VstKeyCode keyCode(XKeyEvent& event) {
        VstKeyCode key;
        char text[8] = {};
        KeySym sym = NoSymbol;
        // The string is the key's text after Shift and the keyboard layout; sym is the keysym used
        // for the virtual keys.
        const int n = XLookupString(&event, text, sizeof text, &sym, nullptr);
        if (event.state & ShiftMask)
            key.modifier |= MODIFIER_SHIFT;
        if (event.state & ControlMask)
            key.modifier |= MODIFIER_CONTROL;
        if (event.state & Mod1Mask)
            key.modifier |= MODIFIER_ALTERNATE;
        switch (sym) {
        case XK_BackSpace:
            key.virt = VKEY_BACK;
            break;
        case XK_Tab:
            key.virt = VKEY_TAB;
            break;
        case XK_Return:
            key.virt = VKEY_RETURN;
            break;
        case XK_KP_Enter:
            key.virt = VKEY_ENTER;
            break;
        case XK_Escape:
            key.virt = VKEY_ESCAPE;
            break;
        case XK_space:
            key.virt = VKEY_SPACE;
            key.character = ' ';
            break;
        case XK_End:
            key.virt = VKEY_END;
            break;
        case XK_Home:
            key.virt = VKEY_HOME;
            break;
        case XK_Left:
            key.virt = VKEY_LEFT;
            break;
        case XK_Up:
            key.virt = VKEY_UP;
            break;
        case XK_Right:
            key.virt = VKEY_RIGHT;
            break;
        case XK_Down:
            key.virt = VKEY_DOWN;
            break;
        case XK_Delete:
            key.virt = VKEY_DELETE;
            break;
        default:
            if (n == 1 && static_cast<unsigned char>(text[0]) >= 32 && text[0] != 127)
                key.character = static_cast<unsigned char>(text[0]);
            else if ((event.state & ControlMask) && sym > XK_space && sym <= XK_asciitilde)
                // Control makes a control character of a letter; shortcuts (Ctrl+A) want the key.
                key.character = static_cast<unsigned char>(sym >= XK_A && sym <= XK_Z ? sym - XK_A + XK_a : sym);
            break;
        }
        return key;
    }

    CX11WindowSystem& system;
    CFrame& frame;
    Window window;
    Visual* visual;
    int depth;
    GC gc;
    unsigned int lastButton = 0;
    Time lastTime = 0;
    int lastX = 0;
    int lastY = 0;
};

CX11WindowSystem::CX11WindowSystem(const char* displayName) : displayName(displayName) {}

CX11WindowSystem::~CX11WindowSystem() {
    // The loop ends only once each stop has taken its entry out of timers.
    while (!timers.empty())
        timers.front().timer->stop();
    if (display) {
        // The blank cursor belongs to the connection, so it is freed before the display closes.
        if (hiddenCursor)
            XFreeCursor(dpy(display), hiddenCursor);
        XCloseDisplay(dpy(display));
    }
}

bool CX11WindowSystem::connect() {
    if (!display)
        display = XOpenDisplay(displayName);
    return display != nullptr;
}

// Returns -1 until connect has succeeded.
int CX11WindowSystem::getConnectionFd() const { return display ? ConnectionNumber(dpy(display)) : -1; }

std::unique_ptr<CPlatformWindow> CX11WindowSystem::createWindow(CFrame& frame, void* parentWindow) {
    // A frame window is always a child of a given parent. It needs a TrueColor default visual of
    // at least 15 bits, the kind present can fill.
    if (!connect() || !parentWindow)
        return nullptr;
    Display* d = dpy(display);
    const int screen = DefaultScreen(d);
    Visual* visual = DefaultVisual(d, screen);
    const int depth = DefaultDepth(d, screen);
    if (visual->c_class != TrueColor || depth < 15)
        return nullptr;
    XSetWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof attributes);
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask |
                            KeyPressMask | KeyReleaseMask | StructureNotifyMask;
    // With no background, the server leaves exposed areas as they are instead of clearing them
    // before Expose arrives.
    attributes.background_pixmap = None; // the frame paints everything; no flash of background
    const Window parent = static_cast<Window>(reinterpret_cast<uintptr_t>(parentWindow));
    const Window window = XCreateWindow(d, parent, 0, 0, static_cast<unsigned>(std::max(frame.getWidth(), 1)),
                                        static_cast<unsigned>(std::max(frame.getHeight(), 1)), 0, depth, InputOutput,
                                        visual, CWEventMask | CWBackPixmap, &attributes);
    if (!window)
        return nullptr;
    auto platformWindow = std::make_unique<CX11Window>(*this, frame, window, visual, depth);
    // Registered before mapping, so the Expose that mapping produces finds its window.
    windows[window] = platformWindow.get();
    // A window made while the cursor is hidden gets the blank cursor too.
    applyCursor(window);
    XMapWindow(d, window);
    XFlush(d);
    return platformWindow;
}

void CX11WindowSystem::forget(unsigned long window) { windows.erase(window); }

void CX11WindowSystem::processEvents() {
    if (display) {
        Display* d = dpy(display);
        // Drains everything queued without blocking. Events for windows not in the map, such as
        // the parent's, are dropped.
        while (XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
            auto it = windows.find(event.xany.window);
            if (it != windows.end())
                it->second->handle(event);
        }
    }
    const int64_t now = nowMs();
    for (;;) {
        auto next = std::min_element(timers.begin(), timers.end(),
                                     [](const Running& a, const Running& b) { return a.due < b.due; });
        if (next == timers.end() || next->due > now)
            break;
        // A timer that fell far behind (the loop was busy) fires once and starts afresh.
        next->due = std::max(next->due + next->timer->getFireTime(), now + 1);
        next->timer->fire();
    }
}

int64_t CX11WindowSystem::nextTimerDelay() const {
    // Returns -1 when no timer runs, and 0 when one is already due.
    if (timers.empty())
        return -1;
    int64_t due = timers.front().due;
    for (const Running& r : timers)
        due = std::min(due, r.due);
    return std::max<int64_t>(due - nowMs(), 0);
}

CPoint CX11WindowSystem::getCursorPosition() {
    if (!connect())
        return CPoint();
    Display* d = dpy(display);
    Window root, child;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    // Root-window coordinates, which are screen coordinates. A missing display gives (0, 0).
    return CPoint(rootX, rootY);
}

void CX11WindowSystem::setCursorPosition(const CPoint& p) {
    if (!connect())
        return;
    Display* d = dpy(display);
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, p.x, p.y);
    XFlush(d);
}

void CX11WindowSystem::applyCursor(unsigned long window) const {
    // Without a blank cursor, the window falls back to its parent's cursor.
    if (cursorHidden && hiddenCursor)
        XDefineCursor(dpy(display), window, hiddenCursor);
    else
        XUndefineCursor(dpy(display), window);
}

void CX11WindowSystem::showCursor(bool show) {
    if (!connect())
        return;
    Display* d = dpy(display);
    if (!show && !hiddenCursor) {
        // An empty one-pixel cursor: core X has no call to hide the pointer.
        static char empty[1] = {0};
        const Pixmap blank = XCreateBitmapFromData(d, DefaultRootWindow(d), empty, 1, 1);
        XColor black;
        std::memset(&black, 0, sizeof black);
        hiddenCursor = XCreatePixmapCursor(d, blank, blank, &black, &black, 0, 0);
        XFreePixmap(d, blank);
    }
    cursorHidden = !show;
    // Every open window gets the new cursor state.
    for (const auto& [window, w] : windows)
        applyCursor(window);
    XFlush(d);
}

// The first firing comes one period after the start.
void CX11WindowSystem::startTimer(CVSTGUITimer& timer) { timers.push_back({&timer, nowMs() + timer.getFireTime()}); }

void CX11WindowSystem::stopTimer(CVSTGUITimer& timer) {
    // Removes every entry for this timer, so a timer started twice stops completely.
    std::erase_if(timers, [&](const Running& r) { return r.timer == &timer; });
}

bool CX11WindowSystem::runFileSelector(CFrame* frame, const CFileSelectRequest& request, std::string& path) {
    // The frame is not used: the chooser is a separate process with no owner window.
    return x11dialog::runDesktopFileDialog(request, path);
}
