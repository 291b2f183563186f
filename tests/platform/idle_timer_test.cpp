/*
 * Tests ticking IdleTimer by hand with tickNow, with no timer thread. Each registered client is
 * called once per pass, in the order it was added, and a removed client is no longer called.
 * Changes made from inside a tick follow the rules of the pass.
 */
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
        // clientCount counts each added client.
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
    // Clients are added in the order b, a, c, so the log shows that calls follow registration
    // order.
    timer.addClient(&Recorder::tick, &b);
    timer.addClient(&Recorder::tick, &a);
    timer.addClient(&Recorder::tick, &c);
    timer.tickNow();
    EXPECT_EQ(log, "bac");
}

// Clients that change the list from inside a tick: each remaining client is called exactly once
// in the pass, removed ones no more, an added one at the end of the same pass.
TEST(IdleTimer, ClientsChangingTheListInsideATickKeepTheOnePass) {
    struct Client {
        IdleTimer* timer = nullptr;
        int calls = 0;
        Client* removes = nullptr; // removed by this client's first call
        Client* adds = nullptr;    // added by this client's first call
        static void tick(void* self) {
            auto* c = static_cast<Client*>(self);
            if (c->calls++ == 0) {
                if (c->removes)
                    c->timer->removeClient(&Client::tick, c->removes);
                if (c->adds)
                    c->timer->addClient(&Client::tick, c->adds);
            }
        }
    };
    IdleTimer timer;
    Client a, b, c, d, late;
    for (Client* client : {&a, &b, &c, &d, &late})
        client->timer = &timer;
    // a removes itself after its call, b removes c before c's turn, and d adds late, which still
    // runs at the end of that pass.
    a.removes = &a; // itself
    b.removes = &c; // a later one
    d.adds = &late;
    for (Client* client : {&a, &b, &c, &d})
        timer.addClient(&Client::tick, client);
    timer.tickNow();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(c.calls, 0);
    EXPECT_EQ(d.calls, 1);
    EXPECT_EQ(late.calls, 1);
    // b, d and late remain; a and c are gone.
    EXPECT_EQ(timer.clientCount(), 3u);
    timer.tickNow();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 2);
    EXPECT_EQ(c.calls, 0);
    EXPECT_EQ(d.calls, 2);
    EXPECT_EQ(late.calls, 2);
    for (Client* client : {&b, &d, &late})
        timer.removeClient(&Client::tick, client);
    EXPECT_EQ(timer.clientCount(), 0u);
}
