#if defined(_WIN32)
#include "platform/vstgui/win32/win32_window_system.h"

#include "platform/os/own_module.h"
#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cframe.h"
#include "platform/vstgui/cvstgui_timer.h"

#include <commdlg.h>
#include <shlobj.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kWindowClass = "TallowmereKitFrame";

HINSTANCE gInstance = nullptr;

// The frame window class belongs to the module that holds this code (the plug-in's DLL) and to no
// other: a host may hold two copies of a plug-in built from this kit (two versions, two formats),
// and each copy's windows must run on its own code. A DLL's classes outlive it unless it
// unregisters them, so the class goes when the module unloads (static destruction).
class FrameWindowClass {
public:
    ~FrameWindowClass() {
        if (registeredFor)
            UnregisterClassA(kWindowClass, registeredFor);
    }
    // Registers the class for `instance` once; false when it cannot be.
    bool ensure(HINSTANCE instance) {
        WNDCLASSA existing;
        if (GetClassInfoA(instance, kWindowClass, &existing))
            return true;
        WNDCLASSA wc;
        std::memset(&wc, 0, sizeof wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = kitFrameWindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kWindowClass;
        if (!RegisterClassA(&wc))
            return false;
        registeredFor = instance;
        return true;
    }

private:
    HINSTANCE registeredFor = nullptr;
};
FrameWindowClass gFrameWindowClass;
// Thread timers carry no user data: their ids lead back to the kit timers.
std::map<UINT_PTR, CVSTGUITimer*> gTimers;
std::atomic<FrameMessageFilter> gFrameMessageFilter{nullptr};

CButtonState keyModifiers() {
    CButtonState b = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        b |= kShift;
    if (GetKeyState(VK_CONTROL) < 0)
        b |= kControl;
    if (GetKeyState(VK_MENU) < 0)
        b |= kAlt;
    return b;
}

CButtonState heldButtons(WPARAM wParam) {
    CButtonState b = keyModifiers();
    if (wParam & MK_LBUTTON)
        b |= kLButton;
    if (wParam & MK_MBUTTON)
        b |= kMButton;
    if (wParam & MK_RBUTTON)
        b |= kRButton;
    return b;
}

unsigned char virtualKey(WPARAM key) {
    switch (key) {
    case VK_BACK:
        return VKEY_BACK;
    case VK_TAB:
        return VKEY_TAB;
    case VK_RETURN:
        return VKEY_RETURN;
    case VK_ESCAPE:
        return VKEY_ESCAPE;
    case VK_END:
        return VKEY_END;
    case VK_HOME:
        return VKEY_HOME;
    case VK_LEFT:
        return VKEY_LEFT;
    case VK_UP:
        return VKEY_UP;
    case VK_RIGHT:
        return VKEY_RIGHT;
    case VK_DOWN:
        return VKEY_DOWN;
    case VK_DELETE:
        return VKEY_DELETE;
    default:
        return 0;
    }
}

unsigned char keyModifierBits() {
    unsigned char m = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        m |= MODIFIER_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        m |= MODIFIER_CONTROL;
    if (GetKeyState(VK_MENU) < 0)
        m |= MODIFIER_ALTERNATE;
    return m;
}

// "~" at the start stands for the profile folder; forward slashes become backslashes.
std::string nativePath(const std::string& path) {
    std::string out = path;
    if (!out.empty() && out[0] == '~') {
        char profile[MAX_PATH] = {};
        if (GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH) > 0)
            out = std::string(profile) + out.substr(1);
    }
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

} // namespace

