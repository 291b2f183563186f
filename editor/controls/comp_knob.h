#pragma once
// The product editor's knobs. CCompKnob shows one frame of a strip of 360 pictures (frame k: the
// pointer turned k degrees clockwise from straight up) for its value over a 270-degree arc, and is
// turned by dragging around its centre (circular: the value follows the pointer's angle), by the
// wheel, or reset to its default with Alt or Control and the left button. CCompKnobG can be
// greyed: it then shows one grey picture and lets clicks and the wheel pass. CCompKnobQ (ratio)
// drags linearly, 200 pixels of upward or rightward travel for the whole range (2000 with Shift),
// and snaps to its listed stops while Alt is held.
//
// The cursor is hidden while a knob is dragged and shown again where the drag began. A knob taken
// out of its frame mid-drag ends the drag's gesture, so the host never keeps a parameter locked.
#include "editor_framework/highlight_control.h"
#include "editor_framework/ncontrol_mouse.h"
#include "editor_framework/ngreyable.h"
#include "platform/vstgui/cknob.h"

#include <vector>

class CDIB;
class PlugBase;

class CCompKnob : public CKnob, public CHighlightControl, public nControlMouse {
public:
    static constexpr CCoord kFrameSize = 45; // each picture of the strip is 45 x 45

    CCompKnob(const CRect& size, CControlListener* listener, int32_t tag, CDIB* strip);
    ~CCompKnob() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    bool onWheel(const CPoint& where, float distance, CButtonState buttons) override;
    void looseFocus() override;
    bool removed(CView* parent) override;
    // Kept in 0..1; a value that is not a number is ignored.
    void setValue(float val) override;

    // The strip frame of a value: (value - 0.5) x 270 degrees truncated toward zero, negative
    // angles counted from 360. So 0 -> 225, 0.5 -> 0, 1 -> 135.
    static int32_t frameForValue(float value);

protected:
    // The start of a press: its gesture opens; a press that asks for the default (the kit's check)
    // sets it and closes the gesture again (false). Otherwise the drag starts at the point in the
    // circular mode over a 200-pixel range (true).
    bool beginPress(const CPoint& where, CButtonState buttons);
    // Marks the start of a drag (the cursor hides) when the press answered handled.
    CMouseEventResult startedDrag(CMouseEventResult result);

    CDIB* strip;
    bool dragging = false; // between a handled press and its release
};

class CCompKnobG : public CCompKnob, public nGreyable {
public:
    CCompKnobG(const CRect& size, CControlListener* listener, int32_t tag, CDIB* strip, CDIB* greyImage);
    ~CCompKnobG() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    bool onWheel(const CPoint& where, float distance, CButtonState buttons) override;
    void setGreyed(bool grey) override;

private:
    CDIB* greyImage;
};

class CCompKnobQ : public CCompKnob {
public:
    // stops: comma-separated ratios ("1,1.2,...,Inf,-1"); a ratio r stands for the real value
    // 1 - 1/r, "Inf" for 1, converted by the effect into normalised stops. Null gives no stops.
    CCompKnobQ(const CRect& size, CControlListener* listener, int32_t tag, CDIB* strip, const char* stops,
               PlugBase* effect);
    ~CCompKnobQ() override;

    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;

    const std::vector<float>& getStops() const { return stops; }
    // The stop nearest to the value (the earlier of two equally near ones); 0 without stops.
    float nearestStop(float value) const;

private:
    std::vector<float> stops;
};
