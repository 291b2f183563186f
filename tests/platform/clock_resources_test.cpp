/*
 * Checks that monotonicMilliseconds advances with real time, can be replaced by a test function,
 * and resumes real time once that is cleared with nullptr. Also checks that findResource finds
 * text resources only by exact name and by type in any case, with a zero byte after their data.
 */
#include "platform/os/clock.h"
#include "platform/os/resources.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tallowmere::os;

TEST(Clock, IsMonotonicAndInjectable) {
    const auto a = monotonicMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto b = monotonicMilliseconds();
    // 15 ms, not 20, leaves room for a coarse system clock after the 20 ms sleep.
    EXPECT_GE(b - a, 15u);
    setClockForTesting([]() -> std::uint64_t { return 1025; });
    EXPECT_EQ(monotonicMilliseconds(), 1025u);
    setClockForTesting(nullptr);
    // The restored clock is real again, so it cannot read earlier than b.
    EXPECT_GE(monotonicMilliseconds(), b);
}

TEST(Resources, FoundByNameAndTypeOnly) {
    struct Case {
        const char* name;
        const char* type;
        bool found;
    };
    const Case cases[] = {
        {"defaults", "json", true}, {"defaults", "JSON", true}, // types ignore case, as on Windows
        {"defaults", "xml", false}, {"default", "json", false}, {"", "json", false},
    };
    for (const Case& c : cases) {
        const Resource r = findResource(c.name, c.type);
        EXPECT_EQ(static_cast<bool>(r), c.found) << c.name << "/" << c.type;
        if (r) {
            EXPECT_EQ(r.text().front(), '{');
            EXPECT_EQ(r.data[r.size], 0); // text resources end in a zero byte past their size
        }
    }
    // An unknown numeric id yields an empty resource.
    EXPECT_FALSE(findResource(99999, "PNG"));
}
