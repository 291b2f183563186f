/*
 * Shows one frame of a vertical bitmap strip for the control's value. Each draw picks the frame
 * with stripFrameForValue and moves the background down by that many frame heights. CAutoAnimation
 * draws only while opened. A left press toggles it and tells the listener inside one edit gesture,
 * and it steps its value one frame at a time.
 */
#include "platform/vstgui/cmovie_bitmap.h"

#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cknob.h"

CMovieBitmap::CMovieBitmap(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                           CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background),
      subPixmaps(subPixmaps),
      heightOfOneImage(heightOfOneImage) {
    setBackOffset(offset);
}

// Frames are as tall as the view, and their count comes from the background through
// stripFrameCount.
CMovieBitmap::CMovieBitmap(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                           const CPoint& offset)
    : CMovieBitmap(size, listener, tag, stripFrameCount(background, size.height()), size.height(), background, offset) {
}

void CMovieBitmap::drawFrame(CDrawContext* context, int32_t frame) {
    if (pBackground)
        pBackground->draw(context, size, CPoint(backOffset.x, backOffset.y + frame * heightOfOneImage));
}

void CMovieBitmap::draw(CDrawContext* context) {
    drawFrame(context, stripFrameForValue(value, vmin, vmax, subPixmaps));
}

bool CMovieBitmap::isTypeOf(const char* type) const {
    return kitTypeIs(type, "CMovieBitmap") || CControl::isTypeOf(type);
}

CView* CMovieBitmap::newCopy() const { return new CMovieBitmap(*this); }

CAutoAnimation::CAutoAnimation(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                               CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CMovieBitmap(size, listener, tag, subPixmaps, heightOfOneImage, background, offset) {}

CAutoAnimation::CAutoAnimation(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                               const CPoint& offset)
    : CMovieBitmap(size, listener, tag, background, offset) {}

void CAutoAnimation::draw(CDrawContext* context) {
    // While closed, nothing is drawn at all.
    if (opened)
        CMovieBitmap::draw(context);
}

CMouseEventResult CAutoAnimation::onMouseDown(const CPoint& where, CButtonState buttons) {
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // beginEdit and endEdit bracket the toggle and the listener call as one edit.
    beginEdit();
    if (opened)
        closeWindow();
    else
        openWindow();
    if (listener)
        listener->valueChanged(this);
    endEdit();
    // The press is complete here, so no move or up events are asked for.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CAutoAnimation::openWindow() {
    opened = true;
    value = vmin;
    setDirty();
}

void CAutoAnimation::closeWindow() {
    opened = false;
    value = vmin;
    setDirty();
}

void CAutoAnimation::stepFrame(int32_t step) {
    // With fewer than two frames there is nothing to step to, and the division below would be by
    // zero.
    if (subPixmaps < 2)
        return;
    // Adding subPixmaps keeps a step of -1 from frame 0 from going negative: with 5 frames it
    // gives (0 - 1 + 5) % 5 = 4.
    const int32_t frame = (stripFrameForValue(value, vmin, vmax, subPixmaps) + step + subPixmaps) % subPixmaps;
    // Sets the value to that frame's exact position, frame / (frames - 1) of the range, so
    // stripFrameForValue gives the same frame back; frame 4 of 5 is vmax.
    value = vmin + (vmax - vmin) * static_cast<float>(frame) / static_cast<float>(subPixmaps - 1);
    setDirty();
}

void CAutoAnimation::nextPixmap() { stepFrame(1); }

void CAutoAnimation::previousPixmap() { stepFrame(-1); }

bool CAutoAnimation::isTypeOf(const char* type) const {
    return kitTypeIs(type, "CAutoAnimation") || CControl::isTypeOf(type);
}

CView* CAutoAnimation::newCopy() const { return new CAutoAnimation(*this); }
