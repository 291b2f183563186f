/*
 * Tests CDIB drawing on BGR-plus-fourth-byte rasters: blendPixel spreads a sub-pixel point over
 * four pixels, drawThickLine covers each pixel by the area of the line's rectangle, drawLine walks
 * Bresenham with clipping, and copyParentBackground copies ancestor raster pixels under a view.
 * Every drawing test fills the raster with a marker in the fourth byte and then checks that no
 * pixel's marker changed. Expected coverage comes from separate geometry: lineRectangle builds the
 * thick line's four corners and clippedArea measures how much of them falls in one pixel. ViewTree
 * writes each pixel's own coordinates into its background, so a copied pixel shows where it came
 * from.
 */
#include "editor_framework/cdib.h"
#include "platform/vstgui/cview.h"
#include "tests/editor_framework/support/raster_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

using rastertest::at;
using rastertest::coverageBlend;
using rastertest::fill;

namespace {

constexpr uint8_t kFourth = 77; // marks the fourth byte, which no drawing may change

// Bytes 0, 1 and 2 of a pixel in memory order, compared with == so a whole pixel is checked at
// once.
struct Bgr {
    int b, g, r;
    bool operator==(const Bgr&) const = default;
};

Bgr bgrAt(CDIB& dib, int x, int y) {
    const uint8_t* p = at(dib, x, y);
    return {p[0], p[1], p[2]};
}

// ASSERT_EQ returns from this helper at the first changed byte, so one raster reports at most one
// failure instead of one per pixel.
void expectFourthUntouched(CDIB& dib) {
    for (int y = 0; y < dib.getHeight(); ++y)
        for (int x = 0; x < dib.getWidth(); ++x)
            ASSERT_EQ(at(dib, x, y)[3], kFourth) << x << "," << y;
}

// A point in raster coordinates, where pixel (x, y) is the square from x to x + 1 and from y to y
// + 1.
struct P {
    double x, y;
};

// Area of a convex polygon clipped to the unit square at (px, py): Sutherland-Hodgman then the
// shoelace formula; independent of the raster's band-and-column walk.
double clippedArea(std::vector<P> poly, double px, double py) {
    // One Sutherland-Hodgman pass against a half-plane. For each edge a to b it keeps b when b is
    // inside, and it adds the crossing point whenever the edge enters or leaves.
    auto clip = [](const std::vector<P>& in, auto inside, auto cross) {
        std::vector<P> out;
        for (std::size_t i = 0; i < in.size(); ++i) {
            // For i = 0 the previous vertex wraps round to the last one, so the closing edge is
            // clipped too.
            const P& a = in[(i + in.size() - 1) % in.size()];
            const P& b = in[i];
            if (inside(b)) {
                if (!inside(a))
                    out.push_back(cross(a, b));
                out.push_back(b);
            } else if (inside(a)) {
                out.push_back(cross(a, b));
            }
        }
        return out;
    };
    // Only called for an edge with one end on each side of the line x = const, so b.x - a.x is
    // never zero here.
    auto atX = [](double x) {
        return [x](const P& a, const P& b) { return P{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
    };
    auto atY = [](double y) {
        return [y](const P& a, const P& b) { return P{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
    };
    // Four passes clip to the left, right, top and bottom sides of the pixel square in turn.
    poly = clip(
        poly, [&](const P& p) { return p.x >= px; }, atX(px));
    poly = clip(
        poly, [&](const P& p) { return p.x <= px + 1; }, atX(px + 1));
    poly = clip(
        poly, [&](const P& p) { return p.y >= py; }, atY(py));
    poly = clip(
        poly, [&](const P& p) { return p.y <= py + 1; }, atY(py + 1));
    // The shoelace sum gives twice the signed area, and fabs makes the result independent of
    // winding. A polygon clipped away to nothing skips the loop and gives 0.
    double twice = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const P& a = poly[i];
        const P& b = poly[(i + 1) % poly.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

// The rectangle of a thick line: the segment widened by half the width to each side.
std::vector<P> lineRectangle(double x1, double y1, double x2, double y2, double width) {
    // The offset is the unit normal (-dy, dx) scaled to half the width. Example: (2, 5) to (6, 5)
    // at width 1 has len 4, nx 0 and ny 0.5, giving corners (2, 5.5), (6, 5.5), (6, 4.5) and (2,
    // 4.5) with no end caps.
    const double len = std::hypot(x2 - x1, y2 - y1);
    const double nx = -(y2 - y1) / len * width / 2;
    const double ny = (x2 - x1) / len * width / 2;
    return {{x1 + nx, y1 + ny}, {x2 + nx, y2 + ny}, {x2 - nx, y2 - ny}, {x1 - nx, y1 - ny}};
}

} // namespace

TEST(CDIBBlendPixel, SpreadsThePointOverFourPixels) {
    CDIB dib(10, 10);
    fill(dib, 0, 0, 0, kFourth);
    // The colour arguments run red, green, blue, so red 200 lands in byte 2. At opacity 255 on
    // black each pixel is colour times weight, truncated. The left column gets 0.375: 37.5 -> 37
    // and 75. The right column gets 0.125: 6.25 -> 6, 12.5 -> 12 and 25.
    dib.blendPixel(2.25f, 3.5f, 200, 100, 50, 255, 255, 255);
    // Weights (1 - 0.25)(1 - 0.5) = 0.375 and 0.25 * 0.5 = 0.125: blue 50 * 0.375 = 18.75 -> 18.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            Bgr expected{0, 0, 0};
            if (x == 2 && (y == 3 || y == 4))
                expected = {18, 37, 75};
            else if (x == 3 && (y == 3 || y == 4))
                expected = {6, 12, 25};
            EXPECT_EQ(bgrAt(dib, x, y), expected) << x << "," << y;
        }
    expectFourthUntouched(dib);
}

// At x = 1.0 all the weight falls on (1, 1), so (2, 1) keeps its old value. At x = 1.5 the weight
// splits evenly between the two pixels.
TEST(CDIBBlendPixel, OpacityChoosesBetweenCoveringAndAdding) {
    struct Case {
        float x, y, colour, opacity;
        int old;
        int atOrigin, atRight; // pixels (1, 1) and (2, 1)
    };
    const Case cases[] = {
        {1.0f, 1.0f, 100, 0, 200, 255, 200},   // adds and stops at 255
        {1.5f, 1.0f, 100, 0, 10, 60, 60},      // half weight each: 10 + 50
        {1.0f, 1.0f, 100, 255, 200, 100, 200}, // covers: 200 * 0 + 100
        {1.5f, 1.0f, 100, 255, 200, 150, 150}, // 200 * (1 - 0.5) + 50
        {1.0f, 1.0f, 100, 128, 200, 199, 200}, // 200 * (1 - 128/255) + 100 = 199.6
        {1.0f, 1.0f, 1000, 255, 0, 255, 0},    // colour clamped to 255
        {1.0f, 1.0f, 100, -50, 30, 130, 30},   // opacity clamped to 0
    };
    // Each case starts from a fresh raster filled with its own old value.
    for (const Case& c : cases) {
        CDIB dib(4, 4);
        fill(dib, c.old, c.old, c.old, kFourth);
        dib.blendPixel(c.x, c.y, c.colour, c.colour, c.colour, c.opacity, c.opacity, c.opacity);
        EXPECT_EQ(bgrAt(dib, 1, 1), (Bgr{c.atOrigin, c.atOrigin, c.atOrigin})) << c.x << " " << c.opacity;
        EXPECT_EQ(bgrAt(dib, 2, 1), (Bgr{c.atRight, c.atRight, c.atRight})) << c.x << " " << c.opacity;
        expectFourthUntouched(dib);
    }
}

TEST(CDIBBlendPixel, ClampsBelowAndRejectsOutsideOrNonFinite) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    {
        // A point below the raster lands on the second-to-last row with its full weight.
        CDIB dib(4, 4);
        fill(dib, 0, 0, 0, kFourth);
        dib.blendPixel(1.0f, 100.0f, 90, 90, 90, 255, 255, 255);
        EXPECT_EQ(bgrAt(dib, 1, 2), (Bgr{90, 90, 90}));
        EXPECT_EQ(bgrAt(dib, 1, 3), (Bgr{0, 0, 0}));
    }
    // Negative, huge, infinite and NaN coordinates are rejected. So is x = 3.0 on a 4-wide raster,
    // whose right neighbour would fall outside. None of these may change any pixel.
    const float rejected[][2] = {{-0.5f, 1},  {1, -0.5f}, {3.0f, 1}, {2.9f, -inf}, {1e30f, 1},
                                 {-1e30f, 1}, {inf, 1},   {nan, 1},  {1, nan}};
    for (const auto& xy : rejected) {
        CDIB dib(4, 4);
        fill(dib, 0, 0, 0, kFourth);
        dib.blendPixel(xy[0], xy[1], 90, 90, 90, 255, 255, 255);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(bgrAt(dib, x, y), (Bgr{0, 0, 0})) << xy[0] << "," << xy[1];
    }
    // NaN in a single colour or opacity channel also blends nothing, though the other channels are
    // finite.
    CDIB dib(4, 4);
    fill(dib, 0, 0, 0, kFourth);
    dib.blendPixel(1, 1, nan, 90, 90, 255, 255, 255);
    dib.blendPixel(1, 1, 90, 90, 90, 255, nan, 255);
    EXPECT_EQ(bgrAt(dib, 1, 1), (Bgr{0, 0, 0}));
}

// The covered rows stop exactly at the end points, with no caps. For example, y from 2 to 6 covers
// rows 2 to 5.
TEST(CDIBThickLine, AxisAlignedBarsGetPartialCoverageAtTheirSides) {
    struct Case {
        float x1, y1, x2, y2, width;
        int colLo, colHi, rowLo, rowHi; // the covered block, inclusive
        int value;
    };
    // Width 1 centred on a pixel edge covers two columns by half: 255 * 32768 >> 16 = 127.
    const Case cases[] = {
        {5, 2, 5, 6, 1, 4, 5, 2, 5, 127},
        {5, 6, 5, 2, 1, 4, 5, 2, 5, 127},       // end points in either order
        {5.5f, 2, 5.5f, 6, 1, 5, 5, 2, 5, 255}, // centred in a column: full coverage
        {2, 5, 6, 5, 1, 2, 5, 4, 5, 127},       // horizontal
        {6, 5.5f, 2, 5.5f, 1, 2, 5, 5, 5, 255},
        {9.5f, 0, 9.5f, 3, 1, 9, 9, 0, 2, 255},   // the last column is covered too
        {8.5f, -4, 8.5f, 30, 3, 7, 9, 0, 9, 255}, // reaching past the raster on three sides
    };
    // ASSERT_EQ ends the case at the first wrong pixel, so one bad case reports a single failure.
    for (const Case& c : cases) {
        CDIB dib(10, 10);
        fill(dib, 0, 0, 0, kFourth);
        dib.drawThickLine(c.x1, c.y1, c.x2, c.y2, c.width, 255, 255, 255, 1.0f);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool inside = x >= c.colLo && x <= c.colHi && y >= c.rowLo && y <= c.rowHi;
                const int v = inside ? c.value : 0;
                ASSERT_EQ(bgrAt(dib, x, y), (Bgr{v, v, v})) << c.x1 << "," << c.y1 << " px " << x << "," << y;
            }
        expectFourthUntouched(dib);
    }
}

// Each shape touches a pixel from both its first and its last row or column at once. The value
// must be one blend of that coverage, not two blends stacked.
TEST(CDIBThickLine, BlendsAPixelOnceWhenFirstAndLastRowCoincide) {
    // Vertical within one row: coverage 1 x 0.6, blended once.
    CDIB dib(10, 10);
    fill(dib, 0, 0, 0, kFourth);
    dib.drawThickLine(5.5f, 2.2f, 5.5f, 2.8f, 1, 255, 255, 255, 1.0f);
    // coverageBlend(old, colour, coverage, alpha) is the expected value for a single blend with
    // that coverage fraction.
    const int once = coverageBlend(0, 255, 2.8f - 2.2f, 1.0);
    EXPECT_EQ(bgrAt(dib, 5, 2).b, once);
    // Horizontal within one column, and a thin bar within one row across columns.
    CDIB h(10, 10);
    fill(h, 0, 0, 0, kFourth);
    h.drawThickLine(3.1f, 4.5f, 3.7f, 4.5f, 1, 255, 255, 255, 1.0f);
    EXPECT_EQ(bgrAt(h, 3, 4).b, coverageBlend(0, 255, 3.7f - 3.1f, 1.0));
    CDIB thin(10, 10);
    fill(thin, 0, 0, 0, kFourth);
    // Width 0.5 centred at 6.5 covers half of row 6. Column 3 lies wholly between x = 2 and x = 5,
    // so its coverage is 0.5 exactly.
    thin.drawThickLine(2.0f, 6.5f, 5.0f, 6.5f, 0.5f, 255, 255, 255, 1.0f);
    EXPECT_EQ(bgrAt(thin, 3, 6).b, coverageBlend(0, 255, 0.5, 1.0));
}

// Every pixel is compared with the clipped area of the line's rectangle, allowing 1 for rounding.
// The cases include reversed end points, widths up to 4, and a line running past the raster on
// both sides.
TEST(CDIBThickLine, DiagonalCoverageIsTheExactArea) {
    struct Case {
        float x1, y1, x2, y2, width;
    };
    const Case cases[] = {{0, 0, 10, 10, 1},           {1.3f, 0.7f, 8.6f, 9.1f, 1}, {1.3f, 0.7f, 8.6f, 9.1f, 3},
                          {9.2f, 1.1f, 0.4f, 3.3f, 2}, {2, 9, 3, 0.5f, 1.5f},       {-3, 4.5f, 14, 6.1f, 4}};
    for (const Case& c : cases) {
        CDIB dib(10, 10);
        fill(dib, 0, 0, 0, kFourth);
        dib.drawThickLine(c.x1, c.y1, c.x2, c.y2, c.width, 255, 255, 255, 1.0f);
        const std::vector<P> rect = lineRectangle(c.x1, c.y1, c.x2, c.y2, c.width);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const int expected = coverageBlend(0, 255, clippedArea(rect, x, y), 1.0);
                EXPECT_NEAR(bgrAt(dib, x, y).b, expected, 1) << c.x1 << "," << c.y1 << " px " << x << "," << y;
            }
        expectFourthUntouched(dib);
    }
}

TEST(CDIBThickLine, StaysBetweenOldValueAndColour) {
    // Full coverage reaches the colour exactly and never passes it, in both directions.
    CDIB up(12, 12);
    fill(up, 40, 40, 40, kFourth);
    // Width 6 along the diagonal guarantees some fully covered pixels, which sawFull checks for.
    up.drawThickLine(0, 0, 11, 9, 6, 200, 200, 200, 1.0f);
    CDIB down(12, 12);
    fill(down, 220, 220, 220, kFourth);
    down.drawThickLine(0, 0, 11, 9, 6, 30, 30, 30, 1.0f);
    bool sawFull = false;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            EXPECT_GE(bgrAt(up, x, y).g, 40);
            EXPECT_LE(bgrAt(up, x, y).g, 200);
            EXPECT_GE(bgrAt(down, x, y).g, 30);
            EXPECT_LE(bgrAt(down, x, y).g, 220);
            sawFull = sawFull || bgrAt(up, x, y).g == 200;
        }
    EXPECT_TRUE(sawFull);
    // Alpha scales the factor; a blend downwards rounds toward minus infinity.
    CDIB half(4, 4);
    fill(half, 255, 255, 255, kFourth);
    // Colour arguments are red 0, green 100 and blue 255, blended at half alpha over white.
    half.drawThickLine(1.5f, 0, 1.5f, 4, 1, 0, 100, 255, 0.5f);
    EXPECT_EQ(bgrAt(half, 1, 1),
              (Bgr{coverageBlend(255, 255, 1, 0.5), coverageBlend(255, 100, 1, 0.5), coverageBlend(255, 0, 1, 0.5)}));
    EXPECT_EQ(bgrAt(half, 1, 1).g, 177); // 255 + floor(-155 / 2)
}

TEST(CDIBThickLine, RejectsDegenerateInput) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero, negative, NaN and infinite widths, and NaN or infinite end points.
    const float bad[][5] = {{1, 1, 5, 5, 0},   {1, 1, 5, 5, -2},   {1, 1, 5, 5, nan}, {nan, 1, 5, 5, 1},
                            {1, inf, 5, 5, 1}, {1, 1, 5, -inf, 1}, {1, 1, 5, 5, inf}};
    for (const auto& l : bad) {
        CDIB dib(8, 8);
        fill(dib, 0, 0, 0, kFourth);
        dib.drawThickLine(l[0], l[1], l[2], l[3], l[4], 255, 255, 255, 1.0f);
        // Each pass also draws a valid line with NaN alpha, which must likewise leave the raster
        // black.
        dib.drawThickLine(1, 1, 5, 5, 1, 255, 255, 255, nan);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(bgrAt(dib, x, y), (Bgr{0, 0, 0}));
    }
}

