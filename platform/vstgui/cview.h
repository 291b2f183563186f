#pragma once
// The kit's view: a rectangle in its parent container's coordinates, the parent, and an optional
// background bitmap. The rest of the view (drawing, mouse, attachment) builds on this.
#include "platform/vstgui/crect.h"
#include "platform/vstgui/creference_counter.h"

class CBitmap;

class CView : public CReferenceCounter {
public:
    explicit CView(const CRect& size) : size(size) {}
    ~CView() override;

    const CRect& getViewSize() const { return size; }
    void getViewSize(CRect& rect) const { rect = size; }
    virtual void setViewSize(const CRect& rect) { size = rect; }

    CView* getParentView() const { return pParentView; }
    void setParentView(CView* parent) { pParentView = parent; }

    // The view takes a reference on the new background and drops the one on the old.
    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return pBackground; }

protected:
    CRect size;
    CView* pParentView = nullptr;
    CBitmap* pBackground = nullptr;
};
