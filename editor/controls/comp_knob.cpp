/*
 * Rotary knobs drawn from a vertical strip of frames. CCompKnob maps a value to a frame over a
 * 270-degree sweep and resets to the default on Alt-click. When dragged it always follows the
 * pointer's angle, hiding the cursor between press and release. CCompKnobG shows a grey picture
 * and ignores the mouse and the wheel while greyed. CCompKnobQ drags linearly with the left
 * button, finer with Shift, and with Alt snaps to stops parsed from a comma-separated list of
 * ratios; beginPress is the shared start of each press.
 */
#include "editor/controls/comp_knob.h"

#include "core/plug_base.h"
#include "editor/controls/control_steps.h"
#include "editor_framework/cdib.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// Each knob holds its own reference to each bitmap, taken in the constructor and dropped in the
// destructor; a null bitmap is allowed.
void holdBitmap(CDIB* bitmap) {
    if (bitmap)
        bitmap->remember();
}

void dropBitmap(CDIB* bitmap) {
    if (bitmap)
        bitmap->forget();
}

// A stop item as a real value: "Inf..." is 1, anything else a ratio r giving 1 - 1/r. Text that
// is no number reads as 0, so 1 - 1/0 lies below every range and the effect clamps it.
float stopRealValue(std::string_view item) {
    // Example items: "Inf:1" gives 1, "4:1" gives 0.75 and " +2" gives 0.5. from_chars accepts
    // neither leading spaces nor a plus sign, hence the stripping.
    if (item.substr(0, 3) == "Inf")
        return 1.0f;
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
        item.remove_prefix(1);
    if (!item.empty() && item.front() == '+')
        item.remove_prefix(1);
    double ratio = 0.0;
    if (std::from_chars(item.data(), item.data() + item.size(), ratio).ec != std::errc())
        ratio = 0.0;
    return static_cast<float>(1.0 - 1.0 / ratio);
}

} // namespace

// ---- CCompKnob ----

CCompKnob::CCompKnob(const CRect& size, CControlListener* listener, int32_t tag, CDIB* strip)
    : CKnob(size, listener, tag, nullptr, nullptr),
      strip(strip) {
    holdBitmap(strip);
    // A Shift drag in the linear mode is ten times finer.
    setZoomFactor(10.0f);
}

CCompKnob::~CCompKnob() { dropBitmap(strip); }

int32_t CCompKnob::frameForValue(float value) {
    if (!std::isfinite(value))
        value = 0.0f;
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    // Value 0.5 is frame 0, and negative angles wrap to the upper frames. Example: 0 gives -135,
    // stored as 225; 1 gives 135; 0.25 gives -67.5, truncated to -67, so 293.
    auto angle = static_cast<int32_t>((clamped - 0.5f) * 270.0f); // truncated toward zero
    if (angle < 0)
        angle += 360;
    return angle;
}

void CCompKnob::setValue(float val) { value = controlsteps::keepInRange(val, value, vmin, vmax); }

void CCompKnob::draw(CDrawContext* context) {
    if (strip)
        strip->draw(context, size, CPoint(0, frameForValue(value) * kFrameSize));
    drawHighlight(context, size);
}

CMouseEventResult CCompKnob::startedDrag(CMouseEventResult result) {
    if (result == kMouseEventHandled) {
        // Only a press the knob took hides the cursor and marks a drag, so release and removal
        // know to restore it.
        dragging = true;
        setCursorShown(false, true);
    }
    return result;
}

