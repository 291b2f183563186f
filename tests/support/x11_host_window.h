#pragma once
// The kit's X11 window system connected to a server (a private Xvfb's, say) and installed as the
// kit's window system, with a mapped top-level window for frames to open into, as a host gives
// one. The window goes and the previous window system comes back when the object goes.
#include "platform/vstgui/x11/x11_window_system.h"

#include <X11/Xlib.h>

#include <string>

namespace testsupport {

class X11HostWindow {
public:
    X11HostWindow(const std::string& displayName, int width, int height) : system(displayName.c_str()) {
        if (!system.connect())
            return;
        previous = setWindowSystem(&system);
        installed = true;
        display = static_cast<Display*>(system.getDisplay());
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
    }
    ~X11HostWindow() {
        if (!installed)
            return;
        XDestroyWindow(display, parent);
        XSync(display, False);
        setWindowSystem(previous);
    }
    X11HostWindow(const X11HostWindow&) = delete;
    X11HostWindow& operator=(const X11HostWindow&) = delete;

    // False when the server could not be reached (nothing else was done then).
    bool connected() const { return installed; }

    CX11WindowSystem system;
    Display* display = nullptr;
    Window parent = 0;

private:
    CWindowSystem* previous = nullptr;
    bool installed = false;
};

} // namespace testsupport
