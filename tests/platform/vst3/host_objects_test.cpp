// The objects a host hands plug-ins: a byte stream, parameter changes and events.
#include "platform/vst3/event_list.h"
#include "platform/vst3/memory_stream.h"
#include "platform/vst3/parameter_changes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace tallowmere::vst3;

namespace {

// The stream holds "abcdef" (6 bytes). Reading 8 from position 2 yields the 4 remaining bytes, and
// -1 from the end gives 5. From 3, a step of -4 would fall before the start and is refused with
// kResultFalse.
TEST(MemoryStream, ReadsWritesAndSeeksLikeAFile) {
    IPtr<MemoryStream> stream = owned(new MemoryStream);
    char text[] = "abcdef";
    int32 n = 0;
    ASSERT_EQ(stream->write(text, 6, &n), kResultOk);
    EXPECT_EQ(n, 6);
    int64 pos = -1;
    ASSERT_EQ(stream->seek(2, IBStream::kIBSeekSet, &pos), kResultOk);
    EXPECT_EQ(pos, 2);
    char got[8] = {};
    ASSERT_EQ(stream->read(got, 8, &n), kResultOk);
    EXPECT_EQ(n, 4);
    EXPECT_STREQ(got, "cdef");
    // At the end a read gets nothing.
    ASSERT_EQ(stream->read(got, 8, &n), kResultOk);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(stream->seek(-1, IBStream::kIBSeekEnd, &pos), kResultOk);
    EXPECT_EQ(pos, 5);
    ASSERT_EQ(stream->seek(-2, IBStream::kIBSeekCur, &pos), kResultOk);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(stream->seek(-4, IBStream::kIBSeekCur, &pos), kResultFalse);
    // Writing past the end fills the gap with zeros.
    ASSERT_EQ(stream->seek(8, IBStream::kIBSeekSet, nullptr), kResultOk);
    ASSERT_EQ(stream->write(text, 1, &n), kResultOk);
    ASSERT_EQ(stream->bytes().size(), 9u);
    EXPECT_EQ(stream->bytes()[6], 0);
    EXPECT_EQ(stream->bytes()[8], 'a');
    EXPECT_EQ(stream->tell(&pos), kResultOk);
    EXPECT_EQ(pos, 9);
}

// The capacities shown are two queues and three points per queue. Points are kept sorted by
// offset, and a second point at an offset replaces the first rather than taking a slot. Adding a
// third parameter is refused.
TEST(ParameterChanges, QueuesKeepPointsInOrderWithinTheirCapacity) {
    IPtr<ParameterChanges> changes = owned(new ParameterChanges(2, 3));
    EXPECT_TRUE(changes->add(5, 30, 0.3));
    EXPECT_TRUE(changes->add(5, 10, 0.1));
    EXPECT_TRUE(changes->add(5, 20, 0.2));
    EXPECT_TRUE(changes->add(5, 20, 0.25)); // same offset: replaced
    EXPECT_FALSE(changes->add(5, 40, 0.4)); // queue full
    EXPECT_TRUE(changes->add(9, 0, 1.0));
    EXPECT_FALSE(changes->add(11, 0, 1.0)); // no queue left
    ASSERT_EQ(changes->getParameterCount(), 2);
    IParamValueQueue* queue = changes->getParameterData(0);
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->getParameterId(), 5u);
    ASSERT_EQ(queue->getPointCount(), 3);
    // Sorted by offset the points are 10, 20 and 30, hence the check against 10 * (i + 1), with
    // 0.25 replacing 0.2.
    const double expected[] = {0.1, 0.25, 0.3};
    for (int32 i = 0; i < 3; ++i) {
        int32 offset = 0;
        ParamValue value = 0;
        ASSERT_EQ(queue->getPoint(i, offset, value), kResultOk);
        EXPECT_EQ(offset, 10 * (i + 1));
        EXPECT_EQ(value, expected[i]);
    }
    int32 offset = 0;
    ParamValue value = 0;
    EXPECT_NE(queue->getPoint(3, offset, value), kResultOk);
    EXPECT_EQ(changes->getParameterData(2), nullptr);
    // Clearing removes the queues, so a parameter refused earlier now gets a queue with one point.
    changes->clear();
    EXPECT_EQ(changes->getParameterCount(), 0);
    EXPECT_TRUE(changes->add(11, 0, 1.0));
    EXPECT_EQ(changes->getParameterData(0)->getPointCount(), 1);
}

// The third event exceeds the capacity of 2 and is refused; index 2 is then past the two stored
// events.
TEST(EventList, HoldsEventsUpToItsCapacity) {
    IPtr<EventList> events = owned(new EventList(2));
    Event e{};
    e.type = Event::kNoteOnEvent;
    e.noteOn.pitch = 60;
    EXPECT_EQ(events->addEvent(e), kResultOk);
    e.noteOn.pitch = 61;
    EXPECT_EQ(events->addEvent(e), kResultOk);
    EXPECT_EQ(events->addEvent(e), kResultFalse);
    ASSERT_EQ(events->getEventCount(), 2);
    Event got{};
    ASSERT_EQ(events->getEvent(0, got), kResultOk);
    EXPECT_EQ(got.noteOn.pitch, 60);
    EXPECT_NE(events->getEvent(2, got), kResultOk);
}

} // namespace
