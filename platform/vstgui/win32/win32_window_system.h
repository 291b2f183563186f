#pragma once
// The Win32 window backend: each frame gets a child window of the HWND it is given as its parent,
// painted from the frame buffer, with mouse, wheel and key messages fed back into the frame.
// Timers are thread timers of the editor's thread; file dialogs are the common dialogs. Built only
// for Windows.
#if defined(_WIN32)
#include "platform/vstgui/cplatform_window.h"

#include <windows.h>

#include <map>

class CWin32WindowSystem : public CWindowSystem {
public:
    CWin32WindowSystem() = default;
    ~CWin32WindowSystem() override;
    CWin32WindowSystem(const CWin32WindowSystem&) = delete;
    CWin32WindowSystem& operator=(const CWin32WindowSystem&) = delete;

    // The module whose window class the frames use (the plug-in's DLL); found from this code's
    // address when never set.
    static void setInstance(HINSTANCE instance);
    static HINSTANCE getInstance();

    std::unique_ptr<CPlatformWindow> createWindow(CFrame& frame, void* parentWindow) override;
    CPoint getCursorPosition() override;
    void setCursorPosition(const CPoint& screenPoint) override;
    void showCursor(bool show) override;
    void startTimer(CVSTGUITimer& timer) override;
    void stopTimer(CVSTGUITimer& timer) override;
    // The common open and save dialogs, or the folder browser. "~" at the start of the initial
    // path stands for the user's profile folder.
    bool runFileSelector(CFrame* frame, const CFileSelectRequest& request, std::string& path) override;

private:
    static void CALLBACK timerProc(HWND, UINT, UINT_PTR id, DWORD);

    bool cursorHidden = false;
};

// The frame windows' procedure. The mouse-wheel hook calls it directly with WM_MOUSEWHEEL
// (screen position in lParam, the distance in the high word of wParam, 120 per notch).
LRESULT CALLBACK kitFrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What a module adds to its frame windows' procedure: called first with every message of a frame
// window; true when it dealt with the message (the procedure's answer in *answer), false to leave
// it to the kit.
using FrameMessageFilter = bool (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer);
// Installs the filter of this module's frame windows (null: none); the previous one.
FrameMessageFilter setFrameMessageFilter(FrameMessageFilter filter);
#endif
