/*
 * Tests fillMenuFromText, which turns a literal backslash-n separated text into menu entries, and
 * how SOptionMenu and CopyToMenu draw and report clicks in a headless frame. makeStrip builds
 * bitmap strips in which each image and each pressed twin has its own grey, so reading one pixel
 * tells which image and half is drawn. MenuBench holds the headless scope, a Recorder that logs
 * begin, change and end calls, and a frame the controls are added to. Clicks go through the
 * headless window, and popup() finds the pop-up that an open menu makes the frame's modal view.
 */
#include "editor/menus/option_menus.h"

#include "core/param_enum.h"
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kittest;

namespace {

using Log = std::vector<std::string>;

// A strip of `images` images of w x h stacked vertically, twice as wide (pressed images on the
// right); image i is filled with grey 10 x (i + 1), its pressed twin with 10 x (i + 1) + 100.
CBitmap* makeStrip(int w, int h, int images, bool pressedHalf) {
    auto* bitmap = new CBitmap(pressedHalf ? 2 * w : w, h * images);
    for (int y = 0; y < h * images; ++y) {
        for (int x = 0; x < bitmap->getWidth(); ++x) {
            // Four bytes per pixel, with rows getBitsStride bytes apart.
            uint8_t* p = bitmap->getBits() + y * bitmap->getBitsStride() + x * 4;
            // For example h = 20 and y = 45 fall in image 2, giving grey 30, or 130 in the pressed
            // half where x >= w.
            const int grey = 10 * (y / h + 1) + (x >= w ? 100 : 0);
            p[0] = p[1] = p[2] = static_cast<uint8_t>(grey);
            p[3] = 255;
        }
    }
    return bitmap;
}

struct MenuBench {
    // Declared before the frame, so it is constructed before the frame and destroyed after it.
    HeadlessScope scope;
    Recorder recorder;
    CFrame frame{CRect(0, 0, 300, 250), nullptr, &recorder};

    CHeadlessWindow& window() { return headless(frame); }
    COptionMenuPopup* popup() { return dynamic_cast<COptionMenuPopup*>(frame.getModalView()); }
    // Idles first so that pending redraws reach the shown bitmap; the strip's greys are equal in
    // r, g and b, so red alone gives the grey.
    int shownGrey(int x, int y) {
        frame.idle();
        return pixel(window().getShown(), x, y).r;
    }
    void clickEntry(int32_t index) {
        ASSERT_NE(popup(), nullptr);
        // Level 0 is the top pop-up; the click lands in the middle of the row.
        const CRect r = popup()->getEntryRect(0, index);
        window().click(r.left + r.width() / 2, r.top + r.height() / 2);
    }
};

} // namespace

