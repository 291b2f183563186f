/*
 * Rasterises lines, rectangles and text into a bitmap's 32-bit pixels; every drawn pixel ends in
 * blendColour, which mixes a colour into the blue, green and red bytes by a coverage and leaves
 * the fourth byte alone. Public drawing calls take view coordinates and add the offset; deviceLine
 * and drawGlyphs work in device coordinates and test or bound each pixel against the clip, which
 * setClipRect keeps inside the target. Without a loaded bitmap, pixels stay null, the clip is
 * empty and drawing does nothing.
 */
#include "platform/vstgui/cdraw_context.h"

#include "platform/vstgui/cbitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// x * y / 255 rounded, for bytes.
inline uint32_t mul255(uint32_t x, uint32_t y) {
    // Adding 128, then v >> 8 before the last shift, makes the division by 256 a rounded division
    // by 255: for 255 x 255, v is 65153, 65153 + 254 = 65407, and 65407 >> 8 is 255.
    const uint32_t v = x * y + 128;
    return (v + (v >> 8)) >> 8;
}

// Moves each colour byte of a pixel towards the colour by coverage (0..255).
inline void blendColour(uint8_t* p, const CColor& c, uint32_t coverage) {
    // Full coverage writes the colour directly, with no rounding from the two products.
    if (coverage >= 255) {
        p[0] = c.blue;
        p[1] = c.green;
        p[2] = c.red;
        return;
    }
    // keep and coverage add up to 255, so each byte moves from its own value towards the colour in
    // proportion to coverage.
    const uint32_t keep = 255 - coverage;
    p[0] = static_cast<uint8_t>(mul255(p[0], keep) + mul255(c.blue, coverage));
    p[1] = static_cast<uint8_t>(mul255(p[1], keep) + mul255(c.green, coverage));
    p[2] = static_cast<uint8_t>(mul255(p[2], keep) + mul255(c.red, coverage));
}

} // namespace

CDrawContext::CDrawContext(CBitmap* target) {
    if (target && target->isLoaded()) {
        pixels = target->getBits();
        width = target->getWidth();
        height = target->getHeight();
        stride = target->getBitsStride();
    }
    clip = CRect(0, 0, width, height);
}

void CDrawContext::setClipRect(const CRect& deviceRect) {
    clip = deviceRect;
    // Bounding to the target is what lets the fill and glyph loops call pixelAt without range
    // checks of their own.
    clip.bound(CRect(0, 0, width, height));
}

void CDrawContext::blendPremultiplied(uint8_t* target, const uint8_t* source, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, target += 4, source += 4) {
        const uint32_t a = source[3];
        if (a == 255) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        } else if (a != 0 || (source[0] | source[1] | source[2]) != 0) {
            const uint32_t keep = 255 - a;
            for (int k = 0; k < 3; ++k) {
                const uint32_t v = source[k] + mul255(target[k], keep);
                // The sum is capped at a byte, since a source byte above its own alpha could push
                // it past 255.
                target[k] = static_cast<uint8_t>(v > 255 ? 255 : v);
            }
        }
    }
}

void CDrawContext::plot(CCoord x, CCoord y, const CColor& colour) {
    // Only the clip is checked; with no pixels the clip is empty, so nothing is written.
    if (clip.pointInside(CPoint(x, y)))
        blendColour(pixelAt(x, y), colour, colour.alpha);
}

