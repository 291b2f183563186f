/*
 * Computes where a knob's handle sits on a fixed arc, turns drags into values, and picks strip
 * frames for values. A press fixes the drag mode and scale. Each later move turns the pointer into
 * a new value, either by its angle around the centre through valueFromPoint or by the pixels
 * travelled from the press point. valueToPoint maps the value back to a handle position for
 * drawing. CAnimKnob keeps the same drag behaviour but draws one frame of its background strip,
 * chosen by stripFrameForValue, instead of a handle.
 */
#include "platform/vstgui/cknob.h"

#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cdraw_context.h"
#include "platform/vstgui/cframe.h"
#include "platform/vstgui/vstgui_editor_interface.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

} // namespace

int32_t stripFrameForValue(float value, float vmin, float vmax, int32_t frames) {
    // A single frame, or an empty or reversed range, always shows frame 0; the negated comparison
    // also sends NaN bounds there.
    if (frames <= 1 || !(vmax > vmin))
        return 0;
    const float norm = (value - vmin) / (vmax - vmin);
    // Values at or below vmin, and a NaN value, give frame 0.
    if (!(norm > 0.0f))
        return 0;
    // Rounds to the nearest frame and caps at the last one: with 5 frames on 0..1, a value of 0.5
    // gives 2.5, so frame 2, and 1.2 gives 5.3, capped to frame 4.
    return std::min(static_cast<int32_t>(norm * static_cast<float>(frames - 1) + 0.5f), frames - 1);
}

int32_t stripFrameCount(const CBitmap* strip, CCoord frameLength, bool horizontal) {
    if (!strip || frameLength <= 0)
        return 0;
    // The division truncates, so a partial frame at the end is not counted: a 300-pixel strip of
    // 32-pixel frames holds 9 frames.
    return static_cast<int32_t>((horizontal ? strip->getWidth() : strip->getHeight()) / frameLength);
}

CKnob::CKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* handle,
             const CPoint& offset)
    : CControl(size, listener, tag, background),
      startAngle(5.0f * kPi / 4.0f),
      rangeAngle(-3.0f * kPi / 2.0f) {
    setBackOffset(offset);
    setHandleBitmap(handle);
}

CKnob::CKnob(const CKnob& other)
    : CControl(other),
      startAngle(other.startAngle),
      rangeAngle(other.rangeAngle),
      zoomFactor(other.zoomFactor),
      insetValue(other.insetValue),
      colorHandle(other.colorHandle),
      colorShadowHandle(other.colorShadowHandle) {
    // pHandle is null at this point, so the copy takes its own reference on the shared handle and
    // each knob releases one.
    setHandleBitmap(other.pHandle);
}

// Drops the handle reference taken by setHandleBitmap.
CKnob::~CKnob() { setHandleBitmap(nullptr); }

void CKnob::setHandleBitmap(CBitmap* handle) {
    // The new bitmap is remembered before the old one is forgotten, so setting the bitmap that is
    // already held never lets it fall to zero references in between.
    if (handle)
        handle->remember();
    if (pHandle)
        pHandle->forget();
    pHandle = handle;
}

CPoint CKnob::valueToPoint() const {
    // An empty or reversed range puts the handle at startAngle.
    const float norm = vmax > vmin ? (value - vmin) / (vmax - vmin) : 0.0f;
    const float alpha = startAngle + norm * rangeAngle;
    const float cx = size.width() * 0.5f;
    const float cy = size.height() * 0.5f;
    const float radius = std::min(cx, cy) - static_cast<float>(insetValue);
    // Screen y grows downward, so the sine is subtracted. For a 40x40 view at vmin, alpha is 5 pi
    // / 4 and the radius is 20 - 3 = 17, which gives (8, 32), the lower left.
    return CPoint(static_cast<CCoord>(std::lround(cx + radius * std::cos(alpha))),
                  static_cast<CCoord>(std::lround(cy - radius * std::sin(alpha))));
}

float CKnob::valueFromPoint(const CPoint& point) const {
    const float dx = static_cast<float>(point.x) - size.width() * 0.5f;
    const float dy = size.height() * 0.5f - static_cast<float>(point.y);
    const float span = std::fabs(rangeAngle);
    // A zero arc has no angle to read, so any point means vmin.
    if (span <= 0.0f)
        return vmin;
    // The angle travelled from the start in the direction of the range, 0 .. 2 pi.
    float travelled = (std::atan2(dy, dx) - startAngle) * (rangeAngle < 0 ? -1.0f : 1.0f);
    // fmod keeps the sign of its argument; the step below moves a negative result into 0 .. 2 pi.
    travelled = std::fmod(travelled, 2.0f * kPi);
    if (travelled < 0)
        travelled += 2.0f * kPi;
    float norm;
    // With the default arc, the gap is the bottom quarter. A point at -3 pi / 8, just right of
    // straight down, travels 13 pi / 8. That is pi / 8 past the end against 3 pi / 8 short of the
    // start, so the value becomes vmax.
    if (travelled <= span)
        norm = travelled / span;
    else // in the gap: the nearer end
        norm = travelled - span < 2.0f * kPi - travelled ? 1.0f : 0.0f;
    return vmin + norm * (vmax - vmin);
}

void CKnob::draw(CDrawContext* context) {
    CControl::draw(context);
    drawHandle(context);
}

