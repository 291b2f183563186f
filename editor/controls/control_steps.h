#pragma once
// Steps shared by the product editor's knobs and value texts: keeping a value in range, the
// wheel notch, and the reset to the default value. Each change the user makes reaches the
// control's listener (the editor) inside one edit gesture.
#include "platform/vstgui/ccontrol.h"

#include <cmath>

namespace controlsteps {

// The proposed value kept between vmin and vmax; a value that is not a number leaves the current
// one, so nothing non-finite is ever stored in a control.
inline float keepInRange(float proposed, float current, float vmin, float vmax) {
    if (std::isnan(proposed))
        return current;
    return proposed < vmin ? vmin : (proposed > vmax ? vmax : proposed);
}

// The wheel reaches a control only over its own rectangle, all four edges included.
inline bool insideInclusive(const CRect& r, const CPoint& p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// One wheel turn: value += distance x wheel increment / 100 (a tenth of that with Shift), so
// increments 4, 1 and 0.1 move the value by 0.04, 0.01 and 0.001 per notch. A change is one whole
// gesture. Answers false only when the control takes no mouse or the pointer is outside it.
inline bool wheelStep(CControl& control, const CPoint& where, float distance, CButtonState buttons) {
    if (!control.getMouseEnabled() || !insideInclusive(control.getViewSize(), where))
        return false;
    const double factor = (buttons & kShift) ? 0.1 : 1.0;
    const float before = control.getValue();
    const auto proposed = static_cast<float>(before + factor * distance * control.getWheelInc() * 0.01);
    control.CControl::setValue(keepInRange(proposed, before, control.getMin(), control.getMax()));
    if (control.isDirty() && control.getListener()) {
        control.beginEdit();
        control.getListener()->valueChanged(&control);
        control.endEdit();
    }
    return true;
}

// The default value as one gesture; the listener hears of it when it changed the value.
inline void resetToDefault(CControl& control, bool onlyWhenChanged) {
    control.beginEdit();
    const float before = control.getValue();
    control.CControl::setValue(control.getDefaultValue());
    const bool changed = onlyWhenChanged ? control.getValue() != before : control.isDirty();
    if (changed && control.getListener())
        control.getListener()->valueChanged(&control);
    control.endEdit();
}

} // namespace controlsteps
