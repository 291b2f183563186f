// Where the editor drives views of the other families: the meter, the time plot and response
// graphs, the preset and mods menus, and the mod files. Each function finds or uses its view
// through the registry by tag; until a family's class exists its pointer stays null and these
// do nothing, so every command still runs without the view (as in layouts that lack it).
#include "editor/plug_ed.h"

#include "core/param_enum.h"
#include "core/plug.h"

void PlugEd::findLinkedViews() { forgetLinkedViews(); }

void PlugEd::forgetLinkedViews() {
    dynamicResponseView = nullptr;
    timeResponseView = nullptr;
    timePlotView = nullptr;
    presetMenu = nullptr;
    factorySetMenu = nullptr;
    vuView = nullptr;
}

void PlugEd::refreshMeter() {}

void PlugEd::markTimePlotDirty() {
    if (timePlotView)
        timePlotView->setDirty(true);
}

void PlugEd::applyMeterMode() {}

void PlugEd::applyMeterZoom() {}

void PlugEd::applyGraphOptions() {}

void PlugEd::fillPresetMenu() {}

void PlugEd::fillModsMenu() {}

void PlugEd::applyModChoice(CControl*) {}

void PlugEd::stepMod(int32_t) {}

bool PlugEd::importMods(const std::string&) { return false; }

cJSON* PlugEd::buildFolderMenuTree(const char*) { return cJSON_CreateObject(); }
