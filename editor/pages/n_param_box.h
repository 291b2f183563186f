#pragma once
// A box of the overview page standing for one detail page: it holds several advanced rows side
// by side, shows one at a time and scrolls whole rows with the arrows of its strip; its centre
// button (or a double click on its top) opens the detail page it stands for. Its tag is
// kGUIAdvancedPage1 - 1 + page, its value the row shown, which the editor keeps in its state.
#include "editor_framework/cg_view_container.h"
#include "editor_framework/icontrol.h"
#include "platform/vstgui/ccontrol.h"

class CDIB;

class nParamBox : public nCGViewContainer, public iControl {
public:
    static constexpr CCoord kStripTop = 52;    // from the box's top
    static constexpr CCoord kStripHeight = 22; // one image of the strip bitmap
    static constexpr CCoord kVariantWidth = 101;

    enum Part : int32_t { none = 0, leftArrow = 1, rightArrow = 2, centreButton = 3 };

    nParamBox(const CRect& size, CFrame* frame, CControlListener* listener, int32_t pageValue, CDIB* stripBitmap,
              int32_t pageTag);
    ~nParamBox() override;

    // Rows go side by side, one box width apart; other views are added as they are.
    bool addView(CView* view) override;
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseExited(const CPoint& where, CButtonState buttons) override;
    bool isTypeOf(const char* type) const override;

    // The row to show (clamped to the rows there are); whole rows only move.
    void setValue(float value) override;
    void setDirty(bool val = true) override { nCGViewContainer::setDirty(val); }
    void setViewSize(const CRect&, bool) override {}
    void setMouseableArea(const CRect&) override {}
    void setBackground(CBitmap*) override {}
    CRect getViewSize() const override { return iControl::size; }

    virtual void drawStrip(CDrawContext* context);

    int32_t getRowCount() const { return rowCount; }
    int32_t getPageValue() const { return pageValue; }
    int32_t getPressedPart() const { return pressedPart; }
    // Which part of the strip lies under a point (parent coordinates).
    int32_t hitTestPart(const CPoint& where) const;

private:
    void act(int32_t part);
    void release();
    // Tells the listener of a value under a tag, as a control of its own would.
    void tell(int32_t tag, float value);

    CControlListener* listener;
    int32_t pageValue;
    int32_t pageTag;
    CDIB* stripBitmap; // owned by the bitmap cache
    int32_t rowCount = 0;
    int32_t pressedPart = none;
    CView* pressedChild = nullptr;
};
