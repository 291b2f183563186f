/*
 * Draws both small graphs into a working raster of their own, starting each draw from a copy of
 * the background and handing the result to present. Both plot one point per column through
 * drawCurve. DynamicResponse asks the effect for the output level at each column's input level.
 * TimeResponse has the effect fill a buffer with one value per column. DynamicResponse also turns
 * a left-button drag into edits of two parameters, inside gestures that the press opens and the
 * release closes.
 */
#include "editor/graphs/response_graphs.h"

#include "core/param_enum.h"
#include "core/plug.h"
#include "editor_framework/cdib.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kRangeDb = 80.0f;

// A polyline of one point per column, from below the left edge, white at half opacity.
template <class RowOf>
void drawCurve(CDIB& dib, int32_t w, int32_t h, RowOf rowOf) {
    // Starting at the bottom row, one column left of the view, makes the first segment rise from
    // the floor to column 0, so every column gets a segment that ends on it.
    float previous = static_cast<float>(h);
    for (int32_t i = 0; i < w; ++i) {
        const float y = rowOf(i);
        dib.drawThickLine(static_cast<float>(i - 1), previous, static_cast<float>(i), y, 1.0f, 255, 255, 255, 0.5f);
        previous = y;
    }
}

} // namespace

DynamicResponse::DynamicResponse(const CRect& size, CControlListener* listener, int32_t tag, Plug* effect)
    : GraphControl(size, listener, tag, effect),
      working(new CDIB(size.width(), size.height())) {}

DynamicResponse::DynamicResponse(const DynamicResponse& other)
    : GraphControl(other),
      nControlMouse(other.hideMouse),
      working(new CDIB(other.width, other.height)) {}

DynamicResponse::~DynamicResponse() { working->forget(); }

bool DynamicResponse::isTypeOf(const char* type) const {
    return kitTypeIs(type, "DynamicResponse") || GraphControl::isTypeOf(type);
}

CView* DynamicResponse::newCopy() const { return new DynamicResponse(*this); }

void DynamicResponse::parameterChanged(int32_t t) {
    if ((t >= kDynThresh && t <= kDynHysth) || t == kDynExpanderOffset)
        setDirty(true);
}

// Column 0 is -80 dB and the level rises linearly to 0 dB at column w, one past the last column;
// with w = 160, column 80 gives 80*80/160 - 80 = -40 dB.
float DynamicResponse::columnInputDb(int32_t i, int32_t w) { return kRangeDb * i / w - kRangeDb; }

float DynamicResponse::outputRow(double outputDb, int32_t h) {
    // Maps -80 dB to 0 and 0 dB to 1, clamps, then flips so louder output sits higher: -20 dB
    // gives g = 0.75 and row 0.25*h. NaN is replaced first, because clamp would pass it through.
    double g = (outputDb + kRangeDb) / kRangeDb;
    if (std::isnan(g))
        g = 0.0;
    return static_cast<float>((1.0 - std::clamp(g, 0.0, 1.0)) * h);
}

void DynamicResponse::draw(CDrawContext* context) {
    copyBackgroundTo(*working);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // Unity and the threshold under the curve: where the curve leaves the diagonal is what the
    // compressor does.
    working->drawThickLine(0.0f, h, w, 0.0f, 1.0f, 64, 64, 64, 1.0f);
    if (effect) {
        const float threshold = effect->getParameterReal(kDynThresh);
        // Only a threshold strictly inside the graph gets a line; with w = 200, -20 dB lands at
        // 60/80*200 = 150.
        if (threshold > -kRangeDb && threshold < 0.0f) {
            const float x = (threshold + kRangeDb) / kRangeDb * w;
            working->drawThickLine(x, 0.0f, x, h, 1.0f, 95, 179, 217, 0.35f);
        }
        drawCurve(*working, width, height,
                  [&](int32_t i) { return outputRow(effect->getTransferLevel(columnInputDb(i, width)), height); });
    }
    present(context, *working);
}

CMouseEventResult DynamicResponse::onMouseDown(const CPoint& where, CButtonState buttons) {
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    lastPoint = where;
    if (!dragging) {
        dragging = true;
        // Both gestures open only once per drag, even if more left presses arrive before the
        // release.
        beginParameterEdit(kDynKnee);
        beginParameterEdit(kDynAnKnee);
        setCursorShown(false, true);
    }
    setTag(ownTag);
    // lastPoint was just set to where, so this first move has zero delta and only re-sends the
    // current values.
    return onMouseMoved(where, buttons);
}

CMouseEventResult DynamicResponse::onMouseMoved(const CPoint& where, CButtonState buttons) {
    if (!(buttons & kLButton) || !dragging)
        return kMouseEventHandled;
    // Each pixel moves a value by 0.01, or 0.001 with shift: moving right raises the knee, and
    // moving down (y grows) raises the analogue knee.
    const float factor = (buttons & kShift) ? 0.001f : 0.01f;
    const float dx = static_cast<float>(where.x - lastPoint.x);
    const float dy = static_cast<float>(where.y - lastPoint.y);
    lastPoint = where;
    editParameter(kDynKnee, parameterValue(kDynKnee) + dx * factor);
    editParameter(kDynAnKnee, parameterValue(kDynAnKnee) + dy * factor);
    finishEdits();
    return kMouseEventHandled;
}

CMouseEventResult DynamicResponse::onMouseUp(const CPoint& where, CButtonState buttons) {
    setCursorShown(true, true);
    // The gestures are closed only if a press opened them; the cursor is shown and the graph
    // redrawn either way.
    if (dragging) {
        dragging = false;
        endParameterEdit(kDynKnee);
        endParameterEdit(kDynAnKnee);
    }
    setTag(ownTag);
    setDirty(true);
    return kMouseEventHandled;
}

TimeResponse::TimeResponse(const CRect& size, CControlListener* listener, int32_t tag, Plug* effect)
    : GraphControl(size, listener, tag, effect),
      working(new CDIB(size.width(), size.height())),
      points(static_cast<std::size_t>(std::max(size.width(), 0))) {}

TimeResponse::TimeResponse(const TimeResponse& other)
    : GraphControl(other),
      working(new CDIB(other.width, other.height)),
      points(other.points.size()) {}

TimeResponse::~TimeResponse() { working->forget(); }

bool TimeResponse::isTypeOf(const char* type) const {
    return kitTypeIs(type, "TimeResponse") || GraphControl::isTypeOf(type);
}

CView* TimeResponse::newCopy() const { return new TimeResponse(*this); }

void TimeResponse::parameterChanged(int32_t t) {
    if (t >= kTDCurveLaw && t <= kTDARCoupling)
        setDirty(true);
}

float TimeResponse::valueRow(double value, int32_t h) {
    // The same flip as outputRow, for a value already in 0..1: 0.25 lands at row 0.75*h.
    const double d = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    return static_cast<float>((1.0 - d) * h);
}

void TimeResponse::draw(CDrawContext* context) {
    copyBackgroundTo(*working);
    if (effect && !points.empty()) {
        // Zeroed first, so any point the effect leaves unwritten plots at the floor.
        std::fill(points.begin(), points.end(), 0.0);
        effect->getTimeResponse(points.data(), static_cast<int>(points.size()));
        drawCurve(*working, width, height, [&](int32_t i) { return valueRow(points[i], height); });
    }
    present(context, *working);
}
