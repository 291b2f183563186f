#pragma once
// The editor's bitmap-faced pop-up menus: SOptionMenu (one image per entry, stacked; a right click
// sends a second tag when it has one: the A-H menu swaps compare rows, the listen menu just opens)
// and CopyToMenu (a normal and a pressed image; choosing row i copies the settings into it).
// fillMenuFromText adds the entries a layout attribute lists.
#include "platform/vstgui/coption_menu.h"

#include <cstdint>

class SOptionMenu : public COptionMenu {
public:
    // altTag: the tag a right click sends instead of opening the menu; -1 (or 0) for none.
    SOptionMenu(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, int32_t altTag,
                int32_t style = kCheckStyle);

    // The entry's image; while the pop-up is open, from the right half of a bitmap twice as wide.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;

    int32_t getAltTag() const { return altTag; }
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new SOptionMenu(*this); }

private:
    int32_t altTag;
};

class CopyToMenu : public COptionMenu {
public:
    CopyToMenu(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, int32_t style = 0);

    // The lower (pressed) image while the pop-up is open, else the upper one.
    void draw(CDrawContext* context) override;

    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new CopyToMenu(*this); }
};

// One entry per part of text between the two characters '\' 'n' (as layouts write them), each cut
// to 255 characters; a text ending in the separator adds an empty last entry. Nothing for null.
void fillMenuFromText(COptionMenu* menu, const char* text);
