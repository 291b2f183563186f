#pragma once
// A draw context: draws into the 32-bit pixels of a bitmap (blue, green, red, fourth byte per
// pixel, the raster's order), usually the frame buffer. Coordinates of the drawing operations are
// those of the view being drawn; the context's offset turns them into the target's (device)
// coordinates, and everything is cut to the clip rectangle. Colours with alpha below 255 blend;
// the fourth byte of the target is never changed.
#include "platform/vstgui/ccolor.h"
#include "platform/vstgui/cfont.h"
#include "platform/vstgui/crect.h"

#include <cstddef>
#include <cstdint>

class CBitmap;

enum CDrawStyle : int32_t {
    kDrawStroked = 0,
    kDrawFilled = 1,
    kDrawFilledAndStroked = 2,
};

enum CHoriTxtAlign : int32_t {
    kLeftText = 0,
    kCenterText = 1,
    kRightText = 2,
};

class CDrawContext {
public:
    // Draws into target's pixels; a target without pixels makes every operation do nothing.
    explicit CDrawContext(CBitmap* target);
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    CCoord getWidth() const { return width; }
    CCoord getHeight() const { return height; }

    const CPoint& getOffset() const { return offset; }
    void setOffset(const CPoint& o) { offset = o; }
    // In device coordinates; always kept inside the target.
    const CRect& getClipRect() const { return clip; }
    void setClipRect(const CRect& deviceRect);
    void resetClipRect() { clip = CRect(0, 0, width, height); }

    void setFrameColor(const CColor& c) { frameColor = c; }
    const CColor& getFrameColor() const { return frameColor; }
    void setFillColor(const CColor& c) { fillColor = c; }
    const CColor& getFillColor() const { return fillColor; }
    void setFontColor(const CColor& c) { fontColor = c; }
    const CColor& getFontColor() const { return fontColor; }
    void setFont(CFont f) { font = f; }
    CFont getFont() const { return font; }

    // One-pixel lines in the frame colour, both end points drawn.
    void moveTo(const CPoint& p) { pen = p; }
    void lineTo(const CPoint& p);
    void drawLine(const CPoint& from, const CPoint& to);
    // Stroked: the outline through the four corners, right and bottom lines included, in the
    // frame colour. Filled: left and top included, right and bottom excluded, in the fill colour.
    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
    void fillRect(const CRect& rect) { drawRect(rect, kDrawFilled); }

    // Text in the font colour: centred vertically in rect and placed by align; or from a point on
    // the baseline.
    void drawString(const char* text, const CRect& rect, CHoriTxtAlign align = kCenterText);
    void drawString(const char* text, const CPoint& baselineStart);
    CCoord getStringWidth(const char* text) const;

    // A one-pixel line in the frame colour in device coordinates: the offset is not added.
    void drawDeviceLine(const CPoint& from, const CPoint& to);

    // The pixel at device (x, y); the caller keeps inside the target.
    uint8_t* pixelAt(CCoord x, CCoord y) const {
        return pixels + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4;
    }
    // count premultiplied source pixels over target pixels: target = source + target x (1 - alpha).
    static void blendPremultiplied(uint8_t* target, const uint8_t* source, std::size_t count);

private:
    void plot(CCoord x, CCoord y, const CColor& colour);
    void deviceLine(CPoint from, CPoint to, const CColor& colour);
    void drawGlyphs(const char* text, CCoord x, CCoord baseline);

    uint8_t* pixels = nullptr;
    CCoord width = 0;
    CCoord height = 0;
    std::ptrdiff_t stride = 0;
    CRect clip;
    CPoint offset;
    CPoint pen;
    CColor frameColor = kBlackCColor;
    CColor fillColor = kWhiteCColor;
    CColor fontColor = kWhiteCColor;
    CFont font = kNormalFont;
};
