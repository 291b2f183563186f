/*
 * Implements a pop-up list control and the popup it opens. COptionMenu keeps titled entries, and
 * some of them hold a counted reference to a sub-menu. An accepted press opens an edit gesture and
 * adds a COptionMenuPopup, built on the frame's view size, to the frame as its modal view, while
 * the menu takes focus. The popup stacks one level for each open sub-menu, lays each level out in
 * columns, and tracks the hovered entry by mouse and arrow keys. It ends through popupFinished,
 * which removes the popup, sets the chosen menu's current entry, tells that menu's listener and
 * closes the gesture.
 */
#include "platform/vstgui/coption_menu.h"

#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cdraw_context.h"
#include "platform/vstgui/cframe.h"

#include <algorithm>
#include <cmath>

namespace {

// These are the fill and border colours of every popup level.
constexpr CColor kPopupBack = {240, 240, 240, 255};
constexpr CColor kPopupFrame = {128, 128, 128, 255};

} // namespace

COptionMenu::COptionMenu(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                         CBitmap* bgWhenClick, int32_t style)
    : CParamDisplay(size, background, style),
      bgWhenClick(bgWhenClick) {
    // Listener and tag are set here because the base constructor takes neither.
    this->listener = listener;
    this->tag = tag;
    // The pressed-look bitmap is held by reference until the destructor.
    if (bgWhenClick)
        bgWhenClick->remember();
    setFont(kNormalFontSmall);
}

COptionMenu::COptionMenu(const COptionMenu& other)
    : CParamDisplay(other),
      entries(other.entries),
      currentIndex(other.currentIndex),
      lastResult(other.lastResult),
      bgWhenClick(other.bgWhenClick),
      lastButton(other.lastButton) {
    // The copy shares the bitmap and the sub-menus, so it takes its own reference on each; the
    // popup and gesture state are not copied.
    if (bgWhenClick)
        bgWhenClick->remember();
    for (Entry& e : entries) {
        if (e.subMenu)
            e.subMenu->remember();
    }
}

COptionMenu::~COptionMenu() {
    // The popup refers back to this menu, so it is taken off the frame before anything else is
    // released.
    closePopup();
    removeAllEntry();
    if (bgWhenClick)
        bgWhenClick->forget();
}

bool COptionMenu::addEntry(const char* title, int32_t index) {
    Entry entry;
    // Titles are cut to 255 bytes, which leaves room for the terminator in the 256 bytes that
    // getEntry and getCurrent copy; a null title becomes empty.
    entry.title = title ? std::string(title).substr(0, 255) : std::string();
    // A negative or too large index appends. currentIndex is not moved, so inserting at or before
    // the current entry changes which title is current.
    if (index < 0 || index >= getNbEntries())
        entries.push_back(std::move(entry));
    else
        entries.insert(entries.begin() + index, std::move(entry));
    setDirty();
    return true;
}

bool COptionMenu::addEntry(COptionMenu* subMenu, const char* title) {
    if (!subMenu)
        return false;
    // A sub-menu entry always goes at the end, and the menu keeps its reference until
    // removeAllEntry.
    addEntry(title);
    subMenu->remember();
    entries.back().subMenu = subMenu;
    return true;
}

bool COptionMenu::removeAllEntry() {
    for (Entry& e : entries) {
        if (e.subMenu)
            e.subMenu->forget();
    }
    entries.clear();
    // No entry is current afterwards; value is left as it was.
    currentIndex = -1;
    setDirty();
    return true;
}

bool COptionMenu::getEntry(int32_t index, char* title) const {
    const char* t = getEntryTitle(index);
    if (!t)
        return false;
    if (title)
        copyKitText(title, t, 256);
    return true;
}

const char* COptionMenu::getEntryTitle(int32_t index) const {
    if (index < 0 || index >= getNbEntries())
        return nullptr;
    return entries[static_cast<std::size_t>(index)].title.c_str();
}

