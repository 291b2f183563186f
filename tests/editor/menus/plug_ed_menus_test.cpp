// The menus, windows and mods of the product editor as a user drives them through its frame:
// the real effect, its editor and layout, a headless window system, a mods folder of the test's own.
#include "core/global_settings.h"
#include "core/param_enum.h"
#include "core/plug.h"
#include "editor/controls/comp_text.h"
#include "editor/menus/json_menu.h"
#include "editor/menus/option_menus.h"
#include "editor/menus/preset_menu.h"
#include "editor/mods/mods_folder.h"
#include "editor/plug_ed.h"
#include "editor/windows/mod_save_window.h"
#include "editor/windows/setup_window.h"
#include "editor_framework/cdib.h"
#include "platform/os/settings_store.h"
#include "tests/editor/support/editor_session.h"
#include "tests/editor/support/mods_fixture.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace modstest;

namespace {

using Names = std::vector<std::string>;

template <class View>
View* findView(PlugEd& editor) {
    for (int32_t i = 0; i < editor.getControlCount(); ++i) {
        if (auto* view = dynamic_cast<View*>(editor.getControl(i)))
            return view;
    }
    return nullptr;
}

template <class View>
View* findTagged(PlugEd& editor, int32_t tag) {
    for (int32_t i = editor.findNextControl(tag, -1); i >= 0; i = editor.findNextControl(tag, i)) {
        if (auto* view = dynamic_cast<View*>(editor.getControl(i)))
            return view;
    }
    return nullptr;
}

Names entries(const COptionMenu* menu) {
    Names names;
    for (int32_t i = 0; menu && i < menu->getNbEntries(); ++i)
        names.push_back(menu->getEntryTitle(i));
    return names;
}

// Pixels of `area` (frame coordinates) that differ from the colour at its top right corner.
int inkIn(const CBitmap& shown, const CRect& area) {
    const kittest::Rgb back = kittest::pixel(shown, area.right - 1, area.top);
    int count = 0;
    for (CCoord y = area.top; y < area.bottom; ++y)
        for (CCoord x = area.left; x < area.right; ++x)
            count += !(kittest::pixel(shown, x, y) == back);
    return count;
}

// The pixels a text inks in the kit's small font, drawn alone with room all round.
int inkOfText(const std::string& text, const CColor& ink, const CColor& back) {
    CBitmap canvas(2400, 40);
    CDrawContext context(&canvas);
    context.setFillColor(back);
    context.fillRect(CRect(0, 0, 2400, 40));
    context.setFont(kNormalFontSmall);
    context.setFontColor(ink);
    context.drawString(text.c_str(), CPoint(20, 25));
    return inkIn(canvas, CRect(0, 0, 2400, 40));
}

std::string programName(Plug& plug, VstInt32 program) {
    char name[64] = {};
    plug.getProgramNameIndexed(0, program, name, sizeof name);
    return name;
}

// An editor session whose bank folder (and so mods folder) is a temporary one.
struct MenuSession {
    MenuSession() {
        // A user's stored preferences (none changed yet), in a store of the test's own.
        store.values["globals"] = "{}";
        tallowmere::os::setSettingsStoreForTesting(&store);
        GlobalSettings::instance().load();
        GlobalSettings::instance().setBankFolder(temp.path);
        tallowmere::mods::resetModsFolderForTesting();
    }
    ~MenuSession() {
        tallowmere::mods::resetModsFolderForTesting();
        tallowmere::os::setSettingsStoreForTesting(nullptr);
        GlobalSettings::instance().load();
    }
    void click(const CView* view, CCoord x, CCoord y, CButtonState buttons = kLButton) {
        const CRect r = view->getFrameRect();
        s.window().click(r.left + x, r.top + y, buttons);
        s.idle();
    }
    COptionMenuPopup* popup() { return dynamic_cast<COptionMenuPopup*>(s.frame().getModalView()); }
    void clickEntry(int32_t level, int32_t index) {
        ASSERT_NE(popup(), nullptr);
        const CRect r = popup()->getEntryRect(level, index);
        ASSERT_FALSE(r.isEmpty());
        s.window().mouseMove(r.left + 4, r.top + 4);
        s.window().click(r.left + 4, r.top + 4);
    }
    void hoverEntry(int32_t level, int32_t index) {
        ASSERT_NE(popup(), nullptr);
        const CRect r = popup()->getEntryRect(level, index);
        s.window().mouseMove(r.left + 4, r.top + 4);
    }
    // A kick button's press as the editor hears it.
    void press(int32_t tag) {
        const int32_t index = s.editor->findNextControl(tag, -1);
        ASSERT_GE(index, 0) << tag;
        CControl* control = s.editor->getControl(index);
        control->setValue(1.0f);
        s.editor->valueChanged(control);
        control->setValue(0.0f);
    }

