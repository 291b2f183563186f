#include "editor/windows/mod_save_window.h"
#include "editor/windows/setup_window.h"

#include "core/global_settings.h"
#include "core/json_writer.h"
#include "core/param_enum.h"
#include "core/param_enum_registry.h"
#include "editor/menus/preset_menu.h"
#include "editor/mods/mods_folder.h"
#include "editor_framework/vg_editor.h"
#include "platform/os/resources.h"
#include "platform/os/settings_store.h"
#include "platform/vst2/audio_effect.h"
#include "tests/editor/support/editor_session.h"
#include "tests/editor/support/mods_fixture.h"
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace kittest;
using namespace modstest;
using Log = std::vector<std::string>;

namespace {

// An effect whose bank is a fixed text.
class BankEffect : public AudioEffect {
public:
    BankEffect() : AudioEffect(nullptr, 1, 1) {}
    void processReplacing(float**, float**, VstInt32) override {}
    VstInt32 getChunk(void** data, bool isPreset) override {
        *data = bank.data();
        return static_cast<VstInt32>(bank.size());
    }
    std::string bank = std::string("ZIP \x01\x02\0bank", 11);
};

// Window at (20, 10), 600 x 280: the tab strip is 35 pixels high.
constexpr CCoord kLeft = 20, kTop = 10, kS = 35;

struct SetupBench {
    SetupBench() {
        tallowmere::os::setSettingsStoreForTesting(&store);
        settings.setDefaults(std::string(tallowmere::os::findResource("defaults", "json").text()));
        window = new SetupWindow(CRect(kLeft, kTop, kLeft + 600, kTop + 280), &recorder, &effect,
                                 temp.path / "banks" / "Default Bank.vxb", settings);
        frame.addView(window);
        frame.idle();
    }
    ~SetupBench() {
        tallowmere::os::setSettingsStoreForTesting(nullptr);
        tallowmere::mods::resetModsFolderForTesting();
    }
    void click(CCoord x, CCoord y, CButtonState buttons = kLButton) {
        headless(frame).click(kLeft + x, kTop + y, buttons);
        frame.idle();
    }
    Rgb shown(CCoord x, CCoord y) { return pixel(headless(frame).getShown(), kLeft + x, kTop + y); }

    TempFolder temp;
    tallowmere::os::MemorySettingsStore store;
    GlobalSettings settings;
    HeadlessScope scope;
    Recorder recorder;
    BankEffect effect;
    CFrame frame{CRect(0, 0, 700, 320), nullptr, &recorder};
    SetupWindow* window = nullptr;
};

std::vector<std::string> rowNames(SetupBench& b) {
    std::vector<std::string> names;
    for (int32_t index : b.window->getRowPreferences())
        names.push_back(b.settings.getName(index).value_or("?"));
    return names;
}

} // namespace

TEST(SetupWindow, PreferenceTabsListTheirRowsAndAClickStoresAnOption) {
    SetupBench b;
    EXPECT_EQ(b.window->getTabCount(), 3);
    EXPECT_EQ(b.window->getTag(), kGUIPrefsChange);
    EXPECT_EQ(rowNames(b),
              (std::vector<std::string>{"MouseWheel Sensitivity", "Hide Mouse", "Meter Type", "Meter Scale",
                                        "Meter Peak/Hold", "VU Zoom Range", "Clip threshold"}));
    // "Meter Type" is row 2; its fourth option (3) lies at x 150 + 3 x 70.
    const CCoord rowY = kS + 10 + 2 * 24;
    EXPECT_EQ(b.shown(150 + 3 * 70 + 30, rowY + 4), (Rgb{64, 64, 64})); // not lit: grey half over black
    b.click(150 + 3 * 70 + 5, rowY + 10);
    EXPECT_EQ(b.settings.getValue("Meter Type"), 3);
    EXPECT_EQ(b.recorder.log, Log{"changed 526 0"});
    EXPECT_EQ(b.shown(150 + 3 * 70 + 30, rowY + 4), (Rgb{255, 255, 255})); // lit at the next draw
    EXPECT_EQ(b.shown(150 + 30, rowY + 4), (Rgb{64, 64, 64}));

    // The gap right of a button still counts as its option; left of the first and above the first
    // row count as option and row 0; beyond the options or rows nothing happens.
    b.click(150 + 1 * 70 + 65, rowY + 10);
    EXPECT_EQ(b.settings.getValue("Meter Type"), 1);
    b.click(100, kS + 3);
    EXPECT_EQ(b.settings.getValue("MouseWheel Sensitivity"), 0);
    b.recorder.log.clear();
    b.click(150 + 4 * 70 + 5, rowY + 10);        // Meter Type has four options
    b.click(150 + 5, kS + 10 + 7 * 24 + 5);      // no eighth row
    b.click(150 + 2 * 70 + 5, kS + 10 + 1 * 24); // Hide Mouse has two options
    b.click(300, 150, kRButton);
    EXPECT_TRUE(b.recorder.log.empty());

    // The second tab lists the nine other preferences.
    b.click(600 / 3 + 10, 10);
    EXPECT_EQ(b.window->getSelectedTab(), 1);
    EXPECT_EQ(rowNames(b).size(), 9u);
    EXPECT_EQ(rowNames(b).front(), "Number format");
}

