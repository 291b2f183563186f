#include "platform/os/idle_timer.h"

#include <algorithm>
#include <utility>

namespace tallowmere::os {

IdleTimer& IdleTimer::shared() {
#ifdef _WIN32
    // Never destroyed: at process exit Windows may already have ended the timer thread inside a
    // tick, holding the lock that stopping takes. A running timer keeps the module loaded, and a
    // stopped one holds nothing, so there is nothing to undo.
    static IdleTimer* const timer = new IdleTimer;
    return *timer;
#else
    // Destroyed when the module is unloaded (the last instance has stopped it by then): hosts
    // load and unload plug-in modules many times in one process.
    static IdleTimer timer;
    return timer;
#endif
}

IdleTimer::IdleTimer() = default;

IdleTimer::~IdleTimer() { stop(); }

void IdleTimer::addClient(Callback callback, void* context) {
    if (!callback)
        return;
    std::lock_guard lock(mutex_);
    clients_.push_back({callback, context});
    ++liveClients_;
}

void IdleTimer::removeClient(Callback callback, void* context) {
    TimerThread* idle = nullptr;
    {
        // Ticks hold the same lock while they call clients, so once we hold it no call is under way.
        std::lock_guard lock(mutex_);
        auto it = std::find_if(clients_.begin(), clients_.end(),
                               [&](const Client& c) { return c.callback == callback && c.context == context; });
        if (it == clients_.end())
            return;
        if (ticking_) {
            it->callback = nullptr;
            removedWhileTicking_ = true;
        } else {
            clients_.erase(it);
        }
        if (--liveClients_ == 0)
            std::swap(idle, backend_);
    }
    if (idle)
        stopTimerThread(idle); // outside the lock, as in stop()
}

std::size_t IdleTimer::clientCount() const {
    std::lock_guard lock(mutex_);
    return liveClients_;
}

bool IdleTimer::start(int periodMs) {
    std::lock_guard lock(mutex_);
    if (backend_)
        return true;
    backend_ = startTimerThread(*this, periodMs < 1 ? 1 : periodMs);
    return backend_ != nullptr;
}

void IdleTimer::stop() {
    TimerThread* backend = nullptr;
    {
        std::lock_guard lock(mutex_);
        backend = backend_;
        backend_ = nullptr;
    }
    // Stopped outside the lock: the timer thread may be waiting for it inside a tick.
    if (backend)
        stopTimerThread(backend);
}

bool IdleTimer::isRunning() const {
    std::lock_guard lock(mutex_);
    return backend_ != nullptr;
}

void IdleTimer::tickNow() {
    std::lock_guard lock(mutex_);
    // One pass by index. A client may remove itself or others from inside its call (their places
    // stay, emptied, until the pass ends) or add one (reached at the end of this pass).
    const bool outermost = !ticking_;
    ticking_ = true;
    for (std::size_t i = 0; i < clients_.size(); ++i) {
        const Client client = clients_[i];
        if (client.callback)
            client.callback(client.context);
    }
    if (!outermost)
        return;
    ticking_ = false;
    if (removedWhileTicking_) {
        removedWhileTicking_ = false;
        std::erase_if(clients_, [](const Client& c) { return c.callback == nullptr; });
    }
}

} // namespace tallowmere::os
