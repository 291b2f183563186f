/*
 * Drives the kit's option menu and text entry through a headless frame. Clicks, moves and keys go
 * in through the headless window, and the tests read back the popup's layout, the shown pixels,
 * the control's state and the Recorder's log of begin, changed and end calls. Each bench builds
 * its own frame inside its own HeadlessScope, so no test sees another's window system. While a
 * menu's popup is open it is the frame's modal view; a text field's entry holds the focus until
 * Return, Escape or a press elsewhere ends it.
 */
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include "platform/vstgui/coption_menu.h"
#include "platform/vstgui/ctext_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

using namespace kittest;

namespace {

using Log = std::vector<std::string>;

// A frame with a menu "A, B, -, C, Sub >" at (10, 10)-(90, 30); Sub holds "x, y" and has tag 35.
struct MenuBench {
    // Declared first so the headless window system exists before the frame is built. Members are
    // built in declaration order and destroyed in reverse, so it also outlives the frame.
    HeadlessScope scope;
    Recorder recorder;
    CFrame frame{CRect(0, 0, 300, 200), nullptr, &recorder};
    // Tag 21 is what the log shows for this menu's gestures, and its bottom edge at 30 is where
    // the popup's box starts in the tests.
    COptionMenu* menu = new COptionMenu(CRect(10, 10, 90, 30), &recorder, 21, nullptr, nullptr, kCheckStyle);
    // Tag 35 shows in the log when an entry of the submenu is chosen, while begin and end still
    // carry the outer menu's tag 21.
    COptionMenu* sub = new COptionMenu(CRect(), &recorder, 35);

    MenuBench() {
        // Indices follow the order of adding: A is 0, B is 1, the separator 2, C 3 and Sub 4.
        for (const char* title : {"A", "B", "-", "C"})
            menu->addEntry(title);
        sub->addEntry("x");
        sub->addEntry("y");
        menu->addEntry(sub, "Sub");
        sub->forget(); // the menu holds it now
        frame.addView(menu);
        // An idle pass lets the frame draw once before any test clicks or reads pixels.
        frame.idle();
    }
    CHeadlessWindow& window() { return headless(frame); }
    // Null whenever no popup is open, because the modal view is then empty or is not a popup.
    COptionMenuPopup* popup() { return dynamic_cast<COptionMenuPopup*>(frame.getModalView()); }
    // A failed assertion here leaves only this helper, so the calling test goes on and fails at
    // its next check. The click lands at the centre of the entry's rect, which must be non-empty.
    void clickEntry(int32_t level, int32_t index) {
        ASSERT_NE(popup(), nullptr);
        const CRect r = popup()->getEntryRect(level, index);
        ASSERT_FALSE(r.isEmpty());
        window().click(r.left + r.width() / 2, r.top + r.height() / 2);
    }
};

} // namespace

TEST(KitOptionMenu, AClickOpensThePopupAndAClickOnAnEntryChoosesIt) {
    MenuBench m;
    // The press at (20, 20) falls inside the menu at (10, 10)-(90, 30), which opens the popup and
    // begins a gesture for tag 21.
    m.window().click(20, 20);
    ASSERT_TRUE(m.menu->isPopupOpen());
    EXPECT_EQ(m.frame.getFocusView(), m.menu);
    EXPECT_EQ(m.recorder.log, Log{"begin 21"});
    const CRect b = m.popup()->getEntryRect(0, 1);
    // The box starts at the menu's bottom edge 30 and has a 1-pixel border, and entry 0 takes one
    // entry height, so entry 1 starts at 31 plus kEntryHeight.
    EXPECT_EQ(b.top, 30 + 1 + COptionMenuPopup::kEntryHeight); // below the menu
    m.frame.idle();
    // After an idle pass, the entry's light background shows two pixels in from its corner.
    EXPECT_EQ(pixel(headless(m.frame).getShown(), b.left + 2, b.top + 2), (Rgb{240, 240, 240}));

    m.clickEntry(0, 1);
    EXPECT_FALSE(m.menu->isPopupOpen());
    EXPECT_EQ(m.frame.getModalView(), nullptr);
    EXPECT_EQ(m.frame.getFocusView(), nullptr);
    // Choosing entry 1 sets both the current index and the control's value to 1, and the listener
    // sees exactly one change between begin and end.
    EXPECT_EQ(m.menu->getCurrent(), 1);
    EXPECT_EQ(m.menu->getValue(), 1.0f);
    EXPECT_EQ(m.recorder.log, (Log{"begin 21", "changed 21 1", "end 21"}));
    m.frame.idle();
    EXPECT_EQ(pixel(headless(m.frame).getShown(), b.left + 2, b.top + 2), (Rgb{0, 0, 0})); // gone
}

