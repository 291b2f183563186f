/*
 * Draws and edits a run of the engine's filter bands over a log-frequency, dB grid. Static tables
 * map each band to the parameters that a plain drag, a shelf drag, a Q drag, a switch click, a
 * type click and the wheel edit; a 0 entry means nothing is edited. buildGrid draws the grid into
 * drawDib while gridBuilt is false. Each draw copies that grid into working, adds the per-band
 * curves, the white sum and the handles, then presents the raster. hover puts the handle under the
 * pointer into selected; beginDrag fixes pairs and opens the gestures, onMouseMoved edits through
 * pairs, and endDrag closes the gestures.
 */
#include "editor/graphs/eq_graph.h"

#include "core/param_enum.h"
#include "core/plug.h"
#include "editor_framework/cdib.h"
#include "engine/eq.h"
#include "engine/filter_design.h"
#include "platform/vstgui/cframe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Rgb {
    int32_t r, g, b;
};

// Per band, the parameters a plain drag moves: x is the frequency, and y is the slope or, for the
// bell (index 2), the gain. The dry low-pass (index 5) has no switch entry in kSwitch.
constexpr EQGraph::Pair kNormal[EQGraph::kBands] = {{kSCEQHPFFreq, kSCEQHPFSlope}, {kSCEQLPFFreq, kSCEQLPFSlope},
                                                    {kSCEQFreq, kSCEQGain},        {kHPFFreq, kHPFSlope},
                                                    {kLPFFreq, kLPFSlope},         {kDryLPFFreq, kDryLPFSlope}};
// Used instead of kNormal when the band's type parameter is nonzero, and y then edits the gain.
// Only the first two bands have such a pair.
constexpr EQGraph::Pair kShelf[EQGraph::kBands] = {
    {kSCEQHPFFreq, kSCEQHPFGain}, {kSCEQLPFFreq, kSCEQLPFGain}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
// Only the bell has a Q, on both axes, so a Q drag on any other band edits nothing.
constexpr EQGraph::Pair kQ[EQGraph::kBands] = {{0, 0}, {0, 0}, {kSCEQQ, kSCEQQ}, {0, 0}, {0, 0}, {0, 0}};
constexpr int32_t kSwitch[EQGraph::kBands] = {kSCEQHPF, kSCEQLPF, kSCEQActive, kHPFEnable, kLPFEnable, 0};
constexpr int32_t kType[EQGraph::kBands] = {kSCEQHPFType, kSCEQLPFType, 0, 0, 0, 0};
// 1 where a plain vertical drag sets the gain in dB; -1 where it nudges the y parameter by its
// normalised value.
constexpr int32_t kGainY[EQGraph::kBands] = {-1, -1, 1, -1, -1, -1};
constexpr int32_t kWheel[EQGraph::kBands] = {0, 0, kSCEQQ, 0, 0, 0};
// Bands take colours by index modulo 3, so bands 0 and 3, 1 and 4, and 2 and 5 look alike.
constexpr Rgb kColours[3] = {{3, 140, 101}, {17, 44, 132}, {193, 157, 33}};
constexpr int32_t kGridColour = 64;
constexpr int32_t kReadoutColour = 190 | (190 << 8) | (190 << 16);

const Rgb& colourOf(int32_t band) { return kColours[band % 3]; }

bool inRange(int32_t band) { return band >= 0 && band < EQGraph::kBands; }

} // namespace

