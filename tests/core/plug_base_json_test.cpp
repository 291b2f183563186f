/*
 * Tests how PlugBaseJSON saves and loads its state as chunks. A bank holds sixteen presets and
 * eight compare rows as tab-indented JSON text ending in one zero byte, stored either plain or as
 * a four-byte "ZIP " tag followed by a zlib stream. The helpers read chunks through getChunk,
 * inflate them with zlib directly and feed text to loadChunk. JsonTestPlug's snapshot compares
 * every program, name, row and current value before and after each load. The cases cover exact
 * round trips, member names in other letter case, partial and malformed documents that must change
 * nothing, and the host notifications a load sends.
 */
#include "core/plug_base_json.h"

#include "core/bank_file.h"
#include "core/json_writer.h"
#include "core/param_enum_registry.h"
#include "tests/core/support/json_test_plug.h"
#include "tests/core/support/recording_host.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <string>
#include <vector>

using tallowmere::JsonPtr;
using tallowmere::parseJson;

namespace {

// Copies the bytes getChunk points to. A zero size or a null pointer gives an empty string.
std::string chunkOf(PlugBaseJSON& plug, bool isPreset = false) {
    void* data = nullptr;
    const VstInt32 size = plug.getChunk(&data, isPreset);
    return size > 0 && data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : "";
}

// zlib's one-shot inflate of a "ZIP " chunk, independent of the effect's reader.
std::string inflated(const std::string& chunk) {
    // Skips the tag and inflates the rest into a one-megabyte buffer, so text larger than that
    // fails the Z_OK check. The buffer is then cut to the inflated size.
    EXPECT_EQ(chunk.substr(0, 4), "ZIP ");
    std::string out(1 << 20, '\0');
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(chunk.data() + 4),
                         static_cast<uLong>(chunk.size() - 4)),
              Z_OK);
    out.resize(size);
    return out;
}

// Appends the zero that the effect's own text chunks end with, unless a test wants text without
// it. The size passed includes that zero.
bool load(PlugBaseJSON& plug, std::string bytes, bool isPreset = false, bool terminate = true) {
    if (terminate)
        bytes.push_back('\0');
    return plug.loadChunk(bytes.data(), bytes.size(), isPreset);
}

// Every program, row and name different, program 3 and row 2 current; then saved and loaded once,
// so that every value is one the six-decimal text keeps exactly.
void makeDistinctive(JsonTestPlug& plug) {
    // Program p, parameter i gets ((p * 31 + i * 7) % 101) / 100; for example, program 1,
    // parameter 2 gets 45 / 100 = 0.45. The row selector is skipped, so that no write switches
    // rows.
    for (VstInt32 p = 0; p < kNumPrograms; ++p) {
        plug.setProgram(p);
        plug.setProgramName(("Program " + std::to_string(p)).c_str());
        for (VstInt32 i = 0; i < kNumParams; ++i) {
            if (i != kABBank)
                plug.setParameter(i, static_cast<float>((p * 31 + i * 7) % 101) / 100.0f);
        }
    }
    // Rows use their own pattern in 96ths; for example, row 1, parameter 1 gets 16 / 96.
    for (VstInt32 r = 0; r < 8; ++r) {
        for (VstInt32 i = 0; i < kNumParams; ++i)
            plug.setRowValue(r, i, static_cast<float>((r * 13 + i * 3) % 97) / 96.0f);
    }
    plug.setProgram(3);
    plug.selectRow(2);
    plug.setParameter(kIpTrim, 1.0f / 3.0f);
    // Saving and reloading replaces each float with what the text gives back, so later byte and
    // snapshot comparisons do not trip on rounding.
    const std::string chunk = chunkOf(plug);
    ASSERT_TRUE(plug.loadChunk(chunk.data(), chunk.size(), false));
}

// The host is declared first, so it is constructed before the plug and destroyed after it.
class PlugBaseJsonTest : public ::testing::Test {
protected:
    RecordingHost host;
    JsonTestPlug plug{&RecordingHost::callback};
};

// This lookup matches letter case exactly, while the effect's reader accepts "Parameters", "NAME"
// and "AB".
const cJSON* member(const cJSON* object, const char* name) { return cJSON_GetObjectItemCaseSensitive(object, name); }

} // namespace

