/*
 * Renders the engine's level and gain history into a working raster and copies it to the screen on
 * each draw, with the optional overlay on top. invalid only sets renderRequested. draw then
 * re-renders unless the pointer is over the view, so hovering freezes the picture while repaints
 * continue. render reads six rings relative to their write positions, giving each column a slice
 * of ring entries. It stacks output, input, gain bars and horizontal lines in that order. A
 * left-button drag picks threshold or ratio from the sixth of the view it starts in, and holds
 * that parameter's gesture open until the release.
 */
#include "editor/graphs/time_plot.h"

#include "core/param_enum.h"
#include "core/plug.h"
#include "editor_framework/cdib.h"
#include "engine/history_ring.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
    int32_t r, g, b;
};

// Index 0-3: red, green, blue, white.
constexpr Rgb kBright[4] = {{131, 36, 18}, {3, 170, 17}, {4, 141, 147}, {255, 255, 255}};
constexpr Rgb kDark[4] = {{131, 36, 18}, {6, 113, 31}, {4, 99, 147}, {255, 255, 255}};
constexpr float kOpacity[4] = {1.0f, 0.75f, 0.5f, 0.25f};
constexpr Rgb kGainRising{131, 36, 18};
constexpr Rgb kGainFalling{3, 170, 17};
constexpr Rgb kOuterLine{22, 82, 131};

constexpr int kRing = HistoryRing::kLength;

void vertical(CDIB& dib, float x, float y1, float y2, const Rgb& c, float opacity) {
    dib.drawThickLine(x, y1, x, y2, 1.0f, c.r, c.g, c.b, opacity);
}

// The largest magnitude over ring entries (e + j) for j = first..last; entries that are not
// finite count as silence.
float columnPeak(const std::atomic<float>* ring, int e, int first, int last) {
    float peak = 0.0f;
    for (int j = first; j <= last; ++j) {
        const float v = std::fabs(ring[(e + j) & (kRing - 1)].load(std::memory_order_relaxed));
        if (v > peak)
            peak = v;
    }
    return peak;
}

// A gain entry's magnitude; not finite counts as no gain change.
float gainMagnitude(float v) { return std::isfinite(v) ? std::fabs(v) : 1.0f; }
// Clamped to 1 for drawing, so a gain at or above unity draws no bar.
float finiteGain(float v) { return std::min(gainMagnitude(v), 1.0f); }

} // namespace

TimePlot::TimePlot(const CRect& size, CControlListener* listener, int32_t tag, Plug* effect, CDIB* overlay)
    : GraphControl(size, listener, tag, effect),
      working(new CDIB(size.width(), size.height())),
      overlay(overlay) {
    // Takes a reference on the shared overlay; the destructor gives it back, and the copy
    // constructor takes its own.
    if (overlay)
        overlay->remember();
}

TimePlot::TimePlot(const TimePlot& other)
    : GraphControl(other),
      nControlMouse(other.hideMouse),
      working(new CDIB(other.width, other.height)),
      overlay(other.overlay),
      displayOptions(other.displayOptions) {
    if (overlay)
        overlay->remember();
}

TimePlot::~TimePlot() {
    if (overlay)
        overlay->forget();
    working->forget();
}

bool TimePlot::isTypeOf(const char* type) const { return kitTypeIs(type, "TimePlot") || GraphControl::isTypeOf(type); }

CView* TimePlot::newCopy() const { return new TimePlot(*this); }

float TimePlot::levelPosition(float level, double thresholdDb) {
    if (!std::isfinite(level) || !(level > 0.0f))
        return 0.0f;
    // t is the threshold as a linear level, and k is the exponent that sends t to 0.5 and 16 to 1.
    // At 0 dB, k = log10 0.5 / log10(1/16) = 0.25, so level 1 shows at (1/16)^0.25 = 0.5. At -20
    // dB, k is about 0.137 and level 1 shows near 0.69.
    const double t = std::pow(10.0, thresholdDb * 0.05);
    const double k = std::log10(0.5) / std::log10(t / 16.0);
    return static_cast<float>(std::clamp(std::pow(level / 16.0, k), 0.0, 1.0));
}

