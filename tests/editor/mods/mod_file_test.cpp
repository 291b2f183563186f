/*
 * Tests the mod file code: building a mod from ticked categories through a value callback,
 * applying one to a target as undoable host edits and editor states, turning bank member names
 * into file names, unpacking a bank into nested folders of .mod files, finding neighbouring mods
 * and reading files from disk. RecordingTarget, TempFolder and the file helpers come from the mods
 * fixture; tests that map names to parameter ids call parseParamEnumText first. The helpers below
 * build and compare lists of member names in cJSON order.
 */
#include "editor/mods/mod_file.h"

#include "core/json_writer.h"
#include "core/param_enum_registry.h"
#include "tests/editor/support/mods_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace modstest;
using namespace tallowmere::mods;
using tallowmere::JsonPtr;
using tallowmere::parseJson;
using tallowmere::printJson;

namespace {

// A null object gives an empty list, and a member without a name gives an empty string, so
// positions still line up.
std::vector<std::string> memberNames(const cJSON* object) {
    std::vector<std::string> names;
    for (const cJSON* m = object ? object->child : nullptr; m; m = m->next)
        names.push_back(m->string ? m->string : "");
    return names;
}

// The names of the enum numbers first..last, in order.
std::vector<std::string> namesOf(int first, int last) {
    std::vector<std::string> names;
    // Both ends are included: namesOf(20, 36) gives 17 names.
    for (int id = first; id <= last; ++id)
        names.push_back(paramNameForId(id));
    return names;
}

// Takes the left list by value and appends to that copy, so rows can join ranges without touching
// either operand.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(ModFile, EachCategorySavesItsMembersInTableOrder) {
    parseParamEnumText();
    struct Row {
        int category;
        std::vector<std::string> names;
    };
    // Each row is a category and its expected member names in order; category 5 leaves out id 12,
    // and category 7 is checked only by its count below.
    const Row rows[] = {
        {0, {"kDynThresh", "kDynRatio", "kTDAttack", "kTDRelease", "kTDAutoRelease"}},
        {1, {"kIpTrim", "kWetDry", "kSCIntExt", "kDynAutoGain", "kDynAutoLevel", "kGain"}},
        {2, {"kDynAnKnee", "kDynKnee"}},
        {3, {"kTDARScale", "kTDARShort", "kTDARLong"}},
        {4, namesOf(20, 36)},
        {5, namesOf(2, 11) + namesOf(13, 16)},
        {6, namesOf(83, 91)},
        {8, namesOf(70, 76)},
        {9, namesOf(77, 82) + std::vector<std::string>{"kCLPrePost"}},
        {10, std::vector<std::string>{"kGUIMode", "kGUIPageChange", "kGUIAdvancedPages"} + namesOf(542, 553) +
                 std::vector<std::string>{"kGUIVUZoom"}},
    };
    for (const Row& row : rows) {
        // One ticked category per row, so each mod holds that category's members and nothing else.
        std::array<bool, kModCategoryCount> ticked{};
        ticked[static_cast<std::size_t>(row.category)] = true;
        std::vector<int32_t> asked;
        // The callback records each id asked and answers 0.25, so every saved value being 0.25
        // shows the values come from the callback.
        const JsonPtr mod = makeMod(ticked, [&](int32_t id) {
            asked.push_back(id);
            return 0.25f;
        });
        EXPECT_EQ(memberNames(mod.get()), row.names) << "category " << row.category;
        for (const cJSON* m = mod->child; m; m = m->next)
            EXPECT_EQ(m->valuedouble, 0.25);
    }
    // The character row holds 22 parameters; every row fits its 30 places.
    std::array<bool, kModCategoryCount> character{};
    character[7] = true;
    EXPECT_EQ(memberNames(makeMod(character, [](int32_t) { return 0.0f; }).get()).size(), 22u);
    std::array<bool, kModCategoryCount> none{};
    // No ticked category gives an empty object, which prints as "{\n}".
    EXPECT_EQ(printJson(makeMod(none, [](int32_t) { return 0.0f; }).get()), "{\n}");
}

