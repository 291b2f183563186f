#pragma once
// The mods menu's sub-menus, each bound to one folder's part of the editor's mods tree, and
// buildJSONMenu, which fills a menu (or only a tree, for exporting a mods bank) from a folder of
// mod files: entry n of a menu is member n of its tree.
#include "platform/vstgui/coption_menu.h"

#include <cjson/cJSON.h>

#include <filesystem>

class CJSONMenu : public COptionMenu {
public:
    // tag: kGUIModsMenu. tree: the folder's object in the mods tree (not owned).
    CJSONMenu(CControlListener* listener, int32_t tag, cJSON* tree);

    cJSON* getTree() const { return tree; }
    // The member behind entry index of this menu; null when there is none.
    cJSON* getMember(int32_t index) const;

    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new CJSONMenu(*this); }

private:
    cJSON* tree;
};

// Scans folder (no links followed, limited depth, entries and bytes; names beginning with '.'
// skipped): every sub-folder becomes an object member (and, with a menu, a CJSONMenu entry), every
// "*.mod" file that parses as JSON its parsed member; titles are names without their extension,
// ordered by the number they begin with (a stable sort: titles without one keep the name order).
// Members are appended to tree.
void buildJSONMenu(cJSON* tree, COptionMenu* menu, CControlListener* listener, const std::filesystem::path& folder);

// The integer a title starts with (blanks and a sign allowed; 0 when there is none), kept within
// 32 bits.
long long leadingNumber(const char* title);
