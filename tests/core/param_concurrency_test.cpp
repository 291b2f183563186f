// Run under ThreadSanitizer: first uses of the registry from several threads, and an instance
// table written and read from different threads.
#include "core/param_enum.h"
#include "core/param_enum_registry.h"
#include "core/param_info.h"
#include "core/param_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Six threads spin on `go` so their first calls land together; even ones parse the text explicitly
// while odd ones go straight to lookups, so both first-use paths race. Each thread that sees a
// wrong id, a size other than 152 or a non-positive default for kTDAttack adds one to `wrong`.
TEST(ParamEnumRegistryConcurrency, FirstUsesOnManyThreadsFillItOnce) {
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            if (t % 2 == 0)
                parseParamEnumText();
            if (paramIdForName("kGUIAdvancedPage12") != 553 || getParamEnumRegistry().size() != 152 ||
                staticParamTable()[kTDAttack].normalised <= 0.0f)
                ++wrong;
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(getParamEnumRegistry().size(), 152u);
}

// The writer sweeps every index with values 0.00 to 1.00 in hundredths while this thread reads
// both views; a torn entry would show as a non-finite real or a normalised value outside 0..1.
TEST(ParamTableConcurrency, ValuesWrittenOnOneThreadReadOnAnother) {
    ParamTable table(staticParamTable(), kNumParams);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            table.setNormalised(i % kNumParams, (i % 101) / 100.0f);
        done = true;
    });
    int nonFinite = 0;
    while (!done) {
        for (std::int32_t index = 0; index < kNumParams; ++index) {
            const float real = table.getReal(index);
            const float normalised = table.getNormalised(index);
            if (!std::isfinite(real) || !(normalised >= 0.0f && normalised <= 1.0f))
                ++nonFinite;
        }
    }
    writer.join();
    EXPECT_EQ(nonFinite, 0);
}
