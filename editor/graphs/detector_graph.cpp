/*
 * Shows up to two detectors as handles on a grid: a handle's horizontal offset from the centre is
 * its own weight, and its height is its cross weight. The grid is built once into drawDib; each
 * draw copies it into working, adds the handles and the dB read-outs, and presents the result.
 * Hovering selects the nearest handle within 10 pixels. A left drag edits both weights, between
 * beginDrag and endDrag, while other clicks toggle a detector's bypass or type or reset both
 * weights. parametersOf maps every index other than 1, including the -1 of no selection, to
 * detector 0.
 */
#include "editor/graphs/detector_graph.h"

#include "core/param_enum.h"
#include "core/plug.h"
#include "editor/graphs/eq_graph.h"
#include "editor_framework/cdib.h"
#include "platform/vstgui/cframe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// One row per detector, with the parameter tags for its own weight, cross weight, bypass and type.
constexpr DetectorGraph::Parameters kDetectors[2] = {{kStereoC1C1, kStereoC1C2, kStereoC1Bypass, kStereoC1Type},
                                                     {kStereoC2C2, kStereoC2C1, kStereoC2Bypass, kStereoC2Type}};
// One red, green and blue triple per detector.
constexpr int32_t kColours[2][3] = {{3, 140, 101}, {3, 140, 145}};
constexpr int32_t kGridColour = 64;
// Grey 190 in each of the three colour bytes.
constexpr int32_t kReadoutColour = 190 | (190 << 8) | (190 << 16);

// A zero, negative or non-finite weight gives "-inf"; otherwise the text is in dB, so 0.5 gives
// "-6.02dB" and 1 gives "0.00dB".
void formatWeight(float weight, char* text, int size) {
    if (!(weight > 0.0f) || !std::isfinite(weight))
        std::snprintf(text, size, "-inf");
    else
        std::snprintf(text, size, "%.2fdB", 20.0 * std::log10(weight));
}

} // namespace

DetectorGraph::DetectorGraph(const CRect& size, CControlListener* listener, int32_t tag, Plug* effect, CDIB* fontStrip,
                             int32_t pageTag, int32_t pageValue)
    : HandleGraph(size, listener, tag, effect, fontStrip, pageTag, pageValue) {}

bool DetectorGraph::isTypeOf(const char* type) const {
    return kitTypeIs(type, "DetectorGraph") || HandleGraph::isTypeOf(type);
}

CView* DetectorGraph::newCopy() const { return new DetectorGraph(*this); }

void DetectorGraph::parameterChanged(int32_t t) {
    // Only tags between kStereoC1C1 and kStereoC2Bypass ask for a redraw.
    if (t >= kStereoC1C1 && t <= kStereoC2Bypass)
        setDirty(true);
}

DetectorGraph::Parameters DetectorGraph::parametersOf(int32_t d) { return kDetectors[d == 1 ? 1 : 0]; }

int32_t DetectorGraph::detectorCount() const {
    // Without an effect no detectors are drawn or hit, and the output count is clamped to 0..2.
    return effect ? std::clamp(static_cast<int32_t>(effect->getNumOutputs()), 0, 2) : 0;
}

// Positions are relative to the view. Detector 0 moves left from the centre as its own weight
// grows, and detector 1 moves right; with width 200 and own weight 0.5 they sit at x 50 and x 150.
// A cross weight of 0 puts the handle at the bottom and 1 at the top.
void DetectorGraph::handlePosition(int32_t d, int32_t& x, int32_t& y) const {
    const Parameters p = parametersOf(d);
    const float c = std::clamp(parameterValue(p.own), 0.0f, 1.0f);
    const float e = std::clamp(parameterValue(p.cross), 0.0f, 1.0f);
    const float half = width / 2.0f;
    x = static_cast<int32_t>(d == 0 ? half * (1.0f - c) : half * (1.0f + c));
    y = static_cast<int32_t>((1.0f - e) * height);
}

void DetectorGraph::formatReadout(float own, float cross, char* text, int size) {
    char a[24], b[24];
    formatWeight(own, a, sizeof a);
    formatWeight(cross, b, sizeof b);
    std::snprintf(text, size, "Self:%s Other:%s", a, b);
}

// A non-finite value gives 0.5, and a value within 0.05 of 0.5 snaps to it. With quarters the
// value is rounded to the nearest 0.25: 0.62 gives floor(2.98) × 0.25 = 0.5, and 0.63 gives 0.75.
float DetectorGraph::snapWeight(float v, bool quarters) {
    if (!std::isfinite(v))
        return 0.5f;
    if (std::fabs(v - 0.5f) < 0.05f)
        v = 0.5f;
    if (quarters)
        v = std::floor(4.0f * v + 0.5f) * 0.25f;
    return std::clamp(v, 0.0f, 1.0f);
}

