/*
 * Holds a control's value, range and listener, and brackets user edits with beginEdit and endEdit
 * sent to the frame's editor, keyed by tag. Subclass mouse handlers start a gesture with
 * openDragEdit or openDragEditAt, call notifyIfChanged after each change and finish with
 * closeDragEdit. stepByWheel makes one whole gesture per changing wheel step. isDirty also reports
 * a value that differs from oldValue, which setDirty(false) resets.
 */
#include "platform/vstgui/ccontrol.h"

#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cframe.h"
#include "platform/vstgui/vstgui_editor_interface.h"

#include <algorithm>

CControl::CControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background)
    : CView(size),
      listener(listener),
      tag(tag) {
    setBackground(background);
    // Set after setBackground, so a new control starts dirty.
    bDirty = true;
}

// The copy keeps the same listener pointer, so both controls notify the same listener.
CControl::CControl(const CControl& other)
    : CView(other),
      listener(other.listener),
      tag(other.tag),
      oldValue(other.oldValue),
      defaultValue(other.defaultValue),
      value(other.value),
      vmin(other.vmin),
      vmax(other.vmax),
      wheelInc(other.wheelInc),
      backOffset(other.backOffset) {}

void CControl::draw(CDrawContext* context) {
    if (pBackground)
        pBackground->draw(context, size, backOffset);
}

// A value moved from 0.2 to 0.3 since the last setDirty(false) reads as dirty even when bDirty is
// false.
bool CControl::isDirty() const { return bDirty || value != oldValue; }

void CControl::setDirty(bool val) {
    CView::setDirty(val);
    if (!val)
        oldValue = value;
}

void CControl::beginEdit() {
    // Without a frame or an editor nothing is sent, though value changes still reach the listener.
    if (CFrame* frame = getFrame()) {
        if (VSTGUIEditorInterface* editor = frame->getEditor())
            editor->beginEdit(tag);
    }
}

void CControl::endEdit() {
    if (CFrame* frame = getFrame()) {
        if (VSTGUIEditorInterface* editor = frame->getEditor())
            editor->endEdit(tag);
    }
}

// With range 0 to 1, 1.3 becomes 1 and -0.2 becomes 0.
void CControl::bounceValue() {
    // NaN compares false everywhere: it becomes the minimum rather than staying in the control.
    if (!(value >= vmin))
        value = vmin;
    else if (value > vmax)
        value = vmax;
}

bool CControl::checkDefaultValue(CButtonState buttons) {
    // Mouse buttons are in the mask, so only Ctrl with the left button alone matches:
    // Shift-Ctrl-click or Ctrl with the right button also held returns false.
    if ((buttons & (kMouseButtons | kShift | kControl | kAlt | kApple)) != (kControl | kLButton))
        return false;
    const float before = value;
    value = defaultValue;
    notifyIfChanged(before);
    return true;
}

bool CControl::stepByWheel(float distance, CButtonState buttons) {
    if (!bMouseEnabled)
        return false;
    const float before = value;
    // Shift takes a tenth of the step: wheelInc 0.1 and distance 1 add 0.01.
    value += distance * ((buttons & kShift) ? 0.1f * wheelInc : wheelInc);
    bounceValue();
    // A step already clamped at an end changes nothing and sends no gesture, yet still answers
    // true.
    if (value != before && listener) {
        beginEdit();
        listener->valueChanged(this);
        endEdit();
    }
    return true;
}

CMouseEventResult CControl::openDragEdit(CButtonState buttons, bool resettable) {
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    beginEdit();
    // A Ctrl-click reset closes the gesture at once; otherwise it stays open until closeDragEdit.
    if (resettable && checkDefaultValue(buttons)) {
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return kMouseEventHandled;
}

CMouseEventResult CControl::openDragEditAt(const CPoint& where, CButtonState buttons, bool resettable) {
    const CMouseEventResult start = openDragEdit(buttons, resettable);
    // The subclass's onMouseMoved runs at the press point, so the value is set on the press
    // itself.
    return start == kMouseEventHandled ? onMouseMoved(where, buttons) : start;
}

CMouseEventResult CControl::closeDragEdit() {
    endEdit();
    return kMouseEventHandled;
}

void CControl::notifyIfChanged(float before) {
    if (value != before && listener)
        listener->valueChanged(this);
}

bool CControl::isTypeOf(const char* type) const { return kitTypeIs(type, "CControl") || CView::isTypeOf(type); }

CView* CControl::newCopy() const { return new CControl(*this); }
