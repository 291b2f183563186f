/*
 * Tests ChunkHandover, which pairs a host's size call (measure) with the get call that follows
 * (write). After a measure, write fills exactly the measured count: the current chunk plus zero
 * padding when it fits, otherwise the chunk as it stood at the measure. Without a measure, or once
 * a measure has been used by one write, write hands over the chunk at its own length. Records are
 * checked against guard bytes for writes past their count, then loaded into a fresh JsonTestPlug
 * so its snapshot can be compared.
 */
#include "core/chunk_handover.h"

#include "tests/core/support/json_test_plug.h"
#include "tests/core/support/recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using tallowmere::ChunkHandover;

namespace {

// Fill byte for the record beyond the room, so any byte written past the returned count shows up
// as a changed value.
constexpr unsigned char kGuard = 0xEE;

// Every parameter of the current program but the row selector at `value`.
void setAll(JsonTestPlug& plug, float value) {
    for (VstInt32 i = 0; i < kNumParams; ++i) {
        if (i != kABBank)
            plug.setParameter(i, value);
    }
}

// The state a host restores from the record it stored, in a new effect.
JsonTestPlug::Snapshot restored(const std::vector<unsigned char>& record) {
    // A new effect with no state of its own, so the snapshot comes only from the record.
    JsonTestPlug fresh(&RecordingHost::callback);
    EXPECT_TRUE(fresh.loadChunk(record.data(), record.size(), false));
    return fresh.snapshot();
}

class ChunkHandoverTest : public ::testing::Test {
protected:
    RecordingHost host;
    JsonTestPlug plug{&RecordingHost::callback};
    ChunkHandover handover;
};

} // namespace

TEST_F(ChunkHandoverTest, TheRecordHoldsTheStateOfTheGetCallInExactlyTheMeasuredBytes) {
    struct Edit {
        const char* what;
        std::function<void(JsonTestPlug&)> apply;
    };
    const Edit edits[] = {
        {"nothing", [](JsonTestPlug&) {}},
        {"one value", [](JsonTestPlug& p) { p.setParameter(kDynThresh, 0.75f); }},
        {"two values and a row",
         [](JsonTestPlug& p) {
             p.setParameter(kIpTrim, 0.125f);
             p.setParameter(kLPFFreq, 1.0f);
             p.setRowValue(5, kDynRatio, 0.25f);
         }},
        {"a program's name", [](JsonTestPlug& p) { p.setProgramName("Renamed after the size"); }},
    };
    // Runs each edit with a compressed chunk (level 9) and with plain text (level 0).
    for (const int level : {9, 0}) {
        for (const Edit& edit : edits) {
            SCOPED_TRACE(testing::Message() << "level " << level << ", " << edit.what);
            JsonTestPlug effect(&RecordingHost::callback);
            effect.setCompressionLevel(level);
            effect.setParameter(kDynThresh, 0.5f);
            // The edits come after the size call, so write must handle a state that changed since
            // it was measured.
            const auto size = handover.measure(effect);
            ASSERT_TRUE(size.has_value());
            edit.apply(effect);

            // The 32 spare guard bytes catch a write that runs past the measured count.
            std::vector<unsigned char> record(*size + 32, kGuard);
            ASSERT_EQ(handover.write(effect, record.data(), *size), size);
            // Nothing past the measured count may change.
            EXPECT_TRUE(std::all_of(record.begin() + static_cast<std::ptrdiff_t>(*size), record.end(),
                                    [](unsigned char b) { return b == kGuard; }));
            record.resize(*size);
            // The chunk, then zeros to the end of the room.
            const std::string chunk = effect.makeChunk(false);
            ASSERT_LE(chunk.size(), *size);
            EXPECT_EQ(std::string(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(chunk.size())), chunk);
            EXPECT_TRUE(std::all_of(record.begin() + static_cast<std::ptrdiff_t>(chunk.size()), record.end(),
                                    [](unsigned char b) { return b == 0; }));
            // The state after the edit, not the measured one, comes back, because every edit here
            // still fits in the measured room.
            EXPECT_EQ(restored(record), effect.snapshot());
        }
    }
}

