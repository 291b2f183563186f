/*
 * Implements WheelHookSystem on Windows with a mouse hook for the calling thread. The hook
 * procedure asks the process router whether a wheel event lies over a frame window; if it does,
 * that window receives a synthesised WM_MOUSEWHEEL and the event is swallowed.
 */
#if defined(_WIN32)
#include "editor_framework/win32/win32_wheel_hook.h"

#include "platform/vstgui/win32/win32_window_system.h"

namespace tallowmere {

void* CWin32WheelHookSystem::installHook() {
    // Hooking only the current thread means just this thread's mouse messages pass through
    // wheelHookProc.
    return SetWindowsHookExA(WH_MOUSE, &wheelHookProc, CWin32WindowSystem::getInstance(), GetCurrentThreadId());
}

void CWin32WheelHookSystem::removeHook(void* hook) { UnhookWindowsHookEx(static_cast<HHOOK>(hook)); }

void* CWin32WheelHookSystem::windowAt(const CPoint& screen) {
    POINT p = {screen.x, screen.y};
    return WindowFromPoint(p);
}

// Negative coordinates, as on monitors left of or above the primary one, keep their 16-bit
// pattern; e.g. x = -5 packs as 0xFFFB.
void CWin32WheelHookSystem::deliverWheel(void* window, std::uint32_t mouseData, const CPoint& screen) {
    // Both coordinates signed 16-bit, x low, as a wheel message carries them.
    const LPARAM position =
        static_cast<LPARAM>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(screen.x)) |
                            (static_cast<std::uint32_t>(static_cast<std::uint16_t>(screen.y)) << 16));
    kitFrameWindowProc(static_cast<HWND>(window), WM_MOUSEWHEEL, static_cast<WPARAM>(mouseData), position);
}

WheelHookSystem* platformWheelHookSystem() {
    static CWin32WheelHookSystem system;
    return &system;
}

} // namespace tallowmere

LRESULT CALLBACK wheelHookProc(int code, WPARAM message, LPARAM record) {
    tallowmere::WheelRouter& router = tallowmere::wheelRouter();
    auto* hook = static_cast<HHOOK>(router.getHook());
    // A negative code must be passed on untouched, as Windows hook procedures require.
    if (code < 0 || message != WM_MOUSEWHEEL || !record)
        return CallNextHookEx(hook, code, message, record);
    const auto* mouse = reinterpret_cast<const MOUSEHOOKSTRUCTEX*>(record);
    // A nonzero answer from a WH_MOUSE hook keeps the message from reaching the window it was
    // aimed at.
    if (router.route(CPoint(mouse->pt.x, mouse->pt.y), static_cast<std::uint32_t>(mouse->mouseData)))
        return -1;
    return CallNextHookEx(hook, code, message, record);
}
#endif
