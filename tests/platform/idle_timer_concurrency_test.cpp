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
    const int frozen = a.ticks;  // removed: never called again
    EXPECT_TRUE(waitFor([&] { return b.ticks >= frozen + 3; }));
    EXPECT_EQ(a.ticks, frozen);
    timer.stop();
    EXPECT_FALSE(timer.isRunning());
    const int stopped = b.ticks;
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
    EXPECT_EQ(remover.ticks, 1);
    EXPECT_EQ(timer.clientCount(), 0u);
}