TEST_F(ChunkHandoverTest, AStateThatOutgrewTheRoomHandsOverTheMeasuredOneAndTheNextSizeCallFitsIt) {
    // Plain text: each value grows from "0" to "0.123456", 7 bytes, 96 times over.
    plug.setCompressionLevel(0);
    setAll(plug, 0.0f);
    const JsonTestPlug::Snapshot measuredState = plug.snapshot();
    const auto size = handover.measure(plug);
    ASSERT_TRUE(size.has_value());
    setAll(plug, 0.123456f);
    // The current chunk no longer fits, which forces the fallback to the state taken at the
    // measure.
    ASSERT_GT(plug.makeChunk(false).size(), *size);

    std::vector<unsigned char> record(*size, kGuard);
    // Even then write reports the measured count, not the current chunk's size.
    ASSERT_EQ(handover.write(plug, record.data(), record.size()), size);
    // The host receives the state from before the values changed.
    EXPECT_EQ(restored(record), measuredState);

    const auto larger = handover.measure(plug);
    ASSERT_TRUE(larger.has_value());
    // Each value set by setAll grows by 7 bytes, so with 96 such values the new size is at least
    // 672 bytes larger.
    EXPECT_GE(*larger, *size + 7 * (kNumParams - 1));
    record.assign(*larger, kGuard);
    ASSERT_EQ(handover.write(plug, record.data(), record.size()), larger);
    EXPECT_EQ(restored(record), plug.snapshot());
}

TEST_F(ChunkHandoverTest, RoomsAndCallOrdersTheHostGetsWrong) {
    const std::string chunk = plug.makeChunk(false);
    // A measure reports the chunk plus the headroom, so later growth within kHeadroom bytes still
    // fits.
    const std::size_t reported = chunk.size() + ChunkHandover::kHeadroom;
    struct Case {
        const char* what;
        bool measureFirst;
        bool nullRecord;
        std::ptrdiff_t roomBeyond; // room = the expected count + this
        std::size_t expected;      // count written; 0: refused, nothing written
    };
    const Case cases[] = {
        {"measured, the room it reported", true, false, 0, reported},
        {"measured, more room than reported", true, false, 100, reported},
        {"measured, one byte short", true, false, -1, 0},
        {"measured, no room", true, false, -static_cast<std::ptrdiff_t>(reported), 0},
        {"measured, no record", true, true, 0, 0},
        {"not measured, room for the chunk", false, false, 0, chunk.size()},
        {"not measured, one byte short", false, false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChunkHandover h;
        if (c.measureFirst) {
            ASSERT_EQ(h.measure(plug), reported);
        }
        const std::size_t base = c.measureFirst ? reported : chunk.size();
        // A negative roomBeyond shrinks the room below base; "no room" brings it down to zero.
        const auto room = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(base) + c.roomBeyond);
        // Base plus 200 bytes, so the case with 100 bytes of extra room still lies inside the
        // vector.
        std::vector<unsigned char> record(base + 200, kGuard);
        const auto written = h.write(plug, c.nullRecord ? nullptr : record.data(), room);
        if (c.expected == 0) {
            EXPECT_EQ(written, std::nullopt);
            // A refused write changes no byte of the record, guard bytes included.
            EXPECT_TRUE(std::all_of(record.begin(), record.end(), [](unsigned char b) { return b == kGuard; }));
            // A refused get call leaves the size call standing: the host may try again.
            if (c.measureFirst) {
                // The same handover, now given the reported room, succeeds with the measured
                // count.
                EXPECT_EQ(h.write(plug, record.data(), reported), reported);
            }
            continue;
        }
        ASSERT_EQ(written, c.expected);
        EXPECT_EQ(std::string(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(chunk.size())), chunk);
        // Even when the room is larger than reported, nothing past the returned count changes.
        EXPECT_TRUE(std::all_of(record.begin() + static_cast<std::ptrdiff_t>(c.expected), record.end(),
                                [](unsigned char b) { return b == kGuard; }));
        // One size call serves one get call: the next one writes the chunk as it is.
        EXPECT_EQ(h.write(plug, record.data(), record.size()), chunk.size());
    }
}