TEST_F(PlugBaseJsonTest, BankChunkIsZipAndZlibOfTheIndentedBankWithItsZero) {
    // The effect announces chunk-based programs, so hosts save its state through getChunk.
    EXPECT_TRUE(plug.getAeffect()->flags & effFlagsProgramChunks);
    const std::string chunk = chunkOf(plug);
    ASSERT_GT(chunk.size(), 6u);
    // The zlib stream header starts right after the four-byte tag.
    EXPECT_EQ(static_cast<unsigned char>(chunk[4]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(chunk[5]), 0xDA);
    const std::string text = inflated(chunk);
    ASSERT_GE(text.size(), 2u);
    // The terminating zero is inside the compressed text, not added after inflating.
    EXPECT_EQ(text.back(), '\0');
    EXPECT_EQ(text.find('\0'), text.size() - 1); // exactly one zero, at the end
    EXPECT_EQ(text[text.size() - 2], '}');

    const JsonPtr document = parseJson(text);
    const cJSON* presets = member(document.get(), "presets");
    const cJSON* rows = member(document.get(), "ab");
    ASSERT_EQ(cJSON_GetArraySize(presets), 16);
    ASSERT_EQ(cJSON_GetArraySize(rows), 8);
    EXPECT_EQ(cJSON_GetArraySize(document.get()), 2); // no "settings" without a product editor
    // Collects the 16 preset objects and the 8 row objects. Presets must be named None, with
    // parameters written before the name, and rows must hold parameters alone.
    const std::vector<const cJSON*> owners = [&] {
        std::vector<const cJSON*> all;
        for (const cJSON* p = presets->child; p; p = p->next) {
            all.push_back(p);
            EXPECT_STREQ(member(p, "name")->valuestring, "None");
            EXPECT_STREQ(p->child->string, "parameters"); // writer order: parameters, then name
        }
        for (const cJSON* r = rows->child; r; r = r->next) {
            all.push_back(r);
            EXPECT_EQ(cJSON_GetArraySize(r), 1);
        }
        return all;
    }();
    for (const cJSON* owner : owners) {
        const cJSON* parameters = member(owner, "parameters");
        ASSERT_EQ(cJSON_GetArraySize(parameters), kNumParams);
        VstInt32 i = 0;
        // Parameters appear in index order under their enum names, each at its default within the
        // six-decimal text's precision.
        for (const cJSON* p = parameters->child; p; p = p->next, ++i) {
            EXPECT_EQ(paramIdForName(p->string), i);
            EXPECT_NEAR(p->valuedouble, plug.getDefaultValue(i), 5e-7);
        }
    }
}

TEST_F(PlugBaseJsonTest, PlainChunkIsTheIndentedTextWithOneZeroAndComesBackByteForByte) {
    plug.setParameter(kBypass, 0.0f);
    plug.setParameter(kIpTrim, 1.0f / 3.0f);
    plug.setParameter(kPreEQ, 1.0f);
    plug.setProgramName("Loud \"quoted\"");
    // Level 0 stores the plain text, so the chunk can be compared with literal text.
    plug.setCompressionLevel(0);
    const std::string chunk = chunkOf(plug);
    ASSERT_FALSE(chunk.empty());
    EXPECT_EQ(chunk.back(), '\0');
    EXPECT_EQ(chunk.find('\0'), chunk.size() - 1);
    // A float of 1/3 prints as 0.333333343, and whole values print without a decimal point.
    EXPECT_TRUE(chunk.starts_with("{\n"
                                  "\t\"presets\":\t[{\n"
                                  "\t\t\t\"parameters\":\t{\n"
                                  "\t\t\t\t\"kBypass\":\t0,\n"
                                  "\t\t\t\t\"kIpTrim\":\t0.333333343,\n"
                                  "\t\t\t\t\"kPreEQ\":\t1,\n"));
    // The quotes in the program name are escaped, and the name follows the closed parameters
    // object.
    EXPECT_NE(chunk.find("\t\t\t},\n\t\t\t\"name\":\t\"Loud \\\"quoted\\\"\"\n\t\t}, {\n"), std::string::npos);
    EXPECT_TRUE(chunk.ends_with("\t\t}]\n}" + std::string(1, '\0')));
    // The chunk is exactly the printed bank document plus its zero.
    EXPECT_EQ(chunk, tallowmere::printJson(plug.stateToJSON(false).get()) + '\0');

    JsonTestPlug other(&RecordingHost::callback);
    other.setCompressionLevel(0);
    // setChunk answers with the size it was given, and resaving the loaded state reproduces the
    // same bytes.
    EXPECT_EQ(other.setChunk(const_cast<char*>(chunk.data()), static_cast<VstInt32>(chunk.size()), false),
              static_cast<VstInt32>(chunk.size()));
    EXPECT_EQ(chunkOf(other), chunk);
}

TEST_F(PlugBaseJsonTest, BankAndPresetSurviveARoundTripWhole) {
    makeDistinctive(plug);
    const JsonTestPlug::Snapshot before = plug.snapshot();
    // Levels 9 and 1 compress, and level 0 writes plain text. At each level the bank must load
    // into a fresh plug and save again byte for byte.
    for (VstInt32 level : {9, 1, 0}) {
        plug.setCompressionLevel(level);
        const std::string bank = chunkOf(plug);
        JsonTestPlug other(&RecordingHost::callback);
        other.setCompressionLevel(level);
        // The fresh plug is first put on the source's current program and row.
        other.setProgram(3);
        other.selectRow(2);
        ASSERT_TRUE(other.loadChunk(bank.data(), bank.size(), false));
        EXPECT_EQ(other.snapshot(), before) << level;
        EXPECT_EQ(chunkOf(other), bank) << level;

        // A preset carries only the current program (program 3 here), and it lands in program 0 of
        // a fresh plug.
        const std::string preset = chunkOf(plug, true);
        JsonTestPlug third(&RecordingHost::callback);
        ASSERT_TRUE(third.loadChunk(preset.data(), preset.size(), true));
        EXPECT_EQ(third.programName(0), "Program 3");
        for (VstInt32 i = 0; i < kNumParams; ++i) {
            if (i != kABBank) {
                EXPECT_EQ(third.getParameter(i), plug.getParameter(i)) << i;
            }
        }
    }
}

// A state is nobody's gesture, whoever loads it (the host, or the editor opening a bank file):
// no edits reach the host, one request to read every value again does.
TEST_F(PlugBaseJsonTest, LoadingAStateReportsNoEditsOnlyOneReread) {
    makeDistinctive(plug);
    for (bool isPreset : {false, true}) {
        const std::string chunk = chunkOf(plug, isPreset);
        JsonTestPlug other(&RecordingHost::callback);
        // The host log is cleared just before the load, so only the load's own calls are counted.
        host.clear();
        ASSERT_TRUE(other.loadChunk(chunk.data(), chunk.size(), isPreset));
        const std::vector<HostCall> calls = host.notifications();
        // The load must send a single display update and no begin, automate or end edits.
        ASSERT_EQ(calls.size(), 1u) << isPreset;
        EXPECT_EQ(calls[0].opcode, audioMasterUpdateDisplay);
    }
}

TEST_F(PlugBaseJsonTest, MakeChunkGivesTheChunkBytesToKeep) {
    makeDistinctive(plug);
    // makeChunk returns an owned string equal to the bytes getChunk exposes.
    const std::string kept = plug.makeChunk(false);
    EXPECT_EQ(chunkOf(plug), kept);
    plug.resume(); // releases the cache, not what the caller kept
    EXPECT_EQ(plug.makeChunk(false), kept);
    // The preset form matches getChunk's preset chunk as well.
    EXPECT_EQ(plug.makeChunk(true), chunkOf(plug, true));
}

TEST_F(PlugBaseJsonTest, NumbersOfTheTextForm) {
    plug.setParameter(kIpTrim, 1.0f / 3.0f);
    plug.setParameter(kLPFEnable, 1.0f);
    // Plain text makes the number formatting searchable directly.
    plug.setCompressionLevel(0);
    const std::string text = chunkOf(plug, true);
    EXPECT_NE(text.find("\t\"kIpTrim\":\t0.333333343,\n"), std::string::npos);
    EXPECT_NE(text.find("\t\"kBypass\":\t0,\n"), std::string::npos);
    EXPECT_NE(text.find("\t\"kLPFEnable\":\t1,\n"), std::string::npos);
    // Non-finite values never appear in the text.
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
    // A preset document is one object, with parameters first and the name last, and no presets
    // array.
    EXPECT_EQ(text.substr(0, 18), "{\n\t\"parameters\":\t{");
    EXPECT_TRUE(text.ends_with("\t},\n\t\"name\":\t\"None\"\n}" + std::string(1, '\0')));
}

TEST_F(PlugBaseJsonTest, PresetDocumentWithOtherLetterCaseRenamesAndSetsOneParameter) {
    makeDistinctive(plug);
    JsonTestPlug::Snapshot expected = plug.snapshot();
    // kIpTrim's real value 12 normalises to 0.75, so the 0.75 in the document below means 12.
    const float trim = plug.realToNormalised(kIpTrim, 12.0f);
    EXPECT_FLOAT_EQ(trim, 0.75f);
    // Members in other letter case are read. The document renames the current program 3 and sets
    // one of its parameters, and everything else keeps its value.
    ASSERT_TRUE(load(plug, R"({"Parameters":{"kIpTrim":0.75},"NAME":"Loud"})", true));
    EXPECT_EQ(plug.programName(3), "Loud");
    EXPECT_FLOAT_EQ(plug.getParameterReal(kIpTrim), 12.0f);
    expected.names[3] = "Loud";
    expected.programs[3][kIpTrim] = 0.75f;
    expected.rows[2][kIpTrim] = 0.75f; // the current row follows the program
    // The current values change with the program.
    expected.table[kIpTrim] = 0.75f;
    EXPECT_EQ(plug.snapshot(), expected);
}

TEST_F(PlugBaseJsonTest, ParametersInAnyOrderAreReadAndMisspeltOnesSkipped) {
    std::string text = "{\"parameters\":{";
    // Parameters are written last to first, each with 0.01 times its index modulo 90; for example,
    // index 95 gets 0.05.
    for (VstInt32 i = kNumParams - 1; i >= 0; --i)
        text += "\"" + std::string(paramNameForId(i)) + "\":" + std::to_string(0.01 * (i % 90)) + ",";
    // kipTrim differs from kIpTrim only in letter case. Parameter names must match exactly, so
    // this member is skipped.
    text += "\"kipTrim\":0.99}}";
    ASSERT_TRUE(load(plug, text, true));
    for (VstInt32 i = 0; i < kNumParams; ++i) {
        if (i != kABBank) {
            EXPECT_NEAR(plug.getParameter(i), 0.01 * (i % 90), 1e-6) << i;
        }
    }
    EXPECT_NEAR(plug.getParameter(kIpTrim), 0.01, 1e-6); // not 0.99
}

TEST_F(PlugBaseJsonTest, PresetArraysLongerOrShorterThanTheBank) {
    makeDistinctive(plug);
    const JsonTestPlug::Snapshot before = plug.snapshot();
    // Builds a bank of count presets named P0, P1 and so on, each setting only kGain to 0.25, with
    // an empty row array.
    auto presets = [](int count) {
        std::string text = "{\"presets\":[";
        for (int p = 0; p < count; ++p)
            text +=
                std::string(p ? "," : "") + "{\"parameters\":{\"kGain\":0.25},\"name\":\"P" + std::to_string(p) + "\"}";
        return text + "],\"ab\":[]}";
    };
    JsonTestPlug other(&RecordingHost::callback);
    // Of twenty presets, only the first 16 fit the bank; the rest are ignored.
    ASSERT_TRUE(load(other, presets(20)));
    for (VstInt32 p = 0; p < kNumPrograms; ++p) {
        EXPECT_EQ(other.programName(p), "P" + std::to_string(p));
        EXPECT_EQ(other.programValue(p, kGain), 0.25f);
    }
    // Three presets replace programs 0 to 2 by name and kGain only. Programs 3 to 15 keep
    // everything.
    ASSERT_TRUE(load(plug, presets(3)));
    const JsonTestPlug::Snapshot after = plug.snapshot();
    for (VstInt32 p = 0; p < kNumPrograms; ++p) {
        EXPECT_EQ(after.names[p], p < 3 ? "P" + std::to_string(p) : before.names[p]) << p;
        EXPECT_EQ(plug.programValue(p, kGain), p < 3 ? 0.25f : before.programs[p][kGain]) << p;
        EXPECT_EQ(plug.programValue(p, kIpTrim), before.programs[p][kIpTrim]) << p;
    }
    EXPECT_EQ(after.rows, before.rows); // an empty "ab" array changes no row
}

TEST_F(PlugBaseJsonTest, BankWithoutRowsGivesEveryRowTheLoadedState) {
    makeDistinctive(plug);
    // With no ab member, each of the 8 rows becomes the loaded current state.
    ASSERT_TRUE(load(plug, R"({"presets":[{"parameters":{"kGain":0.125}}]})"));
    const JsonTestPlug::Snapshot after = plug.snapshot();
    for (VstInt32 r = 0; r < 8; ++r)
        EXPECT_EQ(after.rows[r], after.table) << r;

    // A fresh distinct state is made before the second load.
    makeDistinctive(plug);
    // "AB" in capitals is read. The entry 5 is not an object and is skipped, but it still occupies
    // row 1, so the third entry fills row 2.
    ASSERT_TRUE(load(plug, R"({"AB":[{"parameters":{"kGain":0.5}},5,{"PARAMETERS":{"kGain":0.75}}]})"));
    EXPECT_EQ(plug.rowValue(0, kGain), 0.5f);
    EXPECT_EQ(plug.rowValue(2, kGain), 0.75f);
}

TEST_F(PlugBaseJsonTest, LongNamesKeepTheirFirst23Characters) {
    ASSERT_TRUE(load(plug, R"({"presets":[{"name":"0123456789abcdefghijklmnopqrstuvwxyzABCD"}]})"));
    // The expected name is the first 23 characters: 10 digits and 13 letters.
    EXPECT_EQ(plug.programName(0), "0123456789abcdefghijklm");
}

TEST_F(PlugBaseJsonTest, WrongTypesAreSkippedAndValuesClamped) {
    makeDistinctive(plug);
    const JsonTestPlug::Snapshot before = plug.snapshot();
    // Preset 0 is a number, and preset 1 has a numeric name and a parameters array. Both are
    // skipped whole, but they still use up programs 0 and 1, so "Two" lands in program 2. There,
    // 7.5 clamps to 1 and -3 clamps to 0. The string, the null and the overflowing 1e999 are
    // skipped, and so are names that are not parameters.
    ASSERT_TRUE(load(plug, R"({"presets":[7,{"name":5,"parameters":[0.5]},
        {"name":"Two","parameters":{"kIpTrim":7.5,"kGain":-3,"kWetDry":"0.5","kNoise":null,"kHPFFreq":1e999,
         "kNumParams":0.5,"kNumPrograms":0.5,"kGUIEQGraph":0.5}}],"ab":{"parameters":{}}})"));
    const JsonTestPlug::Snapshot after = plug.snapshot();
    EXPECT_EQ(after.names[0], before.names[0]);
    EXPECT_EQ(after.programs[0], before.programs[0]);
    EXPECT_EQ(after.names[1], before.names[1]);
    EXPECT_EQ(after.programs[1], before.programs[1]);
    EXPECT_EQ(after.names[2], "Two");
    EXPECT_EQ(plug.programValue(2, kIpTrim), 1.0f);
    EXPECT_EQ(plug.programValue(2, kGain), 0.0f);
    for (VstInt32 i : {kWetDry, kNoise, kHPFFreq, kCompband})
        EXPECT_EQ(plug.programValue(2, i), before.programs[2][i]) << i;
}

