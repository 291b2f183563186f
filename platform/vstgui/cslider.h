#pragma once
// Sliders: a handle bitmap moved along one axis over the background. The handle's leading edge
// travels from minPos to maxPos (pixels from the view's left or top); the minimum value lies at
// the left (kLeft, the default for horizontal sliders), right (kRight), bottom (kBottom, the
// default for vertical ones) or top (kTop). A press on the handle drags it from where it was
// taken; a press elsewhere centres it on the pointer first. Shift drags zoomFactor times finer;
// Control with the left button resets to the default.
#include "platform/vstgui/ccontrol.h"

class CSlider : public CControl {
public:
    CSlider(const CRect& size, CControlListener* listener, int32_t tag, CCoord minPos, CCoord maxPos, CBitmap* handle,
            CBitmap* background, const CPoint& offset = CPoint(), int32_t style = kLeft | kHorizontal);
    // The handle's offset point (its place at the start of its travel) and the length of the
    // travel including the handle itself.
    CSlider(const CRect& size, CControlListener* listener, int32_t tag, const CPoint& offsetHandle, CCoord rangeHandle,
            CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(), int32_t style = kLeft | kHorizontal);
    CSlider(const CSlider& other);
    ~CSlider() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    // value += distance x wheel increment (a tenth of it with Shift), kept in range.
    bool onWheel(const CPoint& where, float distance, CButtonState buttons) override;

    void setZoomFactor(float factor) { zoomFactor = factor; }
    int32_t getStyle() const { return style; }
    // The handle's rectangle for the current value, in parent coordinates.
    CRect getHandleRect() const;

    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

protected:
    bool horizontal() const { return !(style & kVertical); }
    // 0 at the minimum end of the travel .. 1 at the maximum end, for the value.
    float travelForValue() const;
    // Along-axis pixel of the handle's leading edge to value.
    float valueForPosition(float pos) const;

    CBitmap* pHandle = nullptr;
    CPoint offsetHandle;
    CCoord minPos;
    CCoord maxPos;
    int32_t style;
    float zoomFactor = 10.0f;

    CCoord grabDelta = 0; // pointer minus the handle's leading edge at the press
    float lastAlong = 0;
};

class CVerticalSlider : public CSlider {
public:
    CVerticalSlider(const CRect& size, CControlListener* listener, int32_t tag, CCoord minPos, CCoord maxPos,
                    CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(), int32_t style = kBottom);
    CVerticalSlider(const CRect& size, CControlListener* listener, int32_t tag, const CPoint& offsetHandle,
                    CCoord rangeHandle, CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(),
                    int32_t style = kBottom);
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;
};

class CHorizontalSlider : public CSlider {
public:
    CHorizontalSlider(const CRect& size, CControlListener* listener, int32_t tag, CCoord minPos, CCoord maxPos,
                      CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(), int32_t style = kLeft);
    CHorizontalSlider(const CRect& size, CControlListener* listener, int32_t tag, const CPoint& offsetHandle,
                      CCoord rangeHandle, CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(),
                      int32_t style = kLeft);
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;
};
