#pragma once
// What the setup and mod-save windows draw alike: the tab strip, buttons and texts, in the kit's
// small font, at points relative to the window's top-left corner.
#include "platform/vstgui/cdraw_context.h"

#include <cstdint>

namespace windowdraw {

// Button face: white when lit, else translucent grey; label dark red when lit, else black.
inline constexpr CColor kButtonFill = {128, 128, 128, 128};
inline constexpr CColor kLitLabel = {93, 26, 33, 255};

// The box (x, y)-(x + w, y + h) with a one-pixel black frame and its label centred on x + w / 2 at
// the baseline y + baseline; origin is the window's top-left corner.
void drawButton(CDrawContext* context, const CPoint& origin, CCoord x, CCoord y, CCoord w, CCoord h, CCoord baseline,
                const char* label, bool lit);
// Black text from a baseline point.
void drawText(CDrawContext* context, const CPoint& origin, CCoord x, CCoord y, const char* text);
// The tab of `count` side by side in the strip along the top eighth of a window under a point
// (window coordinates: 0, 0 is its top-left corner); -1 below or above the strip.
int32_t tabAt(CCoord x, CCoord y, CCoord width, CCoord height, int32_t count);
// White lines between the tabs and under every tab but the selected one; titles centred.
void drawTabs(CDrawContext* context, const CRect& window, const char* const* titles, int32_t count, int32_t selected);

} // namespace windowdraw
