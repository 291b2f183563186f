#include "adapters/rtas/frame_window_forwarding.h"

#include "platform/rtas/rtas_host_library.h"

#if defined(_WIN32)
#include "platform/vstgui/win32/win32_window_system.h"

#include <windows.h>
#include <windowsx.h>
#endif

namespace rtas_frame {
namespace {

// Key code k is bit k mod 8 of byte k / 8.
bool keyHeld(const unsigned char keys[16], int code) { return (keys[code / 8] >> (code % 8)) & 1; }

#if defined(_WIN32)
bool isButtonPress(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

bool forwardToHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
    const bool ownerDraw = message == WM_DRAWITEM || message == WM_MEASUREITEM;
    if (!ownerDraw && !(isButtonPress(message) && hostTakesClick()))
        return false;
    HWND host = GetAncestor(window, GA_ROOT);
    // A frame window without a parent has no host to hand anything to (and must not send to
    // itself).
    if (!host || host == window)
        return false;
    LPARAM forwarded = lParam;
    if (!ownerDraw) {
        // The frame's top-left corner in the host's client area, added to the click.
        RECT frame{};
        GetWindowRect(window, &frame);
        POINT corner{frame.left, frame.top};
        ScreenToClient(host, &corner);
        forwarded = MAKELPARAM(GET_X_LPARAM(lParam) + corner.x, GET_Y_LPARAM(lParam) + corner.y);
    }
    SendMessageA(host, message, wParam, forwarded);
    *answer = DefWindowProcA(window, message, wParam, lParam);
    return true;
}
#endif

} // namespace

bool hostTakesClick() {
    unsigned char keys[16];
    return RTAS_KeyMap(keys) && keyHeld(keys, kHostClickKeys[0]) && keyHeld(keys, kHostClickKeys[1]);
}

void installFrameWindowForwarding() {
#if defined(_WIN32)
    setFrameMessageFilter(&forwardToHost);
#endif
}

} // namespace rtas_frame
