#pragma once
// A host's answer to a plug-in's callback that waits inside the callback until the test lets it go,
// as a host's restartComponent waits for a lock another of its threads holds. Every wait is timed,
// so a plug-in that wrongly waits for the answer fails the test instead of hanging it.
#include <chrono>
#include <condition_variable>
#include <mutex>

class HeldAnswer {
public:
    static constexpr std::chrono::seconds kLongest{20};

    // Inside the callback: waits until let go, or kLongest passed (then timedOut() answers true).
    void hold() {
        std::unique_lock lock(mutex);
        inside = true;
        changed.notify_all();
        if (!changed.wait_for(lock, kLongest, [this] { return released; }))
            expired = true;
        returned = true;
        changed.notify_all();
    }

    // The test: whether a callback is inside hold() now or was (true), within `timeout`.
    bool waitUntilInside(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [this] { return inside; });
    }
    void letGo() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Whether the held callback has returned (to the plug-in) yet.
    bool hasReturned() {
        std::lock_guard lock(mutex);
        return returned;
    }
    bool timedOut() {
        std::lock_guard lock(mutex);
        return expired;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;   // guarded by mutex
    bool released = false; // guarded by mutex
    bool returned = false; // guarded by mutex
    bool expired = false;  // guarded by mutex
};