TEST(CDIBLine, BresenhamSetsColourWithRedInTheLowByte) {
    CDIB dib(6, 4);
    fill(dib, 0, 0, 0, kFourth);
    // Colour 0x332211 puts 0x11 in red (byte 2) and 0x33 in blue (byte 0). The walk from (0, 0) to
    // (3, 1) starts with error 1. It sets (0, 0) and error becomes 0. It sets (1, 0), error goes
    // to -1, so y steps to 1 and error becomes 2. It then sets (2, 1) and (3, 1).
    dib.drawLine(0, 0, 3, 1, 0x332211);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool set = (y == 0 && (x == 0 || x == 1)) || (y == 1 && (x == 2 || x == 3));
            EXPECT_EQ(bgrAt(dib, x, y), set ? (Bgr{0x33, 0x22, 0x11}) : (Bgr{0, 0, 0})) << x << "," << y;
        }
    expectFourthUntouched(dib);
}

TEST(CDIBLine, ClippedLinesMatchTheUnclippedWalk) {
    // The walk of the line over an unbounded plane, keeping the points inside the raster.
    auto reference = [](int w, int h, long long x1, long long y1, long long x2, long long y2) {
        std::vector<int> set(static_cast<std::size_t>(w * h), 0);
        const bool steep = std::llabs(x2 - x1) < std::llabs(y2 - y1);
        if (steep) {
            std::swap(x1, y1);
            std::swap(x2, y2);
        }
        if (x2 < x1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        // The error starts at half the major distance, so the first minor step comes halfway
        // along.
        long long y = y1, error = (x2 - x1) / 2;
        const long long step = y1 < y2 ? 1 : -1;
        for (long long x = x1; x <= x2; ++x) {
            const long long px = steep ? y : x, py = steep ? x : y;
            if (px >= 0 && px < w && py >= 0 && py < h)
                set[py * w + px] = 1;
            error -= std::llabs(y2 - y1);
            if (error < 0) {
                y += step;
                error += x2 - x1;
            }
        }
        return set;
    };
    std::vector<std::array<int, 4>> lines = {{-300, 2, 290, 5},      {4, -250, 6, 260}, {-7, -7, 20, 9},
                                             {300, 299, -300, -300}, {-40, 3, -1, 3},   {9, 9, 9, 9}};
    // A spread of 25 extra lines from index arithmetic, where C++ % keeps the sign of a negative
    // operand. For example, i = -12 gives (-60, -63) to (66, 0).
    for (int i = -12; i <= 12; ++i)
        lines.push_back({i * 17 % 41 - 20, i * 5 - 3, 30 - i * 3, i * i % 23 - 6});
    for (const auto& l : lines) {
        CDIB dib(9, 7);
        fill(dib, 0, 0, 0, kFourth);
        // White is drawn, so a red byte of 255 marks a pixel the line set.
        dib.drawLine(l[0], l[1], l[2], l[3], 0xFFFFFF);
        const std::vector<int> expected = reference(9, 7, l[0], l[1], l[2], l[3]);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(bgrAt(dib, x, y).r, expected[y * 9 + x] ? 255 : 0)
                    << l[0] << "," << l[1] << " - " << l[2] << "," << l[3] << " px " << x << "," << y;
    }
    // Ends far outside int16 range still draw the part inside, in bounded time.
    CDIB dib(9, 7);
    fill(dib, 0, 0, 0, kFourth);
    // A walk over every x from INT32_MIN to INT32_MAX would take about 2^32 steps. Every pixel of
    // row 3 must still be set.
    dib.drawLine(INT32_MIN, 3, INT32_MAX, 3, 0xFFFFFF);
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(bgrAt(dib, x, 3).r, 255);
}

namespace {

// A root view with a raster background, a container without one, and a view inside it.
struct ViewTree {
    // Starts with one reference, which the constructor hands to root.
    CDIB* background = new CDIB(20, 16);
    CView root{CRect(0, 0, 20, 16)};
    CView container;
    CView view;

    // Byte 0 holds the pixel's x and byte 1 its y, so any copied pixel names its own source.
    ViewTree(const CRect& containerRect, const CRect& viewRect) : container(containerRect), view(viewRect) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x) {
                uint8_t* p = at(*background, x, y);
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = 200;
                p[3] = 9;
            }
        root.setBackground(background);
        background->forget(); // the root holds it now
        // The container is placed in root coordinates and the view inside the container. A view
        // pixel's source is therefore the sum of both offsets.
        container.setParentView(&root);
        view.setParentView(&container);
    }
};

} // namespace

