/*
 * Draws strip-bitmap switches and turns pointer positions into stepped values. CSwitchBase picks a
 * frame from the value and shifts the background offset by that many frame extents along its axis.
 * A press opens a drag edit, each move maps the pointer to one of maxPositions equal parts, and
 * release closes the edit. CRockerSwitch shows three vertically stacked frames and holds an end
 * only while pressed. Each move reports through notifyIfChanged with the value it started from.
 */
#include "platform/vstgui/cswitch.h"

#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cknob.h"

#include <algorithm>

CSwitchBase::CSwitchBase(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                         CCoord imageSize, int32_t maxPositions, CBitmap* background, const CPoint& offset,
                         bool horizontal)
    : CControl(size, listener, tag, background),
      subPixmaps(subPixmaps),
      imageSize(imageSize),
      maxPositions(maxPositions),
      horizontal(horizontal) {
    setBackOffset(offset);
}

void CSwitchBase::draw(CDrawContext* context) {
    if (!pBackground)
        return;
    // Frame index times frame extent gives the offset into the strip; e.g. frame 2 of 40-pixel
    // frames shifts the source by 80 pixels.
    const CCoord shift = stripFrameForValue(value, vmin, vmax, subPixmaps) * imageSize;
    pBackground->draw(context, size,
                      horizontal ? CPoint(backOffset.x + shift, backOffset.y)
                                 : CPoint(backOffset.x, backOffset.y + shift));
}

CMouseEventResult CSwitchBase::onMouseDown(const CPoint& where, CButtonState buttons) {
    return openDragEditAt(where, buttons);
}

CMouseEventResult CSwitchBase::onMouseMoved(const CPoint& where, CButtonState buttons) {
    const float before = value;
    // With no positions there is no part to map to, so the value stays as it is.
    if (!(buttons & kLButton) || maxPositions < 1)
        return kMouseEventHandled;
    const CCoord length = horizontal ? size.width() : size.height();
    const CCoord along = horizontal ? where.x - size.left : where.y - size.top;
    if (length <= 0)
        return kMouseEventHandled;
    // Part = along x maxPositions / length, clamped so a pointer before the start or past the end
    // lands on the first or last part; e.g. along 50 in a 100-pixel view with 3 positions gives
    // 150 / 100 = 1.
    const int64_t position = std::clamp<int64_t>(int64_t{along} * maxPositions / length, 0, maxPositions - 1);
    // Part i gives vmin + (vmax - vmin) x i / (maxPositions - 1), so the end parts hit the range
    // ends exactly; e.g. part 1 of 3 over 0..1 gives 0.5. One position always gives vmin, avoiding
    // a division by zero.
    value = maxPositions > 1
                ? vmin + (vmax - vmin) * static_cast<float>(position) / static_cast<float>(maxPositions - 1)
                : vmin;
    notifyIfChanged(before);
    return kMouseEventHandled;
}

CMouseEventResult CSwitchBase::onMouseUp(const CPoint& where, CButtonState buttons) { return closeDragEdit(); }

CVerticalSwitch::CVerticalSwitch(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                                 CCoord heightOfOneImage, int32_t maxPositions, CBitmap* background,
                                 const CPoint& offset)
    : CSwitchBase(size, listener, tag, subPixmaps, heightOfOneImage, maxPositions, background, offset, false) {}

CVerticalSwitch::CVerticalSwitch(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                                 const CPoint& offset)
    : CSwitchBase(size, listener, tag, 0, size.height(), 0, background, offset, false) {
    // The delegated constructor got zero frames and positions; both are then set from how many
    // view-high frames the bitmap holds.
    subPixmaps = maxPositions = stripFrameCount(background, size.height());
}

bool CVerticalSwitch::isTypeOf(const char* type) const {
    return kitTypeIs(type, "CVerticalSwitch") || CControl::isTypeOf(type);
}

CView* CVerticalSwitch::newCopy() const { return new CVerticalSwitch(*this); }

CHorizontalSwitch::CHorizontalSwitch(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                                     CCoord widthOfOneImage, int32_t maxPositions, CBitmap* background,
                                     const CPoint& offset)
    : CSwitchBase(size, listener, tag, subPixmaps, widthOfOneImage, maxPositions, background, offset, true) {}

CHorizontalSwitch::CHorizontalSwitch(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                                     const CPoint& offset)
    : CSwitchBase(size, listener, tag, 0, size.width(), 0, background, offset, true) {
    subPixmaps = maxPositions = stripFrameCount(background, size.width(), true);
}

bool CHorizontalSwitch::isTypeOf(const char* type) const {
    return kitTypeIs(type, "CHorizontalSwitch") || CControl::isTypeOf(type);
}

CView* CHorizontalSwitch::newCopy() const { return new CHorizontalSwitch(*this); }

CRockerSwitch::CRockerSwitch(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
                             CBitmap* background, const CPoint& offset, int32_t style)
    : CControl(size, listener, tag, background),
      heightOfOneImage(heightOfOneImage),
      style(style) {
    setBackOffset(offset);
    // A rocker rests at the middle of the range, which draw shows as frame 1.
    value = (vmin + vmax) * 0.5f;
}

CRockerSwitch::CRockerSwitch(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                             const CPoint& offset, int32_t style)
    : CRockerSwitch(size, listener, tag, size.height(), background, offset, style) {}

void CRockerSwitch::draw(CDrawContext* context) {
    if (!pBackground)
        return;
    // Only values at or beyond an end count as that end; e.g. over 0..1, 0 shows frame 0, 0.5
    // frame 1 and 1 frame 2.
    const int32_t frame = value <= vmin ? 0 : value >= vmax ? 2 : 1;
    pBackground->draw(context, size, CPoint(backOffset.x, backOffset.y + frame * heightOfOneImage));
}

CMouseEventResult CRockerSwitch::onMouseDown(const CPoint& where, CButtonState buttons) {
    return openDragEditAt(where, buttons, false);
}

CMouseEventResult CRockerSwitch::onMouseMoved(const CPoint& where, CButtonState buttons) {
    const float before = value;
    if (!(buttons & kLButton))
        return kMouseEventHandled;
    const float middle = (vmin + vmax) * 0.5f;
    // Leaving the view while held springs back to the middle; inside, the half under the pointer
    // picks the end. Vertically the upper half gives vmax, horizontally the left half gives vmin.
    if (!size.pointInside(where))
        value = middle;
    else if (style & kVertical)
        value = where.y - size.top < size.height() / 2 ? vmax : vmin; // the upper half raises
    else
        value = where.x - size.left < size.width() / 2 ? vmin : vmax;
    notifyIfChanged(before);
    return kMouseEventHandled;
}

CMouseEventResult CRockerSwitch::onMouseUp(const CPoint& where, CButtonState buttons) {
    const float before = value;
    // Release always returns to the middle, reporting only if the value was at an end.
    value = (vmin + vmax) * 0.5f;
    notifyIfChanged(before);
    return closeDragEdit();
}

bool CRockerSwitch::isTypeOf(const char* type) const {
    return kitTypeIs(type, "CRockerSwitch") || CControl::isTypeOf(type);
}

CView* CRockerSwitch::newCopy() const { return new CRockerSwitch(*this); }
