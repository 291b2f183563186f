#pragma once
// The X11 window backend: each frame gets a child window of the X window id it is given as its
// parent (the Linux VST3 view's host window), which shows the frame buffer and feeds pointer,
// wheel and key events back. Nothing runs by itself: whoever owns the event loop (a host's run
// loop watching getConnectionFd, or a test) calls processEvents, which also fires due timers.
// File dialogs are the desktop's chooser (zenity or kdialog); without one they answer "cancelled".
#include "platform/vstgui/cplatform_window.h"

#include <cstdint>
#include <map>
#include <vector>

class CX11Window;

class CX11WindowSystem : public CWindowSystem {
public:
    // displayName: as XOpenDisplay takes it (null: $DISPLAY). The connection opens on first use.
    explicit CX11WindowSystem(const char* displayName = nullptr);
    ~CX11WindowSystem() override;
    CX11WindowSystem(const CX11WindowSystem&) = delete;
    CX11WindowSystem& operator=(const CX11WindowSystem&) = delete;

    // Opens the connection if it is not open yet; false when there is no X server.
    bool connect();
    // The Display* (null before connect); the X connection's file descriptor (-1 when none).
    void* getDisplay() const { return display; }
    int getConnectionFd() const;
    // Handles every event that is waiting, then fires the timers that are due.
    void processEvents();
    // Milliseconds until the next timer falls due; -1 when none runs.
    int64_t nextTimerDelay() const;

    std::unique_ptr<CPlatformWindow> createWindow(CFrame& frame, void* parentWindow) override;
    CPoint getCursorPosition() override;
    void setCursorPosition(const CPoint& screenPoint) override;
    void showCursor(bool show) override;
    void startTimer(CVSTGUITimer& timer) override;
    void stopTimer(CVSTGUITimer& timer) override;
    bool runFileSelector(CFrame* frame, const CFileSelectRequest& request, std::string& path) override;

private:
    friend class CX11Window;
    struct Running {
        CVSTGUITimer* timer;
        int64_t due;
    };

    void forget(unsigned long window);
    void applyCursor(unsigned long window) const;

    const char* displayName;
    void* display = nullptr; // Display*
    unsigned long hiddenCursor = 0;
    bool cursorHidden = false;
    std::map<unsigned long, CX11Window*> windows;
    std::vector<Running> timers;
};