COptionMenu* COptionMenu::getSubMenu(int32_t index) const {
    if (index < 0 || index >= getNbEntries())
        return nullptr;
    return entries[static_cast<std::size_t>(index)].subMenu;
}

bool COptionMenu::isSeparator(int32_t index) const {
    const char* t = getEntryTitle(index);
    // A separator is a title of exactly "-" with no sub-menu.
    return t && t[0] == '-' && t[1] == 0 && !getSubMenu(index);
}

int32_t COptionMenu::getCurrent(char* title) const {
    if (title) {
        const char* t = getEntryTitle(currentIndex);
        // With no current entry, the copied title is empty.
        copyKitText(title, t ? t : "", 256);
    }
    return currentIndex;
}

bool COptionMenu::setCurrent(int32_t index) {
    if (index < 0 || index >= getNbEntries())
        return false;
    currentIndex = index;
    value = static_cast<float>(index);
    setDirty();
    return true;
}

void COptionMenu::setValue(float val) {
    // NaN, infinities and values outside 0 .. count - 1 are ignored. Other values are truncated to
    // an index while value keeps the fraction, so 2.7 selects entry 2. No redraw is requested.
    if (!std::isfinite(val) || val < 0 || val >= static_cast<float>(getNbEntries()))
        return;
    currentIndex = static_cast<int32_t>(val);
    value = val;
}

void COptionMenu::draw(CDrawContext* context) {
    const char* title = getEntryTitle(currentIndex);
    // While the popup is open, the pressed-look bitmap replaces the usual display, with the title
    // on top unless the style turns text or drawing off.
    if (popup && bgWhenClick) {
        bgWhenClick->draw(context, size, backOffset);
        if (title && !(style & (kNoTextStyle | kNoDrawStyle))) {
            context->setFont(font);
            context->setFontColor(fontColor);
            context->drawString(title, size, horiTxtAlign);
        }
        return;
    }
    drawText(context, title ? title : "");
}

CMouseEventResult COptionMenu::onMouseDown(const CPoint& where, CButtonState buttons) {
    lastButton = buttons;
    // The left button, the right button or the Mac control key opens the menu; other presses go on
    // to the views below.
    if (!(buttons & (kLButton | kRButton | kApple)))
        return kMouseEventNotHandled;
    // A second press while the gesture is open starts no new beginEdit, so each gesture gets one
    // endEdit, in popupFinished or in removed.
    if (!gestureOpen) {
        gestureOpen = true;
        beginEdit();
    }
    if (bgWhenClick)
        invalid();
    takeFocus();
    // The popup, now the modal view, receives the following mouse events, so this press asks for
    // none.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COptionMenu::takeFocus() {
    CFrame* frame = getFrame();
    if (popup || !frame)
        return;
    if (entries.empty()) {
        // An empty menu opens nothing but still ends the gesture that the press began.
        popupFinished(nullptr, -1);
        return;
    }
    // The popup takes a reference of its own besides the frame's, so it outlives its removal from
    // the frame until closePopup forgets it.
    popup = new COptionMenuPopup(frame->getViewSize(), *this);
    popup->remember(); // ours, besides the frame's
    frame->addView(popup);
    // Making the popup modal sends mouse and key events to it. Giving focus to this menu means
    // that losing focus later runs looseFocus, which closes the popup.
    frame->setModalView(popup);
    frame->setFocusView(this);
    setDirty();
}

void COptionMenu::looseFocus() {
    if (popup)
        popupFinished(nullptr, -1);
}

void COptionMenu::closePopup() {
    if (!popup)
        return;
    COptionMenuPopup* p = popup;
    // popup is cleared before removal, so any call back into closePopup or looseFocus during
    // removeView finds it gone and returns.
    popup = nullptr;
    if (CFrame* frame = p->getFrame()) {
        // The modal view is cleared only if it is still this popup.
        if (frame->getModalView() == p)
            frame->setModalView(nullptr);
        frame->removeView(p);
    }
    // Drops the reference taken in takeFocus.
    p->forget();
}