    TempFolder temp;
    tallowmere::os::MemorySettingsStore store;
    edtest::EditorSession s;
};

} // namespace

TEST(EditorMenus, ThePresetMenuListsProgramsChoosesAndRenamesWithARightClick) {
    MenuSession m;
    m.s.open();
    auto* menu = findTagged<CPresetMenu>(*m.s.editor, kGUIPresetMenu);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getNbEntries(), kNumPrograms);
    EXPECT_EQ(std::string(menu->getEntryTitle(3)), "004 - " + programName(*m.s.plug, 3));

    // Choose program 6 in the pop-up.
    m.click(menu, 10, 10);
    m.clickEntry(0, 5);
    EXPECT_EQ(m.s.plug->getProgram(), 5);

    // A right click offers the name without its number; the typed name renames the program.
    m.click(menu, 10, 10, kRButton);
    CCompText* text = menu->getNameText();
    ASSERT_TRUE(text->isEntryOpen());
    EXPECT_EQ(text->getEntryText(), programName(*m.s.plug, 5));
    for (int i = 0; i < 40; ++i)
        m.s.window().pressKey(VKEY_BACK);
    m.s.window().typeText("808 - Kick");
    m.s.window().pressKey(VKEY_RETURN);
    m.s.idle();
    EXPECT_EQ(programName(*m.s.plug, 5), "808 - Kick");
    EXPECT_EQ(std::string(menu->getEntryTitle(5)), "006 - 808 - Kick");
    // Only the menu's own "NNN - " goes: the name's number stays.
    m.click(menu, 10, 10, kRButton);
    EXPECT_EQ(text->getEntryText(), "808 - Kick");
    m.s.window().pressKey(VKEY_ESCAPE);
    EXPECT_EQ(programName(*m.s.plug, 5), "808 - Kick");

    EXPECT_EQ(nameWithoutProgramNumber("012 - Bass"), "Bass");
    EXPECT_EQ(nameWithoutProgramNumber("12 - Bass"), "12 - Bass");
    EXPECT_EQ(nameWithoutProgramNumber("0123 - Bass"), "0123 - Bass");
    EXPECT_EQ(nameWithoutProgramNumber("001 -Bass"), "001 -Bass");
}

TEST(EditorMenus, ThePresetFieldShowsEveryFactoryNameAndTheLongestNameWhole) {
    MenuSession m;
    m.s.open();
    auto* menu = findTagged<CPresetMenu>(*m.s.editor, kGUIPresetMenu);
    ASSERT_NE(menu, nullptr);
    const CCompText* field = menu->getNameText();
    const GlyphFont& font = field->getGlyphFont();
    const int32_t width = static_cast<int32_t>(field->getViewSize().width());
    ASSERT_EQ(programName(*m.s.plug, 0), "Init"); // the module starts with its factory bank
    for (int32_t i = 0; i < kNumPrograms; ++i) {
        EXPECT_LE(font.textWidth(menu->getEntryTitle(i)), width) << menu->getEntryTitle(i);
    }

    // The longest name a program holds (23 characters), each with a glyph: with "NNN - " 27
    // glyphs of the 7-pixel cell plus 1 of spacing, and 2 spaces of 3 plus 1.
    const std::string longest = "ABCDEFGHIJKLMNOPQRSTUVW";
    m.s.plug->setProgram(15);
    m.s.plug->setProgramName(longest.c_str());
    ASSERT_EQ(programName(*m.s.plug, 15), longest);
    fillPresetMenu(m.s.plug, menu);
    menu->setValue(15.0f);
    const std::string title = "016 - " + longest;
    ASSERT_EQ(menu->getEntryTitle(15), title);
    EXPECT_EQ(font.textWidth(title.c_str()), 27 * 8 + 2 * 4);
    EXPECT_LE(font.textWidth(title.c_str()), width);

    // On screen the field shows that title whole: its text drawn centred over its background.
    m.s.frame().invalid();
    m.s.idle();
    const CRect r = field->getFrameRect();
    const int32_t height = static_cast<int32_t>(r.height());
    CDIB expected(width, height);
    const CDIB* background = field->getBackgroundCopy();
    ASSERT_TRUE(background && background->hasPixels());
    std::memcpy(expected.getPixels(), background->getPixels(), static_cast<std::size_t>(expected.getStride()) * height);
    font.drawText(expected, (width - font.textWidth(title.c_str())) / 2, (height - 7) / 2, title.c_str(),
                  field->getTextColour(), 1.0f);
    const CBitmap& shown = m.s.window().getShown();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            ASSERT_EQ(kittest::pixel(expected, x, y),
                      kittest::pixel(shown, static_cast<int>(r.left) + x, static_cast<int>(r.top) + y))
                << x << "," << y;
}

