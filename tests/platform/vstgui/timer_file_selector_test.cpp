/*
 * Checks that the kit's timer runs on the headless window system's clock and that the file
 * selector takes its answers from that system's queue. Time moves only when a test calls
 * advanceTime, so firing times are exact. File answers are used in the order they were queued, and
 * the window system records every request it is given.
 */
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include "platform/vstgui/cfile_selector.h"
#include "platform/vstgui/cvstgui_timer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kittest;

namespace {

// Records the clock reading at each timer message. When stopAfter is nonzero, it stops the sending
// timer once that many messages have arrived. system must be set before the timer fires, because
// each message reads it.
struct Counter : CBaseObject {
    CMessageResult notify(CBaseObject* sender, const char* message) override {
        if (std::strcmp(message, CVSTGUITimer::kMsgTimer) != 0)
            return kMessageUnknown;
        times.push_back(system->now());
        if (stopAfter && static_cast<int>(times.size()) == stopAfter)
            static_cast<CVSTGUITimer*>(sender)->stop();
        return kMessageNotified;
    }
    std::vector<int64_t> times;
    const CHeadlessWindowSystem* system = nullptr;
    int stopAfter = 0;
};

} // namespace

TEST(KitTimer, FiresEveryPeriodOnTheClockOfItsWindowSystem) {
    HeadlessScope scope;
    Counter counter;
    counter.system = &scope.system;
    CVSTGUITimer timer(&counter, 10);
    EXPECT_TRUE(timer.start());
    // A second start on a running timer is refused.
    EXPECT_FALSE(timer.start());
    for (int i = 0; i < 35; ++i)
        scope.system.advanceTime(1);
    EXPECT_EQ(counter.times, (std::vector<int64_t>{10, 20, 30}));
    counter.times.clear();
    // Starting from 35, one call of 40 reaches 75.
    scope.system.advanceTime(40); // one call: every period on the way, each at its time
    EXPECT_EQ(counter.times, (std::vector<int64_t>{40, 50, 60, 70}));

    // A new period restarts the count; a timer that stops itself fires no more.
    counter.times.clear();
    counter.stopAfter = 2;
    // A period of 5 with a stop after 2 fires twice, not twenty times, in the 100 that follow.
    timer.setFireTime(5);
    scope.system.advanceTime(100);
    EXPECT_EQ(counter.times.size(), 2u);
    EXPECT_FALSE(timer.isRunning());
}

TEST(KitFileSelector, AnswersFromTheWindowSystemAndRefusesPathsThatDoNotFit) {
    HeadlessScope scope;
    CFrame frame(CRect(0, 0, 10, 10), nullptr, nullptr);
    CFileSelectRequest request;
    request.command = CFileSelectRequest::kSave;
    request.title = "Choose destination filename";
    request.initialPath = "~/Desktop/Tallowmere bank.vxb";
    request.types.push_back({"vxb", "vxb"});

    scope.system.queueFileAnswer(std::string("/tmp/bank.vxb"));
    scope.system.queueFileAnswer(std::nullopt);
    // These 31 characters cannot fit a 16-byte buffer, which holds at most 15 plus the terminator;
    // the 13 of /tmp/bank.vxb fit.
    scope.system.queueFileAnswer(std::string("/a/path/too/long/for/the/buffer"));
    // The buffer starts as junk so that each run is seen to overwrite it.
    char path[16] = "junk";
    CFileSelector selector(&frame);
    EXPECT_EQ(selector.run(request, path, sizeof path), 1);
    EXPECT_STREQ(path, "/tmp/bank.vxb");
    EXPECT_EQ(selector.run(request, path, sizeof path), 0); // cancelled
    EXPECT_STREQ(path, "");
    EXPECT_EQ(selector.run(request, path, sizeof path), 0); // would be cut: refused
    EXPECT_STREQ(path, "");
    EXPECT_EQ(selector.run(request, path, sizeof path), 0); // no answer left: cancelled

    // Four requests are recorded, including the last one, for which no answer was left.
    ASSERT_EQ(scope.system.getFileRequests().size(), 4u);
    const CFileSelectRequest& seen = scope.system.getFileRequests()[0];
    EXPECT_EQ(seen.command, CFileSelectRequest::kSave);
    EXPECT_EQ(seen.title, "Choose destination filename");
    EXPECT_EQ(seen.initialPath, "~/Desktop/Tallowmere bank.vxb");
    ASSERT_EQ(seen.types.size(), 1u);
    EXPECT_EQ(seen.types[0].extension, "vxb");
}
