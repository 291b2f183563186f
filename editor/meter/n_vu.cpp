/*
 * Draws the level meter from values the editor pushes in. setLevels cleans and stores the levels
 * and gains and raises the held values. draw lays rows of two prebuilt scale images into an
 * off-screen buffer, adds the gain bars, hold marks and read-outs, then copies the buffer to the
 * screen. rebuildScale paints ticks, labels and stripes over the parent's background, and runs
 * only after attached, setMode or setZoom set scaleDirty. levelToY and yToLevel map between linear
 * level and pixel row, using either a power curve topping out at 8 (about +18 dB) or, when zoomed,
 * a log2 window centred on unity.
 */
#include "editor/meter/n_vu.h"

#include "core/param_enum.h"
#include "editor_framework/cdib.h"
#include "platform/os/clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Colours are packed with red in bits 0-7, green in 8-15 and blue in 16-23, as rgb builds them, so
// kHoldColour is pure red.
constexpr int32_t kTickColour = 64 | (64 << 8) | (64 << 16);
constexpr int32_t kLabelColour = 160 | (160 << 8) | (160 << 16);
constexpr int32_t kStripeColour = 32 | (32 << 8) | (32 << 16);
constexpr int32_t kReadoutColour = 190 | (190 << 8) | (190 << 16);
constexpr int32_t kHoldColour = 255;
constexpr int32_t kClipHoldColour = 0xFFFFFF;

constexpr int32_t rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Gain bar pairs from the outside in, and the clip limiter's bar over the inner three.
constexpr int32_t kGainColours[4] = {rgb(88, 28, 16), rgb(136, 44, 25), rgb(162, 52, 30), rgb(162, 52, 30)};
constexpr int32_t kClipColours[4] = {0, rgb(138, 137, 136), rgb(214, 215, 161), rgb(255, 255, 255)};

// A level or gain the meter can draw: not finite (a host can feed anything) is the floor.
float finiteOr(float value, float floor) { return std::isfinite(value) ? value : floor; }

// Copies only when both images have pixels and share stride and height; otherwise the target keeps
// what it had.
void copyRaster(CDIB& to, const CDIB& from) {
    if (to.hasPixels() && from.hasPixels() && to.getStride() == from.getStride() && to.getHeight() == from.getHeight())
        std::memcpy(to.getPixels(), from.getPixels(), static_cast<std::size_t>(to.getStride()) * to.getHeight());
}

} // namespace

int32_t hsvToColour(double hue, double saturation, double value) {
    const auto pack = [](double r, double g, double b) {
        // Each channel is clamped to 0..1 and truncated, so 1.0 gives 255 and 0.5 gives 127.
        const auto c = [](double v) { return static_cast<int32_t>(std::clamp(v, 0.0, 1.0) * 255.0); };
        return c(r) | (c(g) << 8) | (c(b) << 16);
    };
    // A saturation that is zero, negative or NaN gives grey at the given value.
    if (!(saturation > 0.0))
        return pack(value, value, value);
    if (!std::isfinite(hue) || hue < 0.0)
        hue = 0.0;
    const double h = hue / 60.0;
    // The sector is capped at 5, so hue 360 gives sector 5 with f 1, which is red again. Hue 90
    // with s = v = 1 gives h 1.5, sector 1, f 0.5, q 0.5, which packs as red 127, green 255, blue
    // 0.
    const int sector = std::min(static_cast<int>(std::floor(h)), 5);
    const double f = h - sector;
    const double p = value * (1.0 - saturation);
    const double q = value * (1.0 - saturation * f);
    const double t = value * (1.0 - saturation * (1.0 - f));
    switch (sector) {
    case 0:
        return pack(value, t, p);
    case 1:
        return pack(q, value, p);
    case 2:
        return pack(p, value, t);
    case 3:
        return pack(p, q, value);
    case 4:
        return pack(t, p, value);
    default:
        return pack(value, p, q);
    }
}

// Every image has the view's full size. The bar gets the height minus kExtraHeight (24) rows,
// which are left for the margins and read-outs.
nVU::nVU(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontStrip)
    : CControl(size, listener, tag),
      zoomTag(kGUIVUZoom),
      viewWidth(size.width()),
      barHeight(size.height() - kExtraHeight),
      backgroundCopy(new CDIB(size.width(), size.height())),
      unlit(new CDIB(size.width(), size.height())),
      lit(new CDIB(size.width(), size.height())),
      buffer(new CDIB(size.width(), size.height())),
      font(fontStrip) {
    // With the expiry at now, the holds restart on the first draw after the next whole second.
    holdExpiry = nowSeconds();
    // setMode(0) picks the full-scale curve and derives silenceFloor from barHeight, which is
    // already set.
    setMode(0);
}

