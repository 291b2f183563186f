/*
 * Lays out advanced rows in a horizontal track, one box width per row, and scrolls the track by
 * whole box widths to show the row the value names. A press on the strip at the bottom is recorded
 * as a part (left arrow, right arrow or centre button) and acted on only if the release lands on
 * that same part. Other presses go to the child that takes them; the box keeps it in pressedChild
 * and feeds it moves and the release directly. Actions reach the listener through a temporary
 * control: the arrows report the box's tag with the new row, and the centre button reports the
 * page tag with the page value.
 */
#include "editor/pages/n_param_box.h"

#include "editor/pages/n_advanced_parameter.h"
#include "editor_framework/cdib.h"
#include "editor_framework/icontrol_wrapper.h"

#include <cmath>

namespace {

// A control of the box's own for the listener to read a tag and a value from.
class TellControl : public CControl {
public:
    TellControl(int32_t tag, float v) : CControl(CRect(), nullptr, tag) { value = v; }
};

} // namespace

nParamBox::nParamBox(const CRect& size, CFrame* frame, CControlListener* listener, int32_t pageValue, CDIB* stripBitmap,
                     int32_t pageTag)
    : nCGViewContainer(size, frame, false),
      iControl(541 + pageValue, size, 0.0f),
      listener(listener),
      pageValue(pageValue),
      pageTag(pageTag),
      stripBitmap(stripBitmap) {}

nParamBox::~nParamBox() = default;

bool nParamBox::addView(CView* view) {
    if (!dynamic_cast<nAdvancedParameter*>(view))
        return nCGViewContainer::addView(view);
    const CCoord w = CView::size.width();
    const CCoord h = CView::size.height();
    // The row is given the whole box's size before it is added, and is moved to its slot above the
    // strip only afterwards.
    view->setViewSize(CRect(0, 0, w, h), false);
    const bool added = nCGViewContainer::addView(view);
    // Slots run left to right by rowCount: in a 100-wide box the third row (rowCount 2) covers x
    // 200 to 300 and ends kStripHeight above the box's bottom.
    const CRect place(w * rowCount, 0, w * (rowCount + 1), h - kStripHeight);
    view->setViewSize(place, false);
    view->setMouseableArea(place);
    ++rowCount;
    return added;
}

void nParamBox::draw(CDrawContext* context) {
    nCGViewContainer::draw(context);
    // The strip is painted over the children after the container draws, and not at all while the
    // box is hidden.
    if (!hidden)
        drawStrip(context);
}

void nParamBox::drawRect(CDrawContext* context, const CRect& updateRect) {
    nCGViewContainer::drawRect(context, updateRect);
    if (!hidden)
        drawStrip(context);
}

void nParamBox::drawStrip(CDrawContext* context) {
    if (!stripBitmap)
        return;
    const CRect& r = CView::size;
    // The image with the centre button pressed lies kVariantWidth to the right in the strip
    // bitmap. Each half of the strip copies its own half of whichever image is chosen.
    const CCoord variant = pressedPart == centreButton ? kVariantWidth : 0;
    const CCoord half = r.width() / 2;
    // Each arrow picks one of three 22-pixel images stacked vertically. It uses y 44 when it can
    // go no further (the first row for left, the last for right), y 22 while pressed and y 0
    // otherwise. With 3 rows and value 2, the right arrow shows y 44.
    const CCoord leftY = value == 0.0f ? 44 : (pressedPart == leftArrow ? 22 : 0);
    const CCoord rightY = value == static_cast<float>(rowCount - 1) ? 44 : (pressedPart == rightArrow ? 22 : 0);
    // Drawn in the parent's coordinates, as the box itself is.
    stripBitmap->draw(context, CRect(r.left, r.top + kStripTop, r.left + half, r.bottom), CPoint(variant, leftY));
    stripBitmap->draw(context, CRect(r.left + half, r.top + kStripTop, r.right, r.bottom),
                      CPoint(variant + half, rightY));
}

int32_t nParamBox::hitTestPart(const CPoint& where) const {
    const CRect& r = CView::size;
    const CCoord cx = (r.left + r.right) / 2;
    // The centre button counts only where a circle of radius 10 about the strip's top centre
    // overlaps the 24 by 10 box below that point, so only the circle's lower half can be hit.
    const CRect centre(cx - 12, r.top + kStripTop, cx + 12, r.top + kStripTop + 10);
    const CCoord dx = where.x - cx;
    const CCoord dy = where.y - (r.top + kStripTop);
    if (centre.pointInsideInclusive(where) && dx * dx + dy * dy < 100)
        return centreButton;
    const CRect strip(r.left, r.top + kStripTop, r.right, r.bottom);
    if (!strip.pointInsideInclusive(where))
        return none;
    // A point exactly on the middle line counts as the left arrow.
    return where.x - r.left > r.width() / 2 ? rightArrow : leftArrow;
}