void COptionMenu::popupFinished(COptionMenu* chosenMenu, int32_t index) {
    // The extra reference, dropped by the forget at the end, keeps this menu alive through the
    // listener call.
    remember(); // a listener may remove this menu from its container
    // Closing first means the looseFocus that setFocusView(nullptr) triggers finds no popup, so it
    // does not re-enter this method.
    closePopup();
    if (CFrame* frame = getFrame(); frame && frame->getFocusView() == this)
        frame->setFocusView(nullptr);
    // chosenMenu may be a sub-menu rather than this one; its own current entry, value and last
    // result change, and its own listener is told. A null menu or a bad index cancels without any
    // change.
    if (chosenMenu && index >= 0 && index < chosenMenu->getNbEntries()) {
        chosenMenu->currentIndex = index;
        chosenMenu->value = static_cast<float>(index);
        chosenMenu->lastResult = index;
        chosenMenu->setDirty();
        if (chosenMenu->listener)
            chosenMenu->listener->valueChanged(chosenMenu);
    }
    // Repaints this menu to drop the pressed look.
    setDirty();
    if (gestureOpen) {
        gestureOpen = false;
        endEdit();
    }
    forget();
}

bool COptionMenu::removed(CView* parent) {
    // Leaving the view tree closes the popup and ends an open gesture, since no popupFinished will
    // come.
    closePopup();
    if (gestureOpen) {
        gestureOpen = false;
        endEdit();
    }
    return CParamDisplay::removed(parent);
}

bool COptionMenu::isTypeOf(const char* type) const {
    return kitTypeIs(type, "COptionMenu") || CParamDisplay::isTypeOf(type);
}

CView* COptionMenu::newCopy() const { return new COptionMenu(*this); }

COptionMenuPopup::COptionMenuPopup(const CRect& frameSize, COptionMenu& owner) : CView(frameSize), owner(owner) {
    // The first level opens below the menu's own rectangle, or above it when it does not fit.
    openLevel(&owner, owner.getFrameRect(), false);
}

COptionMenu* COptionMenuPopup::getLevelMenu(int32_t level) const {
    return level >= 0 && level < getLevelCount() ? levels[static_cast<std::size_t>(level)].menu : nullptr;
}

int32_t COptionMenuPopup::getHovered(int32_t level) const {
    return level >= 0 && level < getLevelCount() ? levels[static_cast<std::size_t>(level)].hovered : -1;
}

CRect COptionMenuPopup::getLevelRect(int32_t level) const {
    return level >= 0 && level < getLevelCount() ? levels[static_cast<std::size_t>(level)].box : CRect();
}

std::string COptionMenuPopup::getShownTitle(int32_t level, int32_t index) const {
    if (level < 0 || level >= getLevelCount())
        return "";
    const std::vector<std::string>& shown = levels[static_cast<std::size_t>(level)].shown;
    return index >= 0 && index < static_cast<int32_t>(shown.size()) ? shown[static_cast<std::size_t>(index)] : "";
}

CRect COptionMenuPopup::getEntryRect(int32_t level, int32_t index) const {
    COptionMenu* menu = getLevelMenu(level);
    if (!menu || index < 0 || index >= menu->getNbEntries())
        return CRect();
    const Level& lv = levels[static_cast<std::size_t>(level)];
    // Entries run down each column first: with 10 rows, index 13 is column 1, row 3. The added 1
    // is the border.
    const CCoord left = lv.box.left + 1 + (index / lv.rows) * lv.columnWidth;
    const CCoord top = lv.box.top + 1 + (index % lv.rows) * kEntryHeight;
    return CRect(left, top, left + lv.columnWidth, top + kEntryHeight);
}

