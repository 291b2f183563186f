#include "engine/hold_cascade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A hold of 8 values: size 8, 3 levels, offset 0.
void runHold(HoldCascade& hold, std::vector<double>& values, int levels) {
    std::vector<double> scratch(values.size());
    hold.beginBlock(1 << levels, levels, 0);
    if (hold.active())
        hold.process(values.data(), scratch.data(), static_cast<int>(values.size()));
}

TEST(HoldCascade, AFollowerTakesTheStateOfTheCascadeItFollows) {
    // Loud values under a hold of 8, no hold for a while, then the hold back with two quiet
    // values: the loud ones must not come back, in the cascade that ran as in the one that only
    // followed it. Then both get silence: the maximum of the last 8 values since the hold came
    // back, worked out directly.
    auto leader = std::make_unique<HoldCascade>();
    auto follower = std::make_unique<HoldCascade>();
    const std::vector<std::pair<std::vector<double>, int>> blocks = {
        {std::vector<double>(64, 1.0), 3}, {std::vector<double>(10, 1.0), 0}, {{0.001, 0.002}, 3}};
    for (auto [values, levels] : blocks) {
        runHold(*leader, values, levels);
        follower->follow(*leader, static_cast<int>(values.size()));
    }
    std::vector<double> fromLeader(8, 0.0), fromFollower(8, 0.0);
    runHold(*leader, fromLeader, 3);
    runHold(*follower, fromFollower, 3);
    const std::vector<double> history = {0.001, 0.002, 0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < 8; ++i) {
        const double expected =
            *std::max_element(history.begin() + std::max<int>(0, int(i) + 2 - 7), history.begin() + i + 3);
        EXPECT_EQ(fromLeader[i], expected) << i;
        EXPECT_EQ(fromFollower[i], expected) << i;
    }
}

} // namespace
