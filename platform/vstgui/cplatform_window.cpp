#include "platform/vstgui/cplatform_window.h"

#if defined(_WIN32)
#include "platform/vstgui/win32/win32_window_system.h"
#else
#include "platform/vstgui/headless/headless_window_system.h"
#endif

namespace {

CWindowSystem* installed = nullptr;

CWindowSystem& platformDefault() {
#if defined(_WIN32)
    static CWin32WindowSystem system;
#else
    // X11 needs a display and a parent window id: whoever embeds into X installs it.
    static CHeadlessWindowSystem system;
#endif
    return system;
}

} // namespace

CWindowSystem& getWindowSystem() { return installed ? *installed : platformDefault(); }

CWindowSystem* setWindowSystem(CWindowSystem* system) {
    CWindowSystem* previous = installed;
    installed = system;
    return previous;
}