TEST(SetupWindow, SaveLightsOnlyWhenTheDefaultBankWasWritten) {
    SetupBench b;
    b.click(599, 10);
    ASSERT_EQ(b.window->getSelectedTab(), 2);
    b.click(181, kS + 200);
    EXPECT_TRUE(b.window->isSaveLit());
    EXPECT_EQ(readText(b.temp.path / "banks" / "Default Bank.vxb"), b.effect.bank);
    EXPECT_EQ(b.shown(200, kS + 205), (Rgb{255, 255, 255}));

    // A bank path that cannot be written (its folder is a file) leaves the button dark.
    writeText(b.temp.path / "file", "x");
    SetupWindow failing(CRect(0, 0, 600, 280), &b.recorder, &b.effect, b.temp.path / "file" / "Default Bank.vxb",
                        b.settings);
    b.frame.addView(&failing);
    failing.remember();
    failing.onMouseDown(CPoint(599, 10), kLButton);
    failing.onMouseDown(CPoint(181, kS + 200), kLButton);
    EXPECT_FALSE(failing.isSaveLit());
    b.frame.removeView(&failing);
}

TEST(SetupWindow, RelocateMovesTheModsFolderForThisAndLaterSessions) {
    SetupBench b;
    b.click(599, 10);
    b.scope.system.queueFileAnswer(std::nullopt);
    const fs::path before = tallowmere::mods::getModsFolder();
    b.click(181, kS + 220); // cancelled: nothing changes
    EXPECT_EQ(tallowmere::mods::getModsFolder(), before);

    const fs::path chosen = b.temp.path / "New Base";
    b.scope.system.queueFileAnswer(tallowmere::os::pathToUtf8(chosen));
    b.click(181, kS + 220);
    ASSERT_EQ(b.scope.system.getFileRequests().size(), 2u);
    EXPECT_EQ(b.scope.system.getFileRequests()[1].command, CFileSelectRequest::kSelectFolder);
    EXPECT_EQ(b.scope.system.getFileRequests()[1].title, "Select New Mods Base Folder:");
    EXPECT_EQ(tallowmere::mods::getModsFolder(), chosen / "Mods");
    tallowmere::mods::resetModsFolderForTesting(); // as a new session would
    EXPECT_EQ(tallowmere::mods::getModsFolder(), chosen / "Mods");
    EXPECT_TRUE(b.recorder.log.empty());
}