TEST(CDIBParentBackground, CopiesTheAncestorPixelsUnderTheView) {
    ViewTree tree(CRect(3, 4, 18, 15), CRect(2, 1, 7, 5));
    // A plain kit bitmap on the container is not a raster: the walk goes on past it.
    auto* plain = new CBitmap(4, 4);
    tree.container.setBackground(plain);
    plain->forget();
    CDIB target(5, 4);
    fill(target, 1, 1, 1, 1);
    // The view sits at (2, 1) inside the container at (3, 4), so target (c, r) comes from
    // background (5 + c, 5 + r). The call returns the raster it found.
    EXPECT_EQ(copyParentBackground(&tree.view, &target), tree.background);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) {
            const uint8_t* p = at(target, c, r);
            EXPECT_EQ(p[0], 3 + 2 + c);
            EXPECT_EQ(p[1], 4 + 1 + r);
            EXPECT_EQ(p[2], 200);
            EXPECT_EQ(p[3], 9);
        }
    // With no target the walk still returns the ancestor raster.
    EXPECT_EQ(copyParentBackground(&tree.view, nullptr), tree.background);

    CView orphan(CRect(0, 0, 5, 4));
    // A view with no ancestor raster, and a null view, both give null.
    EXPECT_EQ(copyParentBackground(&orphan, &target), nullptr);
    EXPECT_EQ(copyParentBackground(nullptr, &target), nullptr);
}