TEST(KitOptionMenu, APressOutsideOrEscapeCancelsAndSeparatorsCannotBeChosen) {
    MenuBench m;
    m.window().click(20, 20);
    m.clickEntry(0, 2); // the separator: nothing happens, the popup stays
    EXPECT_TRUE(m.menu->isPopupOpen());
    // The press at (250, 150) lies outside both the menu and its box, so the popup closes with no
    // choice: current stays -1 and the log holds only begin and end.
    m.window().click(250, 150);
    EXPECT_FALSE(m.menu->isPopupOpen());
    EXPECT_EQ(m.menu->getCurrent(), -1);
    EXPECT_EQ(m.recorder.log, (Log{"begin 21", "end 21"}));

    // The log is cleared so the Escape round can be checked on its own.
    m.recorder.log.clear();
    m.window().click(20, 20);
    m.window().pressKey(VKEY_ESCAPE);
    EXPECT_FALSE(m.menu->isPopupOpen());
    EXPECT_EQ(m.recorder.log, (Log{"begin 21", "end 21"}));
}

TEST(KitOptionMenu, AnEntryOfASubMenuIsTheSubMenusChoice) {
    MenuBench m;
    m.window().click(20, 20);
    // Index 4 is the Sub entry; moving over it with no button held opens the second level.
    const CRect subEntry = m.popup()->getEntryRect(0, 4);
    m.window().mouseMove(subEntry.left + 5, subEntry.top + 5); // hovering opens it
    ASSERT_EQ(m.popup()->getLevelCount(), 2);
    EXPECT_EQ(m.popup()->getLevelMenu(1), m.sub);
    EXPECT_GE(m.popup()->getEntryRect(1, 0).left, subEntry.right); // beside the entry
    // Choosing y in level 1 changes only the submenu: its current becomes 1 and the change carries
    // tag 35, while the outer menu stays at -1.
    m.clickEntry(1, 1);
    EXPECT_EQ(m.sub->getCurrent(), 1);
    EXPECT_EQ(m.menu->getCurrent(), -1);
    EXPECT_EQ(m.recorder.log, (Log{"begin 21", "changed 35 1", "end 21"}));
}

TEST(KitOptionMenu, KeysAndPressDragReleaseChooseToo) {
    MenuBench m;
    m.window().click(20, 20);
    // The first Down lands on A, so the third skips the separator at index 2 and lands on C at
    // index 3.
    m.window().pressKey(VKEY_DOWN);
    m.window().pressKey(VKEY_DOWN);
    m.window().pressKey(VKEY_DOWN); // A, B, (separator skipped) C
    EXPECT_EQ(m.popup()->getHovered(0), 3);
    m.window().pressKey(VKEY_RETURN);
    EXPECT_EQ(m.menu->getCurrent(), 3);

    // Press on the menu, drag onto A with the left button held and release there. The release
    // alone chooses A and closes the popup, with no separate click.
    m.window().mouseDown(20, 20);
    const CRect a = m.popup()->getEntryRect(0, 0);
    m.window().mouseMove(a.left + 3, a.top + 3, kLButton);
    m.window().mouseUp(a.left + 3, a.top + 3);
    EXPECT_EQ(m.menu->getCurrent(), 0);
    EXPECT_FALSE(m.menu->isPopupOpen());
}