TEST(ModFile, ApplyingSetsParametersAsUndoableEditsAndTheEditorStateOfUiTags) {
    parseParamEnumText();
    RecordingTarget target;
    const float kneeBefore = target.plug->getParameter(kDynKnee);
    // Covers a duplicated key, out-of-range numbers, an unknown name, a string, an array, 1e400
    // (out of double range), UI tags with out-of-range values and the setup and load tags.
    const JsonPtr mod = parseJson(R"({
        "kDynThresh": 0.25, "kDynRatio": 7.5, "kDynKnee": 3, "kNoSuchName": 0.5, "kTDAttack": "0.1",
        "kTDRelease": [1], "kGain": 1e400, "kGUIMode": 1, "kGUIPageChange": 40, "kGUIAdvancedPage3": 2.9,
        "kGUIVUZoom": 0.2, "kGUISetup": 1, "kGUILoad": 1, "kDynThresh": 0.75 })");
    ASSERT_TRUE(mod);
    // Cleared after construction so that only calls made by applyMod are seen.
    target.host.clear();
    target.plug->recorder()->clear();
    EXPECT_TRUE(applyMod(target, mod.get()));

    EXPECT_FLOAT_EQ(target.plug->getParameter(kDynThresh), 0.75f); // the last of two counts
    // 7.5 and, below, the knee's 3 both end up as 1.0.
    EXPECT_FLOAT_EQ(target.plug->getParameter(kDynRatio), 1.0f);   // kept in range
    EXPECT_FLOAT_EQ(target.plug->getParameter(kDynKnee), 1.0f);
    // Without this the knee check above could pass with a value that never changed.
    ASSERT_NE(kneeBefore, 1.0f);
    // Traced values: page 40 gives 12, 2.9 for page 3 gives 2 and zoom 0.2 gives 1.
    const std::vector<std::pair<int32_t, int32_t>> ui = {
        {kGUIMode, 1}, {kGUIPageChange, 12}, {kGUIAdvancedPage3, 2}, {kGUIVUZoom, 1}};
    EXPECT_EQ(target.uiStates, ui);

    // One gesture per accepted member (begin, automate, end), in the mod's order; the setup and
    // load tags, the strings, arrays and the infinite number reach nobody.
    std::vector<int32_t> begun;
    for (const HostCall& call : target.host.notifications()) {
        if (call.opcode == audioMasterBeginEdit)
            begun.push_back(call.index);
    }
    // kDynThresh opens the list once though the mod names it twice; kGUISetup and kGUILoad are
    // absent.
    EXPECT_EQ(begun, (std::vector<int32_t>{kDynThresh, kDynRatio, kDynKnee, kGUIMode, kGUIPageChange, kGUIAdvancedPage3,
                                           kGUIVUZoom}));
    // The UI tags come back to the editor through the effect's echo.
    bool pageEchoed = false;
    for (const auto& [index, value] : target.plug->recorder()->echoes())
        pageEchoed = pageEchoed || (index == kGUIPageChange && value == 12.0f);
    EXPECT_TRUE(pageEchoed);
    // One title for the whole apply, and the applied node becomes the target's last node, from
    // which neighbours are later found.
    ASSERT_EQ(target.titles.size(), 1u);
    EXPECT_EQ(target.lastNode, mod.get());

    // Each parameter change is one undo step (the UI tags leave none): the newest is the knee's.
    ASSERT_TRUE(target.plug->canUndo());
    // One undo reverts only the knee; the ratio keeps its applied value, so each member is its own
    // step.
    target.plug->undo();
    EXPECT_FLOAT_EQ(target.plug->getParameter(kDynKnee), kneeBefore);
    EXPECT_FLOAT_EQ(target.plug->getParameter(kDynRatio), 1.0f);
}

