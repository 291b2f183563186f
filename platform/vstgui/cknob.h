#pragma once
// Rotary controls. CKnob draws a handle on its background at the value's angle and is turned by
// dragging: in the circular mode the value follows the pointer's angle around the centre over the
// arc from startAngle through rangeAngle (a jump by more than half the range lands on the nearer
// end); in the linear mode (the editor's knob mode, or Alt) 200 pixels of upward or rightward
// travel cover the range, zoomFactor times more with Shift. Control with the left button resets
// to the default value. CAnimKnob draws one frame of a vertical strip instead of a handle.
#include "platform/vstgui/ccolor.h"
#include "platform/vstgui/ccontrol.h"

class CKnob : public CControl {
public:
    CKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* handle,
          const CPoint& offset = CPoint());
    CKnob(const CKnob& other);
    ~CKnob() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    // value += distance x wheel increment (a tenth of it with Shift), kept in range.
    bool onWheel(const CPoint& where, float distance, CButtonState buttons) override;

    // How many times finer a Shift drag is in the linear mode.
    void setZoomFactor(float factor) { zoomFactor = factor; }
    void setHandleBitmap(CBitmap* handle);

    // The handle position for the value, relative to the view's top-left corner.
    virtual CPoint valueToPoint() const;
    // The value for a pointer position relative to the view's top-left corner.
    virtual float valueFromPoint(const CPoint& point) const;

    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

protected:
    void drawHandle(CDrawContext* context);

    CBitmap* pHandle = nullptr;
    // Radians, counter-clockwise from the right: the arc runs from lower left (5 pi / 4)
    // clockwise over the top to lower right (range -3 pi / 2).
    float startAngle;
    float rangeAngle;
    float zoomFactor = 1.5f;
    int32_t insetValue = 3;
    CColor colorHandle = kWhiteCColor;
    CColor colorShadowHandle = kGreyCColor;

    // The drag in progress.
    CPoint firstPoint;
    CPoint lastPoint;
    float startValue = 0;
    float entryValue = 0;
    float range = 200;
    float coef = 0;
    CButtonState oldButton = 0;
    bool modeLinear = false;
};

class CAnimKnob : public CKnob {
public:
    // One frame of heightOfOneImage pixels per step, subPixmaps frames stacked vertically.
    CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps, CCoord heightOfOneImage,
              CBitmap* background, const CPoint& offset = CPoint());
    // Frames as high as the view, as many as the bitmap holds.
    CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
              const CPoint& offset = CPoint());

    void draw(CDrawContext* context) override;
    int32_t getNumSubPixmaps() const { return subPixmaps; }
    CCoord getHeightOfOneImage() const { return heightOfOneImage; }

    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

private:
    int32_t subPixmaps;
    CCoord heightOfOneImage;
};

// The frame of a strip of `frames` images that shows a value between vmin and vmax (rounded).
int32_t stripFrameForValue(float value, float vmin, float vmax, int32_t frames);
// How many whole frames of `frameLength` pixels a strip bitmap holds, stacked vertically or, when
// `horizontal`, side by side; 0 without a bitmap or with no length.
int32_t stripFrameCount(const CBitmap* strip, CCoord frameLength, bool horizontal = false);
