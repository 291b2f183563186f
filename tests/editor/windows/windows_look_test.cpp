// How the setup and mod-save windows read in the shipped layout: texts clear of the buttons beside
// them in the kit's small font, a close mark on each close spot, and texts, tab lines and buttons
// that stand out from the window's background.
#include "editor/windows/mod_save_window.h"
#include "editor/windows/setup_window.h"

#include "core/global_settings.h"
#include "core/param_enum.h"
#include "editor/mods/mod_file.h"
#include "editor/mods/mods_folder.h"
#include "editor/pages/n_page_select.h"
#include "platform/os/resources.h"
#include "platform/os/settings_store.h"
#include "platform/vstgui/cbutton.h"
#include "platform/vstgui/cfont.h"
#include "tests/editor/support/editor_session.h"
#include "tests/editor/support/mods_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace kittest;

namespace {

// Pixels between a text and a button beside it, and between a button's label and its frame.
constexpr CCoord kGap = 4;

CCoord textWidth(const std::string& text) { return CFontFace::get(kNormalFontSmall).textWidth(text.c_str()); }

// The shipped editor, full view, with its preferences in a store of the test's own.
struct ShippedEditor {
    ShippedEditor() {
        store.values["globals"] = "{}";
        tallowmere::os::setSettingsStoreForTesting(&store);
        GlobalSettings::instance().load();
        GlobalSettings::instance().setBankFolder(temp.path);
        tallowmere::mods::resetModsFolderForTesting();
        s.open();
        s.idle(4);
    }
    ~ShippedEditor() {
        tallowmere::mods::resetModsFolderForTesting();
        tallowmere::os::setSettingsStoreForTesting(nullptr);
        GlobalSettings::instance().load();
    }
    // A click on the header's kick button with that tag, as the editor hears it.
    void press(int32_t tag) {
        for (int32_t i = s.editor->findNextControl(tag, -1); i >= 0; i = s.editor->findNextControl(tag, i)) {
            if (auto* kick = dynamic_cast<CKickButton*>(s.editor->getControl(i))) {
                kick->setValue(1.0f);
                s.editor->valueChanged(kick);
                kick->setValue(0.0f);
                s.idle(4);
                return;
            }
        }
        ADD_FAILURE() << "no kick button with tag " << tag;
    }
    template <class View>
    View* find(int32_t tag) {
        for (int32_t i = s.editor->findNextControl(tag, -1); i >= 0; i = s.editor->findNextControl(tag, i)) {
            if (auto* view = dynamic_cast<View*>(s.editor->getControl(i)))
                return view;
        }
        return nullptr;
    }
    Rgb shown(CCoord x, CCoord y) { return pixel(s.window().getShown(), static_cast<int>(x), static_cast<int>(y)); }

