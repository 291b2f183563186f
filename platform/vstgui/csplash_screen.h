#pragma once
// An invisible hot area: a press shows the background bitmap over the frame in the display
// rectangle (frame coordinates) and sets the maximum; a press on the shown picture hides it and
// sets the minimum. The listener hears of both.
#include "platform/vstgui/ccontrol.h"

class CSplashScreen : public CControl {
public:
    CSplashScreen(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                  const CRect& toDisplay, const CPoint& offset = CPoint());
    CSplashScreen(const CSplashScreen& other);
    ~CSplashScreen() override;

    void draw(CDrawContext* context) override {}
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    bool removed(CView* parent) override;
    const CRect& getDisplayRect() const { return toDisplay; }
    bool isSplashShown() const { return splash != nullptr; }
    void unSplash();
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

private:
    void closeSplash();

    CRect toDisplay;
    CView* splash = nullptr; // the shown picture, a view of the frame (one reference of ours)
};
