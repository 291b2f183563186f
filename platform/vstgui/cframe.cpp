/*
 * The root container: it owns the back-buffer bitmap and a platform window, gathers invalid
 * rectangles, and in idle redraws them into the buffer and presents them. Platform callbacks
 * record the pointer, then route presses, moves and releases to the modal view, to the view that
 * took the press (mouseTarget) or to the child tree, and keys to the modal or focus view. Hold
 * keeps each view referenced while its handler runs. onViewRemoved drops a leaving view from
 * focus, modal, capture and mouse-over tracking.
 */
#include "platform/vstgui/cframe.h"

#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cdraw_context.h"
#include "platform/vstgui/cplatform_window.h"
#include "platform/vstgui/headless/headless_window_system.h"

#include <algorithm>

namespace {

// Holds one reference on a view for the length of a call, so that a view removed by its own
// handler lives until the handler returns.
class Hold {
public:
    explicit Hold(CView* v) : view(v) {
        if (view)
            view->remember();
    }
    ~Hold() {
        if (view)
            view->forget();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    CView* view;
};

} // namespace

// The frame's own rectangle always starts at 0,0, whatever the position of rect.
CFrame::CFrame(const CRect& rect, void* systemWindow, VSTGUIEditorInterface* editor)
    : CViewContainer(CRect(0, 0, rect.width(), rect.height()), nullptr),
      pSystemWindow(systemWindow),
      pEditor(editor),
      backBuffer(new CBitmap(rect.width(), rect.height())) {
    // The frame is its own parent frame and counts as attached from the start.
    pParentFrame = this;
    bIsAttached = true;
    if (systemWindow)
        window = getWindowSystem().createWindow(*this, systemWindow);
    // With no host window, or none the window system could make, a headless window is used, so
    // window is set from here on.
    if (!window)
        window = std::make_unique<CHeadlessWindow>(*this);
    // The whole frame is invalid, so the first idle draws everything.
    invalidRect(size);
}

CFrame::~CFrame() {
    modalView = nullptr;
    focusView = nullptr;
    mouseTarget = nullptr;
    mouseOverViews.clear();
    removeAll();
    window.reset();
    // The buffer is released with forget, as in setSize, which balances the reference held since
    // construction.
    backBuffer->forget();
}

bool CFrame::setSize(CCoord width, CCoord height) {
    // An unchanged size keeps the buffer and its pixels.
    if (width == size.width() && height == size.height())
        return true;
    size = CRect(0, 0, width, height);
    mouseableArea = size;
    backBuffer->forget();
    backBuffer = new CBitmap(width, height);
    window->resize(width, height);
    // Older rectangles are dropped because the whole new size is invalid.
    invalidRects.clear();
    invalidRect(size);
    return true;
}

void CFrame::invalidRect(const CRect& rect) {
    CRect r = rect;
    r.bound(size);
    if (r.isEmpty())
        return;
    // Overlapping rectangles merge, so no pixel is composed twice in one idle.
    for (std::size_t i = 0; i < invalidRects.size();) {
        const CRect& e = invalidRects[i];
        // A rectangle already covered adds nothing.
        if (e.left <= r.left && e.top <= r.top && e.right >= r.right && e.bottom >= r.bottom)
            return;
        if (e.intersects(r)) {
            r.unite(e);
            invalidRects.erase(invalidRects.begin() + static_cast<std::ptrdiff_t>(i));
            // The grown union may now touch entries already passed, so the scan restarts: with
            // (0,0,10,10) and (20,0,30,10) listed, adding (5,0,25,10) ends as one (0,0,30,10).
            i = 0;
            continue;
        }
        ++i;
    }
    invalidRects.push_back(r);
}

void CFrame::idle() {
    // Drawing code that calls idle again returns at once.
    if (inIdle)
        return;
    inIdle = true;
    Hold self(this);
    invalidateDirtyViews();
    if (!invalidRects.empty()) {
        // Rectangles invalidated while drawing go to a fresh list for the next idle; clear makes
        // the moved-from vector empty.
        const std::vector<CRect> rects = std::move(invalidRects);
        invalidRects.clear();
        CDrawContext context(backBuffer);
        for (const CRect& r : rects) {
            // Each rectangle starts from device offset zero and its own clip.
            context.setOffset(CPoint());
            context.setClipRect(r);
            drawRect(&context, r);
        }
        // Presenting happens only after every rectangle is drawn.
        for (const CRect& r : rects)
            window->present(r);
    }
    inIdle = false;
}

void CFrame::setFocusView(CView* view) {
    if (view == focusView)
        return;
    CView* old = focusView;
    // Setting the new focus first means a looseFocus that calls setFocusView with the same view
    // returns early, and a focus it sets is not overwritten.
    focusView = view;
    if (old) {
        Hold hold(old);
        old->looseFocus();
    }
}

int32_t CFrame::onKeyDown(VstKeyCode& keyCode) {
    if (CView* target = modalView ? modalView : focusView) {
        Hold hold(target);
        return target->onKeyDown(keyCode);
    }
    return -1;
}

int32_t CFrame::onKeyUp(VstKeyCode& keyCode) {
    if (CView* target = modalView ? modalView : focusView) {
        Hold hold(target);
        return target->onKeyUp(keyCode);
    }
    return -1;
}

bool CFrame::onWheel(const CPoint& where, CMouseWheelAxis axis, float distance, CButtonState buttons) {
    // No wheel while getMouseDownView reports a view.
    if (getMouseDownView())
        return false;
    return wheelToFocusOrChild(where, axis, distance, buttons);
}

bool CFrame::wheelToFocusOrChild(const CPoint& where, CMouseWheelAxis axis, float distance, CButtonState buttons) {
    // The focus view takes the wheel before the view under the point.
    CView* target = focusView ? focusView : getViewAt(where, false);
    if (!target)
        return false;
    Hold hold(target);
    return target->onWheel(target->frameToLocal(where), axis, distance, buttons);
}

bool CFrame::isTypeOf(const char* type) const { return kitTypeIs(type, "CFrame") || CViewContainer::isTypeOf(type); }

void CFrame::platformMouseDown(const CPoint& where, CButtonState buttons) {
    Hold self(this);
    pointer = where;
    pointerButtons = buttons;
    mouseTarget = nullptr;
    if (modalView) {
        CView* modal = modalView;
        Hold hold(modal);
        // The modal view captures the drag only when it handled the press and is still modal
        // afterwards.
        if (modal->onMouseDown(modal->frameToLocal(where), buttons) == kMouseEventHandled && modal == modalView)
            mouseTarget = modal;
        return;
    }
    // A press outside the focus view ends its focus first (an open text entry closes).
    if (focusView && !focusView->getFrameRect().pointInside(where))
        setFocusView(nullptr);
    if (onMouseDown(where, buttons) == kMouseEventHandled)
        mouseTarget = this;
}

void CFrame::platformMouseMoved(const CPoint& where, CButtonState buttons) {
    Hold self(this);
    pointer = where;
    pointerButtons = buttons;
    if (mouseTarget) {
        CView* target = mouseTarget;
        Hold hold(target);
        const CPoint local = target == this ? where : target->frameToLocal(where);
        // Capture ends when the target declines a move, unless its handler already changed
        // mouseTarget.
        if (target->onMouseMoved(local, buttons) != kMouseEventHandled && mouseTarget == target)
            mouseTarget = nullptr;
        return;
    }
    // Without a capture, a modal view takes every move and mouse-over is not updated.
    if (CView* modal = modalView) {
        Hold hold(modal);
        modal->onMouseMoved(modal->frameToLocal(where), buttons);
        return;
    }
    updateMouseOver(where, buttons);
}

void CFrame::platformMouseUp(const CPoint& where, CButtonState buttons) {
    Hold self(this);
    pointer = where;
    // pointerButtons reads as released, while the handler still receives the platform's buttons.
    pointerButtons = 0;
    CView* target = mouseTarget ? mouseTarget : modalView;
    mouseTarget = nullptr;
    if (!target)
        return;
    Hold hold(target);
    target->onMouseUp(target == this ? where : target->frameToLocal(where), buttons);
}

void CFrame::platformMouseExited() {
    Hold self(this);
    // (-1, -1) lies outside the frame, so the chain is empty and every tracked view is exited.
    pointer = CPoint(-1, -1);
    pointerButtons = 0;
    updateMouseOver(CPoint(-1, -1), 0);
}

bool CFrame::platformWheel(const CPoint& where, CMouseWheelAxis axis, float distance, CButtonState buttons) {
    pointer = where;
    // The wheel is refused under a modal view, though the pointer is still recorded.
    if (modalView)
        return false;
    Hold self(this);
    return onWheel(where, axis, distance, buttons);
}

int32_t CFrame::platformKeyDown(VstKeyCode& keyCode) {
    Hold self(this);
    return onKeyDown(keyCode);
}

int32_t CFrame::platformKeyUp(VstKeyCode& keyCode) {
    Hold self(this);
    return onKeyUp(keyCode);
}

void CFrame::updateMouseOver(const CPoint& where, CButtonState buttons) {
    // The views under the point, from the frame's child down to the deepest one.
    std::vector<CView*> chain;
    if (size.pointInside(where)) {
        const CViewContainer* container = this;
        CPoint p = where; // in the container's parent coordinates
        while (container) {
            CView* v = container->getViewAt(p, false);
            if (!v)
                break;
            chain.push_back(v);
            // This moves p into the container's own coordinates, which are the parent coordinates
            // of v for the next level.
            p.offset(-container->getViewSize().left, -container->getViewSize().top);
            // The descent stops at the first view that is not a container.
            container = dynamic_cast<const CViewContainer*>(v);
        }
    }
    // Views that left the tree were taken off the list when they were removed. Every view named
    // here stays alive until the last handler has run, whatever the handlers remove.
    const std::vector<CView*> old = std::move(mouseOverViews);
    mouseOverViews = chain;
    for (CView* v : old)
        v->remember();
    for (CView* v : chain)
        v->remember();
    // Exits go deepest first, and entries run from the outermost view down.
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        if (std::find(chain.begin(), chain.end(), *it) == chain.end())
            (*it)->onMouseExited((*it)->frameToLocal(where), buttons);
    }
    for (CView* v : chain) {
        if (std::find(old.begin(), old.end(), v) == old.end())
            v->onMouseEntered(v->frameToLocal(where), buttons);
    }
    for (CView* v : chain)
        v->forget();
    for (CView* v : old)
        v->forget();
}

void CFrame::onViewRemoved(CView* view) {
    // A removed view is dropped from every pointer, so no later event reaches it.
    if (focusView == view)
        focusView = nullptr;
    if (modalView == view)
        modalView = nullptr;
    if (mouseTarget == view)
        mouseTarget = nullptr;
    std::erase(mouseOverViews, view);
}