// One frame's child window.
class CWin32Window : public CPlatformWindow {
public:
    CWin32Window(CFrame& frame, HWND window) : frame(frame), window(window) {
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CWin32Window() override {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }

    void present(const CRect& rect) override {
        HDC dc = GetDC(window);
        if (!dc)
            return;
        paint(dc, rect);
        ReleaseDC(window, dc);
    }

    void resize(CCoord width, CCoord height) override {
        SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void* getNativeHandle() const override { return window; }

    // Shows a part of the frame buffer: its rows are top-down blue, green, red, fourth byte,
    // which is what a 32-bit DIB holds.
    void paint(HDC dc, const CRect& rect) {
        const CBitmap* buffer = frame.getBackBuffer();
        if (!buffer || !buffer->isLoaded())
            return;
        CRect r = rect;
        r.bound(CRect(0, 0, buffer->getWidth(), buffer->getHeight()));
        if (r.isEmpty())
            return;
        BITMAPINFO info;
        std::memset(&info, 0, sizeof info);
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = buffer->getWidth();
        info.bmiHeader.biHeight = -buffer->getHeight(); // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // With a top-down DIB the scan lines are counted from the top of the buffer.
        SetDIBitsToDevice(dc, r.left, r.top, static_cast<DWORD>(r.width()), static_cast<DWORD>(r.height()), r.left,
                          buffer->getHeight() - r.bottom, 0, static_cast<UINT>(buffer->getHeight()), buffer->getBits(),
                          &info, DIB_RGB_COLORS);
    }

    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) {
        const CPoint where(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            paint(dc, CRect(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom));
            EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1; // the frame paints every pixel
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS; // text entry needs Return, Tab and the arrows
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK: {
            CButtonState buttons = keyModifiers();
            if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
                buttons |= kLButton;
            else if (message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK)
                buttons |= kMButton;
            else
                buttons |= kRButton;
            if (message == WM_LBUTTONDBLCLK || message == WM_MBUTTONDBLCLK || message == WM_RBUTTONDBLCLK)
                buttons |= kDoubleClick;
            SetFocus(window);
            SetCapture(window);
            frame.platformMouseDown(where, buttons);
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_MBUTTONUP:
        case WM_RBUTTONUP: {
            const CButtonState button = message == WM_LBUTTONUP   ? kLButton
                                        : message == WM_MBUTTONUP ? kMButton
                                                                  : kRButton;
            if (!(wParam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)))
                ReleaseCapture();
            frame.platformMouseUp(where, button | keyModifiers());
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (!tracking) {
                TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window, 0};
                tracking = TrackMouseEvent(&track) != FALSE;
            }
            frame.platformMouseMoved(where, heldButtons(wParam));
            return 0;
        }
        case WM_MOUSELEAVE:
            tracking = false;
            frame.platformMouseExited();
            return 0;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL: {
            // The position comes in screen coordinates; whole notches only, the rest is kept for
            // the next message (fine-grained wheels send parts of a notch).
            POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(window, &p);
            wheelRest += GET_WHEEL_DELTA_WPARAM(wParam);
            const int notches = wheelRest / WHEEL_DELTA;
            wheelRest -= notches * WHEEL_DELTA;
            if (notches != 0) {
                // A horizontal turn to the right is positive in both systems.
                frame.platformWheel(CPoint(p.x, p.y), message == WM_MOUSEWHEEL ? kMouseWheelAxisY : kMouseWheelAxisX,
                                    static_cast<float>(notches), heldButtons(GET_KEYSTATE_WPARAM(wParam)));
            }
            return 0;
        }
        case WM_ACTIVATE:
            // Told to the frame, then on to the default procedure like any message not answered.
            frame.platformActivated(LOWORD(wParam) != WA_INACTIVE);
            break;
        case WM_KEYDOWN:
        case WM_KEYUP: {
            // Keys with characters arrive as WM_CHAR; here only those without, and letters with
            // Control, whose WM_CHAR is a control character (shortcuts such as Ctrl+A want the
            // letter). Control with Alt is AltGr on many keyboards: that letter comes as WM_CHAR.
            VstKeyCode key;
            key.virt = virtualKey(wParam);
            key.modifier = keyModifierBits();
            if (!key.virt && wParam >= 'A' && wParam <= 'Z' &&
                (key.modifier & (MODIFIER_CONTROL | MODIFIER_ALTERNATE)) == MODIFIER_CONTROL)
                key.character = static_cast<unsigned char>(wParam - 'A' + 'a');
            if (!key.virt && !key.character)
                break;
            if (message == WM_KEYDOWN)
                frame.platformKeyDown(key);
            else
                frame.platformKeyUp(key);
            return 0;
        }
        case WM_CHAR: {
            const auto c = static_cast<unsigned char>(wParam);
            if (c < 32 || c == 127)
                return 0; // Backspace, Tab, Return and Escape came as WM_KEYDOWN
            VstKeyCode key;
            key.character = c;
            key.virt = c == ' ' ? VKEY_SPACE : 0;
            key.modifier = keyModifierBits();
            // Control with Alt that typed a character is AltGr: the character is all there is.
            if ((key.modifier & (MODIFIER_CONTROL | MODIFIER_ALTERNATE)) == (MODIFIER_CONTROL | MODIFIER_ALTERNATE))
                key.modifier &= static_cast<unsigned char>(~(MODIFIER_CONTROL | MODIFIER_ALTERNATE));
            frame.platformKeyDown(key);
            return 0;
        }
        default:
            break;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

private:
    CFrame& frame;
    HWND window;
    bool tracking = false;
    int wheelRest = 0;
};

LRESULT CALLBACK kitFrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* w = reinterpret_cast<CWin32Window*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!w)
        return DefWindowProcA(window, message, wParam, lParam);
    if (const FrameMessageFilter filter = gFrameMessageFilter.load(std::memory_order_relaxed)) {
        LRESULT answer = 0;
        if (filter(window, message, wParam, lParam, &answer))
            return answer;
    }
    return w->handle(message, wParam, lParam);
}