// Only the background raster is copied. scaleDirty is forced so that the copy paints its own unlit
// and lit images on its first draw.
nVU::nVU(const nVU& other)
    : CControl(other),
      levelLeft(other.levelLeft),
      levelRight(other.levelRight),
      gainLeft(other.gainLeft),
      gainRight(other.gainRight),
      clipGain(other.clipGain),
      peakLeft(other.peakLeft),
      peakRight(other.peakRight),
      gainHoldLeft(other.gainHoldLeft),
      gainHoldRight(other.gainHoldRight),
      clipHold(other.clipHold),
      channels(other.channels),
      holdExpiry(other.holdExpiry),
      modeBits(other.modeBits),
      scaleOffset(other.scaleOffset),
      peakMode(other.peakMode),
      scaleExponent(other.scaleExponent),
      silenceFloor(other.silenceFloor),
      zoomRange(other.zoomRange),
      zoomed(other.zoomed),
      scaleDirty(true),
      zoomTag(other.zoomTag),
      viewWidth(other.viewWidth),
      barHeight(other.barHeight),
      backgroundCopy(new CDIB(other.backgroundCopy->getWidth(), other.backgroundCopy->getHeight())),
      unlit(new CDIB(other.unlit->getWidth(), other.unlit->getHeight())),
      lit(new CDIB(other.lit->getWidth(), other.lit->getHeight())),
      buffer(new CDIB(other.buffer->getWidth(), other.buffer->getHeight())),
      font(other.font) {
    copyRaster(*backgroundCopy, *other.backgroundCopy);
}

// The four images are owned here; the font strip is not released.
nVU::~nVU() {
    buffer->forget();
    lit->forget();
    unlit->forget();
    backgroundCopy->forget();
}

// Whole seconds: a hold set at any moment within second s expires at s+5, and draw clears it only
// once the clock reads s+6, so a hold lasts more than 5 and at most 6 seconds.
uint64_t nVU::nowSeconds() { return tallowmere::os::monotonicMilliseconds() / 1000; }

bool nVU::attached(CView* parent) {
    const bool done = CControl::attached(parent);
    // The background is captured at attach time. Every scale is painted over it, so the scale must
    // be rebuilt.
    copyParentBackground(this, backgroundCopy);
    scaleDirty = true;
    return done;
}

bool nVU::isTypeOf(const char* type) const { return kitTypeIs(type, "nVU") || CControl::isTypeOf(type); }

CView* nVU::newCopy() const { return new nVU(*this); }

double nVU::levelToY(double x) const {
    const double h = barHeight;
    // Zero, negative, NaN or infinite levels land on the bar's bottom row (y = h).
    if (!(x > 0.0) || !std::isfinite(x))
        x = 0.0;
    if (zoomed) {
        // Unity sits at the middle. With zoomRange 4, level 2 gives 1/4 + 0.5 = 0.75, so y =
        // 0.25·h. Levels outside the window stick to the ends.
        const double c = std::clamp(std::log2(x) / zoomRange + 0.5, 0.0, 1.0);
        return h * (1.0 - c);
    }
    // Level 8 maps to the top. With exponent 5.4, unity gives (1/8)^(1/5.4) ≈ 0.68, so y ≈ 0.32·h.
    // Levels above 8 give negative y.
    return h * (1.0 - std::pow(x / 8.0, 1.0 / scaleExponent));
}

double nVU::yToLevel(double y) const {
    const double a = 1.0 - y / barHeight;
    if (zoomed)
        return std::pow(2.0, (std::clamp(a, 0.0, 1.0) - 0.5) * zoomRange);
    // At y = barHeight the level is 0, which scaleLabel prints as "-inf".
    return 8.0 * std::pow(a, scaleExponent);
}

int32_t nVU::rowOf(double level) const {
    // Levels above the top give negative offsets; far-away ones must not overflow the conversion.
    const double y = std::clamp(levelToY(level), -static_cast<double>(kTopMargin), static_cast<double>(barHeight));
    // Silence gives barHeight + kTopMargin. The lower clamp makes row 0 the highest possible row.
    return std::max(0, static_cast<int32_t>(y + kTopMargin));
}

int32_t nVU::markRow(double value) const {
    // Held values above the top sit on the bar's first row, not in the read-outs' margin.
    const double y = std::clamp(levelToY(value), 0.0, static_cast<double>(barHeight));
    // A hold of 0 sits on the bar's bottom row, barHeight + kTopMargin.
    return static_cast<int32_t>(y + kTopMargin);
}

