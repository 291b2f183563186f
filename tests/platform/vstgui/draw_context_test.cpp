/*
 * Tests CDrawContext drawing into a 40 by 30 CBitmap, reading pixels back through the fixtures'
 * pixel helper. It covers which pixels lines, outlines and fills reach, how the offset and clip
 * apply, alpha blending that leaves the fourth byte alone, font metrics and clipped anti-aliased
 * text, and drawing blank and decoded bitmaps over a filled background. Each case builds a fresh
 * Target, so counts start from an all-black image.
 */
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include "platform/vstgui/cfont.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

using namespace kittest;

namespace {

// A 40 x 30 target cleared to black.
struct Target {
    CBitmap bitmap{40, 30};
    CDrawContext context{&bitmap};

    Rgb at(int x, int y) const { return pixel(bitmap, x, y); }
    int count(const Rgb& colour) const {
        int n = 0;
        for (int y = 0; y < bitmap.getHeight(); ++y)
            for (int x = 0; x < bitmap.getWidth(); ++x)
                n += at(x, y) == colour;
        return n;
    }
};

constexpr Rgb kBlack = {0, 0, 0};
constexpr Rgb kRed = {255, 0, 0};

} // namespace

TEST(KitDrawContext, LinesDrawBothEndsAndRectanglesFrameOrFill) {
    Target t;
    t.context.setFrameColor(kRedCColor);
    t.context.drawLine(CPoint(2, 3), CPoint(6, 3));
    // Both ends are included: x from 2 to 6 is 5 pixels.
    EXPECT_EQ(t.count(kRed), 5);
    EXPECT_EQ(t.at(6, 3), kRed);

    Target framed;
    framed.context.setFrameColor(kRedCColor);
    framed.context.drawRect(CRect(2, 2, 6, 5)); // outline through the corners, right and bottom included
    // Five columns each for top and bottom, plus the 2 rows between them on each side, giving 14
    // pixels.
    EXPECT_EQ(framed.count(kRed), 2 * 5 + 2 * 2);
    EXPECT_EQ(framed.at(6, 5), kRed);
    EXPECT_EQ(framed.at(3, 3), kBlack);

    Target filled;
    filled.context.setFillColor(kRedCColor);
    filled.context.fillRect(CRect(2, 2, 6, 5)); // right and bottom excluded
    // x from 2 to 5 and y from 2 to 4.
    EXPECT_EQ(filled.count(kRed), 4 * 3);
    EXPECT_EQ(filled.at(5, 4), kRed);
    EXPECT_EQ(filled.at(6, 4), kBlack);
}

TEST(KitDrawContext, OffsetMovesAndClipCutsEveryOperation) {
    Target t;
    t.context.setOffset(CPoint(10, 5));
    t.context.setClipRect(CRect(10, 5, 14, 8));
    t.context.setFillColor(kRedCColor);
    t.context.fillRect(CRect(-100, -100, 100, 100));
    // The clip is in bitmap pixels and bounds the oversized fill to its 4 by 3 area, which starts
    // at the offset.
    EXPECT_EQ(t.count(kRed), 4 * 3);
    EXPECT_EQ(t.at(10, 5), kRed);
    EXPECT_EQ(t.at(13, 7), kRed);

    // Device lines ignore the offset but keep to the clip.
    Target d;
    d.context.setOffset(CPoint(10, 5));
    d.context.setFrameColor(kRedCColor);
    d.context.drawDeviceLine(CPoint(1, 1), CPoint(1, 1));
    EXPECT_EQ(d.at(1, 1), kRed);
    d.context.setClipRect(CRect(0, 0, 1, 1));
    d.context.drawDeviceLine(CPoint(3, 3), CPoint(3, 3));
    EXPECT_EQ(d.at(3, 3), kBlack);
    // Far-away and reversed lines draw nothing outside and never fail.
    d.context.resetClipRect();
    // The ends lie about two billion pixels out on either side, so their span exceeds the 32-bit
    // signed range, yet the visible part still reaches the last column.
    d.context.drawDeviceLine(CPoint(-2000000000, 5), CPoint(2000000000, 5));
    EXPECT_EQ(d.at(39, 5), kRed);
}

TEST(KitDrawContext, TranslucentColoursBlendAndTheFourthByteIsKept) {
    Target t;
    // Zeroes all four bytes of every pixel, 40 times 30 times 4.
    std::memset(t.bitmap.getBits(), 0, 40 * 30 * 4);
    t.bitmap.getBits()[3] = 77;
    t.context.setFillColor(MakeCColor(128, 128, 128, 128));
    t.context.fillRect(CRect(0, 0, 1, 1));
    const Rgb blended = t.at(0, 0);
    // Grey 128 at alpha 128 over black gives 128 * 128 / 255, about 64.
    EXPECT_NEAR(blended.r, 64, 1);
    EXPECT_EQ(t.bitmap.getBits()[3], 77);
    t.context.setFillColor(MakeCColor(255, 0, 0, 0)); // invisible
    t.context.fillRect(CRect(1, 0, 2, 1));
    EXPECT_EQ(t.at(1, 0), kBlack);
}

