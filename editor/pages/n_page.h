#pragma once
// Pages of the layout: containers shown only while the value of their tag (a page parameter such
// as kGUIPageChange) equals their page number. The editor sets the value of every registered
// control and value-carrying view with a tag, so a page follows its tag's echo. A page without a
// tag keeps its first state (the root page, shown).
//
// nDraggablePage is a page the user drags by any spot that no child takes (the setup and mod
// windows); it stays inside the frame.
#include "editor_framework/cg_view_container.h"
#include "editor_framework/icontrol.h"

class nPage : public CGViewContainer, public iControl {
public:
    // Visible when pageNumber is 0, hidden otherwise, value 0; transparent without a background.
    nPage(const CRect& size, CFrame* frame, CBitmap* background, int32_t pageNumber, int32_t tag);
    ~nPage() override;

    // Shown exactly while value == pageNumber (compared as floats); marked dirty.
    void setValue(float value) override;
    void setDirty(bool val = true) override { CGViewContainer::setDirty(val); }
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void setMouseableArea(const CRect& rect) override;
    // Keeps the new background and marks the page dirty.
    void setBackground(CBitmap* background) override;
    CRect getViewSize() const override { return CGViewContainer::getViewSize(); }
    bool isTypeOf(const char* type) const override;

    int32_t getPageNumber() const { return pageNumber; }

protected:
    int32_t pageNumber;
};

class nDraggablePage : public nPage {
public:
    using nPage::nPage;

    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    bool isTypeOf(const char* type) const override;

    bool isDragging() const { return dragging; }

private:
    bool dragging = false;
    CPoint lastPoint;
};