TEST(KitOptionMenu, EntriesBeyondTheFramesHeightGoOnInColumnsAndEachCanBeChosen) {
    // A 200-pixel frame holds (200 - 2) / 16 = 12 rows: 30 entries take 3 columns of 10.
    HeadlessScope scope;
    Recorder recorder;
    CFrame frame(CRect(0, 0, 300, 200), nullptr, &recorder);
    auto* menu = new COptionMenu(CRect(10, 10, 90, 30), &recorder, 21);
    for (int i = 0; i < 30; ++i)
        menu->addEntry(("e" + std::to_string(i)).c_str());
    frame.addView(menu);
    headless(frame).click(20, 20);
    auto* popup = dynamic_cast<COptionMenuPopup*>(frame.getModalView());
    ASSERT_NE(popup, nullptr);
    const CRect box = popup->getLevelRect(0);
    EXPECT_EQ(box.top, 30); // below the menu
    // The box starts at the menu's bottom edge 30 and holds one column of 10 entries plus a
    // 1-pixel border above and below.
    EXPECT_EQ(box.height(), 10 * COptionMenuPopup::kEntryHeight + 2);
    EXPECT_TRUE(box.left >= 0 && box.right <= 300 && box.bottom <= 200);
    const CRect first = popup->getEntryRect(0, 0);
    // Each column fills top to bottom before the next begins, so index = column * 10 + row. For
    // example, 25 is column 2, row 5: first.left plus two entry widths, and first.top plus five
    // entry heights.
    for (const auto& [index, column, row] : {std::tuple{9, 0, 9}, {10, 1, 0}, {25, 2, 5}, {29, 2, 9}}) {
        SCOPED_TRACE(index);
        const CRect r = popup->getEntryRect(0, index);
        EXPECT_EQ(r.left, first.left + column * first.width());
        EXPECT_EQ(r.top, first.top + row * COptionMenuPopup::kEntryHeight);
        // Every entry ends at least one pixel inside the box's right edge, keeping clear of the
        // border.
        EXPECT_LE(r.right, box.right - 1);
    }
    const CRect chosen = popup->getEntryRect(0, 25);
    headless(frame).mouseMove(chosen.left + 3, chosen.top + 3);
    headless(frame).click(chosen.left + 3, chosen.top + 3);
    EXPECT_EQ(menu->getCurrent(), 25);
    EXPECT_EQ(recorder.log, (Log{"begin 21", "changed 21 25", "end 21"}));
}

TEST(KitOptionMenu, ABoxIsAsWideAsItsWidestTitleAndATitleWiderThanTheFrameIsCutShort) {
    HeadlessScope scope;
    Recorder recorder;
    CFrame frame(CRect(0, 0, 300, 200), nullptr, &recorder);
    // A 20-pixel menu at x 250. The long title needs more than the frame's 300 pixels, so the box
    // is placed at 0 and limited to the frame's width.
    auto* menu = new COptionMenu(CRect(250, 10, 270, 30), &recorder, 21);
    menu->addEntry("Split");
    menu->addEntry("A title far too long for a frame only three hundred pixels wide");
    frame.addView(menu);
    headless(frame).click(255, 20);
    auto* popup = dynamic_cast<COptionMenuPopup*>(frame.getModalView());
    ASSERT_NE(popup, nullptr);
    const CRect box = popup->getLevelRect(0);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 300);
    // A title that fits is shown whole. The cut title keeps a prefix of the real title and ends in
    // three dots, and it must hold more than the dots alone.
    EXPECT_EQ(popup->getShownTitle(0, 0), "Split");
    const std::string cut = popup->getShownTitle(0, 1);
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_EQ(cut.substr(0, cut.size() - 3), std::string(menu->getEntryTitle(1)).substr(0, cut.size() - 3));
    // Escape closes this popup so the next press can open the second menu.
    headless(frame).pressKey(VKEY_ESCAPE);

    // Short titles: the box is the menu's own width when that is wider.
    auto* wide = new COptionMenu(CRect(10, 10, 200, 30), &recorder, 22);
    wide->addEntry("A");
    frame.addView(wide);
    headless(frame).click(20, 20);
    popup = dynamic_cast<COptionMenuPopup*>(frame.getModalView());
    ASSERT_NE(popup, nullptr);
    // The second menu spans x 10 to 200, which is wider than a lone A needs, so its box is 190
    // wide.
    EXPECT_EQ(popup->getLevelRect(0).width(), 190);
}

