#pragma once
// A thread of ours that stands in for a host's message thread where the host runs none for us: its
// clients are called every period (10 ms) and call out of the module from there (a VST3 host's
// component handler, when neither a host call nor the host's run loop can carry a request).
//
// Unlike the idle timer it holds no lock of ours while a client runs, and removing a client never
// waits for the client's call to end: a client inside a host's callback may wait there as long as
// the host likes (for a lock the host holds on another thread, around a call that is removing this
// very client). Clients are shared: one that is being called lives until its call returns.
//
// The thread starts with the first client and ends with the last: at once when no call is under
// way, else by itself once the call returns, so a host that unloads the module never waits for a
// client stuck inside it. The code that thread still runs stays loaded until it ends: on Windows
// the thread holds a reference on the module and gives it back as its last act; elsewhere the
// module is pinned for the rest of the process.
#include "platform/os/timer_thread.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace tallowmere::os {

class MessageThread : private TickTarget {
public:
    class Client {
    public:
        virtual ~Client() = default;
        // On the message thread, never on two threads at once.
        virtual void onMessageTick() = 0;
    };

    static constexpr int kPeriodMs = 10;

    static MessageThread& shared();

    // False when no thread could be started (the client is not kept).
    bool add(std::shared_ptr<Client> client);
    // Ticks that begin after this returns do not call the client; one under way may still call it
    // once (a client that must not act after its removal knows that itself). Never waits for it.
    void remove(const Client* client);
    std::size_t clientCount() const;

    MessageThread() = default;
    ~MessageThread();
    MessageThread(const MessageThread&) = delete;
    MessageThread& operator=(const MessageThread&) = delete;

private:
    void tickNow() override;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Client>> clients_; // guarded by mutex_
    TimerThread* thread_ = nullptr;                // guarded by mutex_
    bool calling_ = false;                         // a tick is calling clients; guarded by mutex_
};

} // namespace tallowmere::os
