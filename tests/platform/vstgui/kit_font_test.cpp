// The kit's small font is the small font of 11 points that the layouts were set for: its text runs
// as wide as a common 11-point sans sets it, so labels placed beside buttons stay clear of them.
#include "platform/vstgui/cfont.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Advance widths, in thousandths of the em, of the common sans (the widths shared by the standard
// Helvetica-metric faces), printable ASCII from the space on.
constexpr int kCommonSansWidths[95] = {278, 278, 355, 556, 556, 889, 667,  191, 333, 333, 389, 584, 278,
                                       333, 278, 278,                                     // space to /
                                       556, 556, 556, 556, 556, 556, 556,  556, 556, 556, // 0 to 9
                                       278, 278, 584, 584, 584, 556, 1015,                // : to @
                                       667, 667, 722, 722, 667, 611, 778,  722, 278, 500, 667, 556, 833,
                                       722, 778, 667, 778, 722, 667, 611,  722, 667, 944, 667, 667, 611, // A to Z
                                       278, 278, 278, 469, 556, 333,                                     // [ to `
                                       556, 556, 500, 556, 556, 278, 556,  556, 222, 222, 500, 222, 833,
                                       556, 556, 556, 556, 333, 500, 278,  556, 500, 722, 500, 500, 500, // a to z
                                       334, 260, 334, 584};                                              // { to ~

// Width in pixels of a text in the common sans at 11 pixels to the em (11 points, as the kit
// counts them).
double commonElevenPointWidth(const std::string& text) {
    double thousandths = 0.0;
    for (char c : text)
        thousandths += kCommonSansWidths[c - ' '];
    return thousandths * 11.0 / 1000.0;
}

} // namespace

TEST(KitFont, TheSmallFontSetsTextAsWideAsACommonElevenPointSans) {
    const CFontFace& small = CFontFace::get(kNormalFontSmall);
    ASSERT_EQ(small.getPixelSize(), 11);
    // Labels that sit beside buttons, and the alphabet in both cases.
    const char* const texts[] = {
        "Save current state as default:", "Relocate Mod folder:",
        "Select Root Bank folder:",       "MouseWheel Sensitivity",
        "Threshold Bar Opacity",          "UI State (Normal/Full view, Advanced page, Advanced scroll settings)",
        "abcdefghijklmnopqrstuvwxyz",     "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
        "0123456789 -0.1dB 100% K-14",
    };
    for (const char* text : texts) {
        const double common = commonElevenPointWidth(text);
        const double width = small.textWidth(text);
        // Whole-pixel advances may add up to a few pixels; a face wider by design may not.
        EXPECT_LE(width, common * 1.03 + 1.0) << text;
        EXPECT_GE(width, common * 0.90) << text;
    }
}