TEST(KitOptionMenu, EntriesAndValues) {
    COptionMenu menu(CRect(0, 0, 10, 10), nullptr, 0);
    menu.addEntry("one");
    // The index argument inserts at 0 and pushes one to index 1.
    menu.addEntry("zero", 0);
    char title[256];
    ASSERT_TRUE(menu.getEntry(0, title));
    EXPECT_STREQ(title, "zero");
    // Index 2 is past the last of the two entries, so getEntry reports false.
    EXPECT_FALSE(menu.getEntry(2, title));
    // 1.7 selects entry 1: the fraction is dropped rather than rounded up to 2, which would be
    // past the last entry.
    menu.setValue(1.7f);
    EXPECT_EQ(menu.getCurrent(title), 1);
    EXPECT_STREQ(title, "one");
    // A value below 0, one at or past the entry count, and NaN each leave the current entry as it
    // was.
    for (float bad : {-1.0f, 2.0f, NAN}) {
        menu.setValue(bad); // ignored
        EXPECT_EQ(menu.getCurrent(), 1);
    }
    // With no entries left there is no current entry, so current reads -1.
    menu.removeAllEntry();
    EXPECT_EQ(menu.getNbEntries(), 0);
    EXPECT_EQ(menu.getCurrent(), -1);
}

TEST(KitOptionMenu, RemovingAMenuWithAnOpenPopupClosesItAndEndsTheGesture) {
    MenuBench m;
    m.window().click(20, 20);
    // Removing the menu while its popup is open closes the popup and ends the gesture begun on
    // opening, so begin and end stay paired.
    m.frame.removeView(m.menu);
    EXPECT_EQ(m.frame.getModalView(), nullptr);
    EXPECT_EQ(m.frame.getNbViews(), 0);
    EXPECT_EQ(m.recorder.log, (Log{"begin 21", "end 21"}));
    // This press falls where the closed popup's entries were, and it only has to be taken by a
    // frame that no longer holds any view.
    m.window().click(20, 40);
}

namespace {

struct TextBench {
    HeadlessScope scope;
    Recorder recorder;
    CFrame frame{CRect(0, 0, 200, 100), nullptr, &recorder};
    // The field at (10, 10)-(110, 30) carries tag 6 and the text old, and the tests' press at (20,
    // 20) lands inside it.
    CTextEdit* field = new CTextEdit(CRect(10, 10, 110, 30), &recorder, 6, "old");

    TextBench() {
        // A white background and black text give the pixel checks known colours: the open entry
        // box reads white at (100, 12).
        field->setBackColor(kWhiteCColor);
        field->setFontColor(kBlackCColor);
        frame.addView(field);
        frame.idle();
    }
    CHeadlessWindow& window() { return headless(frame); }
};

// Keys written as text: plain characters, and {Left}, {Right}, {Home}, {End}, {Back}, {Del},
// {Esc}, {Return} and {Ctrl+A} for the keys with names.
void typeKeys(CHeadlessWindow& window, const std::string& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != '{') {
            window.typeText(std::string(1, keys[i]).c_str());
            continue;
        }
        // The name runs to the next closing brace, and i moves onto that brace so the loop's step
        // resumes after it; {Ctrl+A} becomes Ctrl+A.
        const std::size_t close = keys.find('}', i);
        const std::string name = keys.substr(i + 1, close - i - 1);
        i = close;
        if (name == "Ctrl+A") {
            // Sent through keyDown and keyUp as the character a with the control modifier, not
            // through pressKey with a virtual key.
            VstKeyCode key;
            key.character = 'a';
            key.modifier = MODIFIER_CONTROL;
            window.keyDown(key);
            window.keyUp(key);
            continue;
        }
        const struct {
            const char* name;
            unsigned char virt;
        } named[] = {{"Left", VKEY_LEFT}, {"Right", VKEY_RIGHT}, {"Home", VKEY_HOME},  {"End", VKEY_END},
                     {"Back", VKEY_BACK}, {"Del", VKEY_DELETE},  {"Esc", VKEY_ESCAPE}, {"Return", VKEY_RETURN}};
        bool known = false;
        for (const auto& n : named) {
            if (name == n.name) {
                window.pressKey(n.virt);
                known = true;
            }
        }
        // An unknown name fails here, and as a fatal assertion in a helper it stops the remaining
        // keys from being typed.
        ASSERT_TRUE(known) << name;
    }
}

