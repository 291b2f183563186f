// POSIX timer: a thread that ticks every period until stopped.
#include "platform/os/timer_thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tallowmere::os {
namespace {

struct TimerState {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
};

} // namespace

struct TimerThread {
    std::shared_ptr<TimerState> state; // shared with the thread, which may outlive a self-stop
    std::thread thread;
};

TimerThread* startTimerThread(TickTarget& timer, int periodMs) {
    auto* b = new TimerThread;
    b->state = std::make_shared<TimerState>();
    b->thread = std::thread([state = b->state, &timer, periodMs] {
        const auto period = std::chrono::milliseconds(periodMs);
        auto next = std::chrono::steady_clock::now() + period;
        std::unique_lock lock(state->mutex);
        while (!state->stopping) {
            if (state->wake.wait_until(lock, next, [&] { return state->stopping; }))
                break;
            lock.unlock();
            timer.tickNow();
            lock.lock();
            // Late ticks are not made up for: the clients want idle time, not a tick count.
            next = std::max(next + period, std::chrono::steady_clock::now());
        }
    });
    return b;
}

void stopTimerThread(TimerThread* b) {
    {
        std::lock_guard lock(b->state->mutex);
        b->state->stopping = true;
    }
    b->state->wake.notify_all();
    if (b->thread.get_id() == std::this_thread::get_id())
        b->thread.detach(); // stopped from one of its own ticks: it ends when the tick returns
    else
        b->thread.join();
    delete b;
}

} // namespace tallowmere::os