void COptionMenuPopup::openLevel(COptionMenu* menu, const CRect& anchor, bool beside) {
    const CFontFace& face = CFontFace::get(kNormalFontSmall);
    const int32_t count = menu->getNbEntries();
    CCoord widest = 0;
    for (int32_t i = 0; i < count; ++i)
        widest = std::max(widest, face.inkRight(menu->getEntryTitle(i)));
    const CCoord frameW = size.width();
    const CCoord frameH = size.height();
    // As many rows as the frame has room for; the entries fill the columns evenly.
    const int32_t rowsFit = std::max<int32_t>(1, (frameH - 2) / kEntryHeight);
    const int32_t columns = std::max<int32_t>(1, (count + rowsFit - 1) / rowsFit);
    Level level;
    level.menu = menu;
    // With room for 20 rows and 45 entries, the line above gives 3 columns, and this gives 15 rows
    // in each rather than 20, 20 and 5.
    level.rows = std::max<int32_t>(1, (count + columns - 1) / columns);
    CCoord column = widest + kTextInset + kArrowSpace;
    // A single column is at least as wide as the menu for the first level, or 60 pixels for a
    // sub-menu, less the border.
    if (columns == 1)
        column = std::max(column, (beside ? CCoord(60) : anchor.width()) - 2);
    // The width is capped so that all columns fit the frame, and kept at least 1 so the divisions
    // in find stay valid.
    level.columnWidth = std::max<CCoord>(1, std::min(column, (frameW - 2) / columns));
    const CCoord room = level.columnWidth - kTextInset - kArrowSpace;
    for (int32_t i = 0; i < count; ++i) {
        std::string title = menu->getEntryTitle(i);
        // A title that does not fit loses one byte at a time until the rest plus "..." fits; in
        // the narrowest case only "..." is left.
        if (face.inkRight(title.c_str()) > room) {
            while (!title.empty() && face.inkRight((title + "...").c_str()) > room)
                title.pop_back();
            title += "...";
        }
        level.shown.push_back(std::move(title));
    }
    const CCoord w = columns * level.columnWidth + 2;
    const CCoord h = level.rows * kEntryHeight + 2;
    CCoord left;
    CCoord top;
    // A sub-menu tries the right of its entry, then the left, and otherwise goes below or above
    // the entry.
    if (beside && (anchor.right + 1 + w <= frameW || anchor.left - 1 - w >= 0)) {
        // To the right of the entry, else to its left.
        left = anchor.right + 1 + w <= frameW ? anchor.right + 1 : anchor.left - 1 - w;
        top = anchor.top - 1;
    } else if (beside) {
        // Fits on neither side: below the entry, which stays in view.
        left = anchor.left;
        top = anchor.bottom + h <= frameH ? anchor.bottom : anchor.top - h;
    } else {
        // Below the menu, else above it.
        left = anchor.left;
        top = anchor.bottom + h <= frameH ? anchor.bottom : anchor.top - h;
    }
    // A level larger than the frame is pinned at 0 and runs past the right or bottom edge.
    left = std::clamp(left, CCoord(0), std::max(CCoord(0), frameW - w));
    top = std::clamp(top, CCoord(0), std::max(CCoord(0), frameH - h));
    level.box = CRect(left, top, left + w, top + h);
    levels.push_back(std::move(level));
    markChanged();
}

void COptionMenuPopup::markChanged() {
    if (CFrame* frame = getFrame())
        frame->invalidRect(shownArea);
    shownArea = CRect();
    for (const Level& l : levels)
        shownArea.unite(l.box);
    if (CFrame* frame = getFrame())
        frame->invalidRect(shownArea);
}

// Any invalid call on the popup repaints all of its levels.
void COptionMenuPopup::invalid() { markChanged(); }

