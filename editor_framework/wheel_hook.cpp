#include "editor_framework/wheel_hook.h"

#include "core/wheel_hook_flag.h"

#include <algorithm>

namespace tallowmere {

WheelRouter::WheelRouter(WheelHookSystem* system, bool (*enabled)()) : system(system), enabled(enabled) {}

WheelRouter::~WheelRouter() { release(); }

void WheelRouter::install() {
    if (!system || hook || !(enabled && enabled()))
        return;
    hook = system->installHook();
}

void WheelRouter::remove() {
    if (hook && enabled && enabled())
        release();
}

void WheelRouter::release() {
    if (!hook)
        return;
    void* old = hook;
    hook = nullptr;
    if (system)
        system->removeHook(old);
}

void WheelRouter::addFrameWindow(void* window) {
    if (window)
        frameWindows.push_back(window);
}

void WheelRouter::removeFrameWindow(void* window) {
    if (!window)
        return;
    frameWindows.erase(std::remove(frameWindows.begin(), frameWindows.end(), window), frameWindows.end());
    // No frame window is left to be deactivated, so nothing else would take the hook away.
    if (frameWindows.empty())
        release();
}

void WheelRouter::activated(bool active) {
    if (active)
        install();
    else
        remove();
}

bool WheelRouter::route(const CPoint& screen, std::uint32_t mouseData) {
    if (!system)
        return false;
    void* window = system->windowAt(screen);
    if (!window || std::find(frameWindows.begin(), frameWindows.end(), window) == frameWindows.end())
        return false;
    system->deliverWheel(window, mouseData, screen);
    return true;
}

void WheelRouter::setSystem(WheelHookSystem* newSystem) {
    release();
    system = newSystem;
}

WheelRouter& wheelRouter() {
    // Made on first use, after the hook system it uses, so it is destroyed first when the module
    // unloads, and its destructor takes an installed hook away.
    static WheelRouter router(platformWheelHookSystem(), &wheelHookEnabled);
    return router;
}

#if !defined(_WIN32)
WheelHookSystem* platformWheelHookSystem() { return nullptr; }
#endif

} // namespace tallowmere

void installWheelHook() { tallowmere::wheelRouter().install(); }

void removeWheelHook() { tallowmere::wheelRouter().remove(); }
