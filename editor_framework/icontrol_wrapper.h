#pragma once
// A kit control that stands for an iControl in the editor's control registry (and as the control
// a listener is told about). It is never added to a container; every value, tag and geometry
// operation goes to the wrapped iControl, which it does not own.
#include "editor_framework/icontrol.h"
#include "platform/vstgui/ccontrol.h"

class iControlWrapper : public CControl {
public:
    explicit iControlWrapper(iControl* control);

    iControl* getWrapped() const { return wrapped; }

    void setDirty(bool val = true) override;
    void setMouseableArea(const CRect& rect) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void setBackground(CBitmap* background) override;
    void setValue(float val) override;
    float getValue() const override;
    int32_t getTag() const override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

private:
    iControl* wrapped;
};
