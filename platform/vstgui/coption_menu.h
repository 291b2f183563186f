#pragma once
// A pop-up menu control. A press (left or right button) begins an edit gesture and opens the
// kit's own popup over the frame (COptionMenuPopup, a modal view drawn by the kit); choosing an
// entry makes its index the value of the menu it belongs to (a sub-menu for entries of
// sub-menus) and tells that menu's listener; the popup then closes and the gesture ends. A press
// outside the popup or Escape cancels. While the popup is open the menu is the frame's focus view.
// An entry titled "-" is a separator.
#include "platform/vstgui/cparam_display.h"

#include <string>
#include <vector>

class COptionMenuPopup;

class COptionMenu : public CParamDisplay {
public:
    COptionMenu(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background = nullptr,
                CBitmap* bgWhenClick = nullptr, int32_t style = 0);
    // Entries are copied; sub-menus are shared.
    COptionMenu(const COptionMenu& other);
    ~COptionMenu() override;

    // index -1 appends; otherwise the entry is inserted there.
    bool addEntry(const char* title, int32_t index = -1);
    // Appends an entry that opens the sub-menu; the menu takes a reference of its own (the caller
    // releases its one when it no longer needs the sub-menu).
    bool addEntry(COptionMenu* subMenu, const char* title);
    bool addSeparator() { return addEntry("-"); }
    bool removeAllEntry();
    int32_t getNbEntries() const { return static_cast<int32_t>(entries.size()); }
    // Copies the title (at most 255 characters) into title; false out of range.
    bool getEntry(int32_t index, char* title) const;
    // The title, or null out of range.
    const char* getEntryTitle(int32_t index) const;
    COptionMenu* getSubMenu(int32_t index) const;
    bool isSeparator(int32_t index) const;

    // The current entry index (-1 none); copies its title when asked.
    int32_t getCurrent(char* title = nullptr) const;
    bool setCurrent(int32_t index);
    // The index last chosen in the popup (-1 none).
    int32_t getLastResult() const { return lastResult; }
    CButtonState getLastButton() const { return lastButton; }
    // A value whose integer part is an entry index selects it; other values are ignored.
    void setValue(float val) override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    void takeFocus() override;
    // Another view took the focus: an open popup is cancelled.
    void looseFocus() override;
    bool removed(CView* parent) override;
    bool isPopupOpen() const { return popup != nullptr; }
    COptionMenuPopup* getPopup() const { return popup; }

    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

    // Called by the popup when it is done: menu and index of the choice, or null and -1.
    void popupFinished(COptionMenu* chosenMenu, int32_t index);

protected:
    struct Entry {
        std::string title;
        COptionMenu* subMenu = nullptr; // one reference held
    };

    std::vector<Entry> entries;
    int32_t currentIndex = -1;
    int32_t lastResult = -1;
    CBitmap* bgWhenClick = nullptr;
    CButtonState lastButton = 0;

private:
    void closePopup();

    COptionMenuPopup* popup = nullptr;
    bool gestureOpen = false;
};

// The open popup of an option menu: a view over the whole frame that draws the menu's entries
// and those of the sub-menus opened from it, one box per level. A box is as wide as its widest
// title plus room for the check mark and the sub-menu arrow (and at least as wide as the menu it
// drops from) and lies inside the frame: entries that do not fit one column of the frame's
// height go on in further columns, and a title too wide for the frame is cut short with "...".
class COptionMenuPopup : public CView {
public:
    COptionMenuPopup(const CRect& frameSize, COptionMenu& owner);

    void draw(CDrawContext* context) override;
    // Only the boxes (as they were and as they are) are redrawn.
    void invalid() override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;

    // Level 0 is the owner's menu; each open sub-menu adds one.
    int32_t getLevelCount() const { return static_cast<int32_t>(levels.size()); }
    COptionMenu* getLevelMenu(int32_t level) const;
    // An entry's rectangle in frame coordinates (empty when there is none).
    CRect getEntryRect(int32_t level, int32_t index) const;
    int32_t getHovered(int32_t level) const;
    // A level's box, border included, in frame coordinates (empty when there is none).
    CRect getLevelRect(int32_t level) const;
    // An entry's title as the popup shows it.
    std::string getShownTitle(int32_t level, int32_t index) const;

    static constexpr CCoord kEntryHeight = 16;
    static constexpr CCoord kTextInset = 16;  // room for the check mark
    static constexpr CCoord kArrowSpace = 12; // room for the sub-menu arrow

private:
    struct Level {
        COptionMenu* menu = nullptr;
        CRect box;
        int32_t hovered = -1;
        int32_t rows = 0;               // entries per column
        CCoord columnWidth = 0;         // of an entry
        std::vector<std::string> shown; // the titles as drawn
    };

    void openLevel(COptionMenu* menu, const CRect& anchor, bool beside);
    // Level and entry under a point; false outside every box.
    bool find(const CPoint& where, int32_t& level, int32_t& index) const;
    void hover(int32_t level, int32_t index);
    void activate(int32_t level, int32_t index, bool choose);
    void markChanged();

    COptionMenu& owner;
    std::vector<Level> levels;
    CRect shownArea; // the boxes as last drawn
};
