#pragma once
// Host highlight and selection outlines for a control: each class that carries this mix-in calls
// drawHighlight at the end of its draw. The highlight is a one-pixel outline in the highlight
// colour; the selection adds an inner ring, both in the selection colour.
#include "platform/vstgui/ccolor.h"
#include "platform/vstgui/crect.h"

#include <cstdint>

class CDrawContext;

class CHighlightControl {
public:
    virtual ~CHighlightControl() = default;

    virtual void setHighlight(int16_t on, const CColor& colour);
    virtual void setSelection(int16_t on, const CColor& colour);
    // rect: the control's rectangle; the context's offset is added to every point.
    virtual void drawHighlight(CDrawContext* context, const CRect& rect);

    bool isHighlighted() const { return highlighted != 0; }
    bool isSelected() const { return selected != 0; }
    const CColor& getHighlightColour() const { return highlightColour; }
    const CColor& getSelectionColour() const { return selectionColour; }

    // The host's highlight palette: entry (colourIndex + 1) modulo 5, taken non-negative, of
    // black, red, blue, green, yellow (so -1 black, 0 red, 1 blue, 2 green, 3 yellow).
    static CColor highlightPaletteColour(int32_t colourIndex);
    // Cyan when bit 0 of the style is clear, magenta when it is set.
    static CColor selectionStyleColour(int32_t style);

protected:
    int16_t highlighted = 0;
    CColor highlightColour = kBlackCColor;
    int16_t selected = 0;
    CColor selectionColour = kBlackCColor;
};