FrameMessageFilter setFrameMessageFilter(FrameMessageFilter filter) {
    return gFrameMessageFilter.exchange(filter, std::memory_order_relaxed);
}

void CWin32WindowSystem::setInstance(HINSTANCE instance) { gInstance = instance; }

HINSTANCE CWin32WindowSystem::getInstance() {
    if (!gInstance)
        gInstance = static_cast<HINSTANCE>(tallowmere::os::ownModuleHandle());
    return gInstance;
}

CWin32WindowSystem::~CWin32WindowSystem() {
    for (const auto& [id, timer] : std::map<UINT_PTR, CVSTGUITimer*>(gTimers))
        timer->stop();
}

std::unique_ptr<CPlatformWindow> CWin32WindowSystem::createWindow(CFrame& frame, void* parentWindow) {
    HINSTANCE instance = getInstance();
    if (!gFrameWindowClass.ensure(instance))
        return nullptr;
    HWND window = CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                                  frame.getWidth(), frame.getHeight(), static_cast<HWND>(parentWindow), nullptr,
                                  instance, nullptr);
    if (!window)
        return nullptr;
    return std::make_unique<CWin32Window>(frame, window);
}

CPoint CWin32WindowSystem::getCursorPosition() {
    POINT p = {0, 0};
    GetCursorPos(&p);
    return CPoint(p.x, p.y);
}

void CWin32WindowSystem::setCursorPosition(const CPoint& screenPoint) { SetCursorPos(screenPoint.x, screenPoint.y); }

void CWin32WindowSystem::showCursor(bool show) {
    // ShowCursor counts; keep our own part of the count at one step at most.
    if (show == !cursorHidden)
        return;
    ShowCursor(show ? TRUE : FALSE);
    cursorHidden = !show;
}

void CALLBACK CWin32WindowSystem::timerProc(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = gTimers.find(id);
    if (it != gTimers.end())
        it->second->fire();
}

void CWin32WindowSystem::startTimer(CVSTGUITimer& timer) {
    const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(timer.getFireTime()), &CWin32WindowSystem::timerProc);
    if (id)
        gTimers[id] = &timer;
}

void CWin32WindowSystem::stopTimer(CVSTGUITimer& timer) {
    for (auto it = gTimers.begin(); it != gTimers.end();) {
        if (it->second == &timer) {
            KillTimer(nullptr, it->first);
            it = gTimers.erase(it);
        } else {
            ++it;
        }
    }
}

bool CWin32WindowSystem::runFileSelector(CFrame* frame, const CFileSelectRequest& request, std::string& path) {
    HWND owner = frame ? static_cast<HWND>(frame->getPlatformWindow()->getNativeHandle()) : nullptr;
    const std::string initial = nativePath(request.initialPath);
    if (request.command == CFileSelectRequest::kSelectFolder) {
        char chosen[MAX_PATH] = {};
        BROWSEINFOA info;
        std::memset(&info, 0, sizeof info);
        info.hwndOwner = owner;
        info.pszDisplayName = chosen;
        info.lpszTitle = request.title.c_str();
        info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
        PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&info);
        if (!list)
            return false;
        const bool ok = SHGetPathFromIDListA(list, chosen) != FALSE;
        CoTaskMemFree(list);
        if (ok)
            path = chosen;
        return ok && !path.empty();
    }
    // The filter: "name (*.ext)" and "*.ext" for each type, then all files; pairs end in NUL.
    std::string filter;
    for (const CFileSelectRequest::FileType& type : request.types) {
        const std::string pattern = type.extension.empty() ? "*.*" : "*." + type.extension;
        filter += type.name + " (" + pattern + ")";
        filter.push_back('\0');
        filter += pattern;
        filter.push_back('\0');
    }
    filter += "All files (*.*)";
    filter.push_back('\0');
    filter += "*.*";
    filter.push_back('\0');
    filter.push_back('\0');

    // The initial path names a file (shown in the name box) or a folder.
    std::vector<char> file(32768, '\0');
    std::string folder;
    const DWORD attributes = GetFileAttributesA(initial.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        folder = initial;
    } else {
        const std::size_t slash = initial.find_last_of('\\');
        folder = slash == std::string::npos ? std::string() : initial.substr(0, slash);
        const std::string name = slash == std::string::npos ? initial : initial.substr(slash + 1);
        std::memcpy(file.data(), name.c_str(), std::min(name.size(), file.size() - 1));
    }
    const std::string defaultExtension = request.types.empty() ? std::string() : request.types.front().extension;
    OPENFILENAMEA dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = request.title.c_str();
    dialog.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
    dialog.Flags = OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                   (request.command == CFileSelectRequest::kSave ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    const BOOL ok =
        request.command == CFileSelectRequest::kSave ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    if (!ok)
        return false;
    path = file.data();
    return !path.empty();
}
#endif