TEST(KitDrawContext, TextIsDrawnInTheFontColourInsideItsRectangle) {
    const CFontFace& small = CFontFace::get(kNormalFontSmall);
    const CFontFace& normal = CFontFace::get(kNormalFont);
    ASSERT_EQ(small.getPixelSize(), 11);
    ASSERT_EQ(normal.getPixelSize(), 12);
    EXPECT_GT(small.textWidth("Hello"), 15);
    // Widths add per glyph, and the empty string is 0 wide.
    EXPECT_EQ(small.textWidth("ii"), 2 * small.textWidth("i"));
    EXPECT_EQ(small.textWidth(""), 0);
    EXPECT_EQ(small.textWidth("\x01"), small.textWidth("?")); // no glyph: the question mark
    EXPECT_LT(small.textWidth("Hello"), normal.textWidth("Hello"));

    Target t;
    t.context.setFont(kNormalFontSmall);
    t.context.setFontColor(kRedCColor);
    t.context.drawString("WM", CRect(5, 5, 35, 25), kCenterText);
    int inside = 0;
    int full = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const Rgb p = t.at(x, y);
            if (p == kBlack)
                continue;
            // Any lit pixel must lie in the string's rectangle, with the right and bottom edges
            // excluded.
            EXPECT_TRUE(x >= 5 && x < 35 && y >= 5 && y < 25) << x << "," << y;
            EXPECT_EQ(p.g, 0); // red only, anti-aliased: partial pixels are darker red
            ++inside;
            full += p == kRed;
        }
    EXPECT_GT(inside, 20);
    EXPECT_GT(full, 0); // stems reach full coverage

    // A text too long for its rectangle stays inside it.
    Target cut;
    cut.context.setFontColor(kRedCColor);
    // No font is set here; twelve W's overrun the 10-pixel-wide box, and everything outside it
    // must stay black.
    cut.context.drawString("WWWWWWWWWWWW", CRect(10, 10, 20, 20), kLeftText);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            if (!(x >= 10 && x < 20 && y >= 10 && y < 20)) {
                EXPECT_EQ(cut.at(x, y), kBlack);
            }
        }
}

TEST(KitBitmapDrawing, BlankBitmapsShowExactlyAndPngAlphaIsBlended) {
    Target t;
    t.context.setFillColor(MakeCColor(0, 0, 200));
    // The blue ground shows where nothing is drawn and what translucent pixels mix with.
    t.context.fillRect(CRect(0, 0, 40, 30));

    // A blank bitmap whose fourth bytes are 0 still shows its colours as they are.
    CBitmap blank(2, 1);
    uint8_t* b = blank.getBits();
    b[0] = 10, b[1] = 20, b[2] = 30, b[3] = 0;
    b[4] = 40, b[5] = 50, b[6] = 60, b[7] = 0;
    blank.draw(&t.context, CRect(3, 3, 5, 4));
    // Bytes are read as blue, green, red, so 10, 20, 30 shows as red 30, green 20, blue 10.
    EXPECT_EQ(t.at(3, 3), (Rgb{30, 20, 10}));
    EXPECT_EQ(t.at(4, 3), (Rgb{60, 50, 40}));

    // A PNG pixel of white at half alpha over blue: halfway between.
    const unsigned char rgba[] = {255, 255, 255, 128, 255, 0, 0, 255, 0, 255, 0, 0};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba, 0, nullptr));
    std::vector<unsigned char> png(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rgba, 0, nullptr));
    CBitmap decoded(png.data(), size);
    // A decoded PNG is not blank, so its alpha is applied when drawn.
    ASSERT_FALSE(decoded.isBlank());
    decoded.draw(&t.context, CRect(10, 3, 13, 4));
    const Rgb half = t.at(10, 3);
    EXPECT_NEAR(half.r, 128, 1);
    // Red is 255 at alpha 128 over 0, about 128; blue is 128 plus 200 times 127/255, about 228.
    EXPECT_NEAR(half.b, 228, 1);
    EXPECT_EQ(t.at(11, 3), kRed);
    EXPECT_EQ(t.at(12, 3), (Rgb{0, 0, 200})); // transparent

    // Drawn from an offset and cut to the rectangle, the bitmap and the clip.
    decoded.draw(&t.context, CRect(20, 3, 30, 4), CPoint(1, 0));
    // Source offset 1 puts the red pixel at 20 and the transparent one at 21; 22 lies past the end
    // of the 3-pixel bitmap, so the ground stays blue.
    EXPECT_EQ(t.at(20, 3), kRed);
    EXPECT_EQ(t.at(22, 3), (Rgb{0, 0, 200}));
}
