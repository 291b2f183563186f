/*
 * Implements the container: children live in a doubly linked list of CCView entries, with the last
 * entry topmost. Drawing walks the list front to back and sets the draw context's offset and clip
 * for each child. Mouse and wheel dispatch walk it back to front over a referenced snapshot, so
 * handlers may remove views. A child that handles a mouse-down becomes mouseDownView, and only it
 * receives later move and up events until the capture ends. attached and removed pass down to
 * every child, and removeView keeps the list, the capture and the child's attached state
 * consistent.
 */
#include "platform/vstgui/cview_container.h"

#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cdraw_context.h"
#include "platform/vstgui/cframe.h"

#include <vector>

namespace {

// The children, topmost first, each with a reference held while a handler runs: a handler may
// remove views from the container, so the list is not walked while they run.
class ChildSnapshot {
public:
    // Walking backwards from the last entry puts the topmost child first. Each remembered view
    // stays alive until the snapshot is destroyed, even if it is removed in the meantime.
    explicit ChildSnapshot(const CCView* last) {
        for (const CCView* e = last; e; e = e->pPrevious) {
            e->pView->remember();
            views.push_back(e->pView);
        }
    }
    ~ChildSnapshot() {
        for (CView* v : views)
            v->forget();
    }
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;

    std::vector<CView*> views;
};

// Holds one reference on a view for the length of a call.
class Hold {
public:
    explicit Hold(CView* v) : view(v) { view->remember(); }
    ~Hold() { view->forget(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    CView* view;
};

} // namespace

CViewContainer::CViewContainer(const CRect& size, CFrame* frame, CBitmap* background) : CView(size) {
    // Set directly so the container knows its frame before any parent attaches it.
    pParentFrame = frame;
    setBackground(background);
}

CViewContainer::CViewContainer(const CViewContainer& other)
    : CView(other),
      backgroundColor(other.backgroundColor),
      backgroundOffset(other.backgroundOffset) {
    pParentFrame = other.pParentFrame;
    // Each newCopy hands over a fresh reference, which addView keeps. The copy is not attached, so
    // its children are not attached either.
    for (const CCView* e = other.pFirstView; e; e = e->pNext)
        addView(e->pView->newCopy());
}

CViewContainer::~CViewContainer() { removeAll(); }

bool CViewContainer::addView(CView* view) {
    if (!view)
        return false;
    auto* entry = new CCView;
    entry->pView = view;
    entry->pPrevious = pLastView;
    if (pLastView)
        pLastView->pNext = entry;
    else
        pFirstView = entry;
    pLastView = entry;
    // A child added to a detached container is attached later, when the container's attached walks
    // the list.
    if (isAttached())
        view->attached(this);
    view->setDirty();
    return true;
}

bool CViewContainer::removeView(CView* view, bool withForget) {
    for (CCView* e = pFirstView; e; e = e->pNext) {
        if (e->pView != view)
            continue;
        // Invalidated before unlinking and before removed() clears its parent and frame, because
        // invalid() needs them to find the frame rectangle.
        if (isAttached() && view->isVisible())
            view->invalid();
        (e->pPrevious ? e->pPrevious->pNext : pFirstView) = e->pNext;
        (e->pNext ? e->pNext->pPrevious : pLastView) = e->pPrevious;
        delete e;
        // Clearing the capture keeps later move and up events away from a view that is no longer
        // in the list.
        if (mouseDownView == view)
            mouseDownView = nullptr;
        view->removed(this);
        if (withForget)
            view->forget();
        return true;
    }
    return false;
}

bool CViewContainer::removeAll(bool withForget) {
    while (pFirstView)
        removeView(pFirstView->pView, withForget);
    return true;
}

bool CViewContainer::isChild(const CView* view) const {
    for (const CCView* e = pFirstView; e; e = e->pNext) {
        if (e->pView == view)
            return true;
    }
    return false;
}

int32_t CViewContainer::getNbViews() const {
    int32_t n = 0;
    for (const CCView* e = pFirstView; e; e = e->pNext)
        ++n;
    return n;
}

CView* CViewContainer::getView(int32_t index) const {
    int32_t i = 0;
    for (const CCView* e = pFirstView; e; e = e->pNext, ++i) {
        if (i == index)
            return e->pView;
    }
    return nullptr;
}

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const {
    const CPoint local = toChildren(where);
    for (const CCView* e = pLastView; e; e = e->pPrevious) {
        CView* v = e->pView;
        if (!v->isVisible() || !v->getMouseableArea().pointInside(local))
            continue;
        if (deep) {
            if (auto* container = dynamic_cast<CViewContainer*>(v)) {
                CView* inner = container->getViewAt(local, true);
                // Only the topmost hit is searched. A container there ends the search even when
                // none of its children holds the point.
                return inner ? inner : container;
            }
        }
        return v;
    }
    return nullptr;
}

void CViewContainer::draw(CDrawContext* context) { drawRect(context, size); }

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& updateRect) {
    if (pBackground) {
        pBackground->draw(context, size, backgroundOffset);
    } else if (!bTransparencyEnabled) {
        context->setFillColor(backgroundColor);
        context->fillRect(updateRect);
    }
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect) {
    CRect area = updateRect;
    // Example: size (10,20,110,120) and updateRect (0,0,50,50) give area (10,20,50,50). The local
    // area below becomes (0,0,40,30), and children draw with the offset moved by (10,20).
    area.bound(size);
    if (area.isEmpty())
        return;
    const CRect savedClip = context->getClipRect();
    const CPoint savedOffset = context->getOffset();
    CRect deviceArea = area;
    // The clip is in device coordinates, so the area is moved by the current offset and kept
    // inside the clip already set.
    deviceArea.offset(savedOffset.x, savedOffset.y);
    deviceArea.bound(savedClip);
    context->setClipRect(deviceArea);
    drawBackgroundRect(context, area);

    const CPoint childOffset(savedOffset.x + size.left, savedOffset.y + size.top);
    const CRect local = CRect(area).offset(-size.left, -size.top);
    for (CCView* e = pFirstView; e; e = e->pNext) {
        CView* v = e->pView;
        if (!v->isVisible() || !v->getViewSize().intersects(local))
            continue;
        CRect childArea = v->getViewSize();
        childArea.bound(local);
        CRect childClip = childArea;
        childClip.offset(childOffset.x, childOffset.y);
        // Each child is clipped to its own part of the update area and never beyond the
        // container's clip.
        childClip.bound(deviceArea);
        context->setOffset(childOffset);
        context->setClipRect(childClip);
        v->drawRect(context, childArea);
    }
    // The caller's offset and clip are restored so that siblings drawn after this container are
    // not affected.
    context->setOffset(savedOffset);
    context->setClipRect(savedClip);
}

CMouseEventResult CViewContainer::onMouseDown(const CPoint& where, CButtonState buttons) {
    const CPoint local = toChildren(where);
    ChildSnapshot children(pLastView);
    for (CView* v : children.views) {
        // isChild skips views that an earlier handler removed during this loop.
        if (!v->isVisible() || !v->getMouseEnabled() || !isChild(v) || !v->hitTest(local, buttons))
            continue;
        const CMouseEventResult result = v->onMouseDown(local, buttons);
        if (result == kMouseEventNotHandled || result == kMouseEventNotImplemented)
            continue; // the press goes on to the views below
        // Only a plain handled press captures the mouse. Other results are returned without
        // capture, and a view removed by its own handler is not captured.
        if (result == kMouseEventHandled && isChild(v))
            mouseDownView = v;
        return result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(const CPoint& where, CButtonState buttons) {
    CView* v = mouseDownView;
    if (!v)
        return kMouseEventNotHandled;
    // Cleared before the call so the capture ends even if the handler starts another press or
    // removes the view. Hold keeps the view alive through its own removal.
    mouseDownView = nullptr;
    Hold hold(v);
    v->onMouseUp(toChildren(where), buttons);
    return kMouseEventHandled;
}

CMouseEventResult CViewContainer::onMouseMoved(const CPoint& where, CButtonState buttons) {
    CView* v = mouseDownView;
    if (!v)
        return kMouseEventNotHandled;
    Hold hold(v);
    if (v->onMouseMoved(toChildren(where), buttons) == kMouseEventHandled)
        return kMouseEventHandled;
    // Any answer other than handled ends the capture, unless the handler has already set another
    // mouse-down view.
    if (mouseDownView == v)
        mouseDownView = nullptr;
    return kMouseEventNotHandled;
}

bool CViewContainer::onWheel(const CPoint& where, CMouseWheelAxis axis, float distance, CButtonState buttons) {
    const CPoint local = toChildren(where);
    ChildSnapshot children(pLastView);
    for (CView* v : children.views) {
        if (v->isVisible() && v->getMouseEnabled() && isChild(v) && v->hitTest(local, buttons))
            return v->onWheel(local, axis, distance, buttons);
    }
    return false;
}

bool CViewContainer::onWheel(const CPoint& where, float distance, CButtonState buttons) {
    return onWheel(where, kMouseWheelAxisY, distance, buttons);
}

bool CViewContainer::attached(CView* parent) {
    // The base records the parent and frame first, so the children attached next get this
    // container's frame.
    if (!CView::attached(parent))
        return false;
    for (CCView* e = pFirstView; e; e = e->pNext)
        e->pView->attached(this);
    return true;
}

bool CViewContainer::removed(CView* parent) {
    if (!isAttached())
        return false;
    for (CCView* e = pFirstView; e; e = e->pNext)
        e->pView->removed(this);
    // Children are detached before the base removal clears this container's frame. The capture is
    // dropped because it belongs to a detached tree.
    mouseDownView = nullptr;
    return CView::removed(parent);
}

bool CViewContainer::isTypeOf(const char* type) const {
    return kitTypeIs(type, "CViewContainer") || CView::isTypeOf(type);
}

CView* CViewContainer::newCopy() const { return new CViewContainer(*this); }

void CViewContainer::invalidateDirtyViews() {
    for (CCView* e = pFirstView; e; e = e->pNext) {
        CView* v = e->pView;
        if (v->isDirty()) {
            v->invalid();
            v->setDirty(false);
        }
        // Nothing below a hidden container shows; its views wait until it is shown (and dirty).
        if (auto* container = dynamic_cast<CViewContainer*>(v); container && v->isVisible())
            container->invalidateDirtyViews();
    }
}