void CKnob::drawHandle(CDrawContext* context) {
    const CPoint p = valueToPoint();
    if (pHandle) {
        const CCoord w = pHandle->getWidth();
        const CCoord h = pHandle->getHeight();
        // The bitmap is centred on the handle point, which is moved from view to frame coordinates
        // by the view's top-left corner.
        const CRect r(size.left + p.x - w / 2, size.top + p.y - h / 2, size.left + p.x - w / 2 + w,
                      size.top + p.y - h / 2 + h);
        pHandle->draw(context, r);
        return;
    }
    const CPoint centre(size.left + size.width() / 2, size.top + size.height() / 2);
    const CPoint tip(size.left + p.x, size.top + p.y);
    // The shadow line, one pixel down and to the right, is drawn first so that the handle line
    // lies over it.
    context->setFrameColor(colorShadowHandle);
    context->drawLine(CPoint(centre.x + 1, centre.y + 1), CPoint(tip.x + 1, tip.y + 1));
    context->setFrameColor(colorHandle);
    context->drawLine(centre, tip);
}

CMouseEventResult CKnob::onMouseDown(const CPoint& where, CButtonState buttons) {
    // openDragEdit decides whether a drag starts; any other answer goes back to the frame
    // unchanged, so no move or up events follow.
    if (const CMouseEventResult start = openDragEdit(buttons); start != kMouseEventHandled)
        return start;
    firstPoint = where;
    // A last point the pointer cannot have keeps the onMouseMoved call below from being skipped as
    // a repeat.
    lastPoint = CPoint(-1, -1);
    startValue = oldValue;
    entryValue = value;
    oldButton = buttons;
    int32_t mode = kCircularMode;
    if (CFrame* frame = getFrame(); frame && frame->getEditor())
        mode = frame->getEditor()->getKnobMode();
    modeLinear = mode == kLinearMode || (buttons & kAlt);
    range = (buttons & kShift) ? 200.0f * zoomFactor : 200.0f;
    // This is the value per pixel of linear travel: a 0..1 range gives 0.005, or about 0.0033 with
    // Shift and the default zoom of 1.5 (300 pixels).
    coef = (vmax - vmin) / range;
    if (!modeLinear)
        startValue = valueFromPoint(CPoint(where.x - size.left, where.y - size.top));
    // Applies the press position at once, so a circular press jumps the value to the pointer.
    onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseMoved(const CPoint& where, CButtonState buttons) {
    const float before = value;
    if (!(buttons & kLButton))
        return kMouseEventHandled;
    if (where == lastPoint)
        return kMouseEventHandled;
    lastPoint = where;
    if (modeLinear) {
        const float diff = static_cast<float>((firstPoint.y - where.y) + (where.x - firstPoint.x));
        // Any change of buttons or modifiers since the last rescale lands here, not only Shift.
        if (buttons != oldButton) {
            // Shift pressed or released mid-drag: a new scale that continues from the current value.
            range = (buttons & kShift) ? 200.0f * zoomFactor : 200.0f;
            const float newCoef = (vmax - vmin) / range;
            // Rebases so that entryValue + diff x coef stays the same: at diff 60, a change of
            // coef from 0.005 to 0.0033 adds 0.1 to entryValue, and the value does not jump.
            entryValue += diff * (coef - newCoef);
            coef = newCoef;
            oldButton = buttons;
        }
        value = entryValue + diff * coef;
    } else {
        const float half = (vmax - vmin) * 0.5f;
        value = valueFromPoint(CPoint(where.x - size.left, where.y - size.top));
        // Crossing the gap from near vmax to near vmin pins the value at vmax, and crossing the
        // other way pins it at vmin. startValue is left alone, so the value stays pinned until the
        // pointer comes back within half the range of it.
        if (startValue - value > half)
            value = vmax;
        else if (value - startValue > half)
            value = vmin;
        else
            startValue = value;
    }
    bounceValue();
    // notifyIfChanged gets the value from before this move.
    notifyIfChanged(before);
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp(const CPoint& where, CButtonState buttons) { return closeDragEdit(); }

bool CKnob::onWheel(const CPoint& where, float distance, CButtonState buttons) {
    return stepByWheel(distance, buttons);
}

bool CKnob::isTypeOf(const char* type) const { return kitTypeIs(type, "CKnob") || CControl::isTypeOf(type); }

CView* CKnob::newCopy() const { return new CKnob(*this); }

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                     CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CKnob(size, listener, tag, background, nullptr, offset),
      subPixmaps(subPixmaps),
      heightOfOneImage(heightOfOneImage) {}

// Frames are as tall as the view, and their count comes from the background's height.
CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                     const CPoint& offset)
    : CKnob(size, listener, tag, background, nullptr, offset),
      subPixmaps(stripFrameCount(background, size.height())),
      heightOfOneImage(size.height()) {}

void CAnimKnob::draw(CDrawContext* context) {
    // Without a background nothing is drawn, not even a handle.
    if (!pBackground)
        return;
    const int32_t frame = stripFrameForValue(value, vmin, vmax, subPixmaps);
    // Shifts the source down by whole frames: frame 3 of 32-pixel frames is read from 96 pixels
    // below the offset.
    pBackground->draw(context, size, CPoint(backOffset.x, backOffset.y + frame * heightOfOneImage));
}

bool CAnimKnob::isTypeOf(const char* type) const { return kitTypeIs(type, "CAnimKnob") || CKnob::isTypeOf(type); }

CView* CAnimKnob::newCopy() const { return new CAnimKnob(*this); }
