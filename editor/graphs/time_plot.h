#pragma once
// The scrolling history of the main page: input level (or the side-chain key), output level and
// gain of both channels, newest at the right edge, left channel upwards from the centre line and
// right channel downwards, gain hanging from the top and bottom edges. The level law puts the
// threshold on the two white lines and +24 dB on the outer blue ones, so what crosses the white
// lines is what the compressor acts on. Dragging in the middle four sixths sets the threshold,
// in the top and bottom sixths (where the gain is drawn) the ratio; towards the centre raises.
//
// The plot keeps no history of its own: each render reads the engine's rings afresh, through
// their atomic write positions. It stands still while the pointer rests on it.
#include "editor/graphs/graph_control.h"
#include "editor_framework/ncontrol_mouse.h"

#include <cstdint>

class CDIB;

class TimePlot : public GraphControl, public nControlMouse {
public:
    // overlay: drawn over the plot (the cache keeps it); may be null.
    TimePlot(const CRect& size, CControlListener* listener, int32_t tag, Plug* effect, CDIB* overlay);
    TimePlot(const TimePlot& other);
    TimePlot& operator=(const TimePlot&) = delete;
    ~TimePlot() override;

    void draw(CDrawContext* context) override;
    void invalid() override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseEntered(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseExited(const CPoint& where, CButtonState buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

    // Bit 0 hides the history; bits 1-2 input colour, 3-4 input opacity, 5-6 output colour,
    // 7-8 opacity of the horizontal lines (colours red, green, blue, white; opacities 100, 75,
    // 50, 25 %).
    virtual void setDisplayOptions(int32_t bits) { displayOptions = bits; }
    virtual void render();

    int32_t getDisplayOptions() const { return displayOptions; }
    bool isPointerOver() const { return pointerOver; }

    // Where a level shows, 0 (centre line) to 1 (outer edge of the level area), for a threshold
    // in dB: the threshold at 0.5, 16 (+24.08 dB) at 1. Not finite or negative levels show at 0.
    static float levelPosition(float level, double thresholdDb);
    // The parameter a press at view row y drags (height the view's height).
    static int32_t parameterOfZone(int32_t zone);

private:
    CDIB* working;
    CDIB* overlay;
    int32_t displayOptions = 0;
    bool renderRequested = true;
    bool pointerOver = false;
    int32_t dragZone = 0;
    int32_t lastDragY = 0;
    int32_t openGesture = -1; // the parameter whose gesture the current drag holds open
};