TEST(ModFile, WhatIsNoModChangesNothing) {
    parseParamEnumText();
    // Each text parses as JSON yet holds no member that applyMod accepts.
    const char* const texts[] = {
        "[0.5, 0.5]",                                                       // an array
        "{}",                                                               // empty
        R"({"Folder": {"kDynThresh": 0.1}})",                               // a bank, not a mod
        R"({"kNoSuchName": 0.1, "kDynThresh": "loud", "kDynRatio": null})", // nothing accepted
        "0.5",
    };
    for (const char* text : texts) {
        RecordingTarget target;
        const float before = target.plug->getParameter(kDynThresh);
        target.host.clear();
        const JsonPtr mod = parseJson(text);
        ASSERT_TRUE(mod) << text;
        // Returning false must come with no host notification and no title.
        EXPECT_FALSE(applyMod(target, mod.get())) << text;
        EXPECT_EQ(target.plug->getParameter(kDynThresh), before);
        EXPECT_TRUE(target.host.notifications().empty()) << text;
        EXPECT_TRUE(target.titles.empty());
    }
    RecordingTarget target;
    EXPECT_FALSE(applyMod(target, nullptr));
}

TEST(ModFile, FileNamesFromBanksAreSafeSingleNames) {
    const std::string longName(300, 'x');
    struct Case {
        std::string in;
        std::string out;
    };
    // Worked cases: separators, colons, control bytes and bytes of broken or overlong UTF-8 each
    // become '_', a run of dots becomes one, leading dots and trailing dots and spaces are
    // dropped, device names gain a '_' prefix, and an empty or all-dot name becomes "Untitled".
    const Case cases[] = {
        {"Drums", "Drums"},
        {"../../etc/passwd", "_._etc_passwd"},
        {"..", "Untitled"},
        {"...hidden", "hidden"},
        {"/abs/path", "_abs_path"},
        {"C:\\Windows\\evil", "C__Windows_evil"},
        {"a:b", "a_b"},
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"com7", "_com7"},
        {"LPT1 .x", "_LPT1 .x"},
        {"Console", "Console"},
        {std::string("tab\there\x01\x7f", 10), "tab_here__"},
        {"trailing dots...  ", "trailing dots"},
        {"a..b", "a.b"},
        {"B\xC3\xA4nke", "B\xC3\xA4nke"}, // UTF-8 stays
        {"bad\xC3(\xFF", "bad_(_"},       // broken UTF-8 does not
        {"\xC0\xAF", "__"},               // an overlong '/'
        {"", "Untitled"},
        {longName, std::string(kMaxNameBytes, 'x')},
        {"wild*?\"<>|", "wild______"},
        // A device name at the length limit keeps its prefix within the limit.
        {"PRN." + longName, "_PRN." + std::string(kMaxNameBytes - 5, 'x')},
        {"aux. " + std::string(kMaxNameBytes - 6, 'y') + "\xC3\xA4", "_aux. " + std::string(kMaxNameBytes - 6, 'y')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sanitiseFileName(c.in), c.out) << c.in;
}