void DetectorGraph::buildGrid() {
    // The grid is drawn once, and every later draw reuses it from drawDib.
    gridBuilt = true;
    copyBackgroundTo(*drawDib);
    const float h = static_cast<float>(height - 1);
    const float mid = static_cast<float>(width / 2);
    drawDib->drawThickLine(mid, 0.0f, mid, h, 1.5f, kGridColour, kGridColour, kGridColour, 1.0f);
    for (const int32_t x : {width / 4, 3 * width / 4})
        drawDib->drawThickLine(static_cast<float>(x), 0.0f, static_cast<float>(x), h, 0.5f, kGridColour, kGridColour,
                               kGridColour, 1.0f);
    const float y = static_cast<float>(height / 2);
    drawDib->drawThickLine(0.0f, y, static_cast<float>(width), y, 0.5f, kGridColour, kGridColour, kGridColour, 1.0f);
}

void DetectorGraph::draw(CDrawContext* context) {
    if (!gridBuilt)
        buildGrid();
    // working starts each draw as a copy of the background with its grid.
    std::memcpy(working->getPixels(), drawDib->getPixels(), static_cast<std::size_t>(stride) * height);
    for (int32_t d = 0; d < detectorCount(); ++d) {
        const Parameters p = parametersOf(d);
        // Type 0 draws a round handle; any other type draws a square one.
        const float roundness = effect->getParameterReal(p.type) == 0.0f ? 1.0f : 0.0f;
        int32_t r = kColours[d][0], g = kColours[d][1], b = kColours[d][2];
        float opacity = 1.0f;
        if (effect->getParameterReal(p.bypass) != 0.0f) {
            // Bypass moves each channel to a quarter of itself plus 96, so 140 becomes 131 and 3
            // becomes 96, and halves the opacity.
            r = (r + 384) / 4;
            g = (g + 384) / 4;
            b = (b + 384) / 4;
            opacity = 0.5f;
        }
        int32_t x, y;
        handlePosition(d, x, y);
        drawHandle(*working, static_cast<float>(x), static_cast<float>(y), d == selected ? 8.0f : 6.0f, r, g, b,
                   opacity, roundness);
    }
    // Read-outs are drawn only when the graph is taller than 100 pixels.
    if (height > 100)
        drawReadouts();
    present(context, *working);
}

// A read-out is two lines, "Self:..." over "Other:...": on one line the two read-outs are each
// wider than half the graph.
void DetectorGraph::readoutLines(int32_t detector, char* self, char* other, int size) const {
    const Parameters p = parametersOf(detector);
    char text[64];
    formatReadout(parameterValue(p.own), parameterValue(p.cross), text, sizeof text);
    // Splits at the first space, which is the separator, because formatWeight writes no spaces:
    // "Self:-6.02dB Other:-inf" becomes "Self:-6.02dB" and "Other:-inf".
    const char* split = std::strchr(text, ' ');
    const int selfLength = split ? static_cast<int>(split - text) : static_cast<int>(std::strlen(text));
    std::snprintf(self, size, "%.*s", selfLength, text);
    std::snprintf(other, size, "%s", split ? split + 1 : "");
}

int32_t DetectorGraph::readoutLineX(int32_t detector, int32_t textWidth) const {
    // Centred in the detector's half and kept within it.
    const int32_t half = width / 2;
    const int32_t halfLeft = detector * half;
    const int32_t centred = static_cast<int32_t>((detector + 0.5f) * width / 2.0f - textWidth / 2.0f);
    // With width 200, detector 1 and a 60-pixel text, the centred x is 120, inside 100..140. A
    // text wider than the half starts at the half's left edge.
    return std::max(halfLeft, std::min(centred, halfLeft + half - textWidth));
}

CRect DetectorGraph::readoutBox(int32_t detector) const {
    char self[40], other[40];
    readoutLines(detector, self, other, sizeof self);
    // The width without the trailing spacing, so the box ends at the last inked pixel.
    const int32_t inked[2] = {std::max(font.textWidth(self) - font.spacing, 0),
                              std::max(font.textWidth(other) - font.spacing, 0)};
    const int32_t x0 = std::min(readoutLineX(detector, inked[0]), readoutLineX(detector, inked[1]));
    const int32_t x1 =
        std::max(readoutLineX(detector, inked[0]) + inked[0], readoutLineX(detector, inked[1]) + inked[1]);
    const int32_t bottomLine = height - kReadoutRise;
    // In frame coordinates, the box spans from the top of the "Self" line to the foot of the
    // "Other" line.
    return CRect(left + x0, top + bottomLine - kReadoutLineHeight, left + x1, top + bottomLine + font.glyphHeight);
}

