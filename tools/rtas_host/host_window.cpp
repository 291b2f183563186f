/*
 * Backs HostWindow with a real Win32 window on Windows and with a pointer to itself elsewhere. The
 * window procedure finds its HostWindow through GWLP_USERDATA, stores every message in its list,
 * and answers owner-draw requests.
 */
#include "tools/rtas_host/host_window.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tallowmere::rtashost {

#ifdef _WIN32
namespace {
constexpr const wchar_t* kClass = L"TallowmereRtasHostWindow";
} // namespace

struct HostWindowProcedure {
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            // WM_NCCREATE arrives before CreateWindowExW returns. Storing the creation parameter
            // here lets the creation messages be recorded too.
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* host = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (host)
            host->messages.push_back({message, wParam, lParam});
        if (message == WM_DRAWITEM || message == WM_MEASUREITEM)
            return HostWindow::kOwnerDrawAnswer;
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

HostWindow::HostWindow() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW existing;
    // The class is registered once per process; later HostWindows reuse it.
    if (!GetClassInfoW(instance, kClass, &existing)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &HostWindowProcedure::procedure;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = kClass;
        RegisterClassW(&wc);
    }
    // `this` is the creation parameter the procedure picks up. `window` stays null if creation
    // fails.
    window = CreateWindowExW(0, kClass, L"host", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr, instance, this);
}

HostWindow::~HostWindow() {
    if (!window)
        return;
    // Nothing is recorded into an object that is going away.
    SetWindowLongPtrW(static_cast<HWND>(window), GWLP_USERDATA, 0);
    DestroyWindow(static_cast<HWND>(window));
}
#else
// Here the handle is the object's own address, so it is never null.
HostWindow::HostWindow() : window(this) {}

HostWindow::~HostWindow() = default;
#endif

// Matches are copied in arrival order.
std::vector<HostWindow::Message> HostWindow::received(uint32_t message) const {
    std::vector<Message> out;
    for (const Message& m : messages)
        if (m.message == message)
            out.push_back(m);
    return out;
}

} // namespace tallowmere::rtashost