// Zones 0 and 5 are the top and bottom sixths, where the gain bars hang.
int32_t TimePlot::parameterOfZone(int32_t zone) { return zone >= 1 && zone <= 4 ? kDynThresh : kDynRatio; }

void TimePlot::invalid() {
    renderRequested = true;
    GraphControl::invalid();
}

void TimePlot::draw(CDrawContext* context) {
    if (renderRequested) {
        renderRequested = false;
        // The request is used up even while the pointer is over the view, so the frozen picture
        // stays until an invalidation comes after the pointer leaves.
        if (!pointerOver)
            render();
    }
    if (context) {
        working->draw(context, size);
        if (overlay && overlay->hasPixels())
            overlay->draw(context, size);
    }
    setDirty(false);
}

void TimePlot::render() {
    copyBackgroundTo(*working);
    // With bit 0 set, or without an effect, only the background remains.
    if ((displayOptions & 1) || !effect)
        return;
    const int32_t w = width;
    const float hh = static_cast<float>(height);
    // The view is split into sixths of the integer height/6: gain in 0..h and 5h..hh, levels in
    // between, the centre line at u = 3h and the white threshold lines at 2h and 4h.
    const float h = static_cast<float>(height / 6);
    const float u = 3.0f * h;
    const double threshold = effect->getParameterReal(kDynThresh);
    // Safe without a threshold that is a number: the default law.
    const double thresholdDb = std::isfinite(threshold) ? threshold : 0.0;

    const std::atomic<float>* rings[6];
    for (int r = 0; r < 6; ++r)
        rings[r] = effect->getHistoryBuffer(r);
    // Each ring pair is read from its own write position (they move together, block by block).
    const int inputPos = effect->getHistoryPosition(0) & (kRing - 1);
    const int outputPos = effect->getHistoryPosition(1) & (kRing - 1);
    const int gainPos[2] = {effect->getHistoryPosition(2) & (kRing - 1), effect->getHistoryPosition(3) & (kRing - 1)};

    // With displayOptions 36, the input uses colour (36>>1)&3 = 2 (blue) and opacity (36>>3)&3 = 0
    // (100 %), and the output uses colour (36>>5)&3 = 1 (green).
    const Rgb& inBright = kBright[(displayOptions >> 1) & 3];
    const Rgb& inDark = kDark[(displayOptions >> 1) & 3];
    const float inOpacity = kOpacity[(displayOptions >> 3) & 3];
    const Rgb& outBright = kBright[(displayOptions >> 5) & 3];
    const Rgb& outDark = kDark[(displayOptions >> 5) & 3];
    const float lineOpacity = kOpacity[(displayOptions >> 7) & 3];

    const auto levelLines = [&](float x, float p, bool up, const Rgb& bright, const Rgb& dark, float opacity) {
        // Below p = 0.5 a level stays inside the threshold band and draws dark from the centre
        // line. Above it, the part beyond the white line draws bright. The left channel rises from
        // u and the right falls from it; p = 1 reaches the outer line at h or 5h.
        if (up) {
            if (p > 0.5f) {
                vertical(*working, x, u - 2 * h * p, 2 * h, bright, opacity);
                vertical(*working, x, 2 * h, u, dark, opacity);
            } else {
                vertical(*working, x, u - 2 * h * p, u, dark, opacity);
            }
        } else {
            if (p > 0.5f) {
                vertical(*working, x, 4 * h, u + 2 * h * p, bright, opacity);
                vertical(*working, x, u, 4 * h, dark, opacity);
            } else {
                vertical(*working, x, u, u + 2 * h * p, dark, opacity);
            }
        }
    };

    for (int32_t m = 0; m < w; ++m) {
        const float x = m + 0.5f;
        // Column m covers ring entries first..last inclusive, so its last entry is also the next
        // column's first; the 64-bit product keeps m*kRing from overflowing.
        const int first = static_cast<int>(static_cast<int64_t>(m) * kRing / w);
        const int last = static_cast<int>(static_cast<int64_t>(m + 1) * kRing / w);
        for (int c = 0; c < 2; ++c) {
            // Outputs are drawn first at full opacity, then inputs over them at the chosen
            // opacity.
            const float p = levelPosition(columnPeak(rings[2 + c], outputPos, first, last), thresholdDb);
            levelLines(x, p, c == 0, outBright, outDark, 1.0f);
        }
        for (int c = 0; c < 2; ++c) {
            const float p = levelPosition(columnPeak(rings[c], inputPos, first, last), thresholdDb);
            levelLines(x, p, c == 0, inBright, inDark, inOpacity);
        }
        for (int c = 0; c < 2; ++c) {
            const std::atomic<float>* ring = rings[4 + c];
            const int e = gainPos[c];
            const float g = finiteGain(ring[(e + first) & (kRing - 1)].load(std::memory_order_relaxed));
            // The trend is taken from the unclamped gains, so gain above unity shows its rise.
            const float newest = gainMagnitude(ring[(e + last) & (kRing - 1)].load(std::memory_order_relaxed));
            const float before = gainMagnitude(ring[(e + last - 1) & (kRing - 1)].load(std::memory_order_relaxed));
            const Rgb& colour = newest - before > 0.0f ? kGainRising : kGainFalling;
            if (c == 0)
                vertical(*working, x, 0.0f, (1.0f - g) * h, colour, 1.0f);
            else
                vertical(*working, x, hh, hh - (1.0f - g) * h, colour, 1.0f);
        }
    }
    // Drawn last, so they lie over the history: i = 1 and 5 are the outer +24 dB lines, 2 and 4
    // the white threshold lines, and 3 the centre line.
    for (int i = 1; i <= 5; ++i) {
        const Rgb c = (i == 2 || i == 4) ? Rgb{255, 255, 255} : kOuterLine;
        const float y = i * h + 0.5f;
        working->drawThickLine(0.0f, y, static_cast<float>(w), y, 1.0f, c.r, c.g, c.b, lineOpacity);
    }
}