void nVU::setMode(int32_t m) {
    static constexpr int32_t offsets[4] = {0, 12, 14, 20};
    static constexpr double exponents[4] = {5.4, 6.8, 7.2, 6.7};
    modeBits = m;
    // Only bits 0-1 index the tables, so any mode value picks a valid entry.
    scaleOffset = offsets[m & 3];
    scaleExponent = exponents[m & 3];
    // The lowest labelled line of the unzoomed scale. The core's smoothed level falls towards 0
    // but can settle a few units of the last place above it (around -300 dB), which would read
    // as such a number and light the bottom stripe for ever.
    const int32_t lowestLine = barHeight / 15 * 15;
    // For barHeight 100, lowestLine is 90 and the floor is 8·0.1^5.4 ≈ 3.2e-5, about -90 dB. A bar
    // with no height gets a floor of 0.
    silenceFloor =
        barHeight > 0 ? 8.0 * std::pow(1.0 - static_cast<double>(lowestLine) / barHeight, scaleExponent) : 0.0;
    // peakMode 1 keeps holds until a click, and 2 hides the marks; draw tests only those two
    // values.
    peakMode = (m >> 2) & 3;
    // This gives 2, 4, 6 or 8 in log2 units: the zoomed window spans that many factors of two,
    // half above unity and half below.
    zoomRange = 2.0 * (((m >> 4) & 3) + 1);
    scaleDirty = true;
    setDirty(true);
}

void nVU::setZoom(bool z) {
    zoomed = z;
    scaleDirty = true;
    setDirty(true);
}

void nVU::setLevels(float inLevelLeft, float inLevelRight, float inGainLeft, float inGainRight, int32_t inChannels,
                    float inClipGain) {
    // Below the scale's lowest line a level is silence: no bar, and the read-out says "-inf".
    const auto shownLevel = [this](float in) {
        const float v = std::max(finiteOr(in, 0.0f), 0.0f);
        return v < silenceFloor ? 0.0f : v;
    };
    levelLeft = shownLevel(inLevelLeft);
    levelRight = shownLevel(inLevelRight);
    // A gain that is not finite counts as 1, no change; a negative gain counts as 0.
    gainLeft = std::max(finiteOr(inGainLeft, 1.0f), 0.0f);
    gainRight = std::max(finiteOr(inGainRight, 1.0f), 0.0f);
    channels = inChannels;
    clipGain = std::max(finiteOr(inClipGain, 1.0f), 0.0f);

    bool held = false;
    // Peaks only rise here; they fall only in restartHolds.
    const auto holdPeak = [&](float level, float& peak) {
        if (level > peak) {
            peak = level;
            held = true;
        }
    };
    const auto holdGain = [&](float gain, float& hold) {
        // Each hold keeps the furthest excursion from unity in its direction. Gain 0.5 followed by
        // 0.7 keeps 0.5, and a gain of exactly 1 never moves a hold.
        if ((gain < 1.0f && gain < hold) || (gain > 1.0f && gain > hold)) {
            hold = gain;
            held = true;
        }
    };
    holdPeak(levelLeft, peakLeft);
    holdPeak(levelRight, peakRight);
    holdGain(gainLeft, gainHoldLeft);
    holdGain(gainRight, gainHoldRight);
    holdGain(clipGain, clipHold);
    // Any new hold pushes the shared expiry five seconds ahead for every hold.
    if (held)
        holdExpiry = nowSeconds() + kHoldSeconds;
    setDirty(true);
}

void nVU::restartHolds() {
    // Holds take the current values, so a peak at 0.9 with the level now at 0.2 drops to 0.2.
    peakLeft = levelLeft;
    peakRight = levelRight;
    gainHoldLeft = gainLeft;
    gainHoldRight = gainRight;
    clipHold = clipGain;
}

// Level 0 reads "-inf". Otherwise it is dB plus the offset with one decimal: 1.0 at offset 14
// reads "14.0", and 0.5 at offset 0 reads "-6.0".
void nVU::formatReadout(double value, double offset, char* text, int size) {
    if (value == 0.0)
        std::snprintf(text, size, "-inf");
    else
        std::snprintf(text, size, "%.1f", 20.0 * std::log10(value) + offset);
}

void nVU::scaleLabel(int32_t t, char* text, int size) const {
    const double v = yToLevel(t);
    if (v == 0.0) {
        std::snprintf(text, size, "-inf");
        return;
    }
    // The K offset applies only to the unzoomed scale. Adding 0.5 before floor rounds halves
    // upward, so -5.5 dB prints as "-5".
    const double offset = zoomed ? 0.0 : scaleOffset;
    std::snprintf(text, size, "%2.0f", std::floor(20.0 * std::log10(v) + offset + 0.5));
}