TEST(ModFile, UnpackingABankWritesNewFilesInsideTheFolderOnly) {
    parseParamEnumText();
    TempFolder temp;
    const fs::path mods = temp.path / "Mods";
    // Files placed before the unpack, to show that neither an existing mod nor a file beside the
    // folder is overwritten.
    writeText(mods / "Kept.mod", "{\"kDynThresh\": 0.5}");
    writeText(temp.path / "outside.mod", "outside");
#ifndef _WIN32
    fs::create_directories(temp.path / "elsewhere");
    // A folder link named like a bank member, to show that writing does not follow it out of the
    // folder.
    fs::create_directory_symlink(temp.path / "elsewhere", mods / "Linked");
#endif
    const JsonPtr bank = parseJson(R"({
        "Drums": {"Kick": {"kDynThresh": 0.1}, "Snare": {"kDynThresh": 0.2}},
        "Kept": {"kDynThresh": 0.9},
        "../outside": {"kDynThresh": 0.9},
        "/tmp/absolute": {"kDynThresh": 0.9},
        "C:\\drive": {"kDynThresh": 0.9},
        "CON": {"kDynThresh": 0.9},
        "Linked": {"Inner": {"kDynThresh": 0.3}},
        "Empty": {},
        "Number": 5,
        "Text": "x",
        "Deep": {"a": {"b": {"c": {"d": {"e": {"f": {"g": {"h": {"i": {"kDynThresh": 0.1}}, "m": {"kDynThresh": 0.1}}}}}}}}}
    })");
    ASSERT_TRUE(bank);
    RecordingTarget target;
    // The title is given for a single mod only; here the tree is a bank, so it is neither applied
    // nor titled.
    const UnpackResult result = writeModsTree(target, bank.get(), mods, "ignored");
    EXPECT_FALSE(result.appliedSingleMod);
    EXPECT_TRUE(target.titles.empty());

    EXPECT_EQ(readText(mods / "Kept.mod"), "{\"kDynThresh\": 0.5}"); // never replaced
    EXPECT_EQ(readText(temp.path / "outside.mod"), "outside");
    std::vector<std::string> files = filesBelow(mods);
    std::sort(files.begin(), files.end());
    // A clash with an existing file gives " (2)"; hostile names end up as single sanitised names
    // inside the folder.
    std::vector<std::string> expected = {"C__drive.mod", "Drums/Kick.mod",    "Drums/Snare.mod",
                                         "Kept (2).mod", "Kept.mod",          "_outside.mod",
                                         "_CON.mod",     "_tmp_absolute.mod", "Deep/a/b/c/d/e/f/g/m.mod"};
#ifndef _WIN32
    // The existing link makes "Linked" taken, so its contents go to a new "Linked (2)" and the
    // linked folder stays empty.
    expected.push_back("Linked (2)/Inner.mod"); // the link is left alone
    EXPECT_TRUE(fs::is_empty(temp.path / "elsewhere"));
#else
    expected.push_back("Linked/Inner.mod");
#endif
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    // The level past the depth limit ("h") is left out, as are the number and the text.
    EXPECT_TRUE(fs::is_directory(mods / "Empty"));
    // Three skipped: the "h" level past the depth limit, the number and the text.
    EXPECT_EQ(result.skipped, 3);
    const JsonPtr written = parseJson(readText(mods / "Drums" / "Snare.mod"));
    ASSERT_TRUE(written);
    // The written file holds the member's own object, with its value.
    EXPECT_DOUBLE_EQ(cJSON_GetObjectItem(written.get(), "kDynThresh")->valuedouble, 0.2);
}

TEST(ModFile, ASingleModIsAppliedAndNothingIsWritten) {
    parseParamEnumText();
    TempFolder temp;
    RecordingTarget target;
    const JsonPtr mod = parseJson(R"({"kDynThresh": 0.125, "kDynRatio": 0.5})");
    // The tree has parameter members at top level, so it is one mod: applied under the given title
    // and not written.
    const UnpackResult result = writeModsTree(target, mod.get(), temp.path / "Mods", "Soft Glue");
    EXPECT_TRUE(result.appliedSingleMod);
    EXPECT_FLOAT_EQ(target.plug->getParameter(kDynThresh), 0.125f);
    EXPECT_EQ(target.titles, std::vector<std::string>{"Soft Glue"});
    EXPECT_EQ(target.lastNode, nullptr); // not in the mods tree: next and previous do not start from it
    EXPECT_FALSE(fs::exists(temp.path / "Mods"));
}