TEST(CDIBParentBackground, ClipsToBothRasters) {
    struct Case {
        CRect container, view;
        int targetW, targetH;
    };
    const Case cases[] = {
        {CRect(-5, -3, 10, 10), CRect(2, 1, 9, 7), 7, 6},     // starts above and left of the source
        {CRect(15, 12, 30, 30), CRect(1, 1, 10, 10), 9, 9},   // runs past its right and bottom
        {CRect(0, 0, 20, 16), CRect(2, 2, 12, 12), 4, 3},     // target smaller than the view
        {CRect(100, 100, 120, 120), CRect(0, 0, 5, 5), 5, 5}, // entirely outside
        {CRect(INT32_MAX - 2, 0, INT32_MAX, 5), CRect(INT32_MAX - 3, INT32_MIN, INT32_MAX, INT32_MAX), 3, 3},
    };
    for (const Case& c : cases) {
        ViewTree tree(c.container, c.view);
        CDIB target(c.targetW, c.targetH);
        fill(target, 1, 1, 1, 1);
        copyParentBackground(&tree.view, &target);
        // The offsets are summed in long long so the INT32_MAX case cannot overflow. A pixel is
        // copied only if it lies in the view's size and its source lies in the 20 by 16
        // background. Every other pixel keeps the filler value 1.
        const long long offL = static_cast<long long>(c.container.left) + c.view.left;
        const long long offT = static_cast<long long>(c.container.top) + c.view.top;
        const long long viewW = static_cast<long long>(c.view.right) - c.view.left;
        const long long viewH = static_cast<long long>(c.view.bottom) - c.view.top;
        for (int r = 0; r < c.targetH; ++r)
            for (int col = 0; col < c.targetW; ++col) {
                const long long sx = offL + col, sy = offT + r;
                const bool copied = col < viewW && r < viewH && sx >= 0 && sx < 20 && sy >= 0 && sy < 16;
                const uint8_t* p = at(target, col, r);
                EXPECT_EQ(p[0], copied ? sx : 1) << col << "," << r;
                EXPECT_EQ(p[1], copied ? sy : 1) << col << "," << r;
            }
    }
}