// Fills the handle row by row: row offset l gets half-width sqrt(r² - l²·k), which traces a circle
// for k = 1 and gives r on every row for k = 0. Example r = 6, k = 1: offsets 0..5 get half-widths
// 6, 5.92, 5.66, 5.20, 4.47 and 3.32. A ring follows only when its width (r - 2)·k / 2 is
// positive: 2 pixels at r = 6, 3 at r = 8, and none for a square.
void drawHandle(CDIB& raster, float cx, float cy, float r, int32_t red, int32_t green, int32_t blue, float opacity,
                float k) {
    // Centred on the middle of pixel (cx, cy), so that each row of the fill covers one pixel row
    // whole and the handle is crisp.
    cx = std::floor(cx) + 0.5f;
    cy = std::floor(cy) + 0.5f;
    for (int32_t l = 0; l < r; ++l) {
        const float s = std::sqrt(std::max(r * r - l * l * k, 0.0f));
        raster.drawThickLine(cx - s, cy + l, cx + s, cy + l, 1.0f, red, green, blue, opacity);
        // The middle row once: twice would darken it on a dimmed handle.
        if (l > 0)
            raster.drawThickLine(cx - s, cy - l, cx + s, cy - l, 1.0f, red, green, blue, opacity);
    }
    const float ringWidth = (r - 2.0f) * k / 2.0f;
    if (!(ringWidth > 0.0f))
        return;
    // 33 points a sixteenth of π apart close the ring from angle 0 to 2π; with k = 1 each point is
    // simply cx + r·sin a, cy + r·cos a.
    const auto point = [&](int i, float& x, float& y) {
        const double a = i * M_PI / 16.0;
        x = static_cast<float>(cx + (std::sin(a) * k + 1.0 - k) * r);
        y = static_cast<float>(cy + (std::cos(a) * k + 1.0 - k) * r);
    };
    float x0, y0;
    point(0, x0, y0);
    for (int i = 1; i <= 32; ++i) {
        float x1, y1;
        point(i, x1, y1);
        raster.drawThickLine(x0, y0, x1, y1, ringWidth, 0, 0, 0, opacity);
        x0 = x1;
        y0 = y1;
    }
}

// Clamps the band run into 0..kBands. Example: first 4 with numBands 5 gives bands 4 and 5
// (endBand 6). A negative count gives an empty run, which draws no curve, sum or handle.
EQGraph::EQGraph(const CRect& size, CControlListener* listener, int32_t tag, Plug* effect, CDIB* fontStrip,
                 int32_t first, int32_t numBands, int32_t pageTag, int32_t pageValue)
    : HandleGraph(size, listener, tag, effect, fontStrip, pageTag, pageValue),
      firstBand(std::clamp(first, 0, kBands)),
      endBand(std::clamp(first + std::max(numBands, 0), firstBand, kBands)) {}

EQGraph::EQGraph(const EQGraph& other) : HandleGraph(other), firstBand(other.firstBand), endBand(other.endBand) {}

bool EQGraph::isTypeOf(const char* type) const { return kitTypeIs(type, "EQGraph") || HandleGraph::isTypeOf(type); }

CView* EQGraph::newCopy() const { return new EQGraph(*this); }

// Out-of-range bands, including the -1 of no selection, map to parameter 0, which the edit helpers
// ignore.
EQGraph::Pair EQGraph::normalPair(int32_t b) { return inRange(b) ? kNormal[b] : Pair{0, 0}; }
EQGraph::Pair EQGraph::shelfPair(int32_t b) { return inRange(b) ? kShelf[b] : Pair{0, 0}; }
EQGraph::Pair EQGraph::qPair(int32_t b) { return inRange(b) ? kQ[b] : Pair{0, 0}; }
int32_t EQGraph::switchParameter(int32_t b) { return inRange(b) ? kSwitch[b] : 0; }
int32_t EQGraph::typeParameter(int32_t b) { return inRange(b) ? kType[b] : 0; }

// Redraws for tag 0 or for a tag found in any band's tables, whether or not this graph shows that
// band. The tables' empty entries are 0 as well.
void EQGraph::parameterChanged(int32_t t) {
    bool listed = t == 0;
    for (int32_t b = 0; b < kBands && !listed; ++b)
        listed = t == kNormal[b].x || t == kNormal[b].y || t == kShelf[b].x || t == kShelf[b].y || t == kQ[b].x ||
                 t == kSwitch[b] || t == kType[b];
    if (listed)
        setDirty(true);
}

EQ* EQGraph::band(int32_t index) const { return effect ? effect->getEQ(index) : nullptr; }

// fmax follows half the sample rate once that value changes and is a finite number above 40 Hz;
// otherwise fmax keeps its value, 22050 at first.
void EQGraph::refreshRange() {
    if (!effect)
        return;
    const float half = effect->getSampleRate() * 0.5f;
    // A rate that is not a usable number leaves the range as it was.
    if (half != lastHalfRate && std::isfinite(half) && half > kMinimumFrequency * 2) {
        lastHalfRate = half;
        fmax = half;
    }
}

// Logarithmic mapping: 20 Hz goes to 0 and fmax to width. Example: width 400, fmax 20000 Hz; 200
// Hz lies a third of the way through the decades, so x ≈ 133.3.
double EQGraph::frequencyToX(double hz) const {
    return std::log(hz / kMinimumFrequency) * width / std::log(fmax / kMinimumFrequency);
}

