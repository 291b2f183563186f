#pragma once
// The mouse-wheel hook of the editor's frame windows. Hosts deliver a wheel turn to the window
// that holds the keyboard focus, which is seldom the editor; while one of the process's frame
// windows is active, a per-thread mouse hook watches the wheel and hands a turn over a frame
// window straight to that window, swallowing the event so that nothing else scrolls too.
//
// The router keeps the list of frame windows and the one hook; what is native (installing the
// hook, finding the window under the pointer, calling a frame window's procedure) sits behind
// WheelHookSystem. On Windows that is the per-thread mouse hook (editor_framework/win32); X11
// sends a wheel turn to the window under the pointer by itself, so elsewhere the process's
// router has no system and never installs anything. Tests give a router a fake system.
//
// Everything runs on the user-interface thread that owns the frame windows; there are no locks.
#include "platform/vstgui/crect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tallowmere {

class WheelHookSystem {
public:
    virtual ~WheelHookSystem() = default;
    // Installs the mouse hook for the calling thread; the hook's handle, or null when the system
    // refused it.
    virtual void* installHook() = 0;
    virtual void removeHook(void* hook) = 0;
    // The deepest window under a screen point; null when none.
    virtual void* windowAt(const CPoint& screen) = 0;
    // Calls the frame window's procedure directly with a wheel message: mouseData carries the
    // distance in its high 16 bits (120 per notch, positive away from the user).
    virtual void deliverWheel(void* window, std::uint32_t mouseData, const CPoint& screen) = 0;
};

class WheelRouter {
public:
    // system: null for none (nothing is ever installed); enabled: whether the hook may be
    // installed or removed on activation (the process's router reads wheelHookEnabled()).
    WheelRouter(WheelHookSystem* system, bool (*enabled)());
    // Removes an installed hook whatever the flag says: the hook procedure lives in the module.
    ~WheelRouter();
    WheelRouter(const WheelRouter&) = delete;
    WheelRouter& operator=(const WheelRouter&) = delete;

    // Installs the hook for the calling thread when enabled and none is installed. A refused hook
    // leaves none, and the next activation tries again.
    void install();
    // Removes the hook when enabled and one is installed; a hook installed while the flag was on
    // stays when the flag has gone off since (release takes it away).
    void remove();
    // Removes an installed hook whatever the flag says.
    void release();

    // A frame window was created (appended) or is about to be destroyed (every entry of it
    // removed). When the last one goes, the hook goes with it.
    void addFrameWindow(void* window);
    void removeFrameWindow(void* window);
    // A frame window became active (install) or inactive (remove).
    void activated(bool active);

    // The hook's work for one wheel message at a screen point: when the window under the point
    // is a frame window, the turn is delivered to it and the answer is true (the hook then
    // swallows the event); otherwise false (the event passes on unchanged).
    bool route(const CPoint& screen, std::uint32_t mouseData);

    bool isInstalled() const { return hook != nullptr; }
    void* getHook() const { return hook; }
    const std::vector<void*>& getFrameWindows() const { return frameWindows; }
    // Replaces the system (null: none); an installed hook is released first.
    void setSystem(WheelHookSystem* newSystem);

private:
    WheelHookSystem* system;
    bool (*enabled)();
    void* hook = nullptr;
    std::vector<void*> frameWindows;
};

// The router of this process: the platform's hook system and the process-wide enable flag.
WheelRouter& wheelRouter();
// The platform's hook system: the Win32 mouse hook on Windows, null elsewhere.
WheelHookSystem* platformWheelHookSystem();

} // namespace tallowmere

// The process router's install and remove, as the frame windows' activation calls them.
void installWheelHook();
void removeWheelHook();
