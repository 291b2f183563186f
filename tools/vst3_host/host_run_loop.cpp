/*
 * Keeps the descriptors and timers that plug-ins register in two vectors, and dispatches them on
 * whichever thread drives the loop. iterate() polls with a wait capped by the earliest timer, then
 * calls ready event handlers and due timers from copied lists, checking again that each one is
 * still registered. runUntil() and runFor() split time into iterations, and fireAll() forces every
 * handler once. Handlers are held through IPtr, so each keeps a reference for as long as it is
 * registered.
 */
#include "tools/vst3_host/host_run_loop.h"

#if SMTG_OS_LINUX

#include "platform/os/clock.h"

#include <algorithm>
#include <poll.h>

using namespace Steinberg;

namespace tallowmere::vst3host {

namespace {

// Monotonic, so due times and deadlines do not jump when the wall clock is changed.
int64_t nowMs() { return static_cast<int64_t>(tallowmere::os::monotonicMilliseconds()); }

} // namespace

tresult PLUGIN_API HostRunLoop::queryInterface(const TUID iid, void** obj) {
    return tallowmere::vst3::queryInterfaces<Linux::IRunLoop>(this, iid, obj);
}

uint32 PLUGIN_API HostRunLoop::release() { return tallowmere::vst3::releaseReference(this, refCount); }

tresult PLUGIN_API HostRunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
    // Nothing stops the same handler from being registered again with another descriptor;
    // unregistering it removes all of its entries.
    if (!handler || fd < 0)
        return kInvalidArgument;
    events.push_back({handler, fd});
    return kResultOk;
}

tresult PLUGIN_API HostRunLoop::unregisterEventHandler(Linux::IEventHandler* handler) {
    const auto removed = std::erase_if(events, [&](const Watch& w) { return w.handler.get() == handler; });
    return removed ? kResultOk : kResultFalse;
}

tresult PLUGIN_API HostRunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
    // A zero interval is refused: such a timer would always be due and would keep every poll at a
    // zero wait.
    if (!handler || milliseconds == 0)
        return kInvalidArgument;
    const auto interval = static_cast<int64_t>(milliseconds);
    // The first firing is one interval from registration, not immediate.
    timers.push_back({handler, interval, nowMs() + interval});
    return kResultOk;
}

tresult PLUGIN_API HostRunLoop::unregisterTimer(Linux::ITimerHandler* handler) {
    const auto removed = std::erase_if(timers, [&](const Timer& t) { return t.handler.get() == handler; });
    return removed ? kResultOk : kResultFalse;
}

void HostRunLoop::iterate(int maxWaitMs) {
    // A negative wait counts as zero. Each timer can only shorten the wait: with maxWaitMs 50 and
    // a timer due in 20 ms, poll waits 20; an overdue timer makes it 0.
    int64_t wait = std::max(maxWaitMs, 0);
    const int64_t start = nowMs();
    for (const Timer& t : timers)
        wait = std::min(wait, std::max<int64_t>(t.due - start, 0));
    std::vector<pollfd> fds;
    for (const Watch& w : events)
        fds.push_back({w.fd, POLLIN, 0});
    // With no descriptors, poll only sleeps for the wait. Its return value is not checked; revents
    // is read directly below.
    poll(fds.data(), fds.size(), static_cast<int>(wait));

    // Copies: a handler may unregister itself or another one while it runs.
    std::vector<Steinberg::IPtr<Linux::IEventHandler>> ready;
    // fds[i] still matches events[i] because no handler has run since fds was built from events in
    // the same order.
    for (std::size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
            ready.push_back(events[i].handler);
    callEventHandlers(ready);

    // Time is read again after the event handlers ran, so time they spent counts toward the
    // timers.
    const int64_t now = nowMs();
    std::vector<Steinberg::IPtr<Linux::ITimerHandler>> due;
    for (Timer& t : timers)
        if (t.due <= now) {
            due.push_back(t.handler);
            // A timer that fell behind fires once and starts afresh.
            t.due = std::max(t.due + t.interval, now + 1);
        }
    callTimers(due);
}

// Each handler only while it is still registered: one called earlier may have taken it out.
void HostRunLoop::callEventHandlers(const std::vector<Steinberg::IPtr<Linux::IEventHandler>>& ready) {
    for (const auto& handler : ready) {
        const auto it =
            std::find_if(events.begin(), events.end(), [&](const Watch& w) { return w.handler == handler; });
        if (it != events.end())
            handler->onFDIsSet(it->fd);
    }
}

void HostRunLoop::callTimers(const std::vector<Steinberg::IPtr<Linux::ITimerHandler>>& due) {
    for (const auto& handler : due)
        if (std::any_of(timers.begin(), timers.end(), [&](const Timer& t) { return t.handler == handler; }))
            handler->onTimer();
}

bool HostRunLoop::runUntil(const std::function<bool()>& done, int timeoutMs) {
    const int64_t end = nowMs() + timeoutMs;
    // done() is checked before the first iteration, so a condition already true returns at once
    // without running handlers.
    while (!done()) {
        const int64_t left = end - nowMs();
        if (left <= 0)
            return false;
        // Slices of at most 50 ms, so done() is asked again at least that often even when nothing
        // fires.
        iterate(static_cast<int>(std::min<int64_t>(left, 50)));
    }
    return true;
}

void HostRunLoop::runFor(int ms) {
    const int64_t end = nowMs() + ms;
    // A zero or negative ms runs no iteration.
    for (int64_t left = ms; left > 0; left = end - nowMs())
        iterate(static_cast<int>(left));
}

void HostRunLoop::fireAll() {
    std::vector<Steinberg::IPtr<Linux::ITimerHandler>> due;
    for (const Timer& t : timers)
        due.push_back(t.handler);
    std::vector<Steinberg::IPtr<Linux::IEventHandler>> ready;
    for (const Watch& w : events)
        ready.push_back(w.handler);
    // Timers run first, then event handlers, each filtered against what is still registered when
    // its turn comes.
    callTimers(due);
    callEventHandlers(ready);
}

} // namespace tallowmere::vst3host

#endif
