/*
 * Tracks a left-button press over an invisible area. The press saves the current value, and each
 * move sets the value to selectValue while inside the area or back to the saved value while
 * outside. The release reports whatever value stands to the listener.
 */
#include "editor/pages/n_page_select.h"

nPageSelect::nPageSelect(const CRect& size, CControlListener* listener, int32_t tag, int32_t selectValue)
    : CControl(size, listener, tag),
      selectValue(selectValue) {}

void nPageSelect::draw(CDrawContext*) { setDirty(false); }

CMouseEventResult nPageSelect::onMouseDown(const CPoint& where, CButtonState buttons) {
    savedValue = value;
    return onMouseMoved(where, buttons);
}

CMouseEventResult nPageSelect::onMouseMoved(const CPoint& where, CButtonState buttons) {
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // Leaving the area after entering it restores the saved value, so the release then reports the
    // value from before the press.
    value = CControl::size.pointInside(where) ? static_cast<float>(selectValue) : savedValue;
    return kMouseEventHandled;
}

CMouseEventResult nPageSelect::onMouseUp(const CPoint&, CButtonState) {
    if (listener)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

bool nPageSelect::isTypeOf(const char* type) const {
    return kitTypeIs(type, "nPageSelect") || CControl::isTypeOf(type);
}

CView* nPageSelect::newCopy() const { return new nPageSelect(*this); }