TEST(MenuText, EntriesComeFromTheLayoutsBackslashNSeparatedText) {
    struct Case {
        const char* text;
        Log entries;
    };
    const std::string longPart(300, 'x');
    // Separators are the two characters backslash and n; a real newline stays inside its entry.
    const Case cases[] = {
        {"A\\nB\\nC\\nD\\nE\\nF\\nG\\nH", {"A", "B", "C", "D", "E", "F", "G", "H"}},
        {"Off\\n", {"Off", ""}}, // a trailing separator adds an empty entry
        {"one", {"one"}},
        {"", {""}},
        {"real\nnewline", {"real\nnewline"}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        COptionMenu menu(CRect(0, 0, 10, 10), nullptr, 0);
        fillMenuFromText(&menu, c.text);
        Log got;
        for (int32_t i = 0; i < menu.getNbEntries(); ++i)
            got.push_back(menu.getEntryTitle(i));
        EXPECT_EQ(got, c.entries) << (c.text ? c.text : "null");
    }
    COptionMenu menu(CRect(0, 0, 10, 10), nullptr, 0);
    fillMenuFromText(&menu, (longPart + "\\nB").c_str());
    // A part longer than 255 characters is cut to its first 255.
    EXPECT_EQ(std::string(menu.getEntryTitle(0)), longPart.substr(0, 255));
    fillMenuFromText(nullptr, "A"); // no menu: nothing happens
}

TEST(SOptionMenu, ARightClickSendsTheAlternateTagWithoutOpening) {
    MenuBench m;
    // The A-H menu: alternate tag kGUIABMenuAlt.
    auto* ab =
        new SOptionMenu(CRect(10, 10, 40, 30), &m.recorder, kGUIABMenu, makeStrip(30, 20, 8, true), kGUIABMenuAlt);
    ab->getBackground()->forget(); // the menu holds its own reference
    fillMenuFromText(ab, "A\\nB\\nC\\nD\\nE\\nF\\nG\\nH");
    m.frame.addView(ab);
    m.window().click(20, 20, kRButton);
    EXPECT_FALSE(ab->isPopupOpen());
    EXPECT_EQ(ab->getTag(), kGUIABMenu); // restored after sending
    // A right click logs only a change with value 0, with no begin or end, unlike the left click
    // below, which logs tag 521.
    EXPECT_EQ(m.recorder.log, Log{"changed 522 0"});

    // With the Mac control modifier too.
    m.recorder.log.clear();
    m.window().click(20, 20, kLButton | kApple);
    EXPECT_EQ(m.recorder.log, Log{"changed 522 0"});

    // A left click opens it; choosing entry 2 shows image 2.
    m.recorder.log.clear();
    m.window().click(20, 20);
    ASSERT_TRUE(ab->isPopupOpen());
    EXPECT_EQ(m.recorder.log, Log{"begin 521"});
    m.clickEntry(2);
    EXPECT_EQ(m.recorder.log, (Log{"begin 521", "changed 521 2", "end 521"}));
    // Entry 2 sets value 2, so image 2 is drawn: grey 10 x 3 = 30.
    EXPECT_EQ(m.shownGrey(15, 15), 30);
}

TEST(SOptionMenu, WithoutAlternateTagARightClickOpensItAndTheOpenMenuShowsItsPressedImages) {
    MenuBench m;
    // -1 gives no alternate tag, so a right click opens the menu as a left click does.
    auto* listen = new SOptionMenu(CRect(10, 10, 40, 30), &m.recorder, kGUIListen, makeStrip(30, 20, 9, true), -1);
    listen->getBackground()->forget();
    fillMenuFromText(listen, "Off\\nIn\\nKey\\nOut\\nGain\\nA\\nB\\nC\\nD");
    m.frame.addView(listen);
    listen->setValue(3);
    // Value 3 selects image 3: grey 10 x 4 = 40.
    EXPECT_EQ(m.shownGrey(15, 15), 40); // image 3, normal half
    m.window().click(20, 20, kRButton);
    ASSERT_TRUE(listen->isPopupOpen());
    EXPECT_EQ(m.recorder.log, Log{"begin 510"});
    // Forces a redraw so that the open state's pressed half, 40 + 100, can be read.
    listen->setDirty();
    EXPECT_EQ(m.shownGrey(15, 15), 140); // pressed half while open (the popup lies below it)
    // Escape closes the pop-up, and the normal half returns.
    m.window().pressKey(VKEY_ESCAPE);
    EXPECT_EQ(m.shownGrey(15, 15), 40);
}

TEST(CopyToMenu, ShowsItsPressedImageWhileOpenAndSendsTheChosenRow) {
    MenuBench m;
    // Two images with no pressed half: image 0 is drawn while closed and image 1 while open.
    auto* copy = new CopyToMenu(CRect(50, 10, 80, 30), &m.recorder, kGUICopyTo, makeStrip(30, 20, 2, false));
    copy->getBackground()->forget();
    fillMenuFromText(copy, "A\\nB\\nC\\nD\\nE\\nF\\nG\\nH");
    m.frame.addView(copy);
    EXPECT_EQ(m.shownGrey(60, 15), 10);
    m.window().click(60, 20);
    ASSERT_TRUE(copy->isPopupOpen());
    EXPECT_EQ(m.shownGrey(60, 15), 20);
    m.clickEntry(5);
    EXPECT_EQ(m.recorder.log, (Log{"begin 523", "changed 523 5", "end 523"}));
    // After a choice closes the pop-up, image 0 is shown again whatever row was sent.
    EXPECT_EQ(m.shownGrey(60, 15), 10);
}