void CDrawContext::deviceLine(CPoint from, CPoint to, const CColor& colour) {
    if (!pixels || colour.alpha == 0 || clip.isEmpty())
        return;
    // When both ends lie beyond the same clip edge, no point of the segment can be inside.
    if ((from.x < clip.left && to.x < clip.left) || (from.x >= clip.right && to.x >= clip.right) ||
        (from.y < clip.top && to.y < clip.top) || (from.y >= clip.bottom && to.y >= clip.bottom))
        return;
    // A line much longer than the clip is first cut to it (a margin wide), so that walking it
    // costs no more than the pixels it can touch.
    const int64_t reach = 2 * (int64_t{clip.width()} + clip.height()) + 4;
    // For a 100 x 50 clip, reach is 2 x 150 + 4 = 304 pixels.
    if (std::llabs(int64_t{to.x} - from.x) > reach || std::llabs(int64_t{to.y} - from.y) > reach) {
        const double x0 = from.x, y0 = from.y, dxd = double(to.x) - from.x, dyd = double(to.y) - from.y;
        double t0 = 0.0, t1 = 1.0;
        // Each row is a (direction, distance) pair for one side of a box two pixels outside the
        // clip on every side; a negative direction enters that side and raises t0, a positive one
        // leaves it and lowers t1.
        const double bounds[4][2] = {{-dxd, x0 - (clip.left - 2)},
                                     {dxd, (clip.right + 1) - x0},
                                     {-dyd, y0 - (clip.top - 2)},
                                     {dyd, (clip.bottom + 1) - y0}};
        for (const auto& b : bounds) {
            // A line parallel to a side is wholly outside when its distance is negative, and
            // otherwise that side does not limit it.
            if (b[0] == 0.0) {
                if (b[1] < 0.0)
                    return;
                continue;
            }
            const double t = b[1] / b[0];
            if (b[0] < 0.0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        // Entering after leaving means the line misses the box.
        if (t0 > t1)
            return;
        const CPoint a(static_cast<CCoord>(std::lround(x0 + t0 * dxd)),
                       static_cast<CCoord>(std::lround(y0 + t0 * dyd)));
        const CPoint b(static_cast<CCoord>(std::lround(x0 + t1 * dxd)),
                       static_cast<CCoord>(std::lround(y0 + t1 * dyd)));
        from = a;
        to = b;
    }
    // Bresenham over the longer axis; both ends drawn.
    const int64_t dx = std::llabs(int64_t{to.x} - from.x);
    const int64_t dy = -std::llabs(int64_t{to.y} - from.y);
    const int sx = from.x < to.x ? 1 : -1;
    const int sy = from.y < to.y ? 1 : -1;
    int64_t err = dx + dy;
    int64_t x = from.x;
    int64_t y = from.y;
    for (;;) {
        // The walk can pass through the margin and ends outside the clip, so each pixel is tested.
        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
            blendColour(pixelAt(static_cast<CCoord>(x), static_cast<CCoord>(y)), colour, colour.alpha);
        // The test comes after the blend, so the end point is inked too.
        if (x == to.x && y == to.y)
            break;
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void CDrawContext::lineTo(const CPoint& p) {
    // The pen moves after the line, so the joint of two lineTo calls is inked by both.
    drawLine(pen, p);
    pen = p;
}

void CDrawContext::drawLine(const CPoint& from, const CPoint& to) {
    deviceLine(CPoint(from.x + offset.x, from.y + offset.y), CPoint(to.x + offset.x, to.y + offset.y), frameColor);
}

void CDrawContext::drawDeviceLine(const CPoint& from, const CPoint& to) { deviceLine(from, to, frameColor); }

void CDrawContext::drawRect(const CRect& rect, CDrawStyle style) {
    if (!pixels)
        return;
    if (style != kDrawStroked && fillColor.alpha != 0) {
        CRect r = rect;
        r.offset(offset.x, offset.y);
        // Offsetting before bounding keeps the fill in device coordinates; right and bottom stay
        // excluded.
        r.bound(clip);
        for (CCoord y = r.top; y < r.bottom; ++y) {
            uint8_t* p = pixelAt(r.left, y);
            for (CCoord x = r.left; x < r.right; ++x, p += 4)
                blendColour(p, fillColor, fillColor.alpha);
        }
    }
    if (style != kDrawFilled) {
        // Each corner once, so a translucent frame colour does not darken the corners twice.
        const CRect r(rect.left + offset.x, rect.top + offset.y, rect.right + offset.x, rect.bottom + offset.y);
        deviceLine(CPoint(r.left, r.top), CPoint(r.right, r.top), frameColor);
        // A zero-height rectangle is a single line; the sides run from top + 1 to bottom - 1, so
        // each corner is inked once, by a horizontal line.
        if (r.bottom != r.top) {
            deviceLine(CPoint(r.left, r.bottom), CPoint(r.right, r.bottom), frameColor);
            for (CCoord y = r.top + 1; y < r.bottom; ++y) {
                plot(r.left, y, frameColor);
                // A zero-width rectangle gets one side only.
                if (r.right != r.left)
                    plot(r.right, y, frameColor);
            }
        }
    }
}

CCoord CDrawContext::getStringWidth(const char* text) const { return CFontFace::get(font).textWidth(text); }

void CDrawContext::drawGlyphs(const char* text, CCoord x, CCoord baseline) {
    if (!pixels || !text || fontColor.alpha == 0)
        return;
    const CFontFace& face = CFontFace::get(font);
    for (const char* c = text; *c; ++c) {
        const CFontFace::Glyph* g = face.glyph(*c);
        // A null glyph means the face has none at all, so the rest of the text is skipped.
        if (!g)
            return;
        // A glyph without a coverage box only moves the pen.
        if (g->offset >= 0) {
            const CCoord left = x + g->left;
            const CCoord top = baseline - g->top;
            CRect box(left, top, left + g->width, top + g->height);
            box.bound(clip);
            const uint8_t* cover = face.coverage(*g);
            for (CCoord y = box.top; y < box.bottom; ++y) {
                // Coverage is indexed from the glyph's unclipped top-left, so clipping drops
                // pixels without shifting the rest.
                const uint8_t* row = cover + (y - top) * g->width;
                uint8_t* p = pixelAt(box.left, y);
                for (CCoord col = box.left; col < box.right; ++col, p += 4) {
                    const uint32_t k = row[col - left];
                    if (k)
                        blendColour(p, fontColor, mul255(k, fontColor.alpha));
                }
            }
        }
        x += g->advance;
        // Once the pen reaches the clip's right edge, no later glyph is drawn.
        if (x >= clip.right)
            return;
    }
}

void CDrawContext::drawString(const char* text, const CPoint& baselineStart) {
    drawGlyphs(text, baselineStart.x + offset.x, baselineStart.y + offset.y);
}

void CDrawContext::drawString(const char* text, const CRect& rect, CHoriTxtAlign align) {
    if (!text)
        return;
    const CFontFace& face = CFontFace::get(font);
    const CCoord textWidth = face.textWidth(text);
    CCoord x = rect.left;
    // A 100-wide rect with 40-wide text starts at left + 30.
    if (align == kCenterText)
        x = rect.left + (rect.width() - textWidth) / 2;
    else if (align == kRightText)
        x = rect.right - textWidth;
    // Centres the ascent-plus-descent box: height 20, ascent 10, descent 3 puts the baseline at
    // top + 3 + 10.
    const CCoord baseline = rect.top + (rect.height() - face.getAscent() - face.getDescent()) / 2 + face.getAscent();
    // Text never spills out of its rectangle.
    const CRect saved = clip;
    CRect r = rect;
    r.offset(offset.x, offset.y);
    // The clip is narrowed to the rectangle in device coordinates and restored afterwards.
    clip.bound(r);
    drawGlyphs(text, x + offset.x, baseline + offset.y);
    clip = saved;
}
