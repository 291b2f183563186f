#include "editor_framework/glyph_font.h"

#include "editor_framework/cdib.h"
#include "tests/editor_framework/support/raster_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using rastertest::at;
using rastertest::fill;

namespace {

struct Fonts : ::testing::Test {
    CDIB smallStrip{101};
    CDIB largeStrip{102};
    GlyphFont small{&smallStrip};
    GlyphFont large{&largeStrip};
};

// The target value of one channel after a glyph pixel g blends colour c over old.
int glyphBlend(int old, int g, int c, float alpha) {
    return static_cast<int>(old + g * static_cast<double>(alpha) * (c - old) / 255.0);
}

} // namespace

TEST_F(Fonts, MetricsFollowTheStripHeight) {
    struct Case {
        const GlyphFont* font;
        int cellWidth, spacing, glyphHeight;
    };
    for (const Case& c : {Case{&small, 7, 1, 9}, Case{&large, 9, 2, 11}}) {
        EXPECT_EQ(c.font->cellWidth, c.cellWidth);
        EXPECT_EQ(c.font->spacing, c.spacing);
        EXPECT_EQ(c.font->glyphHeight, c.glyphHeight);
        EXPECT_EQ(c.font->glyphCount, 69);
        EXPECT_EQ(c.font->spaceWidth, 3);
        EXPECT_EQ(c.font->cellOf[static_cast<uint8_t>('/')], GlyphFont::kNoGlyph);
        EXPECT_EQ(c.font->cellOf[static_cast<uint8_t>('a')], 36);
        EXPECT_EQ(c.font->cellOf[static_cast<uint8_t>(' ')], 0);
    }
    // The near-black cell background keeps every glyph at the full cell; the pure black cells of
    // "+" and "#" in the small strip trim to the glyph's 5 columns.
    for (int cell = 0; cell < 69; ++cell) {
        const char ch = GlyphFont::kGlyphOrder[cell];
        EXPECT_EQ(small.widths[cell], ch == '+' || ch == '#' ? 5 : 7) << ch;
        EXPECT_EQ(large.widths[cell], 9) << ch;
    }
}

TEST_F(Fonts, TextWidthAddsAdvances) {
    struct Case {
        const char* text;
        int small, large;
    };
    const Case cases[] = {
        {"12", 16, 22},
        {"+", 6, 11},
        {" ", 4, 5},
        {"/", 0, 0},
        {"", 0, 0},
        {"#", 6, 11},
        {"a b", 20, 27},
        {"1\xC4"
         "2",
         16, 22},
        {"-3.0dB", 48, 66},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(small.textWidth(c.text), c.small) << c.text;
        EXPECT_EQ(large.textWidth(c.text), c.large) << c.text;
    }
    EXPECT_EQ(small.textWidth(nullptr), 0);
    GlyphFont narrow(&smallStrip);
    narrow.spaceWidth = 0; // a control may make spaces as narrow as the spacing
    EXPECT_EQ(narrow.textWidth("a b"), 17);
}

TEST_F(Fonts, DrawCharBlendsEachChannelByTheGlyph) {
    CDIB target(20, 12);
    fill(target, 100, 150, 200, 33);
    const int32_t colour = 0x10A0F0; // blue F0, green A0, red 10 (blue in the low byte)
    EXPECT_EQ(small.drawChar(target, 3, 2, 'A', colour, 0.5f), 7 + 1);
    const int cell = small.cellOf[static_cast<uint8_t>('A')];
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            const uint8_t* p = at(target, x, y);
            const bool inGlyph = x >= 3 && x < 10 && y >= 2 && y < 11;
            const uint8_t* g = inGlyph ? at(smallStrip, cell * 7 + x - 3, y - 2) : nullptr;
            EXPECT_EQ(p[0], inGlyph ? glyphBlend(100, g[0], 0xF0, 0.5f) : 100) << x << "," << y;
            EXPECT_EQ(p[1], inGlyph ? glyphBlend(150, g[1], 0xA0, 0.5f) : 150) << x << "," << y;
            EXPECT_EQ(p[2], inGlyph ? glyphBlend(200, g[2], 0x10, 0.5f) : 200) << x << "," << y;
            EXPECT_EQ(p[3], 33);
        }
}

