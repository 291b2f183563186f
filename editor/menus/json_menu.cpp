/*
 * Walks a mods folder depth-first. Each accepted sub-folder becomes a nested object, plus a
 * sub-menu when a menu is given, and each accepted .mod file becomes its parsed JSON. Records are
 * sorted, then appended to the parent tree and menu together in that order. One ScanBudget covers
 * the whole walk, so the entry and byte limits apply to the folder and all its sub-folders at
 * once.
 */
#include "editor/menus/json_menu.h"

#include "core/json_writer.h"
#include "core/param_enum.h"
#include "editor/mods/mod_file.h"
#include "editor/mods/mods_folder.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>
#include <vector>

namespace mods = tallowmere::mods;

CJSONMenu::CJSONMenu(CControlListener* listener, int32_t tag, cJSON* tree)
    : COptionMenu(CRect(0, 0, 0, 0), listener, tag, nullptr, nullptr, 0),
      tree(tree) {}

cJSON* CJSONMenu::getMember(int32_t index) const {
    if (!tree || index < 0)
        return nullptr;
    return cJSON_GetArrayItem(tree, index);
}

bool CJSONMenu::isTypeOf(const char* type) const { return kitTypeIs(type, "CJSONMenu") || COptionMenu::isTypeOf(type); }

long long leadingNumber(const char* title) {
    if (!title)
        return 0;
    const char* p = title;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        n = std::min<long long>(n * 10 + (*p - '0'), INT_MAX);
    return negative ? -n : n;
}

namespace {

struct Record {
    std::string title;
    tallowmere::JsonPtr json;
    CJSONMenu* subMenu = nullptr; // the builder's reference
    bool isFolder = false;
};

void buildLevel(cJSON* tree, COptionMenu* menu, CControlListener* listener, const std::filesystem::path& folder,
                int depth, mods::ScanBudget& budget) {
    std::vector<Record> records;
    for (const mods::ScannedEntry& entry : mods::scanFolder(folder, budget)) {
        if (entry.name[0] == '.')
            continue;
        Record record;
        record.title = mods::titleOfName(entry.name);
        if (entry.isFolder) {
            // A sub-folder one level too deep is dropped whole, without being scanned.
            if (depth + 1 > mods::kMaxDepth)
                continue;
            record.isFolder = true;
            record.json.reset(cJSON_CreateObject());
            if (!record.json)
                continue;
            // Without a menu only the tree is built, and the recursion is also given a null menu.
            if (menu)
                record.subMenu = new CJSONMenu(listener, kGUIModsMenu, record.json.get());
            buildLevel(record.json.get(), record.subMenu, listener, entry.path, depth + 1, budget);
        } else {
            const std::size_t dot = entry.name.rfind('.');
            if (dot == std::string::npos || entry.name.compare(dot + 1, std::string::npos, "mod") != 0)
                continue;
            if (entry.size > mods::kMaxFileBytes || entry.size > budget.bytesLeft)
                continue;
            // The bytes are charged before parsing, so a file that fails to parse still uses up
            // budget.
            budget.bytesLeft -= static_cast<std::size_t>(entry.size);
            record.json = mods::readModFile(entry.path);
            if (!record.json)
                continue;
        }
        records.push_back(std::move(record));
    }
    // Titles without a number count as 0. They sort after negative and before positive numbered
    // titles, and keep scan order among themselves.
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return leadingNumber(a.title.c_str()) < leadingNumber(b.title.c_str());
    });
    for (Record& record : records) {
        if (menu) {
            if (record.subMenu) {
                menu->addEntry(record.subMenu, record.title.c_str());
                // The parent menu now holds the sub-menu, so the reference taken by new is
                // released here.
                record.subMenu->forget();
                record.subMenu = nullptr;
            } else {
                menu->addEntry(record.title.c_str());
            }
        }
        // The tree takes ownership of the parsed JSON. cJSON appends duplicate titles as separate
        // members, so member n still matches entry n.
        cJSON_AddItemToObject(tree, record.title.c_str(), record.json.release());
    }
}

} // namespace

void buildJSONMenu(cJSON* tree, COptionMenu* menu, CControlListener* listener, const std::filesystem::path& folder) {
    if (!tree)
        return;
    mods::ScanBudget budget;
    buildLevel(tree, menu, listener, folder, 0, budget);
}
