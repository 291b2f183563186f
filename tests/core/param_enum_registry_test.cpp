/*
 * Checks the parameter enum registry that parseParamEnumText fills from kParamEnumText, looked up
 * by name, by id and by position. Its 152 entries are the 97 parameters numbered by position,
 * kNumParams at 97, 53 editor tags from 500 with 529 left out, and kNumPrograms at 16. Names match
 * only whole and in the same letter case, and an id shared by two entries resolves to the first. A
 * registry parsed from a hand-written string pins the grammar, where an entry without a value
 * takes the previous id plus one.
 */
#include "core/param_enum.h"
#include "core/param_enum_registry.h"
#include "core/param_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ParamEnumRegistry, LooksNamesUpExactly) {
    parseParamEnumText();
    struct Case {
        const char* name;
        std::int32_t id;
    } cases[] = {
        {"kBypass", 0},
        {"kIpTrim", 1},
        {"kDynExpanderOffset", 96},
        {"kNumParams", 97},
        {"kGUIEQGraph", 500},
        {"kGUIMeterReadout", 528},
        {"kGUITimePlot", 530},
        {"kGUIAdvancedPage12", 553},
        {"kNumPrograms", 16},
        // Other letter case, no leading k, a prefix, empty and null: not there.
        {"kbypass", -1},
        {"Bypass", -1},
        {"kBypas", -1},
        {"kBypass ", -1},
        {"", -1},
        {nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paramIdForName(c.name), c.id) << (c.name ? c.name : "(null)");

    // The first entry with an id wins: 16 is the split mix, not the program count.
    EXPECT_STREQ(paramNameForId(16), "kCompband");
    // kNumParams resolves by id 97 although it is no parameter, since no earlier entry has that
    // id.
    EXPECT_STREQ(paramNameForId(97), "kNumParams");
    // 529 is the gap between kGUIMeterReadout and kGUITimePlot, and 98 lies between kNumParams and
    // the first tag at 500, so neither id names anything.
    EXPECT_EQ(paramNameForId(529), nullptr);
    EXPECT_EQ(paramNameForId(98), nullptr);
    EXPECT_EQ(paramNameForId(-1), nullptr);
}

