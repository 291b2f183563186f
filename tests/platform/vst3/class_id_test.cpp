// The text form of class ids, checked against the ids the interface package lays out itself.
#include "platform/vst3/class_id.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Steinberg;

namespace {

// Each text is parsed and compared with the id built from four 32-bit words. It is then
// cross-checked against the interface package's FUID, whose toString output the writer must match.
// Lowercase digits are accepted on input.
TEST(ClassIdText, ReadsAndWritesThePlatformsLayout) {
    struct Case {
        const char* text;
        TUID id;
    } cases[] = {
        {"5653455A52547154616C6C6F776D6572", INLINE_UID(0x5653455A, 0x52547154, 0x616C6C6F, 0x776D6572)},
        {"00000000000000000000000000000000", INLINE_UID(0, 0, 0, 0)},
        {"FFFFFFFF00000001800000007FFFFFFF", INLINE_UID(0xFFFFFFFF, 0x00000001, 0x80000000, 0x7FFFFFFF)},
        {"0123456789abcdef0123456789ABCDEF", INLINE_UID(0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF)},
    };
    for (const Case& c : cases) {
        // Zeroed first, so a parse that wrote only part of the id would fail the comparison.
        TUID id = {};
        ASSERT_TRUE(tallowmere::vst3::classIdFromText(c.text, id)) << c.text;
        EXPECT_EQ(std::memcmp(id, c.id, sizeof id), 0) << c.text;
        // The installed conversion agrees.
        FUID installed;
        ASSERT_TRUE(installed.fromString(c.text));
        EXPECT_TRUE(FUnknownPrivate::iidEqual(installed.toTUID(), id));
        // 32 hex digits plus the terminating zero.
        char back[33];
        tallowmere::vst3::classIdToText(id, back);
        char expected[33];
        installed.toString(expected);
        EXPECT_STREQ(back, expected);
    }
}

// The texts are empty, 31 digits, 33 digits, a non-hex digit, and a leading space. Each is refused
// and leaves the id exactly as it was.
TEST(ClassIdText, RefusesAnythingButThirtyTwoDigits) {
    const TUID untouched = INLINE_UID(1, 2, 3, 4);
    for (const char* bad : {"", "5653455A52547154616C6C6F776D657", "5653455A52547154616C6C6F776D65722",
                            "5653455A52547154616C6C6F776D657G", " 653455A52547154616C6C6F776D6572"}) {
        TUID id;
        std::memcpy(id, untouched, sizeof id);
        EXPECT_FALSE(tallowmere::vst3::classIdFromText(bad, id)) << bad;
        EXPECT_EQ(std::memcmp(id, untouched, sizeof id), 0);
    }
    TUID id;
    // A null text is refused like an empty one.
    EXPECT_FALSE(tallowmere::vst3::classIdFromText(nullptr, id));
}

} // namespace