TEST(EditorMenus, EveryMenuShowsItsEntriesWholeAndLiesInsideTheFrame) {
    // Mods with long names, a folder of more mods than the compact view has room for in one
    // column, and a name far wider than the editor.
    const auto writeMods = [](const fs::path& mods) {
        writeText(mods / "Glue.mod", "{}");
        writeText(mods / "Drums" / "1 Kick.mod", "{}");
        writeText(mods / "Drums" / "2 A rather long name for a snare mod with every setting.mod", "{}");
        for (int i = 1; i <= 40; ++i)
            writeText(mods / "Many" / (std::to_string(i) + " Mod number " + std::to_string(i) + ".mod"), "{}");
        writeText(mods / "Odd" / (std::string(200, 'W') + ".mod"), "{}");
    };
    const struct {
        const char* name;
        bool full;
        std::function<void(PlugEd&, Plug&)> show; // what the user did before opening the menu
        int32_t tag;                              // the control that opens the menu (0: at `press`)
        CPoint press;                             // where the menu is opened (frame coordinates)
        std::vector<std::string> hover;           // entries hovered to open sub-menus
    } menus[] = {
        {"preset-compact", false, nullptr, kGUIPresetMenu, {}, {}},
        {"preset-full", true, nullptr, kGUIPresetMenu, {}, {}},
        {"ab", false, nullptr, kGUIABMenu, {}, {}},
        {"copy-to", false, nullptr, kGUICopyTo, {}, {}},
        {"listen-compact", false, nullptr, kGUIListen, {}, {}},
        {"listen-full", true, nullptr, kGUIListen, {}, {}},
        {"page-label-right", true, [](PlugEd& e, Plug&) { e.setParameter(kGUIPageChange, 1.0f); }, 0, {355, 378}, {}},
        {"page-label-left", true, [](PlugEd& e, Plug&) { e.setParameter(kGUIPageChange, 2.0f); }, 0, {20, 378}, {}},
        {"mods", false, [](PlugEd&, Plug& p) { p.setParameterAutomated(kGUIModsTab, 1.0f); }, kGUIFactorySet, {}, {}},
        {"mods-drums",
         false,
         [](PlugEd&, Plug& p) { p.setParameterAutomated(kGUIModsTab, 1.0f); },
         kGUIFactorySet,
         {},
         {"Drums"}},
        {"mods-many-compact",
         false,
         [](PlugEd&, Plug& p) { p.setParameterAutomated(kGUIModsTab, 1.0f); },
         kGUIFactorySet,
         {},
         {"Many"}},
        {"mods-many-full",
         true,
         [](PlugEd&, Plug& p) { p.setParameterAutomated(kGUIModsTab, 1.0f); },
         kGUIFactorySet,
         {},
         {"Many"}},
        {"mods-odd",
         false,
         [](PlugEd&, Plug& p) { p.setParameterAutomated(kGUIModsTab, 1.0f); },
         kGUIFactorySet,
         {},
         {"Odd"}},
    };
    const char* pictures = std::getenv("TALLOWMERE_MENU_PICTURES");
    for (const auto& m : menus) {
        SCOPED_TRACE(m.name);
        MenuSession session;
        writeMods(session.temp.path / "Mods");
        cJSON* view =
            cJSON_Parse(m.full ? R"({"settings": {"currentPage": 1}})" : R"({"settings": {"currentPage": 0}})");
        session.s.editor->readGuiState(view, true);
        cJSON_Delete(view);
        session.s.open();
        if (m.show)
            m.show(*session.s.editor, *session.s.plug);
        session.s.idle(3);
        const CRect frame = session.s.frame().getViewSize();
        ASSERT_EQ(frame.height(), m.full ? PlugEd::kFullHeight : PlugEd::kCompactHeight);

        CPoint press = m.press;
        if (m.tag != 0) {
            // The middle of the shown control that opens the menu, wherever the layout puts it.
            CControl* opener = nullptr;
            for (int32_t i = session.s.editor->findNextControl(m.tag, -1); i >= 0 && !opener;
                 i = session.s.editor->findNextControl(m.tag, i)) {
                CControl* c = session.s.editor->getControl(i);
                if (c && c->isVisible())
                    opener = c;
            }
            ASSERT_NE(opener, nullptr);
            const CRect r = opener->getViewSize();
            press = opener->localToFrame(CPoint(r.left + r.width() / 2, r.top + r.height() / 2));
        }
        session.s.window().click(press.x, press.y);
        COptionMenuPopup* popup = session.popup();
        ASSERT_NE(popup, nullptr);
        for (const std::string& title : m.hover) {
            const int32_t level = popup->getLevelCount() - 1;
            const COptionMenu* menu = popup->getLevelMenu(level);
            int32_t index = 0;
            while (index < menu->getNbEntries() && menu->getEntryTitle(index) != title)
                ++index;
            ASSERT_LT(index, menu->getNbEntries()) << title;
            session.hoverEntry(level, index);
            ASSERT_EQ(popup->getLevelCount(), level + 2) << title;
        }
        session.s.idle();
        const CBitmap& shown = session.s.window().getShown();
        if (pictures)
            session.s.window().savePng((std::string(pictures) + "/menu-" + m.name + ".png").c_str());

        int rowsSeen = 0;
        for (int32_t level = 0; level < popup->getLevelCount(); ++level) {
            SCOPED_TRACE(level);
            const CRect box = popup->getLevelRect(level);
            EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= frame.right && box.bottom <= frame.bottom)
                << box.left << ", " << box.top << " - " << box.right << ", " << box.bottom;
            const COptionMenu* menu = popup->getLevelMenu(level);
            for (int32_t i = 0; i < menu->getNbEntries(); ++i) {
                SCOPED_TRACE(menu->getEntryTitle(i));
                const CRect row = popup->getEntryRect(level, i);
                ASSERT_FALSE(row.isEmpty());
                EXPECT_TRUE(row.left >= box.left && row.top >= box.top && row.right <= box.right &&
                            row.bottom <= box.bottom);
                bool covered = false; // by a sub-menu opened over it
                for (int32_t deeper = level + 1; deeper < popup->getLevelCount(); ++deeper)
                    covered = covered || popup->getLevelRect(deeper).intersects(row);
                if (menu->isSeparator(i) || covered)
                    continue;
                ++rowsSeen;
                // The row shows its whole title: as many pixels inked as the title inks alone.
                // Past the check mark's columns, and short of the sub-menu arrow's.
                const std::string title = popup->getShownTitle(level, i);
                const std::string whole = menu->getEntryTitle(i);
                if (whole.size() < 200)
                    EXPECT_EQ(title, whole);
                else // wider than the editor: as much as fits, and an ellipsis
                    EXPECT_EQ(title, std::string(title.size() - 3, 'W') + "...");
                const bool hovered = popup->getHovered(level) == i;
                const CRect text(row.left + 12, row.top,
                                 menu->getSubMenu(i) ? row.right - COptionMenuPopup::kArrowSpace : row.right,
                                 row.bottom);
                EXPECT_EQ(inkIn(shown, text), inkOfText(title, hovered ? kWhiteCColor : kBlackCColor,
                                                        hovered ? kSelectionCColor : CColor{240, 240, 240, 255}));
            }
        }
        EXPECT_GT(rowsSeen, 0);
    }
}