void DetectorGraph::drawReadouts() {
    for (int32_t d = 0; d < detectorCount(); ++d) {
        char self[40], other[40];
        readoutLines(d, self, other, sizeof self);
        const int32_t bottomLine = height - kReadoutRise;
        const int32_t selfWidth = std::max(font.textWidth(self) - font.spacing, 0);
        const int32_t otherWidth = std::max(font.textWidth(other) - font.spacing, 0);
        font.drawText(*working, readoutLineX(d, selfWidth), bottomLine - kReadoutLineHeight, self, kReadoutColour,
                      1.0f);
        font.drawText(*working, readoutLineX(d, otherWidth), bottomLine, other, kReadoutColour, 1.0f);
    }
}

void DetectorGraph::hover(const CPoint& where) {
    const int32_t before = selected;
    selected = -1;
    // A squared distance of 100 means a handle is caught only when it is closer than 10 pixels.
    // The nearest handle wins, and on a tie the earlier detector stays selected; the squares are
    // computed in 64 bits.
    int64_t best = 100;
    for (int32_t d = 0; d < detectorCount(); ++d) {
        int32_t x, y;
        handlePosition(d, x, y);
        const int64_t dx = int64_t{x} + left - where.x;
        const int64_t dy = int64_t{y} + top - where.y;
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            selected = d;
        }
    }
    if (selected != before)
        setDirty(true);
}

void DetectorGraph::beginDrag(const CPoint& where, CButtonState buttons) {
    if (CFrame* frame = getFrame(); frame && frame->getFocusView() != this)
        frame->setFocusView(this);
    // The caller has already checked that selected is a valid detector, and both weights open an
    // edit that endDrag closes.
    const Parameters p = parametersOf(selected);
    beginParameterEdit(p.own);
    beginParameterEdit(p.cross);
    lastPoint = where;
    dragging = true;
    dragButtons = buttons;
}

void DetectorGraph::endDrag() {
    dragging = false;
    const Parameters p = parametersOf(selected);
    endParameterEdit(p.own);
    endParameterEdit(p.cross);
}

CMouseEventResult DetectorGraph::onMouseDown(const CPoint& where, CButtonState buttons) {
    // A second press during a drag is absorbed so that it opens no second gesture.
    if (dragging)
        return kMouseEventHandled;
    hover(where);
    if (selected >= 0) {
        const Parameters p = parametersOf(selected);
        // A plain left press, with or without Alt (Alt then snaps to quarters), starts a drag and
        // applies the pointer's position at once. Alt with Control, right button or double click
        // resets both weights. The right button, Control or kApple toggles the type, and a double
        // click alone toggles bypass.
        if (!(buttons & (kControl | kDoubleClick | kRButton | kApple))) {
            if (!(buttons & kLButton))
                return kMouseEventNotHandled;
            beginDrag(where, buttons);
            setCursorShown(false, true);
            return onMouseMoved(where, buttons);
        }
        if (buttons & kAlt) {
            if (effect) {
                clickEdit(p.own, effect->getDefaultValue(p.own));
                clickEdit(p.cross, effect->getDefaultValue(p.cross));
            }
        } else {
            toggleSwitch((buttons & (kRButton | kControl | kApple)) ? p.type : p.bypass);
        }
        setTag(ownTag);
        setDirty(true);
    } else if ((buttons & kDoubleClick) && pageTag > 0) {
        sendPageChange();
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult DetectorGraph::onMouseMoved(const CPoint& where, CButtonState buttons) {
    if (!(buttons & (kLButton | kRButton)) || !dragging) {
        hover(where);
        return kMouseEventHandled;
    }
    followButtons(where, buttons);
    const Parameters p = parametersOf(selected);
    const bool quarters = (buttons & kAlt) != 0;
    // This inverts handlePosition: with width 200 and left 0, x 50 gives 0.5 for detector 0 after
    // the flip, and x 150 gives 1.5 - 1 = 0.5 for detector 1.
    float v = 2.0f * (where.x - left) / width - selected;
    if (selected == 0)
        v = 1.0f - v;
    editParameter(p.own, snapWeight(v, quarters));
    editParameter(p.cross, snapWeight(static_cast<float>(bottom - where.y) / height, quarters));
    // Called after both weights are set, so one move hands over both edits together.
    finishEdits();
    lastPoint = where;
    return kMouseEventHandled;
}

CMouseEventResult DetectorGraph::onMouseUp(const CPoint& where, CButtonState buttons) {
    setCursorShown(true, true);
    if (selected >= 0 && dragging)
        endDrag();
    // Clearing the selection drops the enlarged handle at the next redraw, until a hover selects a
    // handle again.
    selected = -1;
    setDirty(true);
    return kMouseEventHandled;
}