CMouseEventResult nParamBox::onMouseDown(const CPoint& where, CButtonState buttons) {
    if (hidden)
        return kMouseEventNotHandled;
    // A double click in the top 20 pixels opens the detail page at once and asks for no move or
    // release events.
    if ((buttons & kDoubleClick) && where.y < CView::size.top + 20) {
        act(centreButton);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    pressedPart = hitTestPart(where);
    if (pressedPart == none) {
        const CMouseEventResult result = nCGViewContainer::onMouseDown(where, buttons);
        // Only a child that fully handled the press is remembered; the box then routes that
        // child's moves and release itself.
        pressedChild = result == kMouseEventHandled ? getMouseDownView() : nullptr;
        return result;
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult nParamBox::onMouseMoved(const CPoint& where, CButtonState buttons) {
    // While a strip part is pressed, moves do nothing; the part is judged only on release.
    if (pressedPart != none)
        return kMouseEventHandled;
    if (!pressedChild)
        return kMouseEventNotHandled;
    const CMouseEventResult result = pressedChild->onMouseMoved(toChildren(where), buttons);
    // A child that stops handling moves loses the drag, and its release will not be passed on.
    if (result != kMouseEventHandled)
        pressedChild = nullptr;
    return result == kMouseEventHandled ? kMouseEventHandled : kMouseEventNotHandled;
}

CMouseEventResult nParamBox::onMouseUp(const CPoint& where, CButtonState buttons) {
    if (pressedPart != none) {
        // Releasing away from the part that was pressed cancels the action.
        if (hitTestPart(where) == pressedPart)
            act(pressedPart);
        release();
        return kMouseEventHandled;
    }
    if (!pressedChild)
        return kMouseEventNotHandled;
    CView* child = pressedChild;
    pressedChild = nullptr;
    setMouseDownView(nullptr);
    child->onMouseUp(toChildren(where), buttons);
    return kMouseEventHandled;
}

CMouseEventResult nParamBox::onMouseExited(const CPoint& where, CButtonState buttons) {
    // Leaving the box cancels a strip press without acting, but a child's press is kept.
    release();
    return kMouseEventHandled;
}

void nParamBox::release() {
    if (pressedPart != none) {
        pressedPart = none;
        setDirty(true);
    }
}

void nParamBox::act(int32_t part) {
    // A box with no rows ignores every part, the centre button included.
    if (rowCount <= 0)
        return;
    if (part == centreButton) {
        tell(pageTag, static_cast<float>(pageValue));
        return;
    }
    const float step = part == leftArrow ? -1.0f : 1.0f;
    // trunc drops any fraction left in the value, so 1.5 plus 1 becomes 2. setValue clamps, so at
    // the last row the right arrow reports the last row again.
    setValue(std::trunc(value + step));
    tell(tag, value);
}

void nParamBox::tell(int32_t toldTag, float toldValue) {
    if (!listener)
        return;
    // The listener receives a control that lives on the stack. It must read the tag and value
    // during the call and keep no pointer to the control.
    TellControl control(toldTag, toldValue);
    listener->valueChanged(&control);
}

void nParamBox::setValue(float v) {
    // A NaN value, or a box with no rows, leaves both the value and the rows where they are.
    if (rowCount <= 0 || std::isnan(v))
        return;
    if (v < 0.0f)
        v = 0.0f;
    else if (v >= static_cast<float>(rowCount))
        v = static_cast<float>(rowCount - 1);
    // Rows move by whole box widths: going from row 0 to row 2 in a 100-wide box shifts every
    // child by -200. A change of less than one whole row truncates to no shift and also leaves the
    // stored value unchanged.
    const CCoord shift = CView::size.width() * static_cast<CCoord>(std::trunc(value - v));
    if (shift == 0)
        return;
    // Every child moves, not only the rows. Each child's mouseable area moves with it, so hits
    // follow the drawing.
    for (CCView* entry = getChildList(); entry; entry = entry->pNext) {
        CView* child = entry->pView;
        CRect r = child->getViewSize();
        r.offset(shift, 0);
        child->setViewSize(r, false);
        CRect m = child->getMouseableArea();
        m.offset(shift, 0);
        child->setMouseableArea(m);
    }
    value = v;
    setDirty(true);
}

bool nParamBox::isTypeOf(const char* type) const {
    return kitTypeIs(type, "nParamBox") || nCGViewContainer::isTypeOf(type);
}
