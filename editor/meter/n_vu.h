#pragma once
// The editor's level meter: two output bars with a scale (full scale or a K-system offset), two
// gain bars hanging from the unity line (reduction down, gain up) with the clip limiter's gain
// inside them, held peaks with numeric read-outs, and a zoomed scale around 0 dB.
//
// It has no ballistics of its own: the editor hands it the core's smoothed levels on every
// refresh; the meter holds peaks on the monotonic clock and draws. The scale with its ticks,
// labels and coloured stripes is drawn once into two images (unlit and lit) and rebuilt only when
// the mode or the zoom changes; a refresh copies rows of those images and draws a few lines and
// texts. Levels and gains that are not finite numbers are shown at the floor of their scale (no
// level, no gain change); levels below the scale's lowest labelled line are shown as silence.
#include "editor_framework/glyph_font.h"
#include "platform/vstgui/ccontrol.h"

#include <cstdint>

class CDIB;

// Hue in degrees (red 0, green 120, blue 240), saturation and value in 0..1, to a colour with red
// in bits 0-7, green in 8-15 and blue in 16-23; saturation 0 gives grey.
int32_t hsvToColour(double hue, double saturation, double value);

class nVU : public CControl {
public:
    // font: the glyph-font strip (the bitmap cache keeps it).
    nVU(const CRect& size, CControlListener* listener, int32_t tag, CDIB* font);
    nVU(const nVU& other);
    nVU& operator=(const nVU&) = delete;
    ~nVU() override;

    void draw(CDrawContext* context) override;
    // Left: every peak and hold restarts from the current values (this clears the "until
    // clicked" holds). Right, Apple or double click: the zoom toggles and the listener hears of
    // it under the zoom tag (1 zoomed, 0 not).
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    bool attached(CView* parent) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

    // Pixel offset below the top margin of a level (0 at the top, bar height at the bottom), and
    // back.
    virtual double levelToY(double level) const;
    virtual double yToLevel(double y) const;
    virtual void rebuildScale();
    virtual void setZoom(bool zoomed);

    // The effect's output levels, gains (1 = no change), output count and clip-limiter gain.
    void setLevels(float levelLeft, float levelRight, float gainLeft, float gainRight, int32_t channels,
                   float clipGain);
    // Bits 0-1 scale (FS, K-12, K-14, K-20), 2-3 peak mode (5 s, until clicked, off), 4-5 zoom
    // range (6, 12, 18, 24 dB).
    void setMode(int32_t bits);

    static constexpr int32_t kBarWidth = 18;
    static constexpr int32_t kTickInset = 15;
    static constexpr int32_t kRightMargin = 10;
    static constexpr int32_t kTopMargin = 11;
    static constexpr int32_t kExtraHeight = 24;
    static constexpr int kHoldSeconds = 5;

    // For tests and the editor.
    int32_t getMode() const { return modeBits; }
    bool isZoomed() const { return zoomed; }
    int32_t getScaleOffset() const { return scaleOffset; }
    float getPeak(int channel) const { return channel == 0 ? peakLeft : peakRight; }
    float getGainHold(int channel) const { return channel == 0 ? gainHoldLeft : gainHoldRight; }
    float getClipHold() const { return clipHold; }
    int32_t getZoomTag() const { return zoomTag; }
    int32_t getBarHeight() const { return barHeight; }
    // The label text of scale line t (pixels below the top margin), as the scale draws it.
    void scaleLabel(int32_t t, char* text, int size) const;
    // The read-out texts as the meter draws them.
    static void formatReadout(double value, double offset, char* text, int size);

private:
    static uint64_t nowSeconds();
    void restartHolds();
    void copyRows(const CDIB& from, int32_t firstRow, int32_t endRow, int32_t firstColumn, int32_t endColumn);
    void drawText(const char* text, int32_t x, int32_t y, int32_t colour);
    // Truncated row of a level in the view (top margin added), never above the view.
    int32_t rowOf(double level) const;
    // Truncated row of a hold mark: never above the bar's first row.
    int32_t markRow(double value) const;

    float levelLeft = 0, levelRight = 0;
    float gainLeft = 1, gainRight = 1;
    float clipGain = 1;
    float peakLeft = 0, peakRight = 0;
    float gainHoldLeft = 1, gainHoldRight = 1;
    float clipHold = 1;
    int32_t channels = 2;
    uint64_t holdExpiry = 0;
    int32_t modeBits = 0;
    int32_t scaleOffset = 0;
    int32_t peakMode = 0;
    double scaleExponent = 5.4;
    double silenceFloor = 0; // levels below it are shown as 0
    double zoomRange = 2;
    bool zoomed = false;
    bool scaleDirty = true;
    int32_t zoomTag;
    int32_t viewWidth;
    int32_t barHeight;
    CDIB* backgroundCopy;
    CDIB* unlit;
    CDIB* lit;
    CDIB* buffer;
    GlyphFont font;
};
