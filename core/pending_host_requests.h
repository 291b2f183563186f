#pragma once
// Requests of the effect's (edits and the like) waiting for a moment when its adapter may call the
// host: on the host's thread, outside the host's calls. Any thread but the audio thread pushes
// them (a lock guards the list); the host's thread takes them all at once, in the order they
// came, and finds out without the lock that none wait.
#include <atomic>
#include <mutex>
#include <vector>

namespace tallowmere {

template <class Request>
class PendingHostRequests {
public:
    void push(const Request& request) {
        std::lock_guard lock(mutex);
        list.push_back(request);
        waiting.store(true);
    }

    bool any() const { return waiting.load(); }

    // Every request waiting, oldest first; empty when none.
    std::vector<Request> takeAll() {
        std::vector<Request> taken;
        if (!waiting.exchange(false))
            return taken;
        std::lock_guard lock(mutex);
        taken.swap(list);
        return taken;
    }

    void clear() {
        std::lock_guard lock(mutex);
        list.clear();
        waiting.store(false);
    }

private:
    std::mutex mutex;
    std::vector<Request> list; // guarded by mutex
    std::atomic<bool> waiting{false};
};

} // namespace tallowmere
