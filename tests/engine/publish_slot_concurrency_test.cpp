/*
 * A writer thread publishes 20000 sets, each filled with its own number, while this thread polls
 * takeNew and checks that each set it gets is whole and newer than the last one seen.
 */
#include "engine/publish_slot.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace {
struct Set {
    std::array<long, 64> values{};
};
} // namespace

TEST(PublishSlotConcurrency, ReaderSeesWholeSetsInOrder) {
    PublishSlot<Set> slot;
    constexpr long kSets = 20000;
    std::thread writer([&] {
        for (long n = 1; n <= kSets; ++n) {
            Set& s = slot.writeBuffer();
            s.values.fill(n);
            slot.publish();
        }
    });
    long last = 0;
    while (last < kSets) {
        if (const Set* s = slot.takeNew()) {
            const long n = s->values[0];
            for (long v : s->values)
                ASSERT_EQ(v, n); // never torn
            ASSERT_GT(n, last);  // never older than what was seen
            last = n;
        }
    }
    writer.join();
    EXPECT_EQ(slot.current().values[63], kSets); // the newest set is never lost
    // The final set was already taken inside the loop, so nothing new remains to take.
    EXPECT_EQ(slot.takeNew(), nullptr);
}
