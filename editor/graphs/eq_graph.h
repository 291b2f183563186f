#pragma once
// The equaliser graph: a contiguous group of the engine's six filter bands (side-chain low band,
// high band and bell; main high-pass and low-pass; dry low-pass) as a frequency response over a
// log-frequency, dB grid: one filled curve per band, the summed curve in white, and a handle per
// band. Dragging a handle sets frequency and gain (or slope); Shift, Alt or the right button
// drag the Q; the wheel over the bell sets its Q; Control-click or a double click switches the
// band (Shift: its type), Alt with either resets it. A double click on empty space changes page
// (a thumbnail opens its page, the large graph returns to the first page).
//
// Curves come from each band's analogue prototype; magnitudes that are not numbers or not above
// zero draw at the floor of the grid.
#include "editor/graphs/handle_graph.h"

#include <cstdint>

class CDIB;
class EQ;

// A handle: a disc with a black ring (roundness 1) or a filled square of side 2r (roundness 0),
// in the colour at the opacity.
void drawHandle(CDIB& raster, float cx, float cy, float radius, int32_t red, int32_t green, int32_t blue, float opacity,
                float roundness);

class EQGraph : public HandleGraph {
public:
    static constexpr int32_t kBands = 6;
    struct Pair {
        int32_t x;
        int32_t y;
    };

    // Bands firstBand .. firstBand + numBands - 1 (kept within the six); pageTag and pageValue:
    // what a double click on empty space sends; font: the glyph strip (the cache keeps it).
    EQGraph(const CRect& size, CControlListener* listener, int32_t tag, Plug* effect, CDIB* font, int32_t firstBand,
            int32_t numBands, int32_t pageTag, int32_t pageValue);
    EQGraph(const EQGraph& other);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    bool onWheel(const CPoint& where, float distance, CButtonState buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;
    void parameterChanged(int32_t tag) override;

    void hover(const CPoint& where) override;
    void beginDrag(const CPoint& where, CButtonState buttons) override;
    void endDrag() override;

    // The parameter tables, by band; 0 = no parameter.
    static Pair normalPair(int32_t band);
    static Pair shelfPair(int32_t band);
    static Pair qPair(int32_t band);
    static int32_t switchParameter(int32_t band);
    static int32_t typeParameter(int32_t band);

    // Mapping of the current range (view coordinates).
    double frequencyToX(double hz) const;
    double columnFrequency(double column) const;
    double dbToY(double db) const;
    // The dB value a band magnitude draws as: magnitudes that are not finite positive numbers
    // give the floor of the grid.
    double magnitudeDb(double magnitude) const;
    // Where band's handle sits (view coordinates).
    void handlePosition(int32_t band, float& x, float& y) const;

    int32_t getSelectedBand() const { return selected; }
    double getMaximumFrequency() const { return fmax; }
    float getRange() const { return range; }

    static constexpr double kMinimumFrequency = 20.0;

private:
    EQ* band(int32_t index) const;
    void refreshRange();
    void buildGrid();
    void drawReadout();

    int32_t firstBand;
    int32_t endBand;
    double fmax = 22050.0;
    float lastHalfRate = 0.0f;
    float range = 24.0f;
    bool qMode = false;
    bool shiftSeen = false; // Shift was down at some moment of this drag: the frequency stays put
    int32_t yIsGain = -1;
    Pair pairs{0, 0};
    float startGain = 0.0f;
    int32_t grabOffset = 0;
};