TEST(EditorMenus, TheCompareMenuSwapsRowsOnARightClickAndCopyToStoresARow) {
    MenuSession m;
    m.s.open();
    auto* ab = findTagged<SOptionMenu>(*m.s.editor, kGUIABMenu);
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(entries(ab), (Names{"A", "B", "C", "D", "E", "F", "G", "H"}));
    const VstInt32 before = m.s.plug->getCurrentRow();
    m.click(ab, 5, 5, kRButton);
    EXPECT_EQ(m.popup(), nullptr);
    EXPECT_EQ(m.s.plug->getCurrentRow(), 1); // a fresh editor swaps to row B
    m.click(ab, 5, 5, kRButton);
    EXPECT_EQ(m.s.plug->getCurrentRow(), before);

    auto* copy = findView<CopyToMenu>(*m.s.editor);
    ASSERT_NE(copy, nullptr);
    m.s.plug->setParameterAutomated(kDynThresh, 0.125f);
    m.click(copy, 5, 5);
    m.clickEntry(0, 6); // row G
    m.s.plug->setParameterAutomated(kABBank, 6.0f / 7.0f);
    EXPECT_FLOAT_EQ(m.s.plug->getParameter(kDynThresh), 0.125f);
}

TEST(EditorMenus, SetupRowsChangeThePreferencesAndTheEditorAppliesThem) {
    MenuSession m;
    m.s.open();
    auto* setup = findView<SetupWindow>(*m.s.editor);
    ASSERT_NE(setup, nullptr);
    m.press(kGUISetup);
    ASSERT_TRUE(m.s.editor->isSetupOpen());
    m.s.idle();
    const CCoord s = setup->getHeight() / 8;
    // "Meter Scale" (row 3), option "K-14" (2).
    m.click(setup, 150 + 2 * 70 + 5, s + 10 + 3 * 24 + 10);
    EXPECT_EQ(GlobalSettings::instance().getValue("Meter Scale"), 2);
    EXPECT_EQ(m.s.editor->getMeterMode() & 3, 2);
}

