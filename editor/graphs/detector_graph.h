#pragma once
// The stereo detector matrix as two handles: detector 1 in the left half, detector 2 in the right
// half. The distance from the centre line is the weight of the detector's own input channel, the
// height the weight of the other channel. A sum detector is a disc, a peak detector a square; a
// bypassed detector is dimmed. Dragging sets both weights (snapping to 50 %, Alt in quarters),
// a right or Control click switches sum and peak, a double click bypass, Alt with either resets
// the weights. A double click on empty space changes page.
#include "editor/graphs/handle_graph.h"

#include <cstdint>

class DetectorGraph : public HandleGraph {
public:
    struct Parameters {
        int32_t own;   // x: the weight of the detector's own channel
        int32_t cross; // y: the weight of the other channel
        int32_t bypass;
        int32_t type; // sum or peak
    };

    DetectorGraph(const CRect& size, CControlListener* listener, int32_t tag, Plug* effect, CDIB* font, int32_t pageTag,
                  int32_t pageValue);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;
    void parameterChanged(int32_t tag) override;

    void hover(const CPoint& where) override;
    void beginDrag(const CPoint& where, CButtonState buttons) override;
    void endDrag() override;

    static Parameters parametersOf(int32_t detector);
    // Handle of detector d (view coordinates, whole pixels).
    void handlePosition(int32_t detector, int32_t& x, int32_t& y) const;
    // "Self:<own> Other:<cross>" in dB, at most size - 1 characters.
    static void formatReadout(float own, float cross, char* text, int size);
    // Where a detector's read-out is drawn on graphs taller than 100 pixels (view coordinates):
    // "Self:..." over "Other:...", the lower line 12 pixels above the bottom, centred in the
    // detector's half.
    CRect readoutBox(int32_t detector) const;
    // A dragged weight: 50 % within 5 % of it, quarters with Alt, kept in 0..1.
    static float snapWeight(float v, bool quarters);

    int32_t getSelectedDetector() const { return selected; }

private:
    int32_t detectorCount() const;
    void buildGrid();
    void drawReadouts();
    void readoutLines(int32_t detector, char* self, char* other, int size) const;
    int32_t readoutLineX(int32_t detector, int32_t textWidth) const;

    static constexpr int32_t kReadoutRise = 12;
    static constexpr int32_t kReadoutLineHeight = 11;
};
