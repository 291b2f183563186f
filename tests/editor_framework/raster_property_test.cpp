// Random coordinates, sizes and colours at every raster operation. The buffers are allocated to
// their exact size, so the address sanitizer build catches any read or write outside them; the
// checks here catch writes to bytes an operation must leave alone.
#include "editor_framework/bitmap_cache.h"
#include "editor_framework/cdib.h"
#include "editor_framework/glyph_font.h"
#include "platform/vstgui/cview.h"
#include "tests/editor_framework/support/raster_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using rastertest::at;

namespace {

// Each test builds its own Random, so a failing round number always reproduces the same inputs.
constexpr int kRounds = 4000;

struct Random {
    std::mt19937 gen{0x7A11'0E5u};

    // Precondition n > 0; the result is in [0, n).
    int below(int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); }

    // One draw in four picks an extreme from the table (signed zeros, tiny, huge, infinite and NaN
    // values), one in four a whole pixel edge in [-15, 24], and half a real value in [-20, 35).
    float coordinate() {
        static const float special[] = {0.0f,
                                        -0.0f,
                                        1.0f,
                                        -1.0f,
                                        0.5f,
                                        1e-40f,
                                        1e30f,
                                        -1e30f,
                                        std::numeric_limits<float>::max(),
                                        -std::numeric_limits<float>::max(),
                                        std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity(),
                                        std::numeric_limits<float>::quiet_NaN(),
                                        16777217.0f,
                                        -2147483648.0f};
        switch (below(4)) {
        case 0:
            return special[below(sizeof special / sizeof special[0])];
        case 1:
            return static_cast<float>(below(40) - 15); // whole coordinates, pixel edges
        default:
            return std::uniform_real_distribution<float>(-20.0f, 35.0f)(gen);
        }
    }

    // One draw in four an integer extreme, otherwise a value in [-20, 39].
    int32_t integer() {
        static const int32_t special[] = {0, -1, 1, INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MAX - 1, 1 << 30};
        return below(4) == 0 ? special[below(sizeof special / sizeof special[0])] : below(60) - 20;
    }

    // Mostly whole values in [-20, 279], past both ends of a byte, and one time in three any
    // coordinate value, NaN included.
    float colour() { return below(3) == 0 ? coordinate() : static_cast<float>(below(300) - 20); }
};

// Reads only the fourth byte of each pixel through at(), so bytes past a row's last pixel are not
// collected.
std::vector<uint8_t> snapshotFourth(CDIB& dib) {
    std::vector<uint8_t> fourth;
    for (int y = 0; y < dib.getHeight(); ++y)
        for (int x = 0; x < dib.getWidth(); ++x)
            fourth.push_back(at(dib, x, y)[3]);
    return fourth;
}

// Rasters without pixels are left alone; otherwise every byte of stride times height gets a random
// value.
void randomise(Random& rnd, CDIB& dib) {
    if (!dib.hasPixels())
        return;
    for (int i = 0; i < dib.getStride() * dib.getHeight(); ++i)
        dib.getPixels()[i] = static_cast<uint8_t>(rnd.gen());
}

} // namespace

TEST(RasterProperty, DrawingStaysInsideTheRasterAndOffTheFourthByte) {
    Random rnd;
    for (int round = 0; round < kRounds; ++round) {
        CDIB dib(rnd.below(13), rnd.below(13));
        randomise(rnd, dib);
        const std::vector<uint8_t> fourth = snapshotFourth(dib);
        // Four operations per raster, so later ones run on pixels earlier ones drew.
        for (int op = 0; op < 4; ++op) {
            switch (rnd.below(3)) {
            case 0:
                dib.blendPixel(rnd.coordinate(), rnd.coordinate(), rnd.colour(), rnd.colour(), rnd.colour(),
                               rnd.colour(), rnd.colour(), rnd.colour());
                break;
            case 1: {
                // Mostly 0 to 5.9 in tenths; one time in three any coordinate value.
                const float width = rnd.below(3) == 0 ? rnd.coordinate() : rnd.below(60) * 0.1f;
                dib.drawThickLine(rnd.coordinate(), rnd.coordinate(), rnd.coordinate(), rnd.coordinate(), width,
                                  rnd.integer(), rnd.integer(), rnd.integer(), rnd.coordinate());
                break;
            }
            default:
                dib.drawLine(rnd.integer(), rnd.integer(), rnd.integer(), rnd.integer(), rnd.integer());
                break;
            }
        }
        ASSERT_EQ(snapshotFourth(dib), fourth) << "round " << round;
    }
}

TEST(RasterProperty, ThickLinesNeverLeaveTheRangeBetweenOldAndColour) {
    Random rnd;
    for (int round = 0; round < kRounds; ++round) {
        CDIB dib(1 + rnd.below(12), 1 + rnd.below(12));
        const uint8_t old = static_cast<uint8_t>(rnd.gen());
        const int colour = rnd.below(256);
        // All four bytes of every pixel start at old, so each channel a line blends must land
        // between old and colour.
        std::memset(dib.getPixels(), old, static_cast<std::size_t>(dib.getStride()) * dib.getHeight());
        const float width = 0.05f + rnd.below(80) * 0.1f;
        dib.drawThickLine(rnd.coordinate(), rnd.coordinate(), rnd.coordinate(), rnd.coordinate(), width, colour, colour,
                          colour, rnd.below(4) == 0 ? 1.0f : rnd.below(101) * 0.01f);
        // Example: old 200 and colour 30 allow only 30 to 200 in every channel of every pixel.
        const int lo = std::min<int>(old, colour), hi = std::max<int>(old, colour);
        for (int y = 0; y < dib.getHeight(); ++y)
            for (int x = 0; x < dib.getWidth(); ++x)
                for (int k = 0; k < 3; ++k) {
                    const int v = at(dib, x, y)[k];
                    ASSERT_TRUE(v >= lo && v <= hi) << "round " << round << " px " << x << "," << y;
                }
    }
}

