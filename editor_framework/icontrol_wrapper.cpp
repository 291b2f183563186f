/*
 * Forwards a kit control's interface to a wrapped iControl, so the editor's registry can treat
 * both alike. Each call checks the wrapped pointer: with none, setters do nothing, getValue
 * answers 0 and getTag -1.
 */
#include "editor_framework/icontrol_wrapper.h"

// The kit control gets no listener, tag 0 and no bitmap; getTag is overridden, so the wrapped tag
// is the one reported.
iControlWrapper::iControlWrapper(iControl* control)
    : CControl(control ? control->getViewSize() : CRect(), nullptr, 0, nullptr),
      wrapped(control) {}

void iControlWrapper::setDirty(bool val) {
    if (wrapped)
        wrapped->setDirty(val);
}

void iControlWrapper::setMouseableArea(const CRect& rect) {
    if (wrapped)
        wrapped->setMouseableArea(rect);
}

void iControlWrapper::setViewSize(const CRect& rect, bool invalidate) {
    if (wrapped)
        wrapped->setViewSize(rect, invalidate);
}

void iControlWrapper::setBackground(CBitmap* background) {
    if (wrapped)
        wrapped->setBackground(background);
}

void iControlWrapper::setValue(float val) {
    if (wrapped)
        wrapped->setValue(val);
}

float iControlWrapper::getValue() const { return wrapped ? wrapped->getValue() : 0.0f; }

int32_t iControlWrapper::getTag() const { return wrapped ? wrapped->getTag() : -1; }

bool iControlWrapper::isTypeOf(const char* type) const {
    return kitTypeIs(type, "iControlWrapper") || CControl::isTypeOf(type);
}

// The copy wraps the same iControl, which neither copy owns.
CView* iControlWrapper::newCopy() const { return new iControlWrapper(wrapped); }
