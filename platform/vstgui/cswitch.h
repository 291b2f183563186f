#pragma once
// Multi-position switches. CVerticalSwitch and CHorizontalSwitch divide the view into
// maxPositions equal parts along their axis: pressing or dragging over part i sets the value
// i / (maxPositions - 1) of the range. They draw one of subPixmaps frames, stacked vertically for
// the vertical switch and side by side for the horizontal one. CRockerSwitch has three frames:
// pressing one end sets the minimum or maximum until release, which returns it to the middle.
#include "platform/vstgui/ccontrol.h"

class CSwitchBase : public CControl {
public:
    // imageSize: the frame's extent along the switch's axis.
    CSwitchBase(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps, CCoord imageSize,
                int32_t maxPositions, CBitmap* background, const CPoint& offset, bool horizontal);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;

    int32_t getNumSubPixmaps() const { return subPixmaps; }
    int32_t getMaxPositions() const { return maxPositions; }

protected:
    int32_t subPixmaps;
    CCoord imageSize;
    int32_t maxPositions;
    bool horizontal;
};

class CVerticalSwitch : public CSwitchBase {
public:
    CVerticalSwitch(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                    CCoord heightOfOneImage, int32_t maxPositions, CBitmap* background,
                    const CPoint& offset = CPoint());
    // Frames as high as the view, one position per frame the bitmap holds.
    CVerticalSwitch(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                    const CPoint& offset = CPoint());
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;
};

class CHorizontalSwitch : public CSwitchBase {
public:
    CHorizontalSwitch(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                      CCoord widthOfOneImage, int32_t maxPositions, CBitmap* background,
                      const CPoint& offset = CPoint());
    // Frames as wide as the view, one position per frame the bitmap holds.
    CHorizontalSwitch(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                      const CPoint& offset = CPoint());
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;
};

class CRockerSwitch : public CControl {
public:
    CRockerSwitch(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
                  CBitmap* background, const CPoint& offset = CPoint(), int32_t style = kHorizontal);
    // Frames as high as the view.
    CRockerSwitch(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                  const CPoint& offset = CPoint(), int32_t style = kHorizontal);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

private:
    CCoord heightOfOneImage;
    int32_t style;
};