TEST(EditorMods, SavedModIsListedAppliedAndSteppedThrough) {
    MenuSession m;
    const fs::path mods = m.temp.path / "Mods";
    writeText(mods / "Sub" / "1 Soft.mod", R"({"kDynThresh": 0.1})");
    writeText(mods / "Sub" / "2 Hard.mod", R"({"kDynThresh": 0.2})");
    m.s.open();
    m.s.plug->setParameterAutomated(kDynKnee, 0.25f);
    m.s.plug->setParameterAutomated(kDynAnKnee, 0.5f);

    // Save a mod of the knee settings from the mod-save window.
    auto* window = findView<ModSaveWindow>(*m.s.editor);
    ASSERT_NE(window, nullptr);
    m.s.editor->valueChanged(window);
    ASSERT_TRUE(m.s.editor->isModSaveOpen());
    m.s.idle();
    const CCoord s = window->getHeight() / 8;
    m.click(window, 15, s + 5 + 2 * 20 + 5);
    m.s.windows.system.queueFileAnswer(tallowmere::os::pathToUtf8(mods / "Sub" / "3 Knee.mod"));
    m.click(window, 520, s + 215);
    EXPECT_FALSE(m.s.editor->isModSaveOpen()); // closed after saving

    // The mods menu lists it after the others in its folder.
    auto* modsMenu = findTagged<CPresetMenu>(*m.s.editor, kGUIFactorySet);
    ASSERT_NE(modsMenu, nullptr);
    EXPECT_EQ(entries(modsMenu), Names{"Sub"});
    EXPECT_EQ(entries(modsMenu->getSubMenu(0)), (Names{"1 Soft", "2 Hard", "3 Knee"}));
    EXPECT_STREQ(modsMenu->getNameText()->getText(), "None");

    // Chosen in the menu (the mods tab shown), it brings the knee back.
    m.s.plug->setParameterAutomated(kGUIModsTab, 1.0f);
    m.s.plug->setParameterAutomated(kDynKnee, 0.75f);
    m.s.idle();
    m.click(modsMenu, 10, 10);
    m.hoverEntry(0, 0);
    m.clickEntry(1, 2);
    EXPECT_FLOAT_EQ(m.s.plug->getParameter(kDynKnee), 0.25f);
    EXPECT_STREQ(modsMenu->getNameText()->getText(), "3 Knee");

    // Previous and next step through the folder's mods.
    m.press(kGUIFactoryPresetPrev);
    EXPECT_FLOAT_EQ(m.s.plug->getParameter(kDynThresh), 0.2f);
    EXPECT_STREQ(modsMenu->getNameText()->getText(), "2 Hard");
    m.press(kGUIFactoryPresetPrev);
    m.press(kGUIFactoryPresetPrev); // nothing before the first
    EXPECT_STREQ(modsMenu->getNameText()->getText(), "1 Soft");
    m.press(kGUIFactoryPresetNext);
    EXPECT_STREQ(modsMenu->getNameText()->getText(), "2 Hard");
}

