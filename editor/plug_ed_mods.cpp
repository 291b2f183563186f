// The editor's preset and mods menus and its mods commands: the program list, the menu of the
// mods folder with its tree, applying a chosen mod, stepping to the next or previous one, and
// importing a mods bank or a single mod from a file.
#include "editor/plug_ed.h"

#include "core/json_writer.h"
#include "core/param_enum.h"
#include "core/plug.h"
#include "editor/menus/json_menu.h"
#include "editor/menus/preset_menu.h"
#include "editor/mods/mod_file.h"
#include "editor/mods/mods_folder.h"
#include "editor_framework/cg_frame.h"
#include "platform/os/files.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace mods = tallowmere::mods;

namespace {

CPresetMenu* firstPresetMenu(VGEditor& editor, int32_t tag) {
    const int32_t index = editor.findNextControl(tag, -1);
    return index < 0 ? nullptr : dynamic_cast<CPresetMenu*>(editor.getControl(index));
}

} // namespace

void PlugEd::findMenus() {
    presetMenu = firstPresetMenu(*this, kGUIPresetMenu);
    factorySetMenu = firstPresetMenu(*this, kGUIFactorySet);
}

void PlugEd::fillPresetMenu() {
    auto* menu = dynamic_cast<CPresetMenu*>(presetMenu);
    if (!menu)
        return;
    menu->setTransparency(true);
    ::fillPresetMenu(plug, menu);
    menu->setValue(static_cast<float>(plug->getProgram()));
}

void PlugEd::fillModsMenu() {
    auto* menu = dynamic_cast<CPresetMenu*>(factorySetMenu);
    // The menus go first: their sub-menus point into the tree.
    if (menu)
        menu->removeAllEntry();
    cJSON_Delete(modsTree);
    modsTree = cJSON_CreateObject();
    currentModNode = nullptr;
    if (!menu)
        return;
    menu->setNameLocked(true);
    buildJSONMenu(modsTree, menu, this, mods::getModsFolder());
    menu->setValue(-1.0f);
    menu->setName("None");
}

void PlugEd::applyModChoice(CControl* control) {
    const int32_t index = control ? static_cast<int32_t>(std::floor(control->getValue())) : -1;
    if (auto* sub = dynamic_cast<CJSONMenu*>(control)) {
        mods::applyMod(*this, sub->getMember(index));
        return;
    }
    // A mod directly in the mods folder, chosen in the top-level menu.
    if (control == factorySetMenu && modsTree && index >= 0)
        mods::applyMod(*this, cJSON_GetArrayItem(modsTree, index));
}

void PlugEd::stepMod(int32_t direction) {
    if (const cJSON* next = mods::findNeighbourMod(currentModNode, direction > 0))
        mods::applyMod(*this, next);
}

bool PlugEd::importMods(const std::string& path) {
    const std::filesystem::path file = tallowmere::os::pathFromUtf8(path);
    const tallowmere::JsonPtr tree = mods::readModFile(file);
    if (!tree)
        return false;
    // A single mod is titled by its file name.
    const std::string title = mods::titleOfName(tallowmere::os::pathToUtf8(file.filename()));
    const mods::UnpackResult result = mods::writeModsTree(*this, tree.get(), mods::getModsFolder(), title.c_str());
    // A single mod leaves the folder as it was: the menu keeps showing its title.
    return !result.appliedSingleMod;
}

cJSON* PlugEd::buildFolderMenuTree(const char* folder) {
    cJSON* tree = cJSON_CreateObject();
    if (tree && folder)
        buildJSONMenu(tree, nullptr, nullptr, tallowmere::os::pathFromUtf8(folder));
    return tree;
}

// ---- What applying a mod needs of the editor ----

AudioEffect* PlugEd::getModEffect() { return plug; }

void PlugEd::setModUiState(int32_t tag, int32_t value) {
    if (tag >= kGUIAdvancedPage1 && tag <= kGUIAdvancedPage12)
        advancedRows[tag - kGUIAdvancedPage1] = value;
    else if (tag == kGUIPageChange)
        advancedPage = value;
    else if (tag == kGUIMode)
        requestedMode = value; // the next idle resizes
    else if (tag == kGUIVUZoom)
        vuZoom = value != 0;
}

void PlugEd::modApplied(const cJSON* node, const char* title) {
    currentModNode = const_cast<cJSON*>(node);
    if (auto* menu = dynamic_cast<CPresetMenu*>(factorySetMenu)) {
        menu->setValue(-1.0f);
        menu->setName(title);
    }
    if (CGFrame* f = getFrame())
        f->invalid();
}
