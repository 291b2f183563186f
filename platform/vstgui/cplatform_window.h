#pragma once
// The window backends behind the kit. A frame composes its views into one frame buffer; its
// platform window only shows that buffer and feeds mouse, wheel and key events back into the
// frame's platform entry points (CFrame::platformMouseDown and its siblings). The process-wide
// window system makes those windows and owns the rest of what is native: the mouse cursor, the
// timers and the file selector.
//
// Backends: headless (CHeadlessWindowSystem, the default except on Windows; renders to PNG and
// lets tests drive events), X11 (CX11WindowSystem, child windows of an X window id) and Win32
// (CWin32WindowSystem, child windows of an HWND; the default on Windows). Everything runs on the
// editor's thread: backends start no threads.
#include "platform/vstgui/crect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFrame;
class CVSTGUITimer;

class CPlatformWindow {
public:
    virtual ~CPlatformWindow() = default;

    // The frame buffer changed inside rect (frame coordinates): show it.
    virtual void present(const CRect& rect) = 0;
    // The frame changed its size; its buffer already has the new one.
    virtual void resize(CCoord width, CCoord height) = 0;
    // The native window: the HWND on Windows, the X window id on X11; null when headless.
    virtual void* getNativeHandle() const = 0;
};

// A file dialog request (CFileSelector).
struct CFileSelectRequest {
    enum Command { kLoad, kSave, kSelectFolder };
    struct FileType {
        std::string name;      // shown to the user
        std::string extension; // without the dot; empty for all files
    };

    Command command = kLoad;
    std::string title;
    std::string initialPath; // as the caller gave it; "~" is the backend's to expand
    std::vector<FileType> types;
};

class CWindowSystem {
public:
    virtual ~CWindowSystem() = default;

    // A window for the frame inside the parent window; null when none can be made (the frame
    // then works without being shown).
    virtual std::unique_ptr<CPlatformWindow> createWindow(CFrame& frame, void* parentWindow) = 0;

    // The mouse cursor, in screen coordinates.
    virtual CPoint getCursorPosition() = 0;
    virtual void setCursorPosition(const CPoint& screenPoint) = 0;
    virtual void showCursor(bool show) = 0;

    // Timers fire from the backend's event handling on the editor's thread.
    virtual void startTimer(CVSTGUITimer& timer) = 0;
    virtual void stopTimer(CVSTGUITimer& timer) = 0;

    // Runs a file dialog over the frame's window; true with the chosen path, false when the user
    // cancelled or there is no dialog on this platform.
    virtual bool runFileSelector(CFrame* frame, const CFileSelectRequest& request, std::string& path) = 0;
};

// The installed window system, or the platform's default one.
CWindowSystem& getWindowSystem();
// Installs a window system (not owned; null brings back the default) and answers the previous
// one. Frames keep the windows they were made with.
CWindowSystem* setWindowSystem(CWindowSystem* system);
