#pragma once
// What the equaliser and detector graphs share: handles that the pointer picks by hovering and
// drags, clicks that edit one parameter in a gesture of their own (a switch flipped, a default
// restored), and a double click on empty space that changes page (a thumbnail opens its page, the
// large graph returns to the first one). Each graph draws over a grid built once into the draw
// raster, in a working raster of the view's size, with text in the glyph font.
#include "editor/graphs/graph_control.h"
#include "editor_framework/glyph_font.h"
#include "editor_framework/ncontrol_mouse.h"

#include <cstdint>

class CDIB;

class HandleGraph : public GraphControl, public nControlMouse {
public:
    // pageTag and pageValue: what a double click on empty space sends; font: the glyph strip (the
    // cache keeps it).
    HandleGraph(const CRect& size, CControlListener* listener, int32_t tag, Plug* effect, CDIB* font, int32_t pageTag,
                int32_t pageValue);
    HandleGraph(const HandleGraph& other);
    HandleGraph& operator=(const HandleGraph&) = delete;
    ~HandleGraph() override;

    // Both pick the handle under the pointer.
    CMouseEventResult onMouseEntered(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseExited(const CPoint& where, CButtonState buttons) override;

    // The handle nearest the point within 10 pixels becomes the selection; dirty when it changed.
    virtual void hover(const CPoint& where) = 0;
    // The gestures of the parameters the selected handle drags open and close.
    virtual void beginDrag(const CPoint& where, CButtonState buttons) = 0;
    virtual void endDrag() = 0;

    bool isDragging() const { return dragging; }

protected:
    // A drag whose buttons changed since it began starts over with the new ones (their gestures
    // too).
    void followButtons(const CPoint& where, CButtonState buttons);
    // One parameter's edit in a gesture of its own; nothing for index 0.
    void clickEdit(int32_t index, float normalised);
    // A switch flipped by its real value: off becomes on and anything else off.
    void toggleSwitch(int32_t index);
    // The listener hears the page tag with the page value; the graph's own tag and value stay.
    void sendPageChange();

    int32_t pageTag;
    int32_t pageValue;
    bool gridBuilt = false;
    int32_t selected = -1;
    bool dragging = false;
    CButtonState dragButtons = 0;
    CPoint lastPoint;
    GlyphFont font;
    CDIB* working;
};
