/*
 * Draws the editor's pop-up menus from bitmaps. The image is chosen by the menu's value and by
 * whether the frame's focus view is the menu, which stands for the open state. SOptionMenu can
 * also send a second tag on a right click.
 */
#include "editor/menus/option_menus.h"

#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cframe.h"

#include <cmath>
#include <string>
#include <string_view>

namespace {

bool menuHasFocus(const CView& menu) {
    const CFrame* frame = menu.getFrame();
    return frame && frame->getFocusView() == &menu;
}

} // namespace

SOptionMenu::SOptionMenu(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                         int32_t altTag, int32_t style)
    : COptionMenu(size, listener, tag, background, nullptr, style),
      altTag(altTag) {}

void SOptionMenu::draw(CDrawContext* context) {
    if (pBackground) {
        // A value of 2.7 shows entry 2, at y = 2 * height; NaN, or any value at or below 0, shows
        // entry 0.
        const float index = std::isfinite(value) && value > 0 ? std::trunc(value) : 0.0f;
        // The right half is used only when the bitmap is wider than the view.
        const CCoord x = menuHasFocus(*this) && getWidth() < pBackground->getWidth() ? getWidth() : 0;
        pBackground->draw(context, size, CPoint(x, getHeight() * static_cast<CCoord>(index)));
    }
    setDirty(false);
}

CMouseEventResult SOptionMenu::onMouseDown(const CPoint& where, CButtonState buttons) {
    if ((buttons & (kRButton | kApple)) && altTag != -1 && altTag != 0) {
        // The tag is swapped only for the call, so the listener reads altTag from the control, and
        // later events see the menu's own tag again.
        const int32_t ownTag = tag;
        tag = altTag;
        if (listener)
            listener->valueChanged(this);
        tag = ownTag;
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return COptionMenu::onMouseDown(where, buttons);
}

bool SOptionMenu::isTypeOf(const char* type) const {
    return kitTypeIs(type, "SOptionMenu") || COptionMenu::isTypeOf(type);
}

CopyToMenu::CopyToMenu(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, int32_t style)
    : COptionMenu(size, listener, tag, background, nullptr, style) {}

void CopyToMenu::draw(CDrawContext* context) {
    if (pBackground)
        pBackground->draw(context, size, CPoint(0, menuHasFocus(*this) ? getHeight() : 0));
    setDirty(false);
}

bool CopyToMenu::isTypeOf(const char* type) const {
    return kitTypeIs(type, "CopyToMenu") || COptionMenu::isTypeOf(type);
}

void fillMenuFromText(COptionMenu* menu, const char* text) {
    if (!menu || !text)
        return;
    std::string_view rest(text);
    while (true) {
        // The separator is a backslash followed by n, not a newline character. A text A\nB\n
        // written with literal backslashes gives "A", "B" and an empty entry; an empty text gives
        // one empty entry.
        const std::size_t separator = rest.find("\\n");
        const std::string part(rest.substr(0, std::min<std::size_t>(separator, 255)));
        menu->addEntry(part.c_str());
        if (separator == std::string_view::npos)
            break;
        rest.remove_prefix(separator + 2);
    }
}