void nVU::drawText(const char* text, int32_t x, int32_t y, int32_t colour) {
    font.drawText(*buffer, x, y, text, colour, 1.0f);
}

void nVU::rebuildScale() {
    scaleDirty = false;
    copyRaster(*unlit, *backgroundCopy);
    const int32_t w = viewWidth;
    const int32_t h = barHeight;
    // The centre of the view without its right margin; ticks and labels are laid out around it.
    const int32_t middle = (w - kRightMargin) / 2;
    const int32_t scaleLeft = 33;
    const int32_t scaleRight = w - 43;

    // Minor ticks go every 3 pixels. With steps of 3, t % 5 is 0 only on multiples of 15, the
    // labelled rows, which are skipped here. Rows where t % 5 is 1 or 4 leave a gap of 7 on each
    // side of the middle, and the others a gap of 9.
    for (int32_t t = 0; t <= h; t += 3) {
        if (t % 5 == 0)
            continue;
        const int32_t length = (t % 5 == 1 || t % 5 == 4) ? 7 : 9;
        unlit->drawLine(scaleLeft, t + 12, middle - length, t + 12, kTickColour);
        unlit->drawLine(middle + length + 1, t + 12, scaleRight, t + 12, kTickColour);
    }
    // Every 15 pixels a label is centred in the width without the right margin and drawn 4 rows
    // above its line. The line stops 2 pixels before the label and resumes 1 pixel after it.
    for (int32_t t = 0; t <= h; t += 15) {
        char label[16];
        scaleLabel(t, label, sizeof label);
        const int32_t labelWidth = font.textWidth(label);
        const int32_t x = (w - kRightMargin - labelWidth) / 2;
        font.drawText(*unlit, x, t + 8, label, kLabelColour, 1.0f);
        unlit->drawLine(scaleLeft, t + 12, x - 2, t + 12, kTickColour);
        unlit->drawLine(x + labelWidth + 1, t + 12, scaleRight, t + 12, kTickColour);
    }

    // lit copies unlit before any stripe is drawn, so the two images differ only in the bar
    // stripes.
    copyRaster(*lit, *unlit);
    for (int32_t i = 0; i < h; i += 2) {
        // Every second row gets a stripe. The hue runs from 0 (red) at the top towards 180 (cyan)
        // at the bottom on the lit image, and dark grey on the unlit one.
        const int32_t colour = hsvToColour(i * 180.0 / h, 1.0, 1.0);
        for (const int32_t x0 : {0, w - 28}) {
            unlit->drawLine(x0, kTopMargin + i, x0 + kBarWidth, kTopMargin + i, kStripeColour);
            lit->drawLine(x0, kTopMargin + i, x0 + kBarWidth, kTopMargin + i, colour);
        }
    }
}

void nVU::copyRows(const CDIB& from, int32_t firstRow, int32_t endRow, int32_t firstColumn, int32_t endColumn) {
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, buffer->getHeight());
    firstColumn = std::max(firstColumn, 0);
    endColumn = std::min(endColumn, buffer->getWidth());
    // Clipped ranges that come out empty copy nothing: empty rows fail the loop test, and empty
    // columns fail this check.
    if (!buffer->hasPixels() || !from.hasPixels() || firstColumn >= endColumn)
        return;
    const std::size_t bytes = static_cast<std::size_t>(endColumn - firstColumn) * 4;
    // Pixels are 4 bytes, and each image's rows are addressed through that image's own stride.
    for (int32_t r = firstRow; r < endRow; ++r)
        std::memcpy(buffer->getPixels() + r * buffer->getStride() + firstColumn * 4,
                    from.getPixels() + r * from.getStride() + firstColumn * 4, bytes);
}

