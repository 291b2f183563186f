/*
 * Keeps a control's host highlight and selection state and draws it as outlines with the draw
 * context's device lines. setHighlight and setSelection only record a flag and a colour;
 * drawHighlight reads them when the owning control draws. The two static functions turn the host's
 * colour index and selection style into colours.
 */
#include "editor_framework/highlight_control.h"

#include "platform/vstgui/cdraw_context.h"

namespace {

// A closed one-pixel outline through four corners, in device coordinates.
void outline(CDrawContext* context, CCoord l, CCoord t, CCoord r, CCoord b) {
    context->drawDeviceLine(CPoint(l, t), CPoint(r, t));
    context->drawDeviceLine(CPoint(r, t), CPoint(r, b));
    context->drawDeviceLine(CPoint(r, b), CPoint(l, b));
    context->drawDeviceLine(CPoint(l, b), CPoint(l, t));
}

} // namespace

void CHighlightControl::setHighlight(int16_t on, const CColor& colour) {
    highlighted = on;
    highlightColour = colour;
}

void CHighlightControl::setSelection(int16_t on, const CColor& colour) {
    selected = on;
    selectionColour = colour;
}

void CHighlightControl::drawHighlight(CDrawContext* context, const CRect& rect) {
    if (!context || (!highlighted && !selected))
        return;
    // The outline is drawn in device coordinates, so the context's offset is added to the
    // control's rectangle.
    const CPoint o = context->getOffset();
    const CCoord l = rect.left + o.x;
    const CCoord t = rect.top + o.y;
    const CCoord r = rect.right + o.x;
    const CCoord b = rect.bottom + o.y;
    if (highlighted) {
        context->setFrameColor(highlightColour);
        // The right and bottom edges sit two pixels in: a control at (0,0)-(40,10) gets a ring
        // from (0,0) to (38,8).
        outline(context, l, t, r - 2, b - 2);
    }
    if (selected) {
        context->setFrameColor(selectionColour);
        // Drawn after the highlight, so when both are on the selection colour covers the same
        // outer ring.
        outline(context, l, t, r - 2, b - 2);
        outline(context, l + 1, t + 1, r - 3, b - 3);
    }
}

CColor CHighlightControl::highlightPaletteColour(int32_t colourIndex) {
    static constexpr CColor palette[5] = {kBlackCColor, kRedCColor, kBlueCColor, kGreenCColor, kYellowCColor};
    // In 64 bits, so that no index overflows; the remainder is made non-negative.
    const int64_t slot = ((int64_t{colourIndex} + 1) % 5 + 5) % 5;
    return palette[slot];
}

CColor CHighlightControl::selectionStyleColour(int32_t style) { return (style & 1) ? kMagentaCColor : kCyanCColor; }
