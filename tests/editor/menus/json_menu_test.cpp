/*
 * Tests buildJSONMenu, which scans a mods folder and adds one member to a cJSON object tree for
 * each mod file or subfolder, and one matching entry to a menu when it is given one. The tests lay
 * out files in a TempFolder, run the builder and compare entry titles with member names, which
 * must match position for position. They cover the sort order by leading number, which names count
 * and which are dropped, sub-menus bound to sub-trees, building with no menu, a missing folder,
 * symlinks, the depth, size and entry limits, and leadingNumber.
 */
#include "editor/menus/json_menu.h"

#include "core/json_writer.h"
#include "core/param_enum.h"
#include "editor/mods/mod_file.h"
#include "tests/editor/support/mods_fixture.h"
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace modstest;
using tallowmere::JsonPtr;

namespace {

using Names = std::vector<std::string>;

// Returns a menu's entry titles in entry order, so a test can compare them with the tree's member
// names.
Names entries(const COptionMenu* menu) {
    Names names;
    for (int32_t i = 0; i < menu->getNbEntries(); ++i)
        names.push_back(menu->getEntryTitle(i));
    return names;
}

// Returns the names of an object's children in order, or an empty list for a null tree.
Names members(const cJSON* tree) {
    Names names;
    for (const cJSON* m = tree ? tree->child : nullptr; m; m = m->next)
        names.push_back(m->string);
    return names;
}

// A minimal valid mod with one parameter key; the first test reads its 0.5 back out of the tree.
const char* kMod = R"({"kDynThresh": 0.5})";

} // namespace

TEST(JSONMenu, TitlesAreOrderedByTheirNumbersAndOnlyModsAndFoldersCount) {
    TempFolder temp;
    // The test expects only some of these names to be listed: "Upper.MOD", "Notes.txt", "noext"
    // and ".hidden.mod" are left out, "a.b.mod" loses only its final ".mod", and folder "Set 1.5"
    // is shown as "Set 1".
    for (const char* name : {"2 Soft.mod", "10 Hard.mod", "1 Init.mod", "a.b.mod", "Upper.MOD", "Notes.txt", "noext",
                             ".hidden.mod", "Set 1.5/x.mod", "Drums/02 Snare.mod", "Drums/01 Kick.mod"})
        writeText(temp.path / name, kMod);
    // The JSON is cut off, so it does not parse and Broken must not appear.
    writeText(temp.path / "Broken.mod", "{\"kDynThresh\": ");
    // A hidden folder holding a valid mod; none of it may appear.
    fs::create_directories(temp.path / ".git");
    writeText(temp.path / ".git" / "x.mod", kMod);
    // An empty folder is still listed, as an empty sub-menu.
    fs::create_directories(temp.path / "Empty");

    kittest::Recorder recorder;
    auto* menu = new COptionMenu(CRect(0, 0, 10, 10), &recorder, kGUIFactorySet);
    JsonPtr tree(cJSON_CreateObject());
    // Fills the menu and the tree in one pass, with the recorder as the listener of every
    // sub-menu.
    buildJSONMenu(tree.get(), menu, &recorder, temp.path);

    // Name order for equal numbers (0 for titles without one), then 1, 2, 10.
    const Names expected = {"Drums", "Empty", "Set 1", "a.b", "1 Init", "2 Soft", "10 Hard"};
    EXPECT_EQ(entries(menu), expected);
    EXPECT_EQ(members(tree.get()), expected); // entry n is member n

    // Folders are sub-menus bound to their own part of the tree, tag kGUIModsMenu.
    auto* drums = dynamic_cast<CJSONMenu*>(menu->getSubMenu(0));
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drums->getTag(), kGUIModsMenu);
    EXPECT_EQ(drums->getListener(), &recorder);
    EXPECT_EQ(drums->getTree(), cJSON_GetObjectItem(tree.get(), "Drums"));
    EXPECT_EQ(entries(drums), (Names{"01 Kick", "02 Snare"}));
    EXPECT_EQ(drums->getMember(1), cJSON_GetObjectItem(drums->getTree(), "02 Snare"));
    // An index past the last entry gives nullptr, not an error.
    EXPECT_EQ(drums->getMember(2), nullptr);
    auto* empty = dynamic_cast<CJSONMenu*>(menu->getSubMenu(1));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getNbEntries(), 0);
    EXPECT_TRUE(cJSON_IsObject(empty->getTree()));
    // Index 3 is "a.b", a mod, so it has no sub-menu.
    EXPECT_EQ(menu->getSubMenu(3), nullptr); // a mod is a plain entry
    EXPECT_DOUBLE_EQ(cJSON_GetObjectItem(cJSON_GetObjectItem(tree.get(), "1 Init"), "kDynThresh")->valuedouble, 0.5);
    // Releasing the menu must leave the tree the test owns untouched, as the next line checks.
    menu->forget(); // the sub-menus go with it; the tree stays the caller's
    EXPECT_EQ(members(cJSON_GetObjectItem(tree.get(), "Drums")), (Names{"01 Kick", "02 Snare"}));
}

