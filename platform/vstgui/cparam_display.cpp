/*
 * Draws the two text displays: CParamDisplay turns its value into text and CTextLabel keeps a
 * fixed text, and both hand that text to drawText. drawText paints the background bitmap or back
 * colour, then a flat or 3D frame, then the text, with an optional shadow one pixel down and
 * right. copyKitText is the bounded copy that CTextLabel::setText uses to fill its 256-byte
 * buffer.
 */
#include "platform/vstgui/cparam_display.h"

#include "platform/vstgui/cbitmap.h"

#include <cstdio>
#include <cstring>

// Copies at most capacity - 1 characters and then terminates: capacity 4 and "hello" give "hel".
// With capacity zero nothing is written, not even the terminator.
void copyKitText(char* to, const char* from, std::size_t capacity) {
    if (capacity == 0)
        return;
    std::size_t n = 0;
    if (from) {
        while (n + 1 < capacity && from[n])
            ++n;
        std::memcpy(to, from, n);
    }
    to[n] = 0;
}

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, int32_t style)
    : CControl(size, nullptr, 0, background),
      style(style) {}

void CParamDisplay::draw(CDrawContext* context) {
    // The converter gets a buffer whose first byte is cleared, and the last byte is forced to zero
    // afterwards, so a converter that fills all 256 bytes still leaves a terminated string.
    char text[256];
    if (stringConvert) {
        text[0] = 0;
        stringConvert(value, text);
        text[255] = 0;
    } else {
        // Without a converter the value is printed with two decimals, so 0.5 shows as "0.50".
        std::snprintf(text, sizeof text, "%2.2f", static_cast<double>(value));
    }
    drawText(context, text);
}

void CParamDisplay::drawText(CDrawContext* context, const char* text) {
    if (style & kNoDrawStyle)
        return;
    if (!bTransparencyEnabled) {
        if (pBackground) {
            pBackground->draw(context, size, backOffset);
        } else {
            context->setFillColor(backColor);
            context->fillRect(size);
        }
    }
    // The flat outline is drawn only when the display is opaque and neither kNoFrame nor a 3D
    // style is set; its right and bottom are pulled in by one. The 3D edges of the next branch are
    // drawn even when the display is transparent.
    if (!(style & kNoFrame) && !(style & (k3DIn | k3DOut)) && !bTransparencyEnabled) {
        context->setFrameColor(frameColor);
        context->drawRect(CRect(size.left, size.top, size.right - 1, size.bottom - 1));
    } else if (style & (k3DIn | k3DOut)) {
        // A light and a dark edge: raised (3D out) or sunken (3D in).
        const CColor light = kWhiteCColor;
        const CColor dark = kGreyCColor;
        context->setFrameColor((style & k3DIn) ? dark : light);
        context->drawLine(CPoint(size.left, size.bottom - 1), CPoint(size.left, size.top));
        context->drawLine(CPoint(size.left, size.top), CPoint(size.right - 1, size.top));
        context->setFrameColor((style & k3DIn) ? light : dark);
        context->drawLine(CPoint(size.right - 1, size.top + 1), CPoint(size.right - 1, size.bottom - 1));
        context->drawLine(CPoint(size.left + 1, size.bottom - 1), CPoint(size.right - 1, size.bottom - 1));
    }
    // The background and frame are drawn even when the text is null or empty; only the text steps
    // are skipped.
    if (style & kNoTextStyle || !text || !*text)
        return;
    context->setFont(font);
    if (style & kShadowText) {
        CRect shadow = size;
        shadow.offset(1, 1);
        context->setFontColor(shadowColor);
        context->drawString(text, shadow, horiTxtAlign);
    }
    context->setFontColor(fontColor);
    context->drawString(text, size, horiTxtAlign);
}

bool CParamDisplay::isTypeOf(const char* type) const {
    return kitTypeIs(type, "CParamDisplay") || CControl::isTypeOf(type);
}

CView* CParamDisplay::newCopy() const { return new CParamDisplay(*this); }

CTextLabel::CTextLabel(const CRect& size, const char* text, CBitmap* background, int32_t style)
    : CParamDisplay(size, background, style) {
    setText(text);
}

void CTextLabel::setText(const char* t) {
    copyKitText(text, t, sizeof text);
    setDirty();
}

void CTextLabel::draw(CDrawContext* context) { drawText(context, text); }

bool CTextLabel::isTypeOf(const char* type) const {
    return kitTypeIs(type, "CTextLabel") || CParamDisplay::isTypeOf(type);
}

CView* CTextLabel::newCopy() const { return new CTextLabel(*this); }