// Hostile chunks: none crashes (the sanitizer build runs this too), none changes anything.
TEST_F(PlugBaseJsonTest, HostileChunksChangeNothing) {
    makeDistinctive(plug);
    const JsonTestPlug::Snapshot before = plug.snapshot();
    plug.setCompressionLevel(0);
    const std::string ownText = chunkOf(plug); // loading this leaves the state as it is
    plug.setCompressionLevel(9);
    // The same state at level 9 is cut short below to make broken streams.
    const std::string ownChunk = chunkOf(plug);

    // Wraps bytes as a tagged chunk compressed by zlib at level 9, for streams the test controls.
    auto zipped = [](const std::string& bytes) {
        uLongf size = compressBound(static_cast<uLong>(bytes.size()));
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), 9);
        out.resize(size);
        return "ZIP " + out;
    };
    // Copies the plain text and inserts extra right after the first occurrence of after.
    auto inserted = [&](const std::string& after, const std::string& extra) {
        std::string text = ownText;
        const std::size_t at = text.find(after);
        EXPECT_NE(at, std::string::npos);
        return text.insert(at + after.size(), extra);
    };
    // `extra` after the last parameter of every preset and row.
    auto appended = [&](const std::string& extra) {
        // Each search restarts one past the last hit, and extra goes just before the end of that
        // line, that is, after the value.
        std::string text = ownText;
        for (std::size_t at = text.find("\"kDynExpanderOffset\""); at != std::string::npos;
             at = text.find("\"kDynExpanderOffset\"", at + 1))
            text.insert(text.find('\n', at), extra);
        return text;
    };
    // 2000 opening brackets then 2000 closing ones give valid but deeply nested JSON, used alone
    // or as a bank's settings value.
    std::string deep(2000, '[');
    deep += std::string(2000, ']');
    std::string deepInBank = R"({"presets":[{"parameters":{"kGain":0.5}}],"settings":)" + deep + "}";

    struct Case {
        std::string name;
        std::string bytes;
        bool readable; // a state that is read, with the hostile part skipped
    };
    // Only the three cases whose bad part sits beside valid parameters are readable. The 1e999
    // case writes kIpTrim twice, an overflowing value first and then the original. Everything
    // else, from empty input to 17 MiB of spaces zipped small, must be refused whole.
    const Case cases[] = {
        {"empty", "", false},
        {"3 bytes", "ZIP", false},
        {"tag alone", "ZIP ", false},
        {"tag and garbage", "ZIP \x01\x02garbage that inflates to nothing", false},
        {"truncated stream", ownChunk.substr(0, ownChunk.size() / 2), false},
        {"stream without checksum", ownChunk.substr(0, ownChunk.size() - 4), false},
        {"decompression bomb", zipped(std::string(17u << 20, ' ')), false},
        {"text without terminator", R"({"presets":[{"parameters":{"kGain":0.5})", false},
        {"name as a number", R"({"name":5})", false},
        {"parameters as an array", R"({"parameters":[0.5,0.5]})", false},
        {"1e999", "1e999", false},
        {"1e999 as a value", inserted("\"kIpTrim\":\t", "1e999, \"kIpTrim\":\t"), true},
        {"2000-deep nesting", deep, false},
        {"2000-deep nesting in a bank", deepInBank, false},
        {"kNumParams after the last parameter", appended(",\"kNumParams\":0.5"), true},
        {"editor tags and kNumPrograms", appended(",\"kGUIEQGraph\":1,\"kGUIAdvancedPage12\":1,\"kNumPrograms\":1"),
         true},
        {"not an object", "[{\"presets\":[]}]", false},
    };
    for (const Case& c : cases) {
        for (bool isPreset : {false, true}) {
            // Exact-size copies, so that a read past the end shows under the sanitizers.
            std::vector<char> bytes(c.bytes.begin(), c.bytes.end());
            // Only bank loads are checked for their result. For presets, the check is just that
            // nothing changed.
            const bool loaded = plug.loadChunk(bytes.data(), bytes.size(), isPreset);
            if (!isPreset) {
                EXPECT_EQ(loaded, c.readable) << c.name;
            }
            EXPECT_EQ(plug.snapshot(), before) << c.name << (isPreset ? " as a preset" : " as a bank");
            // setChunk answers with the full size even when the content was refused, and it
            // changes nothing either.
            EXPECT_EQ(plug.setChunk(bytes.data(), static_cast<VstInt32>(bytes.size()), isPreset),
                      static_cast<VstInt32>(bytes.size()));
            EXPECT_EQ(plug.snapshot(), before) << c.name;
        }
    }
    // A null pointer or a negative size is answered with 0.
    EXPECT_EQ(plug.setChunk(nullptr, 10, false), 0);
    EXPECT_EQ(plug.setChunk(const_cast<char*>(ownText.data()), -1, false), 0);
    EXPECT_EQ(plug.snapshot(), before);
}

