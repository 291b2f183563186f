/*
 * Checks the pin descriptions the effect gives the host. describeOutputPin and describeInputPin
 * fill a VstPinProperties only for an index inside the pin count, and leave it untouched
 * otherwise. adjustInputPinForHost clears one flag, and only for one exact vendor string.
 */
#include "core/pin_properties.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(PinProperties, OutputsAndInputsDescribeThemselves) {
    // Each row names the function called, its index and pin counts, whether it should succeed, and
    // the label, flags and arrangement expected when it does.
    struct Case {
        bool input;
        VstInt32 index, numInputs, numOutputs;
        bool described;
        const char* label;
        VstInt32 flags, arrangement;
    } cases[] = {
        {false, 0, 4, 2, true, "Output 1", 1 | 2 | 4, kSpeakerArrStereo},
        {false, 1, 4, 2, true, "Output 2", 1 | 2 | 4, kSpeakerArrStereo},
        {false, 0, 2, 1, true, "Output 1", 1 | 4, kSpeakerArrMono},
        {false, 2, 4, 2, false, "", 0, 0},
        {false, -1, 4, 2, false, "", 0, 0},
        // Four inputs (main and side chain) pick the arrangement by count modulo 4: mono.
        {true, 3, 4, 2, true, "Input 4", 1 | 2 | 4, kSpeakerArrMono},
        {true, 0, 1, 2, true, "Input 1", 1 | 2 | 4, kSpeakerArrStereo},
        {true, 1, 2, 2, true, "Input 2", 1 | 2 | 4, kSpeakerArr30Music},
        {true, 0, 3, 1, true, "Input 1", 1 | 4, kSpeakerArr40Music},
        {true, 4, 4, 2, false, "", 0, 0},
    };
    for (const Case& c : cases) {
        VstPinProperties pin;
        // These are sentinels: a refused index must leave both the label and the flags as they
        // were.
        std::strcpy(pin.label, "untouched");
        pin.flags = 99;
        // Inputs depend on both pin counts, while outputs depend only on the output count, which
        // caps the index; for example, index 2 with two outputs is refused.
        const bool described = c.input ? describeInputPin(c.index, c.numInputs, c.numOutputs, &pin)
                                       : describeOutputPin(c.index, c.numOutputs, &pin);
        ASSERT_EQ(described, c.described) << c.input << " " << c.index;
        if (!described) {
            EXPECT_STREQ(pin.label, "untouched");
            EXPECT_EQ(pin.flags, 99);
            continue;
        }
        EXPECT_STREQ(pin.label, c.label);
        EXPECT_EQ(pin.flags, c.flags) << c.label;
        EXPECT_EQ(pin.arrangementType, c.arrangement) << c.label;
    }
    // A null properties pointer is refused rather than written.
    EXPECT_FALSE(describeOutputPin(0, 2, nullptr));
}

TEST(PinProperties, OneHostGetsInputsWithoutSpeakers) {
    VstPinProperties pin;
    ASSERT_TRUE(describeInputPin(0, 4, 2, &pin));
    // The cast lets the braced list deduce const char* with a null entry. Empty, null, other-case
    // and longer strings all keep flag 4.
    for (const char* vendor : {"", "Steinberg", "ableton", "Ableton Live", static_cast<const char*>(nullptr)}) {
        VstPinProperties other = pin;
        adjustInputPinForHost(other, vendor);
        EXPECT_EQ(other.flags, 1 | 2 | 4);
    }
    // Only this exact string drops flag 4, which leaves 1 | 2.
    adjustInputPinForHost(pin, "Ableton");
    EXPECT_EQ(pin.flags, 1 | 2);
}