void COptionMenuPopup::draw(CDrawContext* context) {
    context->setFont(kNormalFontSmall);
    const CFontFace& face = CFontFace::get(kNormalFontSmall);
    // This is the clip in force before drawing, restored after each title.
    const CRect savedClip = context->getClipRect();
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const Level& level = levels[l];
        COptionMenu* menu = level.menu;
        context->setFillColor(kPopupBack);
        context->fillRect(level.box);
        context->setFrameColor(kPopupFrame);
        context->drawRect(CRect(level.box.left, level.box.top, level.box.right - 1, level.box.bottom - 1));
        // Check marks follow the owner's style at every level, sub-menus included.
        const bool checks = (owner.getStyle() & kCheckStyle) != 0;
        for (int32_t i = 0; i < menu->getNbEntries(); ++i) {
            const CRect r = getEntryRect(static_cast<int32_t>(l), i);
            const CCoord middle = r.top + r.height() / 2;
            if (menu->isSeparator(i)) {
                context->setFrameColor(kPopupFrame);
                context->drawLine(CPoint(r.left + 2, middle), CPoint(r.right - 3, middle));
                continue;
            }
            const bool hovered = i == level.hovered;
            if (hovered) {
                context->setFillColor(kSelectionCColor);
                context->fillRect(r);
            }
            const CColor ink = hovered ? kWhiteCColor : kBlackCColor;
            context->setFontColor(ink);
            // Cut only by the row: a glyph may ink a column left of the pen or past its advance.
            const auto at = static_cast<std::size_t>(i);
            const char* title = at < level.shown.size() ? level.shown[at].c_str() : menu->getEntryTitle(i);
            // The row is moved into the coordinates the clip rectangle is kept in, using the
            // context's offset, and kept inside the earlier clip.
            CRect clip = r;
            clip.offset(context->getOffset().x, context->getOffset().y);
            clip.bound(savedClip);
            context->setClipRect(clip);
            // Centres the font's ascent plus descent in the row.
            const CCoord baseline = r.top + (r.height() - face.getAscent() - face.getDescent()) / 2 + face.getAscent();
            context->drawString(title, CPoint(r.left + kTextInset, baseline));
            context->setClipRect(savedClip);
            context->setFrameColor(ink);
            // The current entry gets a check mark of two strokes.
            if (checks && i == menu->getCurrent()) {
                context->drawLine(CPoint(r.left + 4, middle), CPoint(r.left + 6, middle + 2));
                context->drawLine(CPoint(r.left + 6, middle + 2), CPoint(r.left + 11, middle - 3));
            }
            if (menu->getSubMenu(i)) {
                // Four vertical strokes, each one pixel shorter at both ends, draw a
                // right-pointing arrow.
                for (CCoord k = 0; k < 4; ++k)
                    context->drawLine(CPoint(r.right - 9 + k, middle - 3 + k), CPoint(r.right - 9 + k, middle + 3 - k));
            }
        }
    }
}

bool COptionMenuPopup::find(const CPoint& where, int32_t& level, int32_t& index) const {
    // The deepest box first: sub-menus lie over their parents.
    for (int32_t l = getLevelCount() - 1; l >= 0; --l) {
        const Level& lv = levels[static_cast<std::size_t>(l)];
        if (!lv.box.pointInside(where))
            continue;
        level = l;
        const CCoord x = where.x - lv.box.left - 1;
        const CCoord y = where.y - lv.box.top - 1;
        const CCoord row = y / kEntryHeight;
        // The index is column-major, as in getEntryRect.
        index = static_cast<int32_t>(x / lv.columnWidth) * lv.rows + static_cast<int32_t>(row);
        // The border, the empty cells after the last entry of the last column and the space below
        // the last row give -1, but the point still counts as inside this level.
        if (x < 0 || y < 0 || row >= lv.rows || x >= lv.box.width() - 2 || index >= lv.menu->getNbEntries())
            index = -1;
        return true;
    }
    return false;
}

void COptionMenuPopup::hover(int32_t level, int32_t index) {
    Level& lv = levels[static_cast<std::size_t>(level)];
    // If it is the same entry and the level stack already ends here or at its open sub-menu,
    // nothing changes and nothing is repainted.
    if (lv.hovered == index && getLevelCount() == level + 1 + (lv.menu->getSubMenu(index) ? 1 : 0))
        return;
    lv.hovered = index;
    // Hovering closes every deeper level before a sub-menu may open.
    levels.resize(static_cast<std::size_t>(level) + 1);
    COptionMenu* sub = lv.menu->getSubMenu(index);
    // An empty sub-menu opens no level.
    if (sub && sub->getNbEntries() > 0)
        openLevel(sub, getEntryRect(level, index), true);
    else
        markChanged();
}

