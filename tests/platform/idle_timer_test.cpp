#include "platform/os/idle_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

using namespace tallowmere::os;

namespace {

struct Counter {
    std::atomic<int> ticks{0};
    static void tick(void* self) { static_cast<Counter*>(self)->ticks++; }
};

} // namespace

TEST(IdleTimer, TicksEveryClientByHandInOrder) {
    for (int clients = 1; clients <= 3; ++clients) {
        IdleTimer timer;
        Counter counters[3];
        for (int i = 0; i < clients; ++i)
            timer.addClient(&Counter::tick, &counters[i]);
        EXPECT_EQ(timer.clientCount(), static_cast<std::size_t>(clients));
        timer.tickNow();
        timer.tickNow();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(counters[i].ticks, i < clients ? 2 : 0);
        timer.removeClient(&Counter::tick, &counters[0]);
        timer.tickNow();
        EXPECT_EQ(counters[0].ticks, clients >= 1 ? 2 : 0);
        if (clients > 1) {
            EXPECT_EQ(counters[1].ticks, 3);
        }
    }
}


TEST(IdleTimer, CallsClientsInRegistrationOrder) {
    IdleTimer timer;
    struct Recorder {
        std::string* log;
        char name;
        static void tick(void* p) {
            auto* self = static_cast<Recorder*>(p);
            *self->log += self->name;
        }
    };
    std::string log;
    Recorder a{&log, 'a'}, b{&log, 'b'}, c{&log, 'c'};
    timer.addClient(&Recorder::tick, &b);
    timer.addClient(&Recorder::tick, &a);
    timer.addClient(&Recorder::tick, &c);
    timer.tickNow();
    EXPECT_EQ(log, "bac");
}
