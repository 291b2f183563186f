/*
 * Shared drawing and hit testing for the windows: buttons and text placed from a window origin,
 * and a row of equal-width tabs in the window's top eighth that tabAt maps clicks back to.
 */
#include "editor/windows/window_drawing.h"

#include <algorithm>

namespace windowdraw {

void drawButton(CDrawContext* context, const CPoint& origin, CCoord x, CCoord y, CCoord w, CCoord h, CCoord baseline,
                const char* label, bool lit) {
    const CCoord left = origin.x + x;
    const CCoord top = origin.y + y;
    context->setFillColor(lit ? kWhiteCColor : kButtonFill);
    context->fillRect(CRect(left, top, left + w, top + h));
    context->setFrameColor(kBlackCColor);
    // The frame is one pixel in from the fill's right and bottom, so it stays inside the w by h
    // area.
    context->drawRect(CRect(left, top, left + w - 1, top + h - 1));
    if (label && *label) {
        context->setFont(kNormalFontSmall);
        context->setFontColor(lit ? kLitLabel : kBlackCColor);
        const CCoord centre = left + w / 2;
        // Centred across the button; baseline is counted from the button's top.
        context->drawString(label, CPoint(centre - context->getStringWidth(label) / 2, origin.y + y + baseline));
    }
}

void drawText(CDrawContext* context, const CPoint& origin, CCoord x, CCoord y, const char* text) {
    context->setFont(kNormalFontSmall);
    context->setFontColor(kBlackCColor);
    context->drawString(text, CPoint(origin.x + x, origin.y + y));
}

int32_t tabAt(CCoord x, CCoord y, CCoord width, CCoord height, int32_t count) {
    // Only a y strictly inside the band counts: above 0 and below height / 8.
    if (count <= 0 || y <= 0 || y >= height / 8)
        return -1;
    // Width 600, count 3 and x 250 give 750 / 600 = 1, the middle tab; width is kept at least 1,
    // and the clamp puts x at or past the right edge on the last tab.
    return std::clamp<int32_t>(count * x / std::max<CCoord>(width, 1), 0, count - 1);
}

void drawTabs(CDrawContext* context, const CRect& window, const char* const* titles, int32_t count, int32_t selected) {
    if (count <= 0)
        return;
    const CCoord w = window.width() / count;
    const CCoord s = window.height() / 8;
    // The title baseline is height / 16 + 3, so height 320 gives 23.
    const CCoord titleY = window.height() / 16 - 5 + 8;
    context->setFrameColor(kWhiteCColor);
    for (int32_t i = 1; i < count; ++i)
        context->drawLine(CPoint(window.left + i * w, window.top), CPoint(window.left + i * w, window.top + s));
    for (int32_t i = 0; i < count; ++i) {
        // Every tab but the selected one gets a line under it, leaving the selected one open
        // toward the content.
        if (i != selected)
            context->drawLine(CPoint(window.left + i * w, window.top + s),
                              CPoint(window.left + (i + 1) * w, window.top + s));
        context->setFont(kNormalFontSmall);
        context->setFontColor(kBlackCColor);
        const CCoord centre = window.left + i * w + w / 2;
        context->drawString(titles[i], CPoint(centre - context->getStringWidth(titles[i]) / 2, window.top + titleY));
    }
}

} // namespace windowdraw
