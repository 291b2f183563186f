/*
 * Implements three picture buttons on CControl's edit helpers. Each mouse handler records the
 * value before changing it and calls notifyIfChanged, so the listener hears only real changes.
 * COnOffButton opens and closes its edit gesture within one mouse-down. CKickButton and
 * CMovieButton open theirs with openDragEditAt, which runs their onMouseMoved at once, and close
 * it in CPictureButton::onMouseUp. The on frame is picked by moving the source offset down one
 * frame height.
 */
#include "platform/vstgui/cbutton.h"

#include "platform/vstgui/cbitmap.h"

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                           int32_t style)
    : CControl(size, listener, tag, background),
      style(style) {}

void COnOffButton::draw(CDrawContext* context) {
    // Only a value exactly equal to vmax shows the on frame: in a 20-high view, rows 20 to 39 of
    // the background.
    if (pBackground)
        pBackground->draw(context, size, CPoint(0, value == vmax ? size.height() : 0));
}

CMouseEventResult COnOffButton::onMouseDown(const CPoint& where, CButtonState buttons) {
    const float before = value;
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    beginEdit();
    // Any value other than vmax goes to vmax; vmax goes to vmin.
    value = value == vmax ? vmin : vmax;
    notifyIfChanged(before);
    endEdit();
    // The gesture is already closed, so no move or up events are asked for.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool COnOffButton::isTypeOf(const char* type) const {
    return kitTypeIs(type, "COnOffButton") || CControl::isTypeOf(type);
}

CView* COnOffButton::newCopy() const { return new COnOffButton(*this); }

CPictureButton::CPictureButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
                               CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background),
      heightOfOneImage(heightOfOneImage) {
    setBackOffset(offset);
}

void CPictureButton::draw(CDrawContext* context) {
    // isOn uses the midpoint: with range 0 to 1, a value of 0.5 shows the on frame.
    if (pBackground)
        pBackground->draw(context, size, CPoint(backOffset.x, backOffset.y + (isOn() ? heightOfOneImage : 0)));
}

// Ends the gesture opened on press and leaves the value as it is.
CMouseEventResult CPictureButton::onMouseUp(const CPoint& where, CButtonState buttons) { return closeDragEdit(); }

CKickButton::CKickButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
                         CBitmap* background, const CPoint& offset)
    : CPictureButton(size, listener, tag, heightOfOneImage, background, offset) {}

CKickButton::CKickButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                         const CPoint& offset)
    : CPictureButton(size, listener, tag, size.height(), background, offset) {}

CMouseEventResult CKickButton::onMouseDown(const CPoint& where, CButtonState buttons) {
    // Not resettable, so Ctrl-click does not restore the default. The move step run at once turns
    // the button on, since the press point lies inside.
    return openDragEditAt(where, buttons, false);
}

CMouseEventResult CKickButton::onMouseMoved(const CPoint& where, CButtonState buttons) {
    const float before = value;
    if (buttons & kLButton) {
        // Dragging out turns it off, and back in turns it on again, each change told to the
        // listener.
        value = size.pointInside(where) ? vmax : vmin;
        notifyIfChanged(before);
    }
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(const CPoint& where, CButtonState buttons) {
    const float before = value;
    // Off whatever the pointer position, before the base class closes the gesture.
    value = vmin;
    notifyIfChanged(before);
    return CPictureButton::onMouseUp(where, buttons);
}

bool CKickButton::isTypeOf(const char* type) const {
    return kitTypeIs(type, "CKickButton") || CControl::isTypeOf(type);
}

CView* CKickButton::newCopy() const { return new CKickButton(*this); }

CMovieButton::CMovieButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
                           CBitmap* background, const CPoint& offset)
    : CPictureButton(size, listener, tag, heightOfOneImage, background, offset) {}

CMovieButton::CMovieButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                           const CPoint& offset)
    : CPictureButton(size, listener, tag, size.height(), background, offset) {}

CMouseEventResult CMovieButton::onMouseDown(const CPoint& where, CButtonState buttons) {
    // Other buttons leave entryState as it was, and openDragEdit then answers not handled.
    if (buttons & kLButton)
        entryState = value; // as it was before the gesture opened
    return openDragEditAt(where, buttons, false);
}

CMouseEventResult CMovieButton::onMouseMoved(const CPoint& where, CButtonState buttons) {
    const float before = value;
    if (buttons & kLButton) {
        // Example with range 0 to 1 and entryState 1: inside gives 0, outside restores 1.
        const bool wasOn = entryState >= (vmin + vmax) * 0.5f;
        value = size.pointInside(where) ? (wasOn ? vmin : vmax) : entryState;
        notifyIfChanged(before);
    }
    return kMouseEventHandled;
}

bool CMovieButton::isTypeOf(const char* type) const {
    return kitTypeIs(type, "CMovieButton") || CControl::isTypeOf(type);
}

CView* CMovieButton::newCopy() const { return new CMovieButton(*this); }
