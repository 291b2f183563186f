// 8-bit texts to 16-bit and back, and numbers typed by users.
#include "platform/vst3/number_text.h"
#include "platform/vst3/utf16_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace Steinberg::Vst;

namespace {

// Widening maps each byte to one unit as an unsigned value, so 0xB5 stays 0xB5 rather than going
// negative. Narrowing back restores the Latin-1 text.
TEST(Utf16Text, EachCharacterIsOneUnitBothWays) {
    const char latin1[] = {'d', 'B', ' ', static_cast<char>(0xB5), static_cast<char>(0xFF), 0};
    String128 wide;
    tallowmere::vst3::widenText(latin1, wide, 128);
    EXPECT_EQ(wide[3], 0xB5);
    EXPECT_EQ(wide[4], 0xFF);
    EXPECT_EQ(wide[5], 0);
    char back[128];
    tallowmere::vst3::narrowText(wide, back, sizeof back);
    EXPECT_STREQ(back, latin1);
    // Units above 8 bits keep their low byte.
    const TChar high[] = {0x141, 'x', 0};
    // 0x141 keeps only its low byte, 0x41.
    tallowmere::vst3::narrowText(high, back, sizeof back);
    EXPECT_EQ(static_cast<unsigned char>(back[0]), 0x41);
}

// The size counts units including the zero: 4 gives "abc" and a zero, 3 gives "ab". A null source
// yields an empty text and a size of 0 writes nothing.
TEST(Utf16Text, CutsToTheBufferAndAlwaysTerminates) {
    TChar wide[4] = {7, 7, 7, 7};
    tallowmere::vst3::widenText("abcdef", wide, 4);
    EXPECT_EQ(wide[2], 'c');
    EXPECT_EQ(wide[3], 0);
    tallowmere::vst3::widenText(nullptr, wide, 4);
    EXPECT_EQ(wide[0], 0);
    char narrow[3] = {'x', 'x', 'x'};
    tallowmere::vst3::narrowText(wide, narrow, 0); // nothing written
    EXPECT_EQ(narrow[0], 'x');
    const TChar text[] = {'a', 'b', 'c', 0};
    tallowmere::vst3::narrowText(text, narrow, 3);
    EXPECT_STREQ(narrow, "ab");
}

// The number is read with a point as decimal mark whatever the locale. Anything not finite, hex,
// overflowing or missing reads 0, and only the leading number counts, so "12 34" gives 12.
TEST(NumberText, ReadsTheLeadingDecimalNumberInEveryLocale) {
    // A host may run in a locale whose decimal mark is a comma.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because the text setlocale returns may be overwritten by the next setlocale
    // call.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5}, {"  -2.25dB", -2.25}, {"+7", 7}, {"1e3", 1000}, {"2.5e-1x", 0.25}, {".5", 0.5}, {"5.", 5},
        {"-.", 0},    {"abc", 0},           {"", 0},   {"nan", 0},    {"-inf", 0},       {"0x1F", 0}, {"1e999", 0},
        {"12 34", 12}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(tallowmere::vst3::readLeadingNumber(c.text), c.value) << c.text;
    EXPECT_EQ(tallowmere::vst3::readLeadingNumber(nullptr), 0.0);
    // Restores the caller's numeric locale so later tests are not run under the German one.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
