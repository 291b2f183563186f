/*
 * Maps a slider's value onto the position of its handle bitmap along a travel from minPos to
 * maxPos (measured from the view's top-left corner), and maps pointer positions back to values. A
 * press grabs the handle at the point where it was hit, or at its middle when the press misses it,
 * and sets the value there unless Shift is held. Dragging then follows the pointer; with Shift
 * held it moves the value by the pointer's travel divided by zoomFactor. Each slider, copies
 * included, holds one reference to the handle bitmap.
 */
#include "platform/vstgui/cslider.h"

#include "platform/vstgui/cbitmap.h"

#include <algorithm>

namespace {

// A style with no end bit for its direction gets kBottom (vertical) or kLeft (horizontal); an end
// bit that is already set is kept.
int32_t withDefaultEnd(int32_t style) {
    if (style & kVertical)
        return (style & (kTop | kBottom)) ? style : style | kBottom;
    return (style & (kLeft | kRight)) ? style : style | kLeft;
}

CCoord handleLength(const CBitmap* handle, int32_t style) {
    if (!handle)
        return 0;
    return (style & kVertical) ? handle->getHeight() : handle->getWidth();
}

} // namespace

CSlider::CSlider(const CRect& size, CControlListener* listener, int32_t tag, CCoord minPos, CCoord maxPos,
                 CBitmap* handle, CBitmap* background, const CPoint& offset, int32_t style)
    : CControl(size, listener, tag, background),
      minPos(minPos),
      maxPos(maxPos),
      style(withDefaultEnd(style)) {
    setBackOffset(offset);
    if (handle)
        handle->remember();
    pHandle = handle;
    // The handle starts at minPos along the travel and at zero across it.
    offsetHandle = horizontal() ? CPoint(minPos, 0) : CPoint(0, minPos);
}

CSlider::CSlider(const CRect& size, CControlListener* listener, int32_t tag, const CPoint& offsetHandle,
                 CCoord rangeHandle, CBitmap* handle, CBitmap* background, const CPoint& offset, int32_t style)
    : CSlider(size, listener, tag, 0, 0, handle, background, offset, style) {
    this->offsetHandle = offsetHandle;
    // The travel starts at the handle's offset and spans rangeHandle less the handle's own length,
    // which keeps the handle's far edge inside the range. For a vertical slider, offset y 10,
    // range 100 and a 20-pixel handle give minPos 10 and maxPos 90.
    minPos = horizontal() ? offsetHandle.x : offsetHandle.y;
    maxPos = minPos + rangeHandle - handleLength(handle, this->style);
}

CSlider::CSlider(const CSlider& other)
    : CControl(other),
      pHandle(other.pHandle),
      offsetHandle(other.offsetHandle),
      minPos(other.minPos),
      maxPos(other.maxPos),
      style(other.style),
      zoomFactor(other.zoomFactor) {
    // The copy shares the bitmap, so it takes a reference of its own, which its destructor's
    // forget balances.
    if (pHandle)
        pHandle->remember();
}

CSlider::~CSlider() {
    if (pHandle)
        pHandle->forget();
}

float CSlider::travelForValue() const {
    // When vmax is not above vmin the handle sits at the start of the travel; values outside the
    // range are clamped. For vmin 0, vmax 1 and value 0.25 this gives 0.25, or 0.75 with kBottom.
    const float norm = vmax > vmin ? std::clamp((value - vmin) / (vmax - vmin), 0.0f, 1.0f) : 0.0f;
    // The travel runs from minPos (left or top) to maxPos; the minimum value sits at the kLeft or
    // kTop end, or at the far end for kRight and kBottom.
    return (style & (kRight | kBottom)) ? 1.0f - norm : norm;
}

float CSlider::valueForPosition(float pos) const {
    const float span = static_cast<float>(maxPos - minPos);
    // This is the inverse of travelForValue: pos 30 with minPos 10 and maxPos 90 gives t 0.25, and
    // with kBottom the result is vmin plus 0.75 of the range.
    float t = span > 0 ? (pos - static_cast<float>(minPos)) / span : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    if (style & (kRight | kBottom))
        t = 1.0f - t;
    return vmin + t * (vmax - vmin);
}

CRect CSlider::getHandleRect() const {
    // The position is rounded to the nearest pixel: 0.25 of an 80-pixel travel adds 20 to minPos.
    // The rectangle is then moved by the view's top-left corner into the parent's coordinates.
    const CCoord along = minPos + static_cast<CCoord>(travelForValue() * static_cast<float>(maxPos - minPos) + 0.5f);
    const CCoord w = pHandle ? pHandle->getWidth() : 0;
    const CCoord h = pHandle ? pHandle->getHeight() : 0;
    CRect r = horizontal() ? CRect(along, offsetHandle.y, along + w, offsetHandle.y + h)
                           : CRect(offsetHandle.x, along, offsetHandle.x + w, along + h);
    return r.offset(size.left, size.top);
}