// Inverse of frequencyToX. Example: column 133.3 of 400 at fmax 20000 gives 200 Hz.
double EQGraph::columnFrequency(double column) const {
    return kMinimumFrequency * std::exp(std::log(fmax / kMinimumFrequency) * column / width);
}

// 0 dB sits at mid-height, +range at the top and -range at the bottom. Example: range 24, height
// 200; +12 dB gives y 50 and -24 dB gives y 200.
double EQGraph::dbToY(double db) const { return (0.5 - db / (2.0 * range)) * height; }

// The -1000 dB floor keeps a tiny magnitude finite for the summed curve; each band's own curve is
// clamped to the grid anyway.
double EQGraph::magnitudeDb(double magnitude) const {
    if (!std::isfinite(magnitude) || !(magnitude > 0.0))
        return -range;
    return std::max(20.0 * std::log10(magnitude), -1000.0);
}

// Without a band, the handle sits at the left edge, halfway down. Otherwise x is the band's
// frequency, kept within the view's columns, and y is its magnitude at that frequency, floored at
// 0.000001 (-120 dB) and kept within 0..height.
void EQGraph::handlePosition(int32_t b, float& x, float& y) const {
    x = 0.0f;
    y = static_cast<float>(height) * 0.5f;
    const EQ* eq = band(b);
    if (!eq)
        return;
    const double f = eq->getFrequency();
    const double hx = f > 0.0 ? frequencyToX(f) : 0.0;
    x = static_cast<float>(std::clamp(std::isfinite(hx) ? hx : 0.0, 0.0, static_cast<double>(width - 1)));
    double m = eq->getMagnitude(static_cast<float>(f), true);
    // Not a number: at the floor, as a magnitude of nothing.
    if (!std::isfinite(m) || !(m >= 0.000001))
        m = 0.000001;
    const double hy = dbToY(20.0 * std::log10(m));
    // A y that is not a number puts the handle at the bottom.
    y = static_cast<float>(std::clamp(std::isfinite(hy) ? hy : height, 0.0, static_cast<double>(height)));
}

// range is chosen here, and stays until the grid is built again.
void EQGraph::buildGrid() {
    gridBuilt = true;
    copyBackgroundTo(*drawDib);
    refreshRange();
    // The range starts at ±24 dB and grows in 6 dB steps to cover the largest band magnitude, each
    // measured at its band's own frequency. Example: a band at 27.3 dB gives n = floor(28.2) = 28
    // and a range of 30.
    range = 24.0f;
    for (int32_t b = firstBand; b < endBand; ++b) {
        const EQ* eq = band(b);
        if (!eq)
            continue;
        const double m = eq->getMagnitude(eq->getFrequency(), true);
        if (std::isfinite(m) && m > 0.0001 && std::fabs(20.0 * std::log10(m)) > range) {
            const double n = std::floor(std::fabs(20.0 * std::log10(m)) + 0.9);
            range = static_cast<float>(std::ceil(n / 6.0) * 6.0);
        }
    }
    const bool small = height <= 100;
    // Vertical lines fall at 1 to 9 times each decade, from 20 Hz up to fmax; views 100 pixels
    // high or less skip the even multiples. Example fmax 22050: lines at 20, 30 … 90, 100 … 20000,
    // stopping at 30000.
    for (double decade = 10.0; decade <= fmax; decade *= 10.0) {
        for (int k = 1; k <= 9; ++k) {
            const double f = k * decade;
            if (f < kMinimumFrequency || (small && k % 2 == 0))
                continue;
            if (f > fmax)
                break;
            const float x = static_cast<float>(frequencyToX(f));
            drawDib->drawThickLine(x, 0.0f, x, static_cast<float>(height - 1), 0.5f, kGridColour, kGridColour,
                                   kGridColour, 1.0f);
        }
    }
    // Horizontal lines are spaced 6 dB apart on views under 100 pixels high and 3 dB apart
    // otherwise; the top and bottom edges are not drawn. Example: range 24, height 200; n = 9, and
    // lines fall at y = i·199/8 in whole pixels: 24, 49 … 174.
    const int32_t n = static_cast<int32_t>(height < 100 ? range / 6 + 1 : range / 3 + 1);
    for (int32_t i = 1; i <= n - 2; ++i) {
        const float y = static_cast<float>(i * (height - 1) / (n - 1));
        drawDib->drawThickLine(0.0f, y, static_cast<float>(width), y, 0.5f, kGridColour, kGridColour, kGridColour,
                               1.0f);
    }
}

