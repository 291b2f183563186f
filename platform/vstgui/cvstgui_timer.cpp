/*
 * Implements the timer: start registers it with the current window system and remembers that
 * system, and stop unregisters it. fire forwards each tick to the target as kMsgTimer, and the
 * period is kept at 1 ms or more.
 */
#include "platform/vstgui/cvstgui_timer.h"

#include "platform/vstgui/cplatform_window.h"

#include <algorithm>

CVSTGUITimer::CVSTGUITimer(CBaseObject* target, int32_t fireTimeMs)
    : target(target),
      fireTime(std::max(fireTimeMs, 1)) {}

CVSTGUITimer::~CVSTGUITimer() { stop(); }

bool CVSTGUITimer::start() {
    if (system)
        return false;
    system = &getWindowSystem();
    system->startTimer(*this);
    return true;
}

bool CVSTGUITimer::stop() {
    if (!system)
        return false;
    CWindowSystem* s = system;
    system = nullptr;
    s->stopTimer(*this);
    return true;
}

bool CVSTGUITimer::setFireTime(int32_t ms) {
    fireTime = std::max(ms, 1);
    if (system) {
        stop();
        start();
    }
    return true;
}

void CVSTGUITimer::fire() {
    if (target)
        target->notify(this, kMsgTimer);
}