TEST(EditorMods, LoadingABankUnpacksItAndLoadingASingleModAppliesIt) {
    MenuSession m;
    writeText(m.temp.path / "bank.mod", R"({"Drums": {"Kick": {"kDynThresh": 0.3}}, "../Escape": {"kDynThresh": 1}})");
    writeText(m.temp.path / "Glue.mod", R"({"kDynThresh": 0.4})");
    writeText(m.temp.path / "broken.mod", R"({"kDynThresh": )");
    m.s.open();
    auto* modsMenu = findTagged<CPresetMenu>(*m.s.editor, kGUIFactorySet);
    ASSERT_NE(modsMenu, nullptr);
    EXPECT_EQ(modsMenu->getNbEntries(), 0);

    m.s.windows.system.queueFileAnswer(tallowmere::os::pathToUtf8(m.temp.path / "bank.mod"));
    m.press(kGUILoadMods);
    EXPECT_EQ(m.s.windows.system.getFileRequests().back().title, "Select mods bank");
    EXPECT_EQ(readText(m.temp.path / "Mods" / "Drums" / "Kick.mod"), "{\n\t\"kDynThresh\":\t0.300000\n}");
    EXPECT_TRUE(fs::exists(m.temp.path / "Mods" / "_Escape.mod"));
    EXPECT_FALSE(fs::exists(m.temp.path / "Escape.mod"));
    EXPECT_EQ(entries(modsMenu), (Names{"Drums", "_Escape"}));

    m.s.windows.system.queueFileAnswer(tallowmere::os::pathToUtf8(m.temp.path / "Glue.mod"));
    m.press(kGUILoadMods);
    EXPECT_FLOAT_EQ(m.s.plug->getParameter(kDynThresh), 0.4f);
    EXPECT_STREQ(modsMenu->getNameText()->getText(), "Glue");
    EXPECT_FALSE(fs::exists(m.temp.path / "Mods" / "Glue.mod"));

    m.s.windows.system.queueFileAnswer(tallowmere::os::pathToUtf8(m.temp.path / "broken.mod"));
    m.press(kGUILoadMods); // not JSON: nothing changes
    EXPECT_FLOAT_EQ(m.s.plug->getParameter(kDynThresh), 0.4f);
    EXPECT_EQ(entries(modsMenu), (Names{"Drums", "_Escape"}));
}

// With TALLOWMERE_PICTURES set to a folder, the editor's header is written there as PNG for a
// person to look at (nothing is checked): the longest factory name, the preset pop-up open, and
// the mods tab.
TEST(EditorMenusPictures, WritesPicturesWhenAsked) {
    const char* folder = std::getenv("TALLOWMERE_PICTURES");
    if (!folder)
        GTEST_SKIP() << "TALLOWMERE_PICTURES not set";
    MenuSession m;
    m.s.open();
    const std::string dir = std::string(folder) + "/";
    m.s.plug->setProgram(13);
    m.s.frame().invalid();
    m.s.idle();
    writePng(m.s.window().getShown(), (dir + "header-longest-name.png").c_str());
    auto* menu = findTagged<CPresetMenu>(*m.s.editor, kGUIPresetMenu);
    ASSERT_NE(menu, nullptr);
    m.click(menu, 10, 10);
    m.s.frame().invalid();
    m.s.idle();
    writePng(m.s.window().getShown(), (dir + "header-preset-menu-open.png").c_str());
    m.s.window().pressKey(VKEY_ESCAPE);
    m.s.editor->setParameter(kGUIModsTab, 1);
    m.s.frame().invalid();
    m.s.idle();
    writePng(m.s.window().getShown(), (dir + "header-mods-tab.png").c_str());
}