// The grid comes first because buildGrid sets range, which scales every curve below.
void EQGraph::draw(CDrawContext* context) {
    if (!gridBuilt)
        buildGrid();
    // Copying the grid afresh on each draw leaves nothing of the previous frame's curves.
    std::memcpy(working->getPixels(), drawDib->getPixels(), static_cast<std::size_t>(stride) * height);
    refreshRange();
    const float h = static_cast<float>(height);
    const float twoR = 2.0f * range;
    float previous[kBands] = {};
    float previousSum = 0.0f;
    // Each band's prototype once per draw (what EQ::getMagnitude builds for every call), from one
    // consistent reading of its settings.
    PrototypeSection prototypes[kBands][kMaxSections];
    int32_t orders[kBands] = {};
    bool known[kBands] = {};
    for (int32_t b = firstBand; b < endBand; ++b) {
        if (const EQ* eq = band(b)) {
            const BandSettings st = eq->settings();
            buildPrototype(prototypes[b], st.bypass, st.type, st.frequency, st.gain, st.q, st.shelfSpread, st.qWarpDb,
                           st.order);
            orders[b] = st.order;
            known[b] = true;
        }
    }
    // For each column, a band's dB, clamped to half the grid's span either way, gives y. A
    // translucent line from mid-height to y fills the curve (opacity 0.5 for the selected band,
    // 0.25 otherwise), and a line from the previous column's y joins it. Example: range 24 and +12
    // dB give w = 0.25, so y = 0.25·height.
    for (int32_t j = 0; j < width; ++j) {
        const float f = static_cast<float>(columnFrequency(j));
        double sum = 0.0;
        for (int32_t b = firstBand; b < endBand; ++b) {
            if (!known[b])
                continue;
            const double v = magnitudeDb(prototypeMagnitude(f, prototypes[b], orders[b]));
            sum += v;
            // Far outside the grid the curve lies on its edge.
            const float w = static_cast<float>(std::clamp(v / twoR, -0.5, 0.5));
            float y = (0.5f - w) * h;
            if (std::fabs(w) >= 0.5f)
                y += w > 0 ? 0.5f : -0.5f;
            const Rgb& c = colourOf(b);
            const float x = j + 0.5f;
            working->drawThickLine(x, h * 0.5f, x, y, 1.0f, c.r, c.g, c.b, b == selected ? 0.5f : 0.25f);
            if (j > 0)
                working->drawThickLine(x - 1.0f, previous[b], x, y, 1.0f, c.r, c.g, c.b, 0.5f);
            previous[b] = y;
        }
        // The sum of all shown bands in dB, kept within one pixel beyond the view, is drawn in
        // white, 2 pixels thick, from the second column on.
        const float sumY = static_cast<float>(std::clamp(dbToY(sum), -1.0, h + 1.0));
        if (j > 0 && endBand > firstBand)
            working->drawThickLine(static_cast<float>(j - 1), previousSum, static_cast<float>(j), sumY, 2.0f, 255, 255,
                                   255, 1.0f);
        previousSum = sumY;
    }
    for (int32_t b = firstBand; b < endBand; ++b) {
        const EQ* eq = band(b);
        if (!eq)
            continue;
        float x, y;
        handlePosition(b, x, y);
        Rgb c = colourOf(b);
        float opacity = 1.0f;
        // A bypassed or switched-off band's handle is lighter and half transparent: each channel
        // becomes c/4 + 96, so (3, 140, 101) becomes (96, 131, 121).
        if (eq->getBypass() != 0 || eq->getType() == kEQTypeOff) {
            c = {(c.r + 384) / 4, (c.g + 384) / 4, (c.b + 384) / 4};
            opacity = 0.5f;
        }
        // The selected handle is larger: radius 8 against 6.
        drawHandle(*working, x, y, b == selected ? 8.0f : 6.0f, c.r, c.g, c.b, opacity, 1.0f);
    }
    if (selected >= 0)
        drawReadout();
    present(context, *working);
}

