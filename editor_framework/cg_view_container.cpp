/*
 * Gates every drawing, mouse and wheel call of the kit container on the hidden flag, which setHide
 * keeps paired with the kit's visible state. nCGViewContainer adds a background raster of the
 * container's own size. It owns that raster's single reference and fills it from the nearest
 * ancestor background once it is attached.
 */
#include "editor_framework/cg_view_container.h"

#include "editor_framework/cdib.h"

CGViewContainer::CGViewContainer(const CRect& size, CFrame* parent, CBitmap* background)
    : CViewContainer(size, parent, background) {}

CGViewContainer::~CGViewContainer() = default;

void CGViewContainer::draw(CDrawContext* context) {
    // Draws the container's whole rectangle through the kit's drawRect, not this class's override.
    if (!hidden)
        CViewContainer::drawRect(context, size);
}

void CGViewContainer::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (!hidden)
        CViewContainer::drawRect(context, updateRect);
}

CMouseEventResult CGViewContainer::onMouseDown(const CPoint& where, CButtonState buttons) {
    return hidden ? kMouseEventNotHandled : CViewContainer::onMouseDown(where, buttons);
}

CMouseEventResult CGViewContainer::onMouseUp(const CPoint& where, CButtonState buttons) {
    return hidden ? kMouseEventNotHandled : CViewContainer::onMouseUp(where, buttons);
}

CMouseEventResult CGViewContainer::onMouseMoved(const CPoint& where, CButtonState buttons) {
    return hidden ? kMouseEventNotHandled : CViewContainer::onMouseMoved(where, buttons);
}

bool CGViewContainer::hitTest(const CPoint& where, CButtonState buttons) {
    // Ignores the buttons; a point on the right or bottom edge still hits.
    return !hidden && mouseableArea.pointInsideInclusive(where);
}

bool CGViewContainer::onWheel(const CPoint& where, CMouseWheelAxis axis, float distance, CButtonState buttons) {
    return !hidden && CViewContainer::onWheel(where, axis, distance, buttons);
}

bool CGViewContainer::onWheel(const CPoint& where, float distance, CButtonState buttons) {
    // Treated as a vertical turn and passed through the axis overload.
    return !hidden && onWheel(where, kMouseWheelAxisY, distance, buttons);
}

void CGViewContainer::setHide(bool hide) {
    hidden = hide;
    setVisible(!hide);
    setDirty();
}

nCGViewContainer::nCGViewContainer(const CRect& size, CFrame* parent, bool hide)
    : CGViewContainer(size, parent, nullptr),
      raster(new CDIB(size.width(), size.height())) {
    hidden = hide;
    // Set directly, without setDirty, because nothing has been drawn yet.
    bVisible = !hide;
    // The container keeps the raster's one reference itself; the kit only shows it.
    pBackground = raster;
}

nCGViewContainer::~nCGViewContainer() {
    // Cleared only while the raster is still the kit background, so the kit cannot release it a
    // second time.
    if (pBackground == raster)
        pBackground = nullptr;
    raster->forget();
}

bool nCGViewContainer::attached(CView* parent) {
    CGViewContainer::attached(parent);
    // Runs after the base attach, so the parent chain that the copy walks is in place; it answers
    // true whatever the base returned.
    copyParentBackground(this, raster);
    return true;
}
