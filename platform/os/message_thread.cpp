#include "platform/os/message_thread.h"
#include "platform/os/own_module.h"

#include <utility>

namespace tallowmere::os {

MessageThread& MessageThread::shared() {
#ifdef _WIN32
    // Never destroyed, as the idle timer: the thread ends itself with its last client, holding the
    // module until then, and a destructor at unload would run under the loader's lock.
    static MessageThread* const thread = new MessageThread;
    return *thread;
#else
    // Destroyed when the module is unloaded. The thread has ended with the last client by then,
    // unless a host unloads the module with instances it never ended: that joins it.
    static MessageThread thread;
    return thread;
#endif
}

MessageThread::~MessageThread() {
    TimerThread* ending = nullptr;
    {
        std::lock_guard lock(mutex_);
        clients_.clear();
        ending = std::exchange(thread_, nullptr);
    }
    if (ending)
        stopTimerThread(ending);
}

bool MessageThread::add(std::shared_ptr<Client> client) {
    if (!client)
        return false;
    std::lock_guard lock(mutex_);
    if (!thread_)
        thread_ = startTimerThread(*this, kPeriodMs);
    if (!thread_)
        return false;
    clients_.push_back(std::move(client));
    return true;
}

void MessageThread::remove(const Client* client) {
    TimerThread* ending = nullptr;
    [[maybe_unused]] bool endsByItself = false; // Windows: the thread holds the module itself
    {
        std::lock_guard lock(mutex_);
        std::erase_if(clients_, [client](const std::shared_ptr<Client>& c) { return c.get() == client; });
        // With no call under way and none to come the thread is only waiting: stopping it is quick.
        // One still calling a client ends itself after that call.
        if (clients_.empty() && !calling_)
            ending = std::exchange(thread_, nullptr);
        endsByItself = clients_.empty() && calling_;
    }
    if (ending)
        stopTimerThread(ending);
#ifndef _WIN32
    // The host may unload the module as soon as its last instance is gone, while the call still
    // runs our code (it returns into it, and the thread ends in it).
    if (endsByItself)
        pinOwnModule();
#endif
}

std::size_t MessageThread::clientCount() const {
    std::lock_guard lock(mutex_);
    return clients_.size();
}

void MessageThread::tickNow() {
    std::vector<std::shared_ptr<Client>> now;
    {
        std::lock_guard lock(mutex_);
        // A thread being stopped may still tick while its successor runs: one calls at a time.
        if (calling_)
            return;
        now = clients_;
        calling_ = !now.empty();
    }
    for (const std::shared_ptr<Client>& client : now)
        client->onMessageTick();
    TimerThread* ending = nullptr;
    {
        std::lock_guard lock(mutex_);
        calling_ = false;
        // The last client left during the calls: the thread ends itself.
        if (clients_.empty())
            ending = std::exchange(thread_, nullptr);
    }
    // From inside the tick: the thread ends when this tick returns, without waiting for itself.
    if (ending)
        stopTimerThread(ending);
    // The last references of removed clients go here, outside the lock.
    now.clear();
}

} // namespace tallowmere::os