void COptionMenuPopup::activate(int32_t level, int32_t index, bool choose) {
    COptionMenu* menu = getLevelMenu(level);
    // Separators and entries outside the menu do nothing.
    if (!menu || index < 0 || index >= menu->getNbEntries() || menu->isSeparator(index))
        return;
    // A sub-menu entry opens its level instead of being chosen.
    if (menu->getSubMenu(index)) {
        hover(level, index);
        return;
    }
    if (choose)
        owner.popupFinished(menu, index);
}

CMouseEventResult COptionMenuPopup::onMouseDown(const CPoint& where, CButtonState buttons) {
    int32_t level = -1;
    int32_t index = -1;
    if (!find(where, level, index)) {
        // A press outside every level cancels, and the popup is then gone, so no further events
        // are asked for.
        owner.popupFinished(nullptr, -1);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (index >= 0)
        hover(level, index);
    // Answering handled sends the move and up events of this press here, so a drag moves the
    // highlight.
    return kMouseEventHandled;
}

CMouseEventResult COptionMenuPopup::onMouseMoved(const CPoint& where, CButtonState buttons) {
    int32_t level = -1;
    int32_t index = -1;
    if (find(where, level, index) && index >= 0)
        hover(level, index);
    return kMouseEventHandled;
}

CMouseEventResult COptionMenuPopup::onMouseUp(const CPoint& where, CButtonState buttons) {
    int32_t level = -1;
    int32_t index = -1;
    // Releasing over a plain entry chooses it. Releasing over a sub-menu entry, a border or
    // outside the levels leaves the popup open.
    if (find(where, level, index) && index >= 0 && !getLevelMenu(level)->getSubMenu(index))
        activate(level, index, true);
    return kMouseEventHandled;
}

int32_t COptionMenuPopup::onKeyDown(VstKeyCode& keyCode) {
    const int32_t deepest = getLevelCount() - 1;
    if (deepest < 0)
        return -1;
    // The level the keys work in: the deepest one with a hovered entry, or the deepest one.
    int32_t level = deepest;
    // After the mouse opens a sub-menu, nothing in it is hovered, so the keys keep working in its
    // parent.
    if (level > 0 && levels[static_cast<std::size_t>(level)].hovered < 0)
        --level;
    COptionMenu* menu = getLevelMenu(level);
    const int32_t hovered = getHovered(level);
    switch (keyCode.virt) {
    case VKEY_ESCAPE:
        owner.popupFinished(nullptr, -1);
        return 1;
    case VKEY_RETURN:
    case VKEY_ENTER:
        // With nothing hovered, activate gets -1 and does nothing; the key is still consumed.
        activate(level, hovered, true);
        return 1;
    case VKEY_UP:
    case VKEY_DOWN: {
        const int32_t step = keyCode.virt == VKEY_UP ? -1 : 1;
        // With no hovered entry, Down starts at the first entry and Up at the last.
        int32_t i = hovered < 0 ? (step > 0 ? -1 : menu->getNbEntries()) : hovered;
        // Separators are skipped; at either end the hover stays where it was.
        for (i += step; i >= 0 && i < menu->getNbEntries(); i += step) {
            if (!menu->isSeparator(i)) {
                hover(level, i);
                break;
            }
        }
        return 1;
    }
    case VKEY_RIGHT:
        if (menu->getSubMenu(hovered)) {
            // Opens the hovered entry's sub-menu, then hovers that sub-menu's first entry.
            hover(level, hovered);
            if (getLevelCount() > level + 1)
                hover(level + 1, 0);
        }
        return 1;
    case VKEY_LEFT:
        if (level > 0) {
            // Closes the working level and every level below it; the parent keeps its hovered
            // entry.
            levels.resize(static_cast<std::size_t>(level));
            markChanged();
        }
        return 1;
    default:
        return -1;
    }
}
