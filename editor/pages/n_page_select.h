#pragma once
// An invisible hot area that sets its tag (a page parameter) to its select value while the left
// button is held inside it and reports the value on release: inside, the select value; released
// outside, the value it had when pressed. Close boxes and "back to the overview" spots.
#include "platform/vstgui/ccontrol.h"

class nPageSelect : public CControl {
public:
    nPageSelect(const CRect& size, CControlListener* listener, int32_t tag, int32_t selectValue);

    // Paints nothing.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

    int32_t getSelectValue() const { return selectValue; }

private:
    int32_t selectValue;
    float savedValue = 0.0f;
};