TEST(ModFile, AHugeBankIsCutAtTheEntryLimit) {
    parseParamEnumText();
    TempFolder temp;
    JsonPtr bank(cJSON_CreateObject());
    JsonPtr mod = parseJson(R"({"kDynThresh": 0.5})");
    // A bank (rather than one mod) starts with a folder.
    cJSON* folder = cJSON_AddObjectToObject(bank.get(), "Folder");
    cJSON_AddItemToObject(folder, "x", cJSON_Duplicate(mod.get(), true));
    // With the folder this makes 10002 entries in all.
    for (int i = 0; i < 10000; ++i)
        cJSON_AddItemToObject(bank.get(), ("m" + std::to_string(i)).c_str(), cJSON_Duplicate(mod.get(), true));
    RecordingTarget target;
    // A null title, as no single mod is expected.
    const UnpackResult result = writeModsTree(target, bank.get(), temp.path, nullptr);
    // The folder takes one entry of kMaxEntries, leaving kMaxEntries - 1 files; all of the other
    // 10002 - kMaxEntries entries count as skipped.
    EXPECT_EQ(static_cast<std::size_t>(result.filesWritten) + 1, kMaxEntries); // the folder took one entry
    EXPECT_EQ(result.skipped, 10001 + 1 - static_cast<int>(kMaxEntries));
    EXPECT_EQ(filesBelow(temp.path).size(), kMaxEntries - 1);
}

TEST(ModFile, NeighboursAreTheModsBesideANodeInItsFolder) {
    // Tree order is A, folder Sub, folder Empty, B, C; only A, B and C hold parameters.
    const JsonPtr tree = parseJson(R"({"A": {"kDynThresh": 0.1}, "Sub": {"x": {"kDynThresh": 0.2}},
                                       "Empty": {}, "B": {"kDynThresh": 0.3}, "C": {"kDynThresh": 0.4}})");
    const cJSON* a = cJSON_GetObjectItem(tree.get(), "A");
    const cJSON* b = cJSON_GetObjectItem(tree.get(), "B");
    const cJSON* c = cJSON_GetObjectItem(tree.get(), "C");
    // Sub and Empty are folders, so the search steps past them to B.
    EXPECT_EQ(findNeighbourMod(a, true), b); // past the folder and the empty folder
    EXPECT_EQ(findNeighbourMod(b, true), c);
    EXPECT_EQ(findNeighbourMod(c, true), nullptr);
    EXPECT_EQ(findNeighbourMod(c, false), b);
    EXPECT_EQ(findNeighbourMod(b, false), a);
    EXPECT_EQ(findNeighbourMod(a, false), nullptr); // the first has no previous, whatever cJSON links
    // A null node has no neighbour.
    EXPECT_EQ(findNeighbourMod(nullptr, true), nullptr);
}

TEST(ModFile, ReadingRefusesOversizedAndMalformedFiles) {
    TempFolder temp;
    writeText(temp.path / "ok.mod", R"({"kDynThresh": 0.5})");
    // Cut short in the middle of a key, so the parse fails.
    writeText(temp.path / "truncated.mod", R"({"kDynThresh": 0.5, "kDyn)");
    // NaN is not a JSON number, so the file is refused.
    writeText(temp.path / "nan.mod", R"({"kDynThresh": NaN})");
    writeText(temp.path / "big.mod", std::string(2000, ' ') + "{}");
    EXPECT_TRUE(readModFile(temp.path / "ok.mod"));
    EXPECT_FALSE(readModFile(temp.path / "truncated.mod"));
    EXPECT_FALSE(readModFile(temp.path / "nan.mod"));
    // 2000 spaces and "{}" make 2002 bytes, over the 1000-byte limit given here, so it is refused
    // though the JSON is valid.
    EXPECT_FALSE(readModFile(temp.path / "big.mod", 1000));
    // A missing file and a folder both give no result rather than an error.
    EXPECT_FALSE(readModFile(temp.path / "missing.mod"));
    EXPECT_FALSE(readModFile(temp.path)); // a folder
}
