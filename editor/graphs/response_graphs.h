#pragma once
// The two small graphs of the main page. DynamicResponse: the static transfer curve of the first
// detector, input across and output upwards, both -80 to 0 dB, over the unity diagonal with the
// threshold marked; dragging sets the knee (across) and the analogue knee (down). TimeResponse:
// the step response of the timing section (display only). Values that are not numbers draw at
// the floor of the graph.
#include "editor/graphs/graph_control.h"
#include "editor_framework/ncontrol_mouse.h"

#include <cstdint>
#include <vector>

class CDIB;

class DynamicResponse : public GraphControl, public nControlMouse {
public:
    DynamicResponse(const CRect& size, CControlListener* listener, int32_t tag, Plug* effect);
    DynamicResponse(const DynamicResponse& other);
    DynamicResponse& operator=(const DynamicResponse&) = delete;
    ~DynamicResponse() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;
    // Threshold to hysteresis and the expander offset change the curve.
    void parameterChanged(int32_t tag) override;

    // The input level in dB of column i of a graph w pixels wide.
    static float columnInputDb(int32_t i, int32_t w);
    // The row (0 top, h bottom) of an output level in dB; not a number gives the bottom.
    static float outputRow(double outputDb, int32_t h);

private:
    CDIB* working;
    CPoint lastPoint;
    bool dragging = false;
};

class TimeResponse : public GraphControl {
public:
    TimeResponse(const CRect& size, CControlListener* listener, int32_t tag, Plug* effect);
    TimeResponse(const TimeResponse& other);
    TimeResponse& operator=(const TimeResponse&) = delete;
    ~TimeResponse() override;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;
    // Only the shape of the timing (curve law to coupling), not the times themselves.
    void parameterChanged(int32_t tag) override;

    // The row (0 top, h bottom) of a response value 0..1; not a number gives the bottom.
    static float valueRow(double value, int32_t h);

private:
    CDIB* working;
    std::vector<double> points;
};