TEST(RasterProperty, GlyphsStayInsideAnyBuffer) {
    Random rnd;
    CDIB smallStrip(101);
    CDIB largeStrip(102);
    const GlyphFont fonts[] = {GlyphFont(&smallStrip), GlyphFont(&largeStrip)};
    char text[12];
    for (int round = 0; round < kRounds; ++round) {
        const GlyphFont& font = fonts[rnd.below(2)];
        // Stride is mostly a multiple of 4 up to 96, one time in six 2 past that, and one time in
        // eight any integer, negative and extreme ones included.
        const int32_t stride = rnd.below(8) == 0 ? rnd.integer() : rnd.below(25) * 4 + (rnd.below(6) == 0 ? 2 : 0);
        const int32_t height = rnd.below(8) == 0 ? rnd.integer() : rnd.below(14);
        // Only positive sizes under 1 << 20 bytes are allocated; the 64-bit product keeps large
        // strides and heights from overflowing.
        const std::size_t bytes =
            stride > 0 && height > 0 && int64_t{stride} * height < (1 << 20) ? std::size_t(stride) * height : 0;
        std::vector<uint8_t> buffer(bytes, 0x5A);
        // A buffer too large to allocate is not drawn into; its size stays consistent with the call.
        const int32_t rows = bytes ? height : 0;
        const int len = rnd.below(11);
        for (int i = 0; i < len; ++i)
            text[i] = static_cast<char>(rnd.below(4) == 0 ? rnd.gen() : GlyphFont::kGlyphOrder[rnd.below(70)]);
        text[len] = '\0';
        const int32_t x = rnd.integer(), y = rnd.integer();
        // drawChar gets the first character, which is the terminating zero when len is 0.
        if (rnd.below(2) == 0)
            font.drawText(buffer.empty() ? nullptr : buffer.data(), stride, rows, x, y, text, rnd.integer(),
                          rnd.coordinate());
        else
            font.drawChar(buffer.empty() ? nullptr : buffer.data(), stride, rows, x, y, text[0], rnd.integer(),
                          rnd.coordinate());
        // Only with a stride that is a multiple of 4 is every fourth byte a pixel's fourth
        // channel, which must still hold the fill 0x5A.
        for (std::size_t i = 3; i < buffer.size() && stride % 4 == 0; i += 4)
            ASSERT_EQ(buffer[i], 0x5A) << "round " << round;
    }
}

TEST(RasterProperty, BackgroundCopiesMatchTheClippedRectangle) {
    Random rnd;
    for (int round = 0; round < kRounds; ++round) {
        auto* source = new CDIB(rnd.below(12), rnd.below(12));
        randomise(rnd, *source);
        // Rectangles come from integer(), so offsets can reach the int limits; the expected
        // offsets below use 64-bit sums.
        CView root(CRect(rnd.integer(), rnd.integer(), rnd.integer(), rnd.integer()));
        root.setBackground(source);
        source->forget();
        CView container(CRect(rnd.integer(), rnd.integer(), rnd.integer(), rnd.integer()));
        container.setParentView(&root);
        const CRect rect(rnd.integer(), rnd.integer(), rnd.integer(), rnd.integer());
        CView view(rect);
        view.setParentView(&container);
        CDIB target(rnd.below(12), rnd.below(12));
        randomise(rnd, target);
        std::vector<uint8_t> before;
        if (target.hasPixels())
            before.assign(target.getPixels(), target.getPixels() + target.getStride() * target.getHeight());

        // The expected source origin sums only the container's and the view's left and top; the
        // root's own rectangle takes no part.
        ASSERT_EQ(copyParentBackground(&view, &target), source);

        const int64_t offL = int64_t{container.getViewSize().left} + rect.left;
        const int64_t offT = int64_t{container.getViewSize().top} + rect.top;
        for (int r = 0; r < target.getHeight(); ++r)
            for (int c = 0; c < target.getWidth(); ++c) {
                const int64_t sx = offL + c, sy = offT + r;
                // A target pixel takes the source only inside the view's width and height and
                // where the source point exists; every other pixel must keep its old bytes.
                // Example: container left 3 and view left -5 send target column 1 to source column
                // -1, so it stays unchanged.
                const bool copied = c < int64_t{rect.right} - rect.left && r < int64_t{rect.bottom} - rect.top &&
                                    sx >= 0 && sx < source->getWidth() && sy >= 0 && sy < source->getHeight();
                const uint8_t* expected = copied ? source->getPixels() + sy * source->getStride() + sx * 4
                                                 : &before[(r * target.getWidth() + c) * 4];
                ASSERT_EQ(std::memcmp(at(target, c, r), expected, 4), 0) << "round " << round;
            }
    }
}