    modstest::TempFolder temp;
    tallowmere::os::MemorySettingsStore store;
    edtest::EditorSession s;
};

int difference(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Relative luminance of an sRGB colour and the contrast ratio of two colours, as the common
// accessibility formula defines them.
double luminance(const Rgb& c) {
    const auto linear = [](int v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}
double contrast(const Rgb& a, const Rgb& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

TEST(WindowLook, TextsStayClearOfTheButtonsBesideThemInTheKitsSmallFont) {
    // Texts drawn from x that must end before the button (or edge) at `limit`.
    const struct {
        std::string text;
        CCoord x, limit;
    } besides[] = {
        {"Save current state as default:", 20, 180}, // credits tab, "Save" at 180
        {"Relocate Mod folder:", 20, 180},           // "Relocate..." at 180
        {"Select Root Bank folder:", 20, 145},       // export tab, "Select..." at 145
        // The last category shares its rows with "Save Mod..." at 512.
        {tallowmere::mods::kModCategories[tallowmere::mods::kModCategoryCount - 1].label, 40, 512},
    };
    for (const auto& b : besides)
        EXPECT_LE(b.x + textWidth(b.text) + kGap, b.limit) << b.text;

    // Labels centred in their buttons: setup buttons are 60 wide, mod-save buttons 80.
    const struct {
        std::string label;
        CCoord width;
    } buttons[] = {{"Save", 60}, {"Relocate...", 60}, {"Select...", 80}, {"Export Bank...", 80}, {"Save Mod...", 80}};
    for (const auto& b : buttons)
        EXPECT_LE(textWidth(b.label) + 2 * kGap, b.width) << b.label;

    // Every shipped preference: its name (from x 10) before the first option button at 150, each
    // option text inside its 60-pixel button.
    GlobalSettings settings;
    settings.setDefaults(std::string(tallowmere::os::findResource("defaults", "json").text()));
    ASSERT_GT(settings.getCount(), 0);
    for (int32_t i = 0; i < settings.getCount(); ++i) {
        const std::string name = settings.getName(i).value_or("");
        EXPECT_LE(10 + textWidth(name) + kGap, 150) << name;
        for (int32_t j = 0; j < settings.getNumOptions(i); ++j) {
            const std::string option = settings.getOptionText(i, j).value_or("");
            EXPECT_LE(textWidth(option) + 2 * kGap, 60) << name << ": " << option;
        }
    }

    // Category labels (from x 40) inside the mod-save window; tab titles inside their tabs.
    ShippedEditor e;
    auto* modSave = e.find<ModSaveWindow>(kGUISaveMods);
    auto* setup = e.find<SetupWindow>(kGUIPrefsChange);
    ASSERT_TRUE(modSave && setup);
    for (const auto& category : tallowmere::mods::kModCategories)
        EXPECT_LE(40 + textWidth(category.label) + kGap, modSave->getWidth()) << category.label;
    for (const char* title : {"Mouse & Meter", "Misc", "Credits"})
        EXPECT_LE(textWidth(title) + 2 * kGap, setup->getWidth() / setup->getTabCount()) << title;
    for (const char* title : {"Save Mod", "Export Mod Bank"})
        EXPECT_LE(textWidth(title) + 2 * kGap, modSave->getWidth() / 2) << title;
}

TEST(WindowLook, EachWindowShowsAMarkOnItsCloseSpotAndTheSpotClosesIt) {
    const struct {
        int32_t tag;
        const char* name;
        bool (PlugEd::*open)() const;
    } windows[] = {{kGUISetup, "setup", &PlugEd::isSetupOpen}, {kGUISaveMods, "mod-save", &PlugEd::isModSaveOpen}};
    for (const auto& w : windows) {
        ShippedEditor e;
        e.press(w.tag);
        auto* spot = e.find<nPageSelect>(w.tag);
        ASSERT_NE(spot, nullptr) << w.name;
        ASSERT_TRUE((e.s.editor->*w.open)()) << w.name;
        const CRect r = spot->getFrameRect();
        ASSERT_GE(r.width(), 12) << w.name;
        // Each pixel of the spot against the window's background on its row, just left of the spot
        // (the tab strip shades from row to row; no title reaches that far right).
        int marked = 0;
        for (CCoord y = r.top; y < r.bottom; ++y) {
            const Rgb background = e.shown(r.left - 6, y);
            for (CCoord x = r.left; x < r.right; ++x)
                marked += difference(e.shown(x, y), background) > 96;
        }
        EXPECT_GT(marked, r.width() * r.height() / 3) << w.name << ": the close spot looks like the background";
        // The mark sits on the spot: a click on its centre closes the window.
        e.s.window().click(r.left + r.width() / 2, r.top + r.height() / 2);
        e.s.idle(4);
        EXPECT_FALSE((e.s.editor->*w.open)()) << w.name;
    }
}

TEST(WindowLook, BlackTextWhiteTabLinesAndBothButtonFacesStandOutFromTheBackground) {
    ShippedEditor e;
    e.press(kGUISetup);
    ASSERT_TRUE(e.s.editor->isSetupOpen());
    auto* setup = e.find<SetupWindow>(kGUIPrefsChange);
    ASSERT_NE(setup, nullptr);
    const CRect r = setup->getFrameRect();
    const CCoord s = r.height() / 8;
    // The background where nothing is drawn (below the rows), and in the tab strip beside a title.
    const Rgb body = e.shown(r.left + r.width() / 2, r.bottom - 20);
    const Rgb strip = e.shown(r.left + 20, r.top + s / 2);
    for (const Rgb& background : {body, strip}) {
        EXPECT_GE(contrast(background, Rgb{0, 0, 0}), 4.5) << "black text";
        EXPECT_GE(contrast(background, Rgb{255, 255, 255}), 2.5) << "white tab lines";
    }
    // The first row's buttons: "Broad" lit (the stored value 0), "Med" not; their faces between
    // the frame and the centred label.
    GlobalSettings::instance().setValue("MouseWheel Sensitivity", 0);
    e.s.idle(4);
    const CCoord faceY = r.top + s + 10 + 2 + 9;
    const Rgb lit = e.shown(r.left + 150 + 3, faceY);
    const Rgb grey = e.shown(r.left + 150 + 70 + 3, faceY);
    EXPECT_EQ(lit, (Rgb{255, 255, 255}));
    EXPECT_GE(difference(grey, body), 30) << "the grey button's face is lost in the background";
    EXPECT_GE(contrast(grey, Rgb{0, 0, 0}), 4.5) << "black labels on the grey button";
    EXPECT_GE(contrast(lit, body), 1.5) << "the lit button";
}
