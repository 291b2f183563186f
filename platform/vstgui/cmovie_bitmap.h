#pragma once
// Frame displays. CMovieBitmap shows the frame of its value (subPixmaps frames stacked vertically)
// and takes no mouse. CAutoAnimation is shown only while opened (a press opens and closes it);
// nextPixmap and previousPixmap step its frame.
#include "platform/vstgui/ccontrol.h"

class CMovieBitmap : public CControl {
public:
    CMovieBitmap(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                 CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint());
    // Frames as high as the view, as many as the bitmap holds.
    CMovieBitmap(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                 const CPoint& offset = CPoint());

    void draw(CDrawContext* context) override;
    int32_t getNumSubPixmaps() const { return subPixmaps; }
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

protected:
    void drawFrame(CDrawContext* context, int32_t frame);

    int32_t subPixmaps;
    CCoord heightOfOneImage;
};

class CAutoAnimation : public CMovieBitmap {
public:
    CAutoAnimation(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                   CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint());
    CAutoAnimation(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                   const CPoint& offset = CPoint());

    void draw(CDrawContext* context) override;
    // Left button: opens (value: first frame) or closes (value: minimum); the listener is told.
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    void openWindow();
    void closeWindow();
    bool isWindowOpened() const { return opened; }
    // One frame on or back, wrapping around.
    void nextPixmap();
    void previousPixmap();
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

private:
    void stepFrame(int32_t step);

    bool opened = false;
};
