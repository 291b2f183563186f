#pragma once
// A container that can be hidden: while hidden it draws nothing, does not hit-test and passes no
// mouse or wheel event to its children. Its hit test includes the right and bottom edges.
#include "editor_framework/icg_interface.h"
#include "platform/vstgui/cview_container.h"

class CGViewContainer : public CViewContainer, public iCGinterface {
public:
    CGViewContainer(const CRect& size, CFrame* parent, CBitmap* background = nullptr);
    ~CGViewContainer() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    bool hitTest(const CPoint& where, CButtonState buttons = 0) override;
    bool onWheel(const CPoint& where, CMouseWheelAxis axis, float distance, CButtonState buttons) override;
    bool onWheel(const CPoint& where, float distance, CButtonState buttons) override;
    // Stores the flag, makes the kit's visible state its opposite and marks the container dirty.
    virtual void setHide(bool hide);
    bool isHidden() const { return hidden; }

    CCView* getFirstChildEntry() override { return getChildList(); }

protected:
    bool hidden = false;
};

class CDIB;

// A hideable container whose background is a raster of its own size, filled with the nearest
// ancestor's background under it when it is attached.
class nCGViewContainer : public CGViewContainer {
public:
    nCGViewContainer(const CRect& size, CFrame* parent, bool hide);
    // Takes the raster off the kit background (so the kit does not release it) and then frees it.
    ~nCGViewContainer() override;

    bool attached(CView* parent) override;
    CDIB* getRaster() const { return raster; }

private:
    CDIB* raster;
};
