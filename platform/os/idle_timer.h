#pragma once
// The one periodic timer of the process: every period it calls each registered client in
// registration order, on a thread of its own (never the host's audio thread). It stops when its
// last client leaves. A tick is one pass over the clients, whatever their number.
#include "platform/os/timer_thread.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace tallowmere::os {

class IdleTimer : public TickTarget {
public:
    using Callback = void (*)(void* context);

    static IdleTimer& shared();

    void addClient(Callback callback, void* context);
    // When this returns, the callback is not running (unless the caller is that callback) and
    // will not be called again. Removing the last client stops the timer.
    void removeClient(Callback callback, void* context);
    std::size_t clientCount() const;

    bool start(int periodMs);
    // Returns after any tick in progress has finished (except when called from a tick).
    void stop();
    bool isRunning() const;

    // Calls every client once on the calling thread (tests drive the timer by hand with this).
    void tickNow() override;

    IdleTimer();
    ~IdleTimer();
    IdleTimer(const IdleTimer&) = delete;
    IdleTimer& operator=(const IdleTimer&) = delete;

private:
    struct Client {
        Callback callback;
        void* context;
    };
    mutable std::recursive_mutex mutex_;
    // A client removed from inside a tick keeps its place with a null callback until the pass
    // ends, so the pass never shifts under itself.
    std::vector<Client> clients_;
    std::size_t liveClients_ = 0;
    bool ticking_ = false;
    bool removedWhileTicking_ = false;
    TimerThread* backend_ = nullptr;
};

} // namespace tallowmere::os