// Draws three read-outs along the bottom: frequency, then gain, then slope or Q, each left empty
// when the band's type has no such value. Below 1000 Hz the frequency shows no decimals; above it,
// kilohertz with one decimal, so 2500 Hz reads 2.5kHz. Filters show their slope as 6 dB per order,
// so order 4 reads 24dB.
void EQGraph::drawReadout() {
    const EQ* eq = band(selected);
    if (!eq)
        return;
    char texts[3][32] = {"", "", ""};
    const float f = eq->getFrequency();
    if (f < 1000.0f)
        std::snprintf(texts[0], sizeof texts[0], "%0.fHz", f);
    else
        std::snprintf(texts[0], sizeof texts[0], "%0.1fkHz", f * 0.001f);
    switch (eq->getType()) {
    case kEQTypeHPF:
    case kEQTypeLPF:
        std::snprintf(texts[2], sizeof texts[2], "%ddB", static_cast<int>(eq->getOrder() * 6));
        break;
    case kEQTypeBell:
        std::snprintf(texts[2], sizeof texts[2], "%0.1f", eq->getQ());
        std::snprintf(texts[1], sizeof texts[1], "%0.2fdB", eq->getGain());
        break;
    case kEQTypeLowShelf:
    case kEQTypeHighShelf:
        std::snprintf(texts[1], sizeof texts[1], "%0.2fdB", eq->getGain());
        break;
    default:
        break;
    }
    int32_t widths[3];
    for (int i = 0; i < 3; ++i)
        widths[i] = font.textWidth(texts[i]);
    // A glyph left of the view would stop the text: on a narrow view the texts start at the edge.
    const int32_t gap = std::max((width - widths[0] - widths[1] - widths[2]) / 4, 1);
    int32_t x = gap;
    for (int i = 0; i < 3; ++i) {
        font.drawText(*working, x, height - 10, texts[i], kReadoutColour, 1.0f);
        x += widths[i] + gap;
    }
}

// Picks the nearest handle whose centre lies within 10 pixels of the pointer (squared distance
// below 100), or none (-1); on a tie the lower band wins. grabOffset stores how far the handle
// sits right of the pointer, so a drag moves the handle by the pointer's motion rather than
// snapping it to the pointer.
void EQGraph::hover(const CPoint& where) {
    const int32_t before = selected;
    selected = -1;
    double best = 100.0;
    for (int32_t b = firstBand; b < endBand; ++b) {
        if (!band(b))
            continue;
        float x, y;
        handlePosition(b, x, y);
        const double dx = x + left - where.x;
        const double dy = y + top - where.y;
        const double d = dx * dx + dy * dy;
        if (d < best) {
            selected = b;
            best = d;
            grabOffset = static_cast<int32_t>(x + left - where.x);
        }
    }
    if (selected != before)
        setDirty(true);
}

// Chooses what the drag edits from the buttons held at its start. Shift, Alt or the right button
// select the Q pair; otherwise a band whose type parameter is set drags the shelf pair with y as
// gain, and any other band drags the normal pair. It then takes focus, opens one gesture per
// distinct parameter (the bell's Q pair is a single parameter), and records the start point, the
// band's gain and the buttons for followButtons.
void EQGraph::beginDrag(const CPoint& where, CButtonState buttons) {
    qMode = (buttons & (kShift | kAlt | kRButton)) != 0;
    yIsGain = inRange(selected) ? kGainY[selected] : -1;
    pairs = normalPair(selected);
    const int32_t type = typeParameter(selected);
    if (type != 0 && parameterValue(type) != 0.0f) {
        pairs = shelfPair(selected);
        yIsGain = 1;
    }
    if (qMode)
        pairs = qPair(selected);
    if (CFrame* frame = getFrame(); frame && frame->getFocusView() != this)
        frame->setFocusView(this);
    beginParameterEdit(pairs.x);
    if (pairs.y != pairs.x)
        beginParameterEdit(pairs.y);
    lastPoint = where;
    const EQ* eq = band(selected);
    startGain = eq ? eq->getGain() : 0.0f;
    dragging = true;
    dragButtons = buttons;
}

// Closes the gestures that beginDrag opened, read again from pairs, so pairs must not change
// between the two calls.
void EQGraph::endDrag() {
    dragging = false;
    endParameterEdit(pairs.x);
    if (pairs.y != pairs.x)
        endParameterEdit(pairs.y);
}