CMouseEventResult CCompKnob::onMouseDown(const CPoint& where, CButtonState buttons) {
    if (buttons & kApple)
        return kMouseEventNotImplemented;
    // Alt with the left button resets to the default and asks for no further events, so no drag
    // starts.
    if ((buttons & kLButton) && (buttons & kAlt)) {
        controlsteps::resetToDefault(*this, true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // The kit knob's press with the mode fixed to circular: the value follows the pointer's angle
    // around the centre, whatever knob mode the editor asks for.
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    if (!beginPress(where, buttons))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // Uses the pointer's position relative to the knob's corner; the kit's move handler then sets
    // the value for that angle at once.
    startValue = valueFromPoint(CPoint(where.x - size.left, where.y - size.top));
    CKnob::onMouseMoved(where, buttons);
    return startedDrag(kMouseEventHandled);
}

bool CCompKnob::beginPress(const CPoint& where, CButtonState buttons) {
    beginEdit();
    // When the kit's default-value check takes the press, the edit just opened is closed again and
    // no drag follows.
    if (checkDefaultValue(buttons)) {
        endEdit();
        return false;
    }
    firstPoint = where;
    lastPoint = CPoint(-1, -1);
    entryValue = value;
    oldButton = buttons;
    // Sets circular mode with the full range over 200 pixels; CCompKnobQ changes these for its
    // linear drag.
    modeLinear = false;
    range = 200.0f;
    coef = (vmax - vmin) / range;
    return true;
}

CMouseEventResult CCompKnob::onMouseUp(const CPoint& where, CButtonState buttons) {
    // Runs on every release, showing the cursor again and closing the gesture beginPress opened.
    dragging = false;
    setCursorShown(true, true);
    endEdit();
    return kMouseEventHandled;
}

bool CCompKnob::onWheel(const CPoint& where, float distance, CButtonState buttons) {
    return controlsteps::wheelStep(*this, where, distance, buttons);
}

void CCompKnob::looseFocus() {
    // Without this, a focus loss in the middle of a drag would leave the cursor hidden.
    setCursorShown(true, true);
    CKnob::looseFocus();
}

bool CCompKnob::removed(CView* parent) {
    if (dragging) {
        dragging = false;
        setCursorShown(true, true);
        endEdit(); // while the frame, and through it the editor, can still be reached
    }
    return CKnob::removed(parent);
}

// ---- CCompKnobG ----

CCompKnobG::CCompKnobG(const CRect& size, CControlListener* listener, int32_t tag, CDIB* strip, CDIB* greyImage)
    : CCompKnob(size, listener, tag, strip),
      greyImage(greyImage) {
    holdBitmap(greyImage);
}

CCompKnobG::~CCompKnobG() { dropBitmap(greyImage); }

void CCompKnobG::draw(CDrawContext* context) {
    if (!greyed) {
        CCompKnob::draw(context);
        return;
    }
    if (greyImage)
        greyImage->draw(context, size, CPoint(0, 0));
    drawHighlight(context, size);
}

CMouseEventResult CCompKnobG::onMouseDown(const CPoint& where, CButtonState buttons) {
    // A greyed knob declines presses, and below, wheel turns, so its value cannot be changed from
    // the editor.
    return greyed ? kMouseEventNotHandled : CCompKnob::onMouseDown(where, buttons);
}

bool CCompKnobG::onWheel(const CPoint& where, float distance, CButtonState buttons) {
    return greyed ? false : CCompKnob::onWheel(where, distance, buttons);
}

void CCompKnobG::setGreyed(bool grey) {
    nGreyable::setGreyed(grey);
    setDirty();
}

// ---- CCompKnobQ ----

CCompKnobQ::CCompKnobQ(const CRect& size, CControlListener* listener, int32_t tag, CDIB* strip, const char* stopText,
                       PlugBase* effect)
    : CCompKnob(size, listener, tag, strip) {
    // Without stop text or an effect the list stays empty, and Alt then snaps every value to 0.
    if (!stopText || !effect)
        return;
    std::string_view rest(stopText);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        // Empty items, as in "2,,4", are skipped. Each other item becomes a normalised stop
        // through the effect's mapping for this knob's parameter.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (!item.empty())
            stops.push_back(effect->realToNormalised(tag, stopRealValue(item)));
    }
}

CCompKnobQ::~CCompKnobQ() = default;

float CCompKnobQ::nearestStop(float v) const {
    float best = 0.0f;
    // Starts at the widest normalised distance, and only a strictly closer stop replaces it; with
    // no stops the answer is 0.
    float bestDistance = 1.0f;
    for (float stop : stops) {
        const float d = std::fabs(v - stop);
        if (d < bestDistance) {
            best = stop;
            bestDistance = d;
        }
    }
    return best;
}

CMouseEventResult CCompKnobQ::onMouseDown(const CPoint& where, CButtonState buttons) {
    if (buttons & kApple)
        return kMouseEventNotImplemented;
    if (!beginPress(where, buttons))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    startValue = oldValue;
    if (buttons & kLButton) {
        // The full range spans 200 pixels, or with Shift 200 * zoomFactor, which is 2000 at the
        // zoom of 10.
        range = (buttons & kShift) ? 200.0f * zoomFactor : 200.0f;
        coef = (vmax - vmin) / range;
        modeLinear = true;
        lastPoint = where;
    } else {
        startValue = valueFromPoint(CPoint(where.x - size.left, where.y - size.top));
    }
    // The press is processed as a first move, and startedDrag then hides the cursor.
    return startedDrag(onMouseMoved(where, buttons));
}

CMouseEventResult CCompKnobQ::onMouseMoved(const CPoint& where, CButtonState buttons) {
    if (!(buttons & kLButton) || where == lastPoint)
        return kMouseEventHandled;
    lastPoint = where;
    const float half = (vmax - vmin) * 0.5f;
    float proposed;
    if (modeLinear) {
        // Distance from the press point, counting both up and right as positive: 30 pixels up and
        // 10 left give 20.
        const auto diff = static_cast<float>((firstPoint.y - where.y) + (where.x - firstPoint.x));
        if (buttons != oldButton) {
            // Shift pressed or released mid-drag: a new scale that continues from the current value.
            range = (buttons & kShift) ? 200.0f * zoomFactor : 200.0f;
            const float newCoef = (vmax - vmin) / range;
            // Moves the base so that entryValue + diff * newCoef equals the value just before the
            // change. Example: entry 0.2, diff 100 and coef 0.005 give 0.7; at newCoef 0.0005 the
            // base becomes 0.65, still giving 0.7.
            entryValue += diff * (coef - newCoef);
            coef = newCoef;
            oldButton = buttons;
        }
        proposed = entryValue + diff * coef;
    } else {
        proposed = valueFromPoint(CPoint(where.x - size.left, where.y - size.top));
        // A jump of more than half the range means the pointer crossed the gap at the bottom of
        // the sweep. The value then pins to the end it came from, and startValue stays put until
        // the pointer comes back.
        if (startValue - proposed > half)
            proposed = vmax;
        else if (proposed - startValue > half)
            proposed = vmin;
        else
            startValue = proposed;
    }
    value = controlsteps::keepInRange(proposed, value, vmin, vmax);
    // Alt snaps the clamped value to the nearest stop.
    if (buttons & kAlt)
        value = nearestStop(value);
    // isDirty is the kit's sign that the value changed; only then is the listener told and the
    // view redrawn.
    if (isDirty() && listener)
        listener->valueChanged(this);
    if (isDirty())
        invalid();
    return kMouseEventHandled;
}