void nVU::draw(CDrawContext* context) {
    if (scaleDirty)
        rebuildScale();
    // With peakMode 1, holds last until a left click.
    if (peakMode != 1 && nowSeconds() > holdExpiry)
        restartHolds();
    // In mono the right half mirrors the left; the clip gain is shared anyway.
    if (channels == 1) {
        levelRight = levelLeft;
        peakRight = peakLeft;
        gainRight = gainLeft;
        gainHoldRight = gainHoldLeft;
    }
    const int32_t w = viewWidth;
    const int32_t viewHeight = buffer->getHeight();

    // Level bars: unlit above the level, lit from it down.
    const int32_t yL = rowOf(levelLeft);
    const int32_t yR = rowOf(levelRight);
    // Above the level row comes from unlit, and from that row down from lit, for each half.
    // Together the four copies rewrite every pixel of the buffer, which erases the previous
    // frame's lines and texts.
    copyRows(*unlit, 0, yL, 0, w / 2);
    copyRows(*lit, yL, viewHeight, 0, w / 2);
    copyRows(*unlit, 0, yR, w / 2, w);
    copyRows(*lit, yR, viewHeight, w / 2, w);

    // Gain bars from the unity line: reduction hangs down, gain above 1 rises.
    const int32_t y1 = rowOf(1.0);
    const int32_t gL = rowOf(gainLeft);
    const int32_t gR = rowOf(gainRight);
    const int32_t yC = rowOf(clipGain);
    // k runs from the outside in: columns 22 and 29 first, then 25 and 26 last, and the mirrored
    // columns on the right. The clip bar covers only the inner three pairs, and only when it
    // leaves the unity row.
    for (int32_t k = 0; k < 4; ++k) {
        buffer->drawLine(22 + k, y1, 22 + k, gL, kGainColours[k]);
        buffer->drawLine(29 - k, y1, 29 - k, gL, kGainColours[k]);
        buffer->drawLine(w - 32 - k, y1, w - 32 - k, gR, kGainColours[k]);
        buffer->drawLine(w - 39 + k, y1, w - 39 + k, gR, kGainColours[k]);
        if (k >= 1 && yC != y1) {
            buffer->drawLine(22 + k, y1, 22 + k, yC, kClipColours[k]);
            buffer->drawLine(29 - k, y1, 29 - k, yC, kClipColours[k]);
            buffer->drawLine(w - 32 - k, y1, w - 32 - k, yC, kClipColours[k]);
            buffer->drawLine(w - 39 + k, y1, w - 39 + k, yC, kClipColours[k]);
        }
    }

    if (peakMode != 2) {
        const int32_t pL = markRow(peakLeft);
        const int32_t pR = markRow(peakRight);
        buffer->drawLine(0, pL, kBarWidth, pL, kHoldColour);
        buffer->drawLine(w - 28, pR, w - kRightMargin, pR, kHoldColour);
        const int32_t hL = markRow(gainHoldLeft);
        const int32_t hR = markRow(gainHoldRight);
        buffer->drawLine(22, hL, 29, hL, kHoldColour);
        buffer->drawLine(w - 32, hR, w - 39, hR, kHoldColour);
        // The white clip mark is drawn only while the hold differs from the current clip gain.
        if (clipHold != clipGain) {
            const int32_t hC = markRow(clipHold);
            buffer->drawLine(22, hC, 29, hC, kClipHoldColour);
            buffer->drawLine(w - 32, hC, w - 39, hC, kClipHoldColour);
        }
    }

    char text[32];
    // Peak read-outs go under the bars with the K offset, and gain holds go along the top without
    // it. The left text is centred on x 9 but never starts left of 0; the right one is centred on
    // w-19 but never passes the right margin.
    formatReadout(peakLeft, scaleOffset, text, sizeof text);
    drawText(text, std::max(0, 9 - font.textWidth(text) / 2), barHeight + 14, kReadoutColour);
    formatReadout(peakRight, scaleOffset, text, sizeof text);
    int32_t width = font.textWidth(text);
    int32_t x = w - 19 - width / 2;
    if (x + width > w - kRightMargin)
        x = w - kRightMargin - width;
    drawText(text, x, barHeight + 14, kReadoutColour);
    formatReadout(gainHoldLeft, 0.0, text, sizeof text);
    drawText(text, 24 - font.textWidth(text) / 2, 2, kReadoutColour);
    formatReadout(gainHoldRight, 0.0, text, sizeof text);
    drawText(text, w - 34 - font.textWidth(text) / 2, 2, kReadoutColour);

    // Without a context the buffer is still built; only the copy to the screen is skipped.
    if (context)
        buffer->draw(context, size);
    setDirty(false);
}

CMouseEventResult nVU::onMouseDown(const CPoint& where, CButtonState buttons) {
    if (buttons & kLButton)
        restartHolds();
    // The listener reads tag and value from this control, so both are swapped for the zoom tag and
    // 1 or 0 during the call and then restored. A press can both restart holds and toggle the
    // zoom.
    if (buttons & (kRButton | kApple | kDoubleClick)) {
        const int32_t savedTag = tag;
        const float savedValue = value;
        tag = zoomTag;
        setZoom(!zoomed);
        value = zoomed ? 1.0f : 0.0f;
        if (listener)
            listener->valueChanged(this);
        value = savedValue;
        tag = savedTag;
    }
    setDirty(true);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}