// A click counts with the left button, or with Alt or the right button alone. On a handle, a plain
// click starts a drag. Control or a double click resets the band with Alt (frequency, its partner
// and Q to their defaults); without Alt it toggles the switch, or with Shift the type, when the
// band has one. On empty space, a double click changes page when pageTag is set.
CMouseEventResult EQGraph::onMouseDown(const CPoint& where, CButtonState buttons) {
    if (dragging)
        return kMouseEventHandled;
    const bool q = (buttons & (kAlt | kRButton)) != 0;
    if (!q && !(buttons & kLButton))
        return kMouseEventNotHandled;
    hover(where);
    if (selected >= 0) {
        if (!(buttons & (kControl | kDoubleClick))) {
            beginDrag(where, buttons);
            shiftSeen = (buttons & kShift) != 0;
            setCursorShown(false, false);
            // With no motion yet, the frequency comes from the column under the handle and the
            // gain stays at startGain.
            return onMouseMoved(where, buttons);
        }
        if (buttons & kAlt) {
            for (const int32_t index : {normalPair(selected).x, normalPair(selected).y, qPair(selected).x})
                if (index > 0 && effect)
                    clickEdit(index, effect->getDefaultValue(index));
        } else {
            const int32_t index = (buttons & kShift) ? typeParameter(selected) : switchParameter(selected);
            // A band without that switch or type stops here, with no tag change and no redraw.
            if (index <= 0)
                return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
            toggleSwitch(index);
        }
        setTag(ownTag);
        setDirty(true);
    } else if ((buttons & kDoubleClick) && pageTag > 0) {
        sendPageChange();
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// With no button held, or outside a drag, a move only updates the hover. During a drag, a change
// of buttons restarts the drag through followButtons. Once Shift has been seen, the frequency
// stops following the pointer for the rest of the drag.
CMouseEventResult EQGraph::onMouseMoved(const CPoint& where, CButtonState buttons) {
    if (!(buttons & (kLButton | kRButton)) || !dragging) {
        hover(where);
        return kMouseEventHandled;
    }
    followButtons(where, buttons);
    if (buttons & kShift)
        shiftSeen = true;
    refreshRange();
    // f is the frequency of the column the handle would occupy, at least 20 Hz. g adds the
    // vertical motion since the last event to the running gain, with the view's height counting as
    // 2·range dB. Example: height 200, range 24, 50 pixels up gives +12 dB.
    const double f = std::max(kMinimumFrequency, columnFrequency(static_cast<double>(grabOffset) + where.x - left));
    const float g = startGain + static_cast<float>(lastPoint.y - where.y) / height * 2.0f * range;
    // Q drags are relative: moving the full width to the right, or the full height upward, adds
    // 1.5 to the normalised value.
    if (qMode) {
        if (pairs.x > 0)
            editParameter(pairs.x, parameterValue(pairs.x) + (where.x - lastPoint.x) * 1.5f / width);
        if (pairs.y > 0)
            editParameter(pairs.y, parameterValue(pairs.y) - (where.y - lastPoint.y) * 1.5f / height);
    } else if (effect) {
        if (!shiftSeen && pairs.x > 0)
            editParameter(pairs.x, effect->realToNormalised(pairs.x, static_cast<float>(std::min(f, fmax))));
        // A gain on y is absolute and comes from g; any other y parameter moves by its normalised
        // value, with downward motion adding and the full height counting as 1.
        if (pairs.y > 0) {
            if (yIsGain == 1)
                editParameter(pairs.y, effect->realToNormalised(pairs.y, g));
            else
                editParameter(pairs.y, parameterValue(pairs.y) + static_cast<float>(where.y - lastPoint.y) / height);
        }
    }
    // After the step the own tag comes back; lastPoint and startGain carry the motion over to the
    // next event.
    finishEdits();
    lastPoint = where;
    startGain = g;
    return kMouseEventHandled;
}

// Ends any drag, clears the selection and shows the cursor again; the read-out and the enlarged
// handle disappear on the next draw.
CMouseEventResult EQGraph::onMouseUp(const CPoint& where, CButtonState buttons) {
    if (selected >= 0 && dragging)
        endDrag();
    selected = -1;
    setCursorShown(true, false);
    setDirty(true);
    return kMouseEventHandled;
}

// Only the bell's Q, through kWheel, turns. The wheel opens a Q-mode drag on the handle under the
// pointer, edits, and closes the drag within one event; over any other band it opens gestures on
// no parameter and edits nothing. Each unit of distance, times wheelInc, moves the value by 1.5 /
// height, a tenth of that with Shift, and a positive distance lowers it.
bool EQGraph::onWheel(const CPoint& where, float distance, CButtonState buttons) {
    hover(where);
    if (selected < 0 || dragging)
        return true;
    beginDrag(where, kLButton | kAlt);
    const int32_t wheel = kWheel[selected];
    if (wheel > 0 && std::isfinite(distance)) {
        const float step = distance * ((buttons & kShift) ? 0.1f : 1.0f) * wheelInc * 1.5f / height;
        editParameter(wheel, parameterValue(wheel) - step);
        finishEdits();
    }
    endDrag();
    return true;
}
