/*
 * Tests IdleTimer running on its own thread. A started timer ticks every client until stop, and a
 * removed client is never called again. A client may remove itself and stop the timer from inside
 * its own tick. Removing the last client stops the timer, and stopping, by either path, waits for
 * a tick in progress.
 */
#include "platform/os/idle_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace tallowmere::os;

namespace {

struct Counter {
    std::atomic<int> ticks{0};
    static void tick(void* self) { static_cast<Counter*>(self)->ticks++; }
};

// Polls up to 500 times, 2 ms apart (about a second), then returns the condition's final value.
bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 500 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return condition();
}

} // namespace

TEST(IdleTimerConcurrency, RunsOnItsOwnUntilStopped) {
    IdleTimer timer;
    Counter a, b;
    timer.addClient(&Counter::tick, &a);
    timer.addClient(&Counter::tick, &b);
    ASSERT_TRUE(timer.start(10));
    EXPECT_TRUE(timer.isRunning());
    EXPECT_TRUE(waitFor([&] { return a.ticks >= 3 && b.ticks >= 3; }));
    timer.removeClient(&Counter::tick, &a);
    const int frozen = a.ticks; // removed: never called again
    EXPECT_TRUE(waitFor([&] { return b.ticks >= frozen + 3; }));
    EXPECT_EQ(a.ticks, frozen);
    timer.stop();
    EXPECT_FALSE(timer.isRunning());
    const int stopped = b.ticks;
    // 40 ms is several periods, so any tick after stop would show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(b.ticks, stopped);
}

TEST(IdleTimerConcurrency, ClientMayStopTheTimerAndRemoveItselfFromATick) {
    IdleTimer timer;
    struct SelfRemover {
        IdleTimer* timer;
        std::atomic<int> ticks{0};
        static void tick(void* p) {
            auto* self = static_cast<SelfRemover*>(p);
            self->ticks++;
            self->timer->removeClient(&SelfRemover::tick, self);
            self->timer->stop();
        }
    } remover{&timer};
    timer.addClient(&SelfRemover::tick, &remover);
    ASSERT_TRUE(timer.start(5));
    EXPECT_TRUE(waitFor([&] { return !timer.isRunning(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Exactly one tick: the stop from inside the first tick kept a second one from starting.
    EXPECT_EQ(remover.ticks, 1);
    EXPECT_EQ(timer.clientCount(), 0u);
}

TEST(IdleTimerConcurrency, TicksThreeClientsOffTheCallingThreadAndStopsAtZero) {
    IdleTimer timer;
    struct Client {
        // The test thread records its id here, so a tick on that thread would set tickedOnCaller.
        std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> ticks{0};
        std::atomic<bool> tickedOnCaller{false};
        static void tick(void* p) {
            auto* self = static_cast<Client*>(p);
            if (std::this_thread::get_id() == self->caller)
                self->tickedOnCaller = true;
            self->ticks++;
        }
    } clients[3];
    for (Client& c : clients)
        timer.addClient(&Client::tick, &c);
    ASSERT_TRUE(timer.start(10));
    EXPECT_TRUE(waitFor([&] { return clients[0].ticks >= 3 && clients[1].ticks >= 3 && clients[2].ticks >= 3; }));
    for (Client& c : clients) {
        EXPECT_TRUE(timer.isRunning());
        timer.removeClient(&Client::tick, &c);
    }
    // Each removal but the last leaves the timer running.
    EXPECT_FALSE(timer.isRunning()); // the last client took the timer with it
    int before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = clients[i].ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(clients[i].ticks, before[i]);
        EXPECT_FALSE(clients[i].tickedOnCaller);
    }
}

TEST(IdleTimerConcurrency, StoppingWaitsForTheTickInProgress) {
    struct Slow {
        std::atomic<bool> entered{false};
        std::atomic<bool> finished{false};
        static void tick(void* p) {
            auto* self = static_cast<Slow*>(p);
            // exchange makes only the first call slow; any later tick returns at once.
            if (self->entered.exchange(true))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            self->finished = true;
        }
    };
    for (bool byRemovingTheLastClient : {false, true}) {
        IdleTimer timer;
        Slow slow;
        timer.addClient(&Slow::tick, &slow);
        ASSERT_TRUE(timer.start(1));
        ASSERT_TRUE(waitFor([&] { return slow.entered.load(); }));
        if (byRemovingTheLastClient)
            timer.removeClient(&Slow::tick, &slow);
        else
            timer.stop();
        // finished is already true once stop or the last removal returns, so neither returned
        // while the tick was still running.
        EXPECT_TRUE(slow.finished) << byRemovingTheLastClient;
        EXPECT_FALSE(timer.isRunning());
    }
}
