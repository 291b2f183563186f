/*
 * Draws and handles a two-tab window. Tab 0 lists one tick box per mod category, kept in
 * categoryOn, and its button saves the editor's current values for the ticked categories as a mod
 * file. Tab 1 shows the export root, lets the user pick another folder, and writes what
 * buildJSONMenu collects from that folder to one file. draw and onMouseDown place everything at
 * the same offsets from the window's top-left, below a tab band s high, an eighth of the height.
 * Either save, written or cancelled, ends in finished, which reports the window to its listener.
 */
#include "editor/windows/mod_save_window.h"

#include "core/json_writer.h"
#include "core/param_enum.h"
#include "editor/menus/json_menu.h"
#include "editor/mods/mods_folder.h"
#include "editor/windows/folder_dialog.h"
#include "editor/windows/window_drawing.h"
#include "editor_framework/vg_editor.h"
#include "platform/os/files.h"

#include <algorithm>
#include <string>

using windowdraw::drawButton;
using windowdraw::drawText;

namespace {

const char* const kTabTitles[2] = {"Save Mod", "Export Mod Bank"};
constexpr CCoord kRowTop = 5;
constexpr CCoord kRowHeight = 20;

// Hit test for an 18-high button of width w, in window coordinates; the right and bottom edges
// fall outside, matching the 18 the buttons are drawn with.
bool inside(CCoord x, CCoord y, CCoord left, CCoord top, CCoord w) {
    return x >= left && x < left + w && y >= top && y < top + 18;
}

// False for a null object, with no file touched, or when the atomic write fails.
bool writeText(const std::filesystem::path& path, const cJSON* json) {
    return json && tallowmere::os::writeFileAtomic(path, tallowmere::printJson(json, true));
}

} // namespace

ModSaveWindow::ModSaveWindow(const CRect& size, CControlListener* listener, VGEditor* editor)
    : nControl(size, listener, kGUISaveMods),
      editor(editor),
      exportRoot(tallowmere::mods::getModsFolder()) {
    setTransparency(true);
}

void ModSaveWindow::draw(CDrawContext* context) {
    const CPoint origin(size.left, size.top);
    // s is the tab band height; onMouseDown repeats these offsets, so a moved button must change
    // in both places.
    const CCoord s = getHeight() / 8;
    windowdraw::drawTabs(context, size, kTabTitles, 2, selectedTab);
    if (selectedTab == 1) {
        drawText(context, origin, 20, s + 115, "Select Root Bank folder:");
        drawButton(context, origin, 145, s + 102, 80, 18, 14, "Select...", false);
        drawText(context, origin, 235, s + 115, tallowmere::os::pathToUtf8(exportRoot).c_str());
        drawButton(context, origin, 261, s + 170, 80, 18, 14, "Export Bank...", false);
    } else {
        // Row r's box has its top at s + 5 + 20r, e.g. row 2 at s + 45.
        CCoord y = s + kRowTop;
        for (int32_t row = 0; row < tallowmere::mods::kModCategoryCount; ++row) {
            drawText(context, origin, 40, y + 13,
                     tallowmere::mods::kModCategories[static_cast<std::size_t>(row)].label);
            drawButton(context, origin, 10, y, 20, 18, 14, "", categoryOn[static_cast<std::size_t>(row)]);
            y += kRowHeight;
        }
        drawButton(context, origin, 512, s + 210, 80, 18, 14, "Save Mod...", false);
    }
    setDirty(false);
}

CMouseEventResult ModSaveWindow::onMouseDown(const CPoint& where, CButtonState buttons) {
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    const CCoord x = where.x - size.left;
    const CCoord y = where.y - size.top;
    const CCoord s = getHeight() / 8;
    // Tabs are tested first, so the band wins over anything drawn under it.
    if (const int32_t tab = windowdraw::tabAt(x, y, getWidth(), getHeight(), 2); tab >= 0) {
        selectedTab = tab;
        invalid();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // On the export tab only the two buttons act; any other left click is still taken.
    if (selectedTab == 1) {
        if (inside(x, y, 261, s + 170, 80)) {
            exportBank();
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        if (inside(x, y, 145, s + 102, 80)) {
            if (const auto folder = selectFolder(getFrame(), "Select Bank Export Root:"))
                exportRoot = *folder;
            invalid();
        }
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (inside(x, y, 512, s + 210, 80)) {
        saveMod();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // y = s + 47 gives (47 - 5) / 20 = 2, so row 2.
    const CCoord row = (y - s - kRowTop) / kRowHeight;
    if (row >= 0 && row < tallowmere::mods::kModCategoryCount && x >= 10 && x <= 30) {
        categoryOn[static_cast<std::size_t>(row)] = !categoryOn[static_cast<std::size_t>(row)];
        invalid();
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void ModSaveWindow::saveMod() {
    // A file dialog given a folder that is not there opens somewhere else, and a mod saved there
    // never shows in the mods menu; on a fresh install nothing has made the mods folder yet. One
    // that cannot be made leaves the dialog to open where it can.
    const std::filesystem::path folder = tallowmere::mods::getModsFolder();
    tallowmere::os::createFolders(folder);
    const std::string initial = tallowmere::os::pathToUtf8(folder) + "/Tallowmere mod.mod";
    if (const auto path = selectFile(getFrame(), false, "Choose destination filename", initial, "mod")) {
        // Values are read through the editor by parameter id; with no editor each one reads 0.
        const tallowmere::JsonPtr mod = tallowmere::mods::makeMod(
            categoryOn, [this](int32_t id) { return editor ? editor->getParameter(id) : 0.0f; });
        writeText(*path, mod.get());
    }
    finished();
}

void ModSaveWindow::exportBank() {
    if (const auto path =
            selectFile(getFrame(), false, "Choose destination filename", "~/Desktop/Tallowmere mod bank.mod", "mod")) {
        tallowmere::JsonPtr bank(cJSON_CreateObject());
        buildJSONMenu(bank.get(), nullptr, nullptr, exportRoot);
        writeText(*path, bank.get());
    }
    finished();
}

void ModSaveWindow::finished() {
    // The editor closes the window (and rebuilds the mods menu, which may have a new mod).
    if (listener)
        listener->valueChanged(this);
}

bool ModSaveWindow::isTypeOf(const char* type) const {
    return kitTypeIs(type, "ModSaveWindow") || nControl::isTypeOf(type);
}