// Resource 101 decodes to 483 pixels by 9 rows at 4 bytes each. The drawable pixels are a separate
// buffer from the kit's bits, with equal bytes after construction.
TEST(CDIBResource, KeepsAPrivateCopyOfTheDecodedPixels) {
    CDIB strip(101);
    EXPECT_EQ(strip.getKind(), CDIB::Kind::resource);
    ASSERT_TRUE(strip.hasPixels());
    EXPECT_EQ(strip.getStride(), 483 * 4);
    EXPECT_NE(strip.getPixels(), strip.getBits());
    EXPECT_EQ(std::memcmp(strip.getPixels(), strip.getBits(), 483 * 4 * 9), 0);

    CDIB blank(3, 2);
    EXPECT_EQ(blank.getKind(), CDIB::Kind::blank);
    EXPECT_EQ(blank.getPixels(), blank.getBits()); // the kit shows exactly what is drawn
    // A blank raster's stride is width times 4: 3 * 4 = 12.
    EXPECT_EQ(blank.getStride(), 12);
}

// A missing resource and a 0-wide raster both report 0 by 0 with no pixels, and each drawing call
// is a no-op. copyParentBackground still returns the ancestor raster for such a target.
TEST(CDIBResource, MissingResourceOrEmptyRasterDrawsNothing) {
    CDIB missing(99999);
    CDIB empty(0, 7);
    for (CDIB* dib : {&missing, &empty}) {
        EXPECT_FALSE(dib->hasPixels());
        EXPECT_EQ(dib->getWidth(), 0);
        EXPECT_EQ(dib->getHeight(), 0);
        EXPECT_EQ(dib->getStride(), 0);
        dib->blendPixel(0.5f, 0.5f, 1, 1, 1, 1, 1, 1);
        dib->drawThickLine(0, 0, 5, 5, 2, 255, 255, 255, 1);
        dib->drawLine(0, 0, 5, 5, 0xFFFFFF);
    }
    ViewTree tree(CRect(0, 0, 5, 5), CRect(0, 0, 5, 5));
    EXPECT_EQ(copyParentBackground(&tree.view, &missing), tree.background);
}