TEST_F(PlugBaseJsonTest, EveryLoadForcesAnEngineUpdate) {
    const int before = plug.forcedUpdates;
    // Even a load that fails forces exactly one engine update.
    load(plug, "garbage");
    EXPECT_EQ(plug.forcedUpdates, before + 1);
}

TEST_F(PlugBaseJsonTest, CompressionLevelsOutsideZlibsGivePlainText) {
    // Only levels 1 to 9 compress. 0, -1 and 10 all give the plain text with its zero.
    for (VstInt32 level : {0, -1, 10}) {
        plug.setCompressionLevel(level);
        const std::string chunk = chunkOf(plug);
        EXPECT_EQ(chunk.substr(0, 2), "{\n") << level;
        EXPECT_EQ(chunk.back(), '\0') << level;
    }
}

TEST_F(PlugBaseJsonTest, FactoryBankLoadsAndSavesAsTheSameBytes) {
    // The built-in bank is loaded as a bank. Saving it again must reproduce those exact bytes, so
    // it is stored exactly as the effect writes it.
    const std::string_view factory = tallowmere::builtInFactoryBank();
    ASSERT_TRUE(plug.loadChunk(factory.data(), factory.size(), false));
    EXPECT_EQ(plug.programName(0), "Init");
    EXPECT_EQ(plug.programName(15), "Transient Softener");
    EXPECT_EQ(chunkOf(plug), factory);
}