CMouseEventResult TimePlot::onMouseDown(const CPoint& where, CButtonState buttons) {
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // A press while a drag is open (another button) keeps that drag's gesture.
    if (openGesture < 0) {
        // The zone is the sixth the press lands in, counted from 0 at the top; a zero height gives
        // zone 0, which drags the ratio.
        dragZone = height > 0 ? ((where.y - top) * 6) / height : 0;
        openGesture = parameterOfZone(dragZone);
        beginParameterEdit(openGesture);
        setCursorShown(false, true);
    }
    lastDragY = where.y;
    return onMouseMoved(where, buttons);
}

CMouseEventResult TimePlot::onMouseMoved(const CPoint& where, CButtonState buttons) {
    if (!(buttons & kLButton) || openGesture < 0)
        return kMouseEventHandled;
    const int32_t dy = where.y - lastDragY;
    lastDragY = where.y;
    // Zones 0-2 raise the value when moving down and zones 3-5 when moving up, so in either half a
    // drag towards the centre raises it; 20 pixels give 0.2, or 0.02 with shift.
    const float step = dy * ((buttons & kShift) ? 0.001f : 0.01f) * (dragZone <= 2 ? 1.0f : -1.0f);
    editParameter(openGesture, parameterValue(openGesture) + step);
    finishEdits();
    return kMouseEventHandled;
}

CMouseEventResult TimePlot::onMouseUp(const CPoint& where, CButtonState buttons) {
    setCursorShown(true, true);
    if (openGesture >= 0) {
        endParameterEdit(openGesture);
        // -1 marks that no gesture is open, so the next press picks a zone again.
        openGesture = -1;
    }
    setTag(ownTag);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult TimePlot::onMouseEntered(const CPoint& where, CButtonState buttons) {
    pointerOver = true;
    return kMouseEventNotImplemented;
}

CMouseEventResult TimePlot::onMouseExited(const CPoint& where, CButtonState buttons) {
    pointerOver = false;
    return kMouseEventHandled;
}
