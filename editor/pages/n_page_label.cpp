/*
 * Draws a detail page's title by picking one 15-pixel slice of the title strip from the menu's
 * value. The constructor fills the option menu with the 13 page names, so an entry's index is the
 * page number it sends. Drawing paints only that title and nothing of the menu's own look.
 */
#include "editor/pages/n_page_label.h"

#include "editor_framework/cdib.h"

#include <cmath>

const char* const nPageLabel::kPageNames[kPageCount] = {"Advanced",
                                                        "Sidechain EQ",
                                                        "Threshold",
                                                        "Ratio",
                                                        "Attack",
                                                        "Release",
                                                        "Auto-Release",
                                                        "Main EQ",
                                                        "Detector",
                                                        "Threshold/Ratio Shared",
                                                        "Attack/Release Shared",
                                                        "Transient Shaper/Clip Limiter",
                                                        "Global"};

nPageLabel::nPageLabel(const CRect& size, CControlListener* listener, int32_t tag, CDIB* titleStrip)
    : COptionMenu(size, listener, tag, nullptr, nullptr, 0),
      titleStrip(titleStrip) {
    const CCoord stripWidth = titleStrip ? titleStrip->getWidth() : 0;
    // The title sits 20 pixels right of and 23 pixels below the view's corner. It is one strip
    // width wide and 15 pixels high, the height of one title.
    titleRect = CRect(size.left + 20, size.top + 23, size.left + 20 + stripWidth, size.top + 38);
    for (const char* name : kPageNames)
        addEntry(name);
    setTransparency(true);
}

void nPageLabel::draw(CDrawContext* context) {
    // A non-finite value draws nothing, since it names no slice of the strip.
    if (titleStrip && std::isfinite(value)) {
        // Value 1 reads the strip from y 0 and value 3 from y 30. Value 0 gives -15 and fails the
        // range test below.
        const CCoord y = (static_cast<CCoord>(value) - 1) * kTitleHeight;
        // Page 0 (and anything outside the strip) has no title.
        if (y >= 0 && y + kTitleHeight <= titleStrip->getHeight())
            titleStrip->draw(context, titleRect, CPoint(0, y));
    }
    // The view is marked clean even when no title was drawn.
    setDirty(false);
}

bool nPageLabel::isTypeOf(const char* type) const {
    return kitTypeIs(type, "nPageLabel") || COptionMenu::isTypeOf(type);
}

CView* nPageLabel::newCopy() const { return new nPageLabel(*this); }
