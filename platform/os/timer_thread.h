#pragma once
// The periodic thread behind the process's own timers (idle_timer.h, message_thread.h): a thread
// of ours that calls its target every period, never a host's thread, until it is stopped.
// POSIX: a thread, joined when stopped. Windows: a thread waiting on a waitable timer; it holds a
// reference on this module until its very last act, so a host that unloads the module cannot pull
// the code from under a tick.
namespace tallowmere::os {

class TickTarget {
public:
    virtual void tickNow() = 0;

protected:
    ~TickTarget() = default;
};

struct TimerThread;

// Calls target.tickNow() every periodMs (late ticks are not made up for); null when no thread
// could be made.
TimerThread* startTimerThread(TickTarget& target, int periodMs);
// Returns once no tick runs any more, unless called from a tick itself: the thread then ends when
// that tick returns.
void stopTimerThread(TimerThread* thread);

} // namespace tallowmere::os