// Pixels of the entry box in the selection's colour.
int selectionPixels(TextBench& t) {
    // An idle pass comes first so the count sees the latest drawing.
    t.frame.idle();
    const CRect box = t.field->getViewSize();
    int count = 0;
    for (CCoord y = box.top; y < box.bottom; ++y)
        for (CCoord x = box.left; x < box.right; ++x)
            count += pixel(headless(t.frame).getShown(), x, y) == (Rgb{51, 102, 204});
    return count;
}

} // namespace

TEST(KitTextEdit, TheEntryOpensWithItsTextSelectedSoTypingReplacesIt) {
    // Offered "-20.00 dB", all of it selected: typing replaces it; a key that moves the caret
    // first ends the selection at its start (Left, Home) or its end (Right, End).
    const struct {
        const char* keys;
        const char* entry;
    } cases[] = {
        {"-30", "-30"},
        {"{Back}", ""},
        {"{Del}", ""},
        {"{Back}4", "4"},
        {"{Right}x", "-20.00 dBx"},
        {"{End}x", "-20.00 dBx"},
        {"{Left}x", "x-20.00 dB"},
        {"{Home}x", "x-20.00 dB"},
        {"{End}{Back}{Back}", "-20.00 "},
        {"{Home}{Del}", "20.00 dB"},
        {"{End}{Left}{Left}{Back}", "-20.00dB"},
        {"{Home}{Right}{Right}{Del}", "-2.00 dB"},
        {"{End}{Right}{Del}y", "-20.00 dBy"},
        {"{Home}{Left}{Back}y", "y-20.00 dB"},
        {"{End}x{Ctrl+A}5", "5"},
        {"{Home}{Ctrl+A}{Back}7", "7"},
        {"{Ctrl+A}{Ctrl+A}-1", "-1"},
    };
    // Each case gets a fresh bench, so the entry always opens on "-20.00 dB" with all of it
    // selected. For example, {End}{Left}{Left}{Back} puts the caret before dB, and Back removes
    // the space to give "-20.00dB".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        TextBench t;
        t.field->setText("-20.00 dB");
        t.window().click(20, 20);
        ASSERT_TRUE(t.field->isEntryOpen());
        typeKeys(t.window(), c.keys);
        EXPECT_EQ(t.field->getEntryText(), c.entry);
        t.window().pressKey(VKEY_RETURN);
        EXPECT_FALSE(t.field->isEntryOpen());
        EXPECT_STREQ(t.field->getText(), c.entry);
        // Return commits with exactly one change for tag 6, and the logged value is 0 whatever
        // text is taken.
        EXPECT_EQ(t.recorder.log, Log{"changed 6 0"});
    }
}

TEST(KitTextEdit, TheSelectionIsShownUntilAKeyEndsItAndEscapeKeepsTheText) {
    TextBench t;
    t.field->setText("-20.00 dB");
    t.window().click(20, 20);
    // More than 20 pixels in the selection colour show that the whole text is highlighted on
    // opening.
    EXPECT_GT(selectionPixels(t), 20);
    typeKeys(t.window(), "{End}");
    EXPECT_EQ(selectionPixels(t), 0);
    typeKeys(t.window(), "{Ctrl+A}");
    EXPECT_GT(selectionPixels(t), 20);
    typeKeys(t.window(), "-30");
    EXPECT_EQ(selectionPixels(t), 0);

    // Escape closes the entry and leaves the field as it was, with nothing for the listener.
    typeKeys(t.window(), "{Esc}");
    EXPECT_FALSE(t.field->isEntryOpen());
    EXPECT_FALSE(t.field->wasReturnPressed());
    EXPECT_STREQ(t.field->getText(), "-20.00 dB");
    EXPECT_EQ(t.frame.getFocusView(), nullptr);
}

