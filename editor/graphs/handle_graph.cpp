/*
 * Implements what the handle graphs share: a working raster of the view's size to draw into, the
 * font strip, the page a double click sends, and click helpers that wrap a single edit in its own
 * gesture. hover, beginDrag and endDrag belong to the subclass; this code calls them on enter,
 * exit and button changes.
 */
#include "editor/graphs/handle_graph.h"

#include "core/plug.h"
#include "editor_framework/cdib.h"

HandleGraph::HandleGraph(const CRect& size, CControlListener* listener, int32_t tag, Plug* effect, CDIB* fontStrip,
                         int32_t pageTag, int32_t pageValue)
    : GraphControl(size, listener, tag, effect),
      pageTag(pageTag),
      pageValue(pageValue),
      font(fontStrip),
      working(new CDIB(size.width(), size.height())) {}

// A copy gets a working raster of its own, not the one of the view it was copied from.
HandleGraph::HandleGraph(const HandleGraph& other)
    : GraphControl(other),
      nControlMouse(other.hideMouse),
      pageTag(other.pageTag),
      pageValue(other.pageValue),
      font(other.font),
      working(new CDIB(other.width, other.height)) {}

// forget drops the reference to the raster the constructor made.
HandleGraph::~HandleGraph() { working->forget(); }

CMouseEventResult HandleGraph::onMouseEntered(const CPoint& where, CButtonState buttons) {
    hover(where);
    return kMouseEventHandled;
}

CMouseEventResult HandleGraph::onMouseExited(const CPoint& where, CButtonState buttons) {
    hover(where);
    return kMouseEventHandled;
}

// A change of buttons mid-drag closes the current gestures and opens new ones, so the subclass can
// choose its parameters again, for example switching to a Q drag when Alt goes down.
void HandleGraph::followButtons(const CPoint& where, CButtonState buttons) {
    if (buttons == dragButtons)
        return;
    endDrag();
    beginDrag(where, buttons);
}

void HandleGraph::clickEdit(int32_t index, float normalised) {
    if (index <= 0)
        return;
    beginParameterEdit(index);
    editParameter(index, normalised);
    endParameterEdit(index);
}

// Flips the real value: any nonzero value becomes 0, and zero becomes 1.
void HandleGraph::toggleSwitch(int32_t index) {
    if (!effect || index <= 0)
        return;
    const float real = effect->getParameterReal(index) != 0.0f ? 0.0f : 1.0f;
    clickEdit(index, effect->realToNormalised(index, real));
}

// For one listener call the control carries pageTag and pageValue. The value is written directly,
// and both tag and value are restored afterwards.
void HandleGraph::sendPageChange() {
    const float savedValue = value;
    setTag(pageTag);
    value = static_cast<float>(pageValue);
    if (listener)
        listener->valueChanged(this);
    value = savedValue;
    setTag(ownTag);
}
