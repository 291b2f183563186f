#pragma once
// The title of a detail page and a menu of every page: it draws the page's title from the title
// strip (one 15-pixel title per detail page) and, when clicked, offers the 13 pages; choosing one
// sends its number with the view's tag (the page parameter), so the editor shows that page.
#include "platform/vstgui/coption_menu.h"

class CDIB;

class nPageLabel : public COptionMenu {
public:
    static constexpr int32_t kPageCount = 13;
    static constexpr int32_t kTitleHeight = 15;
    static const char* const kPageNames[kPageCount];

    nPageLabel(const CRect& size, CControlListener* listener, int32_t tag, CDIB* titleStrip);

    // The title of the page the value names (page 1 shows the first title); nothing else.
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

    const CRect& getTitleRect() const { return titleRect; }

private:
    CDIB* titleStrip; // owned by the bitmap cache
    CRect titleRect;
};
