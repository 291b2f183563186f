#pragma once
// A view holding child views, drawn in list order over the container's background (first child
// at the back). Children's rectangles are in the container's coordinates; mouse and wheel events
// reach a child with the point moved into them. Hidden children are skipped for drawing, hit
// tests, events and getViewAt.
#include "platform/vstgui/ccolor.h"
#include "platform/vstgui/cview.h"

#include <cstdint>

// One entry of a container's child list.
struct CCView {
    CView* pView = nullptr;
    CCView* pNext = nullptr;
    CCView* pPrevious = nullptr;
};

class CViewContainer : public CView {
public:
    // frame: the frame the container will live in (it takes its frame from its parent again
    // when attached).
    CViewContainer(const CRect& size, CFrame* frame, CBitmap* background = nullptr);
    // Copies every child with newCopy.
    CViewContainer(const CViewContainer& other);
    // Releases every child.
    ~CViewContainer() override;

    // Takes the caller's reference on the view; attaches it when the container is attached.
    virtual bool addView(CView* view);
    virtual bool removeView(CView* view, bool withForget = true);
    virtual bool removeAll(bool withForget = true);
    bool isChild(const CView* view) const;
    int32_t getNbViews() const;
    CView* getView(int32_t index) const;
    // The topmost visible child whose mouseable area holds where (this container's parent
    // coordinates). deep: searched down through containers; a container with no child there
    // answers itself.
    virtual CView* getViewAt(const CPoint& where, bool deep = false) const;
    // The head of the child list (null when empty).
    CCView* getChildList() const { return pFirstView; }

    // The child that took the last mouse-down and gets its move and up events; null when none.
    CView* getMouseDownView() const { return mouseDownView; }
    void setMouseDownView(CView* view) { mouseDownView = view; }

    // Drawn where there is no background bitmap (and the container is not transparent).
    void setBackgroundColor(const CColor& colour) { backgroundColor = colour; }
    const CColor& getBackgroundColor() const { return backgroundColor; }
    // The bitmap position drawn at the container's top-left corner.
    void setBackgroundOffset(const CPoint& offset) { backgroundOffset = offset; }

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    virtual void drawBackgroundRect(CDrawContext* context, const CRect& updateRect);

    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    bool onWheel(const CPoint& where, CMouseWheelAxis axis, float distance, CButtonState buttons) override;
    // Passed on as the vertical axis.
    bool onWheel(const CPoint& where, float distance, CButtonState buttons) override;

    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

    // Calls invalid() on every dirty view below (the whole container when it is dirty itself)
    // and clears their dirty flags; hidden containers are not searched.
    void invalidateDirtyViews();

protected:
    // The point in the children's coordinates.
    CPoint toChildren(const CPoint& where) const { return CPoint(where.x - size.left, where.y - size.top); }

    CCView* pFirstView = nullptr;
    CCView* pLastView = nullptr;
    CView* mouseDownView = nullptr;
    CColor backgroundColor = kBlackCColor;
    CPoint backgroundOffset;
};
