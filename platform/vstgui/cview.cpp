/*
 * Implements the base view's defaults: the background bitmap is the only thing drawn, and the
 * event handlers decline every event. Geometry helpers walk the parent chain to convert between
 * the view's parent coordinates and the frame's. Each holder of the background bitmap takes a
 * reference and drops it when the bitmap is replaced or the holder is destroyed. attached and
 * removed record or clear the parent and frame. Each refuses to run twice in a row, so a view is
 * linked to only one parent at a time.
 */
#include "platform/vstgui/cview.h"

#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cframe.h"

#include <cstring>

// Null on either side compares unequal, so isTypeOf(nullptr) is false for every class.
bool kitTypeIs(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

CView::CView(const CRect& size) : size(size), mouseableArea(size) {}

CView::CView(const CView& other)
    : CReferenceCounter(),
      size(other.size),
      mouseableArea(other.mouseableArea),
      pBackground(other.pBackground),
      bDirty(other.bDirty),
      bMouseEnabled(other.bMouseEnabled),
      bTransparencyEnabled(other.bTransparencyEnabled),
      bVisible(other.bVisible) {
    // The copy shares the background pointer, so it takes its own reference to balance the forget
    // in its destructor.
    if (pBackground)
        pBackground->remember();
}

CView::~CView() {
    if (pBackground)
        pBackground->forget();
}

void CView::draw(CDrawContext* context) {
    if (pBackground)
        pBackground->draw(context, size);
}

void CView::drawRect(CDrawContext* context, const CRect& updateRect) { draw(context); }

void CView::invalid() {
    if (CFrame* frame = getFrame())
        frame->invalidRect(getFrameRect());
}

CMouseEventResult CView::onMouseDown(const CPoint& where, CButtonState buttons) { return kMouseEventNotImplemented; }

CMouseEventResult CView::onMouseUp(const CPoint& where, CButtonState buttons) { return kMouseEventNotImplemented; }

CMouseEventResult CView::onMouseMoved(const CPoint& where, CButtonState buttons) { return kMouseEventNotImplemented; }

CMouseEventResult CView::onMouseEntered(const CPoint& where, CButtonState buttons) { return kMouseEventNotImplemented; }

CMouseEventResult CView::onMouseExited(const CPoint& where, CButtonState buttons) { return kMouseEventNotImplemented; }

bool CView::onWheel(const CPoint& where, CMouseWheelAxis axis, float distance, CButtonState buttons) {
    // Only the vertical axis is passed on, so a horizontal wheel goes unhandled unless a subclass
    // overrides this overload.
    return axis == kMouseWheelAxisY ? onWheel(where, distance, buttons) : false;
}

bool CView::onWheel(const CPoint& where, float distance, CButtonState buttons) { return false; }

int32_t CView::onKeyDown(VstKeyCode& keyCode) { return -1; }

int32_t CView::onKeyUp(VstKeyCode& keyCode) { return -1; }

bool CView::hitTest(const CPoint& where, CButtonState buttons) { return mouseableArea.pointInside(where); }

void CView::setViewSize(const CRect& rect, bool invalidate) {
    if (invalidate && rect != size)
        invalid(); // the place the view leaves shows what lies below it again
    size = rect;
    // The dirty flag lets a container's invalidateDirtyViews repaint the view at its new place.
    if (invalidate)
        setDirty();
}

CPoint CView::localToFrame(const CPoint& p) const {
    CPoint out = p;
    // Each ancestor's rectangle is in its own parent's coordinates, so adding every left/top
    // corner up the chain reaches frame coordinates. For example, (5,5) under a parent at (10,20),
    // whose own parent at (100,0) has no parent, gives (115,25).
    for (const CView* v = pParentView; v; v = v->pParentView)
        out.offset(v->size.left, v->size.top);
    return out;
}

CPoint CView::frameToLocal(const CPoint& p) const {
    const CPoint origin = localToFrame(CPoint());
    return CPoint(p.x - origin.x, p.y - origin.y);
}

CRect CView::getFrameRect() const {
    const CPoint origin = localToFrame(CPoint());
    CRect r = size;
    return r.offset(origin.x, origin.y);
}

void CView::setVisible(bool visible) {
    if (visible == bVisible)
        return;
    bVisible = visible;
    setDirty();
}

void CView::setBackground(CBitmap* background) {
    // The new bitmap is remembered before the old one is forgotten, so setting the same bitmap
    // again never drops its last reference in between.
    if (background)
        background->remember();
    if (pBackground)
        pBackground->forget();
    pBackground = background;
}

bool CView::attached(CView* parent) {
    if (bIsAttached)
        return false;
    pParentView = parent;
    pParentFrame = parent ? parent->getFrame() : nullptr;
    bIsAttached = true;
    return true;
}

bool CView::removed(CView* parent) {
    if (!bIsAttached)
        return false;
    if (pParentFrame)
        pParentFrame->onViewRemoved(this);
    pParentView = nullptr;
    pParentFrame = nullptr;
    bIsAttached = false;
    return true;
}

void CView::takeFocus() {}

void CView::looseFocus() {}

bool CView::isTypeOf(const char* type) const { return kitTypeIs(type, "CView"); }

CView* CView::newCopy() const { return new CView(*this); }