void CSlider::draw(CDrawContext* context) {
    CControl::draw(context);
    if (pHandle)
        pHandle->draw(context, getHandleRect());
}

CMouseEventResult CSlider::onMouseDown(const CPoint& where, CButtonState buttons) {
    const float before = value;
    // Any result from openDragEdit other than kMouseEventHandled is returned as it is, and the
    // value is left unchanged.
    if (const CMouseEventResult start = openDragEdit(buttons); start != kMouseEventHandled)
        return start;
    const CRect handle = getHandleRect();
    const CCoord along = horizontal() ? where.x - size.left : where.y - size.top;
    const CCoord edge = horizontal() ? handle.left - size.left : handle.top - size.top;
    // grabDelta keeps the pointer's distance from the handle's leading edge, so the handle does
    // not jump under the pointer. A press outside the handle centres it on the pointer instead; a
    // 20-pixel handle gives 10.
    grabDelta = handle.pointInside(where) ? along - edge : handleLength(pHandle, style) / 2;
    lastAlong = static_cast<float>(along);
    // With Shift held the press starts a fine drag and does not set the value.
    if (!(buttons & kShift)) {
        value = valueForPosition(static_cast<float>(along - grabDelta));
        bounceValue();
        notifyIfChanged(before);
    }
    return kMouseEventHandled;
}

CMouseEventResult CSlider::onMouseMoved(const CPoint& where, CButtonState buttons) {
    const float before = value;
    // A move without the left button changes nothing.
    if (!(buttons & kLButton))
        return kMouseEventHandled;
    const float along = static_cast<float>(horizontal() ? where.x - size.left : where.y - size.top);
    if (buttons & kShift) {
        // Fine: the value moves by the pointer's travel divided by the zoom factor.
        const float span = static_cast<float>(maxPos - minPos);
        // A travel of zero gives no step. For example, 8 pixels over an 80-pixel travel, with
        // zoomFactor 10 and a range of 0 to 1, adds 0.01.
        float step = span > 0 ? (along - lastAlong) / span / zoomFactor * (vmax - vmin) : 0.0f;
        if (style & (kRight | kBottom))
            step = -step;
        value += step;
    } else {
        value = valueForPosition(along - static_cast<float>(grabDelta));
    }
    // lastAlong follows every move, so the fine step measures only the latest motion, and
    // switching between fine and plain drags carries on from the current pointer position.
    lastAlong = along;
    bounceValue();
    notifyIfChanged(before);
    return kMouseEventHandled;
}

CMouseEventResult CSlider::onMouseUp(const CPoint& where, CButtonState buttons) { return closeDragEdit(); }

bool CSlider::onWheel(const CPoint& where, float distance, CButtonState buttons) {
    return stepByWheel(distance, buttons);
}

bool CSlider::isTypeOf(const char* type) const { return kitTypeIs(type, "CSlider") || CControl::isTypeOf(type); }

CView* CSlider::newCopy() const { return new CSlider(*this); }

CVerticalSlider::CVerticalSlider(const CRect& size, CControlListener* listener, int32_t tag, CCoord minPos,
                                 CCoord maxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
                                 int32_t style)
    : CSlider(size, listener, tag, minPos, maxPos, handle, background, offset, style | kVertical) {}

CVerticalSlider::CVerticalSlider(const CRect& size, CControlListener* listener, int32_t tag, const CPoint& offsetHandle,
                                 CCoord rangeHandle, CBitmap* handle, CBitmap* background, const CPoint& offset,
                                 int32_t style)
    : CSlider(size, listener, tag, offsetHandle, rangeHandle, handle, background, offset, style | kVertical) {}

bool CVerticalSlider::isTypeOf(const char* type) const {
    return kitTypeIs(type, "CVerticalSlider") || CSlider::isTypeOf(type);
}

CView* CVerticalSlider::newCopy() const { return new CVerticalSlider(*this); }

CHorizontalSlider::CHorizontalSlider(const CRect& size, CControlListener* listener, int32_t tag, CCoord minPos,
                                     CCoord maxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
                                     int32_t style)
    : CSlider(size, listener, tag, minPos, maxPos, handle, background, offset, style | kHorizontal) {}

CHorizontalSlider::CHorizontalSlider(const CRect& size, CControlListener* listener, int32_t tag,
                                     const CPoint& offsetHandle, CCoord rangeHandle, CBitmap* handle,
                                     CBitmap* background, const CPoint& offset, int32_t style)
    : CSlider(size, listener, tag, offsetHandle, rangeHandle, handle, background, offset, style | kHorizontal) {}

bool CHorizontalSlider::isTypeOf(const char* type) const {
    return kitTypeIs(type, "CHorizontalSlider") || CSlider::isTypeOf(type);
}

CView* CHorizontalSlider::newCopy() const { return new CHorizontalSlider(*this); }