TEST(SetupWindow, RelocateMakesTheNewModsFolderWhenItCan) {
    const struct {
        const char* name;
        const char* base; // below the test's folder
        bool made;
    } cases[] = {
        {"missing parents", "New/Base", true},
        // A folder that cannot be made, for every user including root.
        {"base is a file", "file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupBench b;
        writeText(b.temp.path / "file", "x");
        const fs::path chosen = b.temp.path / c.base;
        b.click(599, 10);
        b.scope.system.queueFileAnswer(tallowmere::os::pathToUtf8(chosen));
        b.click(181, kS + 220);
        EXPECT_EQ(tallowmere::mods::getModsFolder(), chosen / "Mods"); // relocated either way
        EXPECT_EQ(fs::is_directory(chosen / "Mods"), c.made);
        EXPECT_EQ(readText(b.temp.path / "file"), "x");
    }
}

namespace {

// Values of the editor: id / 1000.
class ValueEditor : public VGEditor {
public:
    using VGEditor::VGEditor;
    float getParameter(VstInt32 index) override { return static_cast<float>(index) / 1000.0f; }
};

struct ModSaveBench {
    ModSaveBench() {
        parseParamEnumText();
        tallowmere::os::setSettingsStoreForTesting(&store);
        GlobalSettings::instance().setBankFolder(temp.path);
        tallowmere::mods::resetModsFolderForTesting();
        // The new editor takes the effect's place for one; the effect owns only its current editor.
        RecordingEditor* previous = target.plug->recorder();
        editor = new ValueEditor(target.plug.get());
        delete previous;
        window = new ModSaveWindow(CRect(0, 0, 600, 280), &recorder, editor);
        frame.addView(window);
        frame.idle();
    }
    ~ModSaveBench() {
        tallowmere::os::setSettingsStoreForTesting(nullptr);
        tallowmere::mods::resetModsFolderForTesting();
    }
    void click(CCoord x, CCoord y) { headless(frame).click(x, y); }

    TempFolder temp;
    tallowmere::os::MemorySettingsStore store;
    RecordingTarget target;
    ValueEditor* editor = nullptr; // owned by the effect
    HeadlessScope scope;
    Recorder recorder;
    CFrame frame{CRect(0, 0, 700, 320), nullptr, &recorder};
    ModSaveWindow* window = nullptr;
};

} // namespace

TEST(ModSaveWindow, SavesTheTickedCategoriesAndClosesEitherWay) {
    ModSaveBench b;
    EXPECT_EQ(b.window->getExportRoot(), b.temp.path / "Mods");
    b.click(15, kS + 5 + 2 * 20 + 5); // Knee Settings
    b.click(15, kS + 5 + 4 * 20 + 5); // Sidechain EQ, then off again
    b.click(15, kS + 5 + 4 * 20 + 5);
    b.click(40, kS + 5 + 2 * 20 + 5); // on the label: no tick
    EXPECT_TRUE(b.window->isCategoryOn(2));
    EXPECT_FALSE(b.window->isCategoryOn(4));

    const fs::path file = b.temp.path / "saved.mod";
    b.scope.system.queueFileAnswer(tallowmere::os::pathToUtf8(file));
    b.click(520, kS + 215);
    const auto& request = b.scope.system.getFileRequests().back();
    EXPECT_EQ(request.command, CFileSelectRequest::kSave);
    EXPECT_EQ(request.initialPath, tallowmere::os::pathToUtf8(b.temp.path / "Mods") + "/Tallowmere mod.mod");
    const tallowmere::JsonPtr mod = tallowmere::parseJson(readText(file));
    ASSERT_TRUE(mod);
    ASSERT_TRUE(mod->child && mod->child->next && !mod->child->next->next);
    EXPECT_STREQ(mod->child->string, "kDynAnKnee");
    EXPECT_FLOAT_EQ(static_cast<float>(mod->child->valuedouble), static_cast<float>(kDynAnKnee) / 1000.0f);
    EXPECT_STREQ(mod->child->next->string, "kDynKnee");
    EXPECT_EQ(b.recorder.log, Log{"changed 537 0"});

    b.click(520, kS + 215); // no answer: cancelled, closes all the same
    EXPECT_EQ(b.recorder.log, (Log{"changed 537 0", "changed 537 0"}));
}

TEST(ModSaveWindow, ExportsAFolderAsOneModsBank) {
    ModSaveBench b;
    writeText(b.temp.path / "Export" / "Drums" / "Kick.mod", R"({"kDynThresh": 0.25})");
    writeText(b.temp.path / "Export" / "1 Init.mod", R"({"kDynRatio": 0.5})");
    b.click(590, 10);
    ASSERT_EQ(b.window->getSelectedTab(), 1);
    b.scope.system.queueFileAnswer(tallowmere::os::pathToUtf8(b.temp.path / "Export"));
    b.click(150, kS + 110);
    EXPECT_EQ(b.window->getExportRoot(), b.temp.path / "Export");
    EXPECT_EQ(b.scope.system.getFileRequests().back().title, "Select Bank Export Root:");

    b.scope.system.queueFileAnswer(tallowmere::os::pathToUtf8(b.temp.path / "bank.mod"));
    b.click(300, kS + 175);
    EXPECT_EQ(b.scope.system.getFileRequests().back().initialPath, "~/Desktop/Tallowmere mod bank.mod");
    EXPECT_EQ(readText(b.temp.path / "bank.mod"),
              "{\n\t\"Drums\":\t{\n\t\t\"Kick\":\t{\n\t\t\t\"kDynThresh\":\t0.250000\n\t\t}\n\t},\n"
              "\t\"1 Init\":\t{\n\t\t\"kDynRatio\":\t0.500000\n\t}\n}");
    EXPECT_EQ(b.recorder.log, Log{"changed 537 0"});
}

#ifndef _WIN32 // the default bank folder comes from the environment only on POSIX systems
namespace {

// A new user's first session where no installer runs: a data folder of the test's own (through the
// environment, as a user's home gives it), no bank folder stored, and the product editor open on
// the real effect. `prepare` gets the data folder before the session starts.
class FreshInstall {
public:
    explicit FreshInstall(const std::function<void(const fs::path&)>& prepare) {
        if (const char* previous = std::getenv("XDG_DATA_HOME"))
            previousDataHome = previous;
        prepare(dataHome);
        setenv("XDG_DATA_HOME", tallowmere::os::pathToUtf8(dataHome).c_str(), 1);
        store.values["globals"] = "{}";
        tallowmere::os::setSettingsStoreForTesting(&store);
        GlobalSettings::instance().load();
        tallowmere::mods::resetModsFolderForTesting();
        s.emplace();
        s->open();
        s->idle();
    }
    ~FreshInstall() {
        s.reset();
        tallowmere::mods::resetModsFolderForTesting();
        tallowmere::os::setSettingsStoreForTesting(nullptr);
        GlobalSettings::instance().load();
        if (previousDataHome)
            setenv("XDG_DATA_HOME", previousDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    FreshInstall(const FreshInstall&) = delete;
    FreshInstall& operator=(const FreshInstall&) = delete;

    template <class View>
    View* find(int32_t tag) {
        for (int32_t i = s->editor->findNextControl(tag, -1); i >= 0; i = s->editor->findNextControl(tag, i)) {
            if (auto* view = dynamic_cast<View*>(s->editor->getControl(i)))
                return view;
        }
        return nullptr;
    }

    TempFolder temp;
    fs::path dataHome = temp.path / "home" / ".local" / "share";
    std::optional<std::string> previousDataHome;
    tallowmere::os::MemorySettingsStore store;
    std::optional<edtest::EditorSession> s;
};

} // namespace

TEST(ModSaveWindow, OnAFreshInstallTheSaveDialogOpensInAModsFolderMadeForIt) {
    using Names = std::vector<std::string>;
    const struct {
        const char* name;
        std::function<void(const fs::path& dataHome)> prepare;
        bool canMake;    // the mods folder can be made (or is there)
        Names modsBelow; // files below the mods folder after the save
        Names menu;      // the mods menu after the window closed
    } cases[] = {
        {"nothing made yet", [](const fs::path&) {}, true, {"Tallowmere mod.mod"}, {"Tallowmere mod"}},
        {"mods folder already there",
         [](const fs::path& data) {
             writeText(data / "Brindlex/Tallowmere/Mods/Drums/Kick.mod", "{\"kDynThresh\": 1}");
         },
         true,
         {"Drums/Kick.mod", "Tallowmere mod.mod"},
         {"Drums", "Tallowmere mod"}},
        // A folder that cannot be made, for every user including root.
        {"data folder is a file", [](const fs::path& data) { writeText(data, "x"); }, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshInstall fresh(c.prepare);
        // Where a new user's mods live: the bank folder's "Mods" in the data folder.
        const fs::path mods = fresh.dataHome / "Brindlex" / "Tallowmere" / "Mods";
        const bool wasThere = fs::exists(mods);
        auto* window = fresh.find<ModSaveWindow>(kGUISaveMods);
        ASSERT_NE(window, nullptr);
        fresh.s->editor->valueChanged(window);
        ASSERT_TRUE(fresh.s->editor->isModSaveOpen());
        fresh.s->idle();

        // The user keeps the offered name, or saves elsewhere when the folder could not be made.
        const std::string offered = tallowmere::os::pathToUtf8(mods) + "/Tallowmere mod.mod";
        const fs::path elsewhere = fresh.temp.path / "Glue.mod";
        fresh.s->windows.system.queueFileAnswer(c.canMake ? offered : tallowmere::os::pathToUtf8(elsewhere));
        const CRect r = window->getFrameRect();
        fresh.s->window().click(r.left + 520, r.top + window->getHeight() / 8 + 215);
        fresh.s->idle();

        const auto& requests = fresh.s->windows.system.getFileRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].command, CFileSelectRequest::kSave);
        EXPECT_EQ(requests[0].initialPath, offered);
        ASSERT_EQ(fs::is_directory(mods), c.canMake);
        if (c.canMake) {
            Names files = filesBelow(mods);
            std::sort(files.begin(), files.end());
            EXPECT_EQ(files, c.modsBelow);
        } else {
            EXPECT_TRUE(fs::is_regular_file(elsewhere));
        }
        if (wasThere) {
            EXPECT_EQ(readText(mods / "Drums" / "Kick.mod"), "{\"kDynThresh\": 1}");
        }
        EXPECT_FALSE(fresh.s->editor->isModSaveOpen());
        auto* menu = fresh.find<CPresetMenu>(kGUIFactorySet);
        ASSERT_NE(menu, nullptr);
        Names listed;
        for (int32_t i = 0; i < menu->getNbEntries(); ++i)
            listed.push_back(menu->getEntryTitle(i));
        EXPECT_EQ(listed, c.menu);
    }
}
#endif