TEST(ParamEnumRegistry, HoldsParametersTagsAndCountsInOrder) {
    parseParamEnumText();
    // Repeated parses must not append: the size stays 152 after these three calls and any made
    // earlier.
    parseParamEnumText();
    parseParamEnumText();
    const ParamEnumRegistry& registry = getParamEnumRegistry();
    ASSERT_EQ(registry.size(), 152u);
    // Only the first 27 characters are compared, enough to show that the text opens with kBypass
    // set to 0 and the next names following on.
    EXPECT_EQ(std::strncmp(kParamEnumText, "kBypass=0, kIpTrim, kPreEQ,", 27), 0);

    // Positions 0..96 are the parameters, numbered by position, named like the table's order.
    for (std::size_t k = 0; k < 97; ++k)
        EXPECT_EQ(paramIdAt(k), static_cast<std::int32_t>(k));
    EXPECT_STREQ(paramNameAt(kListen), "kListen");
    EXPECT_STREQ(staticParamTable()[kListen].name, "Listen");
    EXPECT_STREQ(paramNameAt(96), "kDynExpanderOffset");
    // kNumParams comes straight after the last parameter, so it takes 97 by continuation and
    // equals the count.
    EXPECT_STREQ(paramNameAt(97), "kNumParams");
    EXPECT_EQ(paramIdAt(97), 97);

    // The editor tags, in order, as the editor and the layout know them.
    const char* const tags[] = {
        "kGUIEQGraph",
        "kGUIPresetMenu",
        "kGUIProcessMode",
        "kGUIStereoMode",
        "kGUIAnalyser",
        "kGUIVU",
        "kGUIVUZoom",
        "kGUISetup",
        "kGUIModSaving",
        "kGUIPageChange",
        "kGUIListen",
        "kGUISelectedBand",
        "kGUIDynGraph",
        "kGUITimeGraph",
        "kGUISave",
        "kGUILoad",
        "kGUIUndo",
        "kGUIRedo",
        "kGUIPresetPrev",
        "kGUIPresetNext",
        "kGUIPresetName",
        "kGUIABMenu",
        "kGUIABMenuAlt",
        "kGUICopyTo",
        "kGUIMeterPrePost",
        "kGUIFlat",
        "kGUIPrefsChange",
        "kGUIClip",
        "kGUIMeterReadout",
        // 529 is not used.
        "kGUITimePlot",
        "kGUISCEQGraph",
        "kGUIDetectorGraph",
        "kGUIMode",
        "kGUIModsTab",
        "kGUIModsMenu",
        "kGUILoadMods",
        "kGUISaveMods",
        "kGUIFactorySet",
        "kGUIFactoryPresetNext",
        "kGUIFactoryPresetPrev",
        "kGUIAdvancedPages",
        "kGUIAdvancedPage1",
        "kGUIAdvancedPage2",
        "kGUIAdvancedPage3",
        "kGUIAdvancedPage4",
        "kGUIAdvancedPage5",
        "kGUIAdvancedPage6",
        "kGUIAdvancedPage7",
        "kGUIAdvancedPage8",
        "kGUIAdvancedPage9",
        "kGUIAdvancedPage10",
        "kGUIAdvancedPage11",
        "kGUIAdvancedPage12",
    };
    ASSERT_EQ(std::size(tags), 53u);
    for (std::size_t t = 0; t < std::size(tags); ++t) {
        // Tag t sits at position 98 + t with id 500 + t, plus one from t = 29 on: t = 28 gives 528
        // (kGUIMeterReadout), t = 29 gives 530 (kGUITimePlot), t = 52 gives 553.
        const std::int32_t id = 500 + static_cast<std::int32_t>(t) + (t >= 29 ? 1 : 0);
        EXPECT_STREQ(paramNameAt(98 + t), tags[t]);
        EXPECT_EQ(paramIdAt(98 + t), id) << tags[t];
    }
    // The last entry sets 16 again, which is why a lookup of id 16 finds kCompband first.
    EXPECT_STREQ(paramNameAt(151), "kNumPrograms");
    EXPECT_EQ(paramIdAt(151), 16);
    // One past the end gives null and -1, the same answers as an unknown name or id.
    EXPECT_EQ(paramNameAt(152), nullptr);
    EXPECT_EQ(paramIdAt(152), -1);

    // The code's constants agree with the text.
    EXPECT_EQ(kGUIMeterReadout, 528);
    EXPECT_EQ(kGUITimePlot, 530);
    EXPECT_EQ(kGUIAdvancedPage12, 553);
    EXPECT_EQ(kNumParams, 97);
    EXPECT_EQ(kNumPrograms, 16);
}

TEST(ParamEnumRegistry, ParsesTheEnumGrammar) {
    ParamEnumRegistry registry;
    // Blanks and a tab around names and values, a negative value, a second word after a name and
    // an empty value after '=' all sit in one string.
    registry.parse(" first, second = 10 ,\tthird,fourth=-2, fifth extra ,sixth=");
    const struct {
        const char* name;
        std::int32_t id;
    } expected[] = {{"first", 0}, {"second", 10}, {"third", 11}, {"fourth", -2}, {"fifth", -1}, {"sixth", 0}};
    // Traced: first 0; second=10; third follows at 11; fourth=-2; fifth follows at -1; sixth, with
    // nothing after '=', reads 0.
    ASSERT_EQ(registry.size(), std::size(expected));
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        EXPECT_STREQ(registry.nameAt(k), expected[k].name);
        EXPECT_EQ(registry.idAt(k), expected[k].id);
    }
    // A name ends at its first blank.
    EXPECT_EQ(registry.idForName("fifth extra"), -1);
    // Both lookups give -1, which is also fifth's stored id, so they cannot tell a found entry
    // from a missing one.
    EXPECT_EQ(registry.idForName("fifth"), -1);

    // An empty text yields no entries, and lookups answer -1 and null.
    ParamEnumRegistry empty;
    empty.parse("");
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.idForName("kBypass"), -1);
    EXPECT_EQ(empty.nameForId(0), nullptr);
}