TEST_F(Fonts, DrawCharCutsAtEveryEdge) {
    struct Case {
        int x, y;
        int answer;
        int firstColumn, lastColumn; // target columns drawn, inclusive
        int glyphColumn;             // glyph column drawn at firstColumn
    };
    const Case cases[] = {
        {-2, 0, 7 - 2 + 1, 0, 4, 2}, // first two columns cut
        {-7, 0, 0, -1, -2, 0},       // nothing left
        {6, 0, 4 + 1, 6, 9, 0},      // cut at the right edge of a 10-pixel row
        {10, 0, 0 + 1, -1, -2, 0},   // at the very end: nothing drawn, the spacing answered
        {11, 0, 0, -1, -2, 0},       // past the row
        {1, -4, 8, 1, 7, 0},         // top rows cut
        {1, 3, 8, 1, 7, 0},          // rows below the 6-row buffer cut
    };
    const int cell = small.cellOf[static_cast<uint8_t>('8')];
    for (const Case& c : cases) {
        // An exact-size buffer, so that any write past it is caught by the address sanitizer.
        std::vector<uint8_t> buffer(10 * 4 * 6, 0);
        EXPECT_EQ(small.drawChar(buffer.data(), 40, 6, c.x, c.y, '8', 0xFFFFFF, 1.0f), c.answer) << c.x;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x) {
                const int row = y - c.y;
                const bool drawn = x >= c.firstColumn && x <= c.lastColumn && row >= 0 && row < 9;
                const int g = drawn ? at(smallStrip, cell * 7 + c.glyphColumn + x - c.firstColumn, row)[0] : 0;
                ASSERT_EQ(buffer[(y * 10 + x) * 4], glyphBlend(0, g, 255, 1.0f))
                    << c.x << "," << c.y << " px " << x << "," << y;
            }
    }
}

TEST_F(Fonts, CharactersWithoutGlyphDrawNothing) {
    std::vector<uint8_t> buffer(30 * 4 * 12, 7);
    const std::vector<uint8_t> before = buffer;
    for (const char ch : {'/', '\x80', '\xFF', '\t', '\0'})
        EXPECT_EQ(large.drawChar(buffer.data(), 120, 12, 0, 0, ch, 0xFFFFFF, 1.0f), 0) << int(ch);
    EXPECT_EQ(large.drawChar(buffer.data(), 120, 12, 0, 0, ' ', 0xFFFFFF, 1.0f), 3 + 2);
    EXPECT_EQ(buffer, before);
}

TEST_F(Fonts, DrawTextTakesRedInTheLowByte) {
    CDIB viaText(40, 9);
    CDIB viaChars(40, 9);
    small.drawText(viaText, 1, 0, "R 1", 0x0000FF, 1.0f); // pure red, red in the low byte
    int x = 1;
    for (const char ch : {'R', ' ', '1'})
        x += small.drawChar(viaChars, x, 0, ch, 0xFF0000, 1.0f); // the same red, blue in the low byte
    EXPECT_EQ(x, 1 + small.textWidth("R 1"));
    EXPECT_EQ(std::memcmp(viaText.getPixels(), viaChars.getPixels(), 40 * 4 * 9), 0);
    // A full-coverage pixel of "R" (its top left corner) is pure red: byte 2 of blue, green, red.
    const uint8_t* p = at(viaText, 1, 0);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 255);
}

TEST(GlyphFontStrip, MissingOrShortStripsGiveNoGlyphs) {
    CDIB missing(99999);
    CDIB shortStrip(483, 8); // lower than the 9 rows a glyph is drawn with
    for (CDIB* strip : {static_cast<CDIB*>(nullptr), &missing, &shortStrip}) {
        GlyphFont font(strip);
        EXPECT_EQ(font.glyphCount, 0);
        EXPECT_EQ(font.cellOf[static_cast<uint8_t>('1')], GlyphFont::kNoGlyph);
        EXPECT_EQ(font.textWidth("12"), 0);
        std::vector<uint8_t> buffer(20 * 4 * 9, 0);
        EXPECT_EQ(font.drawChar(buffer.data(), 80, 9, 0, 0, '1', 0xFFFFFF, 1.0f), 0);
        EXPECT_EQ(font.drawChar(buffer.data(), 80, 9, 0, 0, ' ', 0xFFFFFF, 1.0f), 0);
        EXPECT_EQ(buffer, std::vector<uint8_t>(20 * 4 * 9, 0));
    }
}

TEST(GlyphFontStrip, TrimsEmptyColumnsToOneAndIgnoresCellsPastTheOrder) {
    CDIB blank(9 * 69, 11); // every blue byte 0: every glyph trims to its one kept column
    GlyphFont font(&blank);
    EXPECT_EQ(font.glyphCount, 69);
    EXPECT_EQ(font.textWidth("12"), 2 * (1 + 2));

    CDIB wide(7 * 100, 9); // more cells than characters: "/" gets the 70th, the rest none
    at(wide, 69 * 7 + 3, 4)[0] = 255;
    GlyphFont wideFont(&wide);
    EXPECT_EQ(wideFont.glyphCount, 70);
    EXPECT_EQ(wideFont.textWidth("/"), 4 + 1);
}
