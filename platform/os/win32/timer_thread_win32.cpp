// Windows timer: a thread of our own waits on a periodic waitable timer and ticks the clients, so
// ticks come without a message loop, off the host's audio thread, and stop() works from any thread.
// The thread holds a reference on this module and drops it as its very last act, so a host that
// unloads the plug-in while the timer still runs cannot pull the code from under a tick.
#include "platform/os/own_module.h"
#include "platform/os/timer_thread.h"

#include <memory>
#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace tallowmere::os {
namespace {

// Owned by the thread, which may outlive its TimerThread record when a tick stops its own timer.
struct TickingThread {
    TickTarget* timer = nullptr;
    HANDLE stop = nullptr;   // manual-reset event, set once to end the thread
    HANDLE period = nullptr; // periodic waitable timer
    HMODULE module = nullptr;

    ~TickingThread() {
        if (period)
            CloseHandle(period);
        if (stop)
            CloseHandle(stop);
    }
};

DWORD WINAPI runTimer(void* param) {
    auto* t = static_cast<TickingThread*>(param);
    // Stop comes first: when both are signalled the wait reports it, and no tick follows a stop.
    // An auto-reset timer stays signalled once however many periods a slow tick took, so late
    // ticks are not made up for: the clients want idle time, not a tick count.
    const HANDLE waits[2] = {t->stop, t->period};
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
        t->timer->tickNow();
    const HMODULE module = t->module;
    delete t;
    FreeLibraryAndExitThread(module, 0);
}

HANDLE makePeriodTimer(int periodMs) {
    // High resolution where the system has it (Windows 10 1803 on), else the ordinary timer.
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (!timer)
        timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    if (!timer)
        return nullptr;
    LARGE_INTEGER due;
    due.QuadPart = -10000LL * periodMs; // relative, in units of 100 ns
    if (!SetWaitableTimer(timer, &due, periodMs, nullptr, nullptr, FALSE)) {
        CloseHandle(timer);
        return nullptr;
    }
    return timer;
}

} // namespace

struct TimerThread {
    HANDLE thread = nullptr;
    HANDLE stop = nullptr; // our own handle to the thread's stop event
    DWORD threadId = 0;
};

TimerThread* startTimerThread(TickTarget& timer, int periodMs) {
    auto t = std::make_unique<TickingThread>();
    t->timer = &timer;
    t->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    t->period = makePeriodTimer(periodMs);
    auto b = std::make_unique<TimerThread>();
    if (!t->stop || !t->period ||
        !DuplicateHandle(GetCurrentProcess(), t->stop, GetCurrentProcess(), &b->stop, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    t->module = static_cast<HMODULE>(referenceOwnModule());
    if (!t->module) {
        CloseHandle(b->stop);
        return nullptr;
    }
    b->thread = CreateThread(nullptr, 0, runTimer, t.get(), 0, &b->threadId);
    if (!b->thread) {
        FreeLibrary(t->module);
        CloseHandle(b->stop);
        return nullptr;
    }
    t.release(); // the thread owns it now
    return b.release();
}

void stopTimerThread(TimerThread* b) {
    SetEvent(b->stop);
    // Stopped from one of its own ticks: the thread ends when that tick returns.
    if (GetCurrentThreadId() != b->threadId)
        WaitForSingleObject(b->thread, INFINITE);
    CloseHandle(b->thread);
    CloseHandle(b->stop);
    delete b;
}

} // namespace tallowmere::os
