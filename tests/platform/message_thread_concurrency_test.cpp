// The module's message thread: clients called off the calling thread, removal that never waits
// for a call under way (the call may be stuck in a host for as long as the host likes), and a
// client that lives until its call returns.
#include "platform/os/message_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace tallowmere::os;

namespace {

// A client whose call can be held inside until released, as a host holds a callback.
class HeldClient : public MessageThread::Client {
public:
    explicit HeldClient(std::atomic<bool>* destroyed) : destroyed(destroyed) {}
    ~HeldClient() override { *destroyed = true; }

    void onMessageTick() override {
        calls++;
        thread = std::this_thread::get_id();
        std::unique_lock lock(mutex);
        inside = true;
        changed.notify_all();
        changed.wait(lock, [this] { return !holding; });
        inside = false;
    }

    // Waits until a call is inside (true), or a few seconds passed.
    bool waitInside() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [this] { return inside; });
    }
    // Notifies under the lock: once the call returns the client may be gone.
    void letGo() {
        std::lock_guard lock(mutex);
        holding = false;
        changed.notify_all();
    }

    std::atomic<int> calls{0};
    std::atomic<std::thread::id> thread{};

private:
    std::atomic<bool>* destroyed;
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false; // guarded by mutex
    bool holding = true; // guarded by mutex
};

TEST(MessageThreadConcurrency, RemovingAClientNeverWaitsForItsCallAndKeepsItAliveUntilTheCallReturns) {
    MessageThread thread;
    std::atomic<bool> destroyed{false};
    auto client = std::make_shared<HeldClient>(&destroyed);
    HeldClient* seen = client.get();
    ASSERT_TRUE(thread.add(client));
    client.reset();
    ASSERT_TRUE(seen->waitInside());
    EXPECT_NE(seen->thread.load(), std::this_thread::get_id());

    // Removed while its call is held inside: removal returns at once, and the client lives on.
    thread.remove(seen);
    EXPECT_EQ(thread.clientCount(), 0u);
    EXPECT_FALSE(destroyed);
    seen->letGo();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!destroyed && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Its last reference went when the call returned; it was not called again.
    EXPECT_TRUE(destroyed);
}

TEST(MessageThreadConcurrency, AClientAddedAfterTheLastLeftIsCalledAgain) {
    MessageThread thread;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> destroyed{false};
        auto client = std::make_shared<HeldClient>(&destroyed);
        client->letGo();
        ASSERT_TRUE(thread.add(client));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (client->calls < 2 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GE(client->calls, 2);
        thread.remove(client.get());
        // A call that had begun as it was removed ends within a period.
        std::this_thread::sleep_for(std::chrono::milliseconds(MessageThread::kPeriodMs));
        const int calls = client->calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * MessageThread::kPeriodMs));
        EXPECT_EQ(client->calls, calls);
    }
}

} // namespace
