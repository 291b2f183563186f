#pragma once
// Mods: partial settings saved as JSON objects {enum name: value} (".mod" files), and mods banks,
// objects that mirror a folder of mods (a member per sub-folder or mod, named by its title).
// Mod files come from other people: every member is checked before it reaches the effect, and
// unpacking a bank writes only new files, under sanitised names, inside the target folder.
#include "core/json_writer.h"
#include "editor/mods/mods_folder.h"

#include <cjson/cJSON.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

class ModTarget;

namespace tallowmere::mods {

// The categories a user ticks when saving a mod: a label and the identifiers it saves, in order
// (the list ends at the first 0).
struct ModCategory {
    const char* label;
    std::array<int32_t, 30> ids;
};
inline constexpr int kModCategoryCount = 11;
extern const std::array<ModCategory, kModCategoryCount> kModCategories;

// A mod of the ticked categories (members in table order), each value from valueOf(identifier).
JsonPtr makeMod(const std::array<bool, kModCategoryCount>& ticked, const std::function<float(int32_t)>& valueOf);

// The JSON of a file of at most maxBytes; null when it cannot be read, is larger, or is no JSON.
JsonPtr readModFile(const std::filesystem::path& path, std::size_t maxBytes = kMaxFileBytes);

// A node holds a mod (rather than a folder of mods) when it is an object whose first member is
// not an object; an empty object is an empty folder.
bool isModNode(const cJSON* node);
bool isFolderNode(const cJSON* node);
// The nearest mod after (forward) or before node among its siblings in the tree; null when none.
const cJSON* findNeighbourMod(const cJSON* node, bool forward);

// Applies a mod's members through the effect as edits (each with its undo entry and host
// gesture): parameters 0-96 (normalised, kept in 0..1) and the UI tags of a mod, in range. Members
// with other names, non-numbers and non-finite numbers are skipped. Anything that is not a mod
// changes nothing. title names it in the mods menu (null: the node's own name). True when a
// member was applied.
bool applyMod(ModTarget& target, const cJSON* mod, const char* title = nullptr);

// What writeModsTree did.
struct UnpackResult {
    bool appliedSingleMod = false;
    int filesWritten = 0;
    int foldersCreated = 0;
    int skipped = 0; // members left out: not mods, too deep, too many, or not writable
};

// A single mod is applied (titled singleTitle); a mods bank is unpacked into folder: sub-folders
// for folder members, "<title>.mod" files for mods. Names are sanitised; existing files are never
// replaced (a numbered name is taken instead); links in the way are not followed.
UnpackResult writeModsTree(ModTarget& target, const cJSON* tree, const std::filesystem::path& folder,
                           const char* singleTitle);

// A member name made safe as one file name on every platform: no separators, drive colons,
// control characters, reserved device names, leading dots or trailing dots and blanks; invalid
// UTF-8 replaced; at most kMaxNameBytes bytes. Never empty.
inline constexpr std::size_t kMaxNameBytes = 100;
std::string sanitiseFileName(std::string_view name);

// A file's title: its name up to its last '.' (the whole name without one).
std::string titleOfName(std::string_view name);

} // namespace tallowmere::mods
