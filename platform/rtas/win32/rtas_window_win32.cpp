/*
 * Implements the native window operations with Win32 wide-character calls, converting every UTF-8
 * name and title to UTF-16 first. A registered class uses DefWindowProcW as its procedure, so its
 * windows get only the system's default handling. Registration and child creation copy
 * GetLastError into the caller's error slot on failure and leave it untouched on success. Classes
 * are keyed by name and module handle, so unregistering and lookup need the same module that
 * registered the class.
 */
#ifdef _WIN32
#include "platform/rtas/rtas_window.h"

#include "platform/os/win32/wide_text.h"

#include <windows.h>

#include <string>

namespace rtas_window {
namespace {

// Class names and titles are UTF-8 text, as all our strings; text that is not becomes empty.
std::wstring wide(const char* text) {
    std::wstring out;
    // Null is converted as empty text rather than passed on.
    tallowmere::os::win32::utf8ToWide(text ? text : "", out);
    return out;
}

} // namespace

uint16_t registerClass(const char* name, void* module, uint32_t* error) {
    // Kept in a local until RegisterClassExW returns, because wc.lpszClassName points into it.
    const std::wstring className = wide(name);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = static_cast<HINSTANCE>(module);
    // IDI_APPLICATION and IDC_ARROW are integer resource ids, so they are cast to LPCWSTR and
    // loaded with a null module to get the system's shared icon and cursor.
    wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = className.c_str();
    const ATOM atom = RegisterClassExW(&wc);
    // Registering the same name twice for one module fails here with error 1410, which matches
    // kErrorClassExists.
    if (!atom)
        *error = GetLastError();
    return atom;
}

bool unregisterClass(const char* name, void* module) {
    return UnregisterClassW(wide(name).c_str(), static_cast<HINSTANCE>(module)) != 0;
}

bool isClassRegistered(const char* name, void* module) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    return GetClassInfoExW(static_cast<HINSTANCE>(module), wide(name).c_str(), &wc) != 0;
}

void* createChild(const char* className, const char* title, void* parent, int32_t x, int32_t y, int32_t width,
                  int32_t height, void* module, uint32_t* error) {
    // The wide temporaries live until the end of this full expression, so the pointers handed to
    // CreateWindowExW stay valid for the call.
    HWND window = CreateWindowExW(0, wide(className).c_str(), wide(title).c_str(), WS_CHILD | WS_VISIBLE, x, y, width,
                                  height, static_cast<HWND>(parent), nullptr, static_cast<HINSTANCE>(module), nullptr);
    if (!window)
        *error = GetLastError();
    return window;
}

void showAndUpdate(void* window) {
    ShowWindow(static_cast<HWND>(window), SW_SHOWNORMAL);
    // FALSE leaves the background unerased; UpdateWindow then sends WM_PAINT at once if the update
    // region is not empty.
    InvalidateRect(static_cast<HWND>(window), nullptr, FALSE);
    UpdateWindow(static_cast<HWND>(window));
}

bool destroyWindow(void* window) { return DestroyWindow(static_cast<HWND>(window)) != 0; }

// Null is turned away before IsWindow is asked.
bool isWindow(void* window) { return window && IsWindow(static_cast<HWND>(window)) != 0; }

} // namespace rtas_window
#endif
