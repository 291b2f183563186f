#pragma once
// Picture buttons: the background holds the frames stacked vertically, the off frame first.
// COnOffButton toggles on each press; CKickButton is on while pressed with the pointer inside and
// off again on release; CMovieButton toggles while pressed with the pointer inside and keeps its
// state. Each press is one edit gesture.
#include "platform/vstgui/ccontrol.h"

class COnOffButton : public CControl {
public:
    // Two frames, each as high as the view.
    COnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, int32_t style = 0);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

private:
    int32_t style;
};

// The base of the two-frame buttons: frame height and the state a press started from.
class CPictureButton : public CControl {
public:
    CPictureButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
                   CBitmap* background, const CPoint& offset);

    // The off frame at the back offset, the on frame heightOfOneImage below it.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    CCoord getHeightOfOneImage() const { return heightOfOneImage; }
    bool isOn() const { return value >= (vmin + vmax) * 0.5f; }

protected:
    CCoord heightOfOneImage;
    float entryState = 0;
};

class CKickButton : public CPictureButton {
public:
    CKickButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
                CBitmap* background, const CPoint& offset = CPoint());
    // Frames as high as the view.
    CKickButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                const CPoint& offset = CPoint());

    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    // Off again, told to the listener, end of the gesture.
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;
};

class CMovieButton : public CPictureButton {
public:
    CMovieButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
                 CBitmap* background, const CPoint& offset = CPoint());
    CMovieButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                 const CPoint& offset = CPoint());

    // Left button: remembers the state, begins the gesture and runs the move step.
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    // The opposite of the remembered state while the pointer is inside, the remembered one outside.
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;
};
