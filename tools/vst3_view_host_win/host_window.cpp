/*
 * Builds the Windows host window and its plug frame. The window class is registered only when this
 * instance lacks it, with the default window procedure. The top-level window gets its outer size
 * from outerSize(), so its client area, not its frame, has the view's size. resizeView() records
 * each request, resizes the window and then tells the view. pumpMessages() dispatches the thread's
 * queued messages for a span, and pumpUntil() in the header is built on it.
 */
#include "tools/vst3_view_host_win/host_window.h"

#include <chrono>

namespace tallowmere::viewhost {
namespace {

constexpr const char* kHostClass = "TallowmereViewHost";
// The same style is used by create() and outerSize(), so the computed frame matches the window
// made; WS_CLIPCHILDREN keeps the host's painting off the view's child window.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

bool registerClass(HINSTANCE instance) {
    WNDCLASSA existing;
    // A second HostWindow finds the class already there and reuses it, since registering a
    // duplicate class fails.
    if (GetClassInfoA(instance, kHostClass, &existing))
        return true;
    WNDCLASSA wc = {};
    // The host window handles no messages of its own.
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kHostClass;
    return RegisterClassA(&wc) != 0;
}

} // namespace

SIZE HostWindow::outerSize(int width, int height) {
    RECT r = {0, 0, width, height};
    // AdjustWindowRectEx pushes left and top negative and right and bottom out by the caption and
    // borders, so the outer width is right minus left, not right alone.
    AdjustWindowRectEx(&r, kStyle, FALSE, 0);
    return {r.right - r.left, r.bottom - r.top};
}

HostWindow::~HostWindow() {
    if (window)
        DestroyWindow(window);
}

bool HostWindow::create(int x, int y, int width, int height) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registerClass(instance))
        return false;
    const SIZE outer = outerSize(width, height);
    window = CreateWindowExA(0, kHostClass, "Tallowmere view host", kStyle, x, y, outer.cx, outer.cy, nullptr, nullptr,
                             instance, nullptr);
    if (!window)
        return false;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    return true;
}

void HostWindow::destroy() {
    if (window)
        DestroyWindow(window);
    // Cleared so that the destructor does not destroy the window a second time.
    window = nullptr;
}

SIZE HostWindow::clientSize() const {
    RECT r = {};
    GetClientRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

Steinberg::tresult PLUGIN_API HostWindow::queryInterface(const Steinberg::TUID iid, void** obj) {
    return tallowmere::vst3::queryInterfaces<Steinberg::IPlugFrame>(this, iid, obj);
}

Steinberg::tresult PLUGIN_API HostWindow::resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) {
    if (!view || !newSize)
        return Steinberg::kInvalidArgument;
    // The request is recorded before the window changes, so it is counted whatever the resize
    // does.
    requests.push_back(*newSize);
    const SIZE outer = outerSize(newSize->getWidth(), newSize->getHeight());
    // Only the size changes: the position, the z-order and the active window stay as they were.
    SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // onSize comes after the window is resized, so the view finds its parent already at the new
    // size.
    view->onSize(newSize);
    return Steinberg::kResultTrue;
}

void pumpMessages(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The do-while empties the queue at least once, even when `ms` is zero or negative.
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Sleeps until a message arrives or a millisecond passed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    } while (std::chrono::steady_clock::now() < end);
}

} // namespace tallowmere::viewhost
