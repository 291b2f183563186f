/*
 * Implements page visibility and dragging. nPage hides itself unless its value equals its page
 * number, and it goes transparent when it has no background. nDraggablePage offers each press to
 * its children first. When no child takes it, the page moves itself with the mouse and stays
 * inside the frame. The drag state lives in dragging and lastPoint: both are set on mouse down,
 * lastPoint advances on each move, and dragging is cleared on mouse up.
 */
#include "editor/pages/n_page.h"

#include "platform/vstgui/cframe.h"

nPage::nPage(const CRect& size, CFrame* frame, CBitmap* background, int32_t pageNumber, int32_t tag)
    : CGViewContainer(size, frame, background),
      iControl(tag, size, 0.0f),
      pageNumber(pageNumber) {
    // A page without a bitmap of its own (the header's preset and mods strips) shows what lies
    // under it between its controls, not the kit's black.
    setTransparency(background == nullptr);
    // Matches setValue's rule for a starting value of 0, so only page 0 starts shown.
    if (pageNumber != 0)
        setHide(true);
}

nPage::~nPage() = default;

void nPage::setValue(float v) {
    value = v;
    // The comparison is exact float equality: a value of 2.0 shows page 2, while 2.5 hides every
    // page.
    setHide(v != static_cast<float>(pageNumber));
    setDirty(true);
}

void nPage::setViewSize(const CRect& rect, bool invalidate) { CGViewContainer::setViewSize(rect, invalidate); }

void nPage::setMouseableArea(const CRect& rect) { CGViewContainer::setMouseableArea(rect); }

void nPage::setBackground(CBitmap* background) {
    CGViewContainer::setBackground(background);
    setTransparency(background == nullptr);
    setDirty(true);
}

bool nPage::isTypeOf(const char* type) const { return kitTypeIs(type, "nPage") || CGViewContainer::isTypeOf(type); }

CMouseEventResult nDraggablePage::onMouseDown(const CPoint& where, CButtonState buttons) {
    if (hidden)
        return kMouseEventNotHandled;
    const CMouseEventResult children = CGViewContainer::onMouseDown(where, buttons);
    // A child that took the press keeps it. Only a press that no child handles starts a drag of
    // the page itself.
    if (children == kMouseEventHandled || children == kMouseDownEventHandledButDontNeedMovedOrUpEvents)
        return children;
    dragging = true;
    lastPoint = where;
    return kMouseEventHandled;
}

CMouseEventResult nDraggablePage::onMouseMoved(const CPoint& where, CButtonState buttons) {
    if (hidden)
        return kMouseEventNotHandled;
    if (!dragging)
        return CGViewContainer::onMouseMoved(where, buttons);
    // The page moves by the motion since the last event, not since the press, so lastPoint has to
    // advance on every move.
    CRect moved = CGViewContainer::size;
    moved.offset(where.x - lastPoint.x, where.y - lastPoint.y);
    lastPoint = where;
    if (CFrame* f = getFrame()) {
        const CCoord frameWidth = f->getWidth();
        const CCoord frameHeight = f->getHeight();
        // Right is clamped before left and bottom before top, so a page larger than the frame ends
        // up pinned to the frame's left and top edges.
        if (moved.right > frameWidth)
            moved.offset(frameWidth - moved.right, 0);
        if (moved.left < 0)
            moved.offset(-moved.left, 0);
        if (moved.bottom > frameHeight)
            moved.offset(0, frameHeight - moved.bottom);
        if (moved.top < 0)
            moved.offset(0, -moved.top);
        setViewSize(moved);
        setMouseableArea(moved);
        // The whole frame is invalidated, so the area the page just left repaints as well.
        f->invalid();
    } else {
        setViewSize(moved);
        setMouseableArea(moved);
    }
    return kMouseEventHandled;
}

CMouseEventResult nDraggablePage::onMouseUp(const CPoint& where, CButtonState buttons) {
    if (hidden)
        return kMouseEventNotHandled;
    if (dragging) {
        // The release that ends a drag is swallowed; children only see releases of presses they
        // took.
        dragging = false;
        return kMouseEventHandled;
    }
    return CGViewContainer::onMouseUp(where, buttons);
}

bool nDraggablePage::isTypeOf(const char* type) const {
    return kitTypeIs(type, "nDraggablePage") || nPage::isTypeOf(type);
}