TEST(JSONMenu, WithoutAMenuOnlyTheTreeIsBuiltAndAMissingFolderAddsNothing) {
    TempFolder temp;
    writeText(temp.path / "Sub" / "3 x.mod", kMod);
    writeText(temp.path / "-2 y.mod", kMod);
    JsonPtr tree(cJSON_CreateObject());
    // With no menu and no listener only the tree is filled; "-2 y" sorts before "Sub" because -2
    // is below the 0 of an unnumbered title.
    buildJSONMenu(tree.get(), nullptr, nullptr, temp.path);
    EXPECT_EQ(members(tree.get()), (Names{"-2 y", "Sub"}));
    JsonPtr none(cJSON_CreateObject());
    buildJSONMenu(none.get(), nullptr, nullptr, temp.path / "missing");
    EXPECT_EQ(none->child, nullptr);
    // leadingNumber skips leading spaces and takes a sign, clamps overflow to 2147483647, and
    // gives 0 when no digit comes first.
    EXPECT_EQ(leadingNumber("  +12abc"), 12);
    EXPECT_EQ(leadingNumber("99999999999999999999 big"), 2147483647);
    EXPECT_EQ(leadingNumber("x1"), 0);
}

TEST(JSONMenu, HostileFoldersStayWithinTheirLimits) {
    TempFolder temp;
#ifndef _WIN32
    // A link loop and a link out of the folder are not followed.
    fs::create_directories(temp.path / "Loop");
    // A link back to the root inside Loop; following it would recurse without end.
    fs::create_directory_symlink(temp.path, temp.path / "Loop" / "again");
    fs::create_directories(temp.path.parent_path() / "tallowmere-mods-outside");
    writeText(temp.path.parent_path() / "tallowmere-mods-outside" / "secret.mod", kMod);
    // Both links point outside the scanned folder and must not be listed.
    fs::create_directory_symlink(temp.path.parent_path() / "tallowmere-mods-outside", temp.path / "Out");
    fs::create_symlink(temp.path.parent_path() / "tallowmere-mods-outside" / "secret.mod", temp.path / "link.mod");
#endif
    // Folders nested deeper than the limit end where it is reached.
    fs::path deep = temp.path;
    // Builds a chain of folders named "d" that is four levels deeper than kMaxDepth.
    for (int i = 0; i < tallowmere::mods::kMaxDepth + 4; ++i)
        deep /= "d";
    writeText(deep / "x.mod", kMod);
    // A mod file larger than the cap is skipped (a sparse file: no real bytes written).
    {
        // Seeking past kMaxFileBytes and writing one byte makes the file larger than the cap
        // without writing the bytes in between.
        std::ofstream big(temp.path / "big.mod", std::ios::binary);
        big.seekp(static_cast<std::streamoff>(tallowmere::mods::kMaxFileBytes) + 10);
        big.put('}');
    }
    JsonPtr tree(cJSON_CreateObject());
    buildJSONMenu(tree.get(), nullptr, nullptr, temp.path);
#ifndef _WIN32
    // Loop stays, but empty, while Out, link.mod and big.mod are dropped.
    EXPECT_EQ(members(tree.get()), (Names{"Loop", "d"}));
    EXPECT_EQ(cJSON_GetObjectItem(tree.get(), "Loop")->child, nullptr);
    fs::remove_all(temp.path.parent_path() / "tallowmere-mods-outside");
#else
    EXPECT_EQ(members(tree.get()), (Names{"d"}));
#endif
    // Counts the nested "d" members; the chain must stop exactly at kMaxDepth.
    int depth = 0;
    for (const cJSON* level = cJSON_GetObjectItem(tree.get(), "d"); level; level = cJSON_GetObjectItem(level, "d"))
        ++depth;
    EXPECT_EQ(depth, tallowmere::mods::kMaxDepth);
}

TEST(JSONMenu, AFolderWithTenThousandFilesIsCutAtTheEntryLimit) {
    TempFolder temp;
    // 10000 files, so the tree must hold exactly kMaxEntries members.
    for (int i = 0; i < 10000; ++i)
        writeText(temp.path / (std::to_string(i) + ".mod"), "{}");
    JsonPtr tree(cJSON_CreateObject());
    buildJSONMenu(tree.get(), nullptr, nullptr, temp.path);
    EXPECT_EQ(static_cast<std::size_t>(cJSON_GetArraySize(tree.get())), tallowmere::mods::kMaxEntries);
}