TEST(KitTextEdit, TypedTextEndedWithReturnBecomesTheFieldsText) {
    TextBench t;
    t.window().click(20, 20);
    ASSERT_TRUE(t.field->isEntryOpen());
    EXPECT_EQ(t.frame.getFocusView(), t.field);
    EXPECT_EQ(t.field->getEntryText(), "old");
    // The first Back removes the selected old; the next two find an empty entry and change
    // nothing.
    t.window().pressKey(VKEY_BACK);
    t.window().pressKey(VKEY_BACK);
    t.window().pressKey(VKEY_BACK);
    t.window().typeText("12.5 dB");
    EXPECT_EQ(t.field->getEntryText(), "12.5 dB");
    EXPECT_STREQ(t.field->getText(), "old"); // not yet
    t.window().pressKey(VKEY_RETURN);
    EXPECT_FALSE(t.field->isEntryOpen());
    // Return sets wasReturnPressed, copies the entry into the field's text and gives up the focus.
    EXPECT_TRUE(t.field->wasReturnPressed());
    EXPECT_STREQ(t.field->getText(), "12.5 dB");
    EXPECT_EQ(t.frame.getFocusView(), nullptr);
    EXPECT_EQ(t.recorder.log, Log{"changed 6 0"});
}

TEST(KitTextEdit, EscapeRestoresAndAPressElsewhereEndsTheEntry) {
    TextBench t;
    t.window().click(20, 20);
    t.window().typeText("xyz");
    t.window().pressKey(VKEY_ESCAPE);
    EXPECT_STREQ(t.field->getText(), "old");
    EXPECT_FALSE(t.field->wasReturnPressed());

    t.window().click(20, 20);
    t.window().typeText("!");
    // A press outside the field at (150, 80) takes the typed text as Return does, but it leaves
    // wasReturnPressed false.
    t.window().click(150, 80);
    EXPECT_FALSE(t.field->isEntryOpen());
    EXPECT_FALSE(t.field->wasReturnPressed());
    EXPECT_STREQ(t.field->getText(), "!"); // typed over the selected "old"
}

TEST(KitTextEdit, CaretKeysEditInPlaceAndTheLengthIsBounded) {
    TextBench t;
    t.window().click(20, 20);
    t.window().pressKey(VKEY_END); // the caret after "old", nothing selected
    t.window().pressKey(VKEY_LEFT);
    t.window().pressKey(VKEY_BACK); // "od"
    t.window().pressKey(VKEY_HOME);
    t.window().pressKey(VKEY_DELETE); // "d"
    t.window().typeText("a");         // "ad"
    t.window().pressKey(VKEY_END);
    // Space arrives as a virtual key, yet it still inserts a character.
    t.window().pressKey(VKEY_SPACE);
    EXPECT_EQ(t.field->getEntryText(), "ad ");
    VstKeyCode ctrl;
    ctrl.character = 'c';
    ctrl.modifier = MODIFIER_CONTROL;
    // Keys the entry does not use, such as Control with c or Tab, are answered -1, meaning not
    // handled.
    EXPECT_EQ(t.window().keyDown(ctrl), -1);
    VstKeyCode tab;
    tab.virt = VKEY_TAB;
    EXPECT_EQ(t.window().keyDown(tab), -1);
    t.window().typeText(std::string(300, 'x').c_str());
    // "ad " plus 300 x's would make 303 characters; the entry stops at 255, taking 252 of the x's.
    EXPECT_EQ(t.field->getEntryText().size(), 255u);

    // The box is drawn over the field.
    t.frame.idle();
    // The point (100, 12) lies inside the field, and the entry box drawn there is white, the
    // field's background.
    EXPECT_EQ(pixel(headless(t.frame).getShown(), 100, 12), (Rgb{255, 255, 255}));
    t.window().pressKey(VKEY_RETURN);
    // Return carries all 255 characters into the field's text.
    EXPECT_EQ(std::string(t.field->getText()).size(), 255u);
}

TEST(KitTextEdit, RemovingTheFieldClosesItsEntryWithoutTakingTheText) {
    TextBench t;
    t.window().click(20, 20);
    t.window().typeText("new");
    // remember adds a reference so the field can still be queried after removeView lets go of it,
    // and forget at the end gives that reference back.
    t.field->remember();
    t.frame.removeView(t.field);
    EXPECT_FALSE(t.field->isEntryOpen());
    // The typed new is dropped, and neither a change nor a gesture reaches the listener.
    EXPECT_STREQ(t.field->getText(), "old");
    EXPECT_EQ(t.frame.getNbViews(), 0);
    EXPECT_TRUE(t.recorder.log.empty());
    t.field->forget();
}
