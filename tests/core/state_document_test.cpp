/*
 * Checks the state document helpers through the JSON they make and read: addParameters writes a
 * "parameters" object, readParameters hands each accepted member to a callback, and
 * isUsableDocument sorts documents into presets and banks. The tests expect parameter members to
 * be named exactly by their enum names, while the document's own member names match in any case
 * ("Parameters", "NAME", "AB"). Each read goes through readAll, which collects the callback's
 * reports in a map so a test compares the whole outcome at once.
 */
#include "core/state_document.h"

#include "core/json_writer.h"
#include "core/param_enum.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace tallowmere;

namespace {

// Parses the text and records every index and value the reader reports; a name reported twice
// keeps its later value. The default count covers the whole table.
std::map<std::int32_t, double> readAll(const char* text, std::int32_t count = kNumParams) {
    const JsonPtr document = parseJson(text);
    std::map<std::int32_t, double> seen;
    readParameters(document.get(), count, [&](std::int32_t index, double value) { seen[index] = value; });
    return seen;
}

} // namespace

TEST(StateDocument, ParametersAreWrittenInEnumOrderByName) {
    float values[kNumParams];
    for (int i = 0; i < kNumParams; ++i)
        values[i] = static_cast<float>(i) / 100.0f;
    JsonPtr owner(cJSON_CreateObject());
    ASSERT_TRUE(addParameters(owner.get(), values, kNumParams));
    const cJSON* parameters = cJSON_GetObjectItemCaseSensitive(owner.get(), "parameters");
    ASSERT_EQ(cJSON_GetArraySize(parameters), kNumParams);
    // The first member must be index 0, and each later name must sit at the array position equal
    // to its enum number.
    EXPECT_STREQ(parameters->child->string, "kBypass");
    EXPECT_STREQ(cJSON_GetArrayItem(parameters, kIpTrim)->string, "kIpTrim");
    EXPECT_STREQ(cJSON_GetArrayItem(parameters, kCompband)->string, "kCompband");
    EXPECT_STREQ(cJSON_GetArrayItem(parameters, kNumParams - 1)->string, "kDynExpanderOffset");
    // Index 50 was given 50 / 100, so reading it back as a float must give 0.5.
    EXPECT_FLOAT_EQ(static_cast<float>(cJSON_GetArrayItem(parameters, 50)->valuedouble), 0.5f);
}

TEST(StateDocument, ReaderTakesExactParameterNamesInAnyOrder) {
    // Wrong case, a missing prefix, a trailing space and the empty name each fail to match, so of
    // these eight members only four reach the callback.
    const auto seen = readAll(R"({"Parameters":{"kDynExpanderOffset":0.9,"kIpTrim":0.75,"kBypass":1,
        "kipTrim":0.1,"IpTrim":0.2,"kIpTrim ":0.3,"":0.4,"kGain":0.25}})");
    const std::map<std::int32_t, double> expected = {
        {kDynExpanderOffset, 0.9}, {kIpTrim, 0.75}, {kBypass, 1.0}, {kGain, 0.25}};
    EXPECT_EQ(seen, expected);
}

TEST(StateDocument, ReaderSkipsEverythingThatIsNoParameterValue) {
    // The registry's later names share numbers with parameters (kNumPrograms is 16, kCompband's
    // index) or lie past the table (kNumParams, editor tags): none of them may write a value.
    const auto seen = readAll(R"({"parameters":{"kNumParams":0.5,"kNumPrograms":0.5,"kGUIEQGraph":0.5,
        "kGUIAdvancedPage12":0.5,"kIpTrim":"0.5","kGain":null,"kBypass":true,"kPreEQ":[0.5],"kLPFFreq":{},
        "kHPFFreq":1e999,"kNoise":-1e999,"kWetDry":0.5}})");
    // Strings, null, booleans, arrays, objects and the two overflowing numbers are all refused,
    // leaving only the finite number under kWetDry.
    const std::map<std::int32_t, double> expected = {{kWetDry, 0.5}};
    EXPECT_EQ(seen, expected);
}

TEST(StateDocument, ReaderReportsOutOfRangeNumbersForTheCallerToClamp) {
    // The reader passes -3 and 7.5 through unchanged; keeping values in 0..1 is left to the
    // caller.
    const auto seen = readAll(R"({"parameters":{"kIpTrim":-3,"kGain":7.5}})");
    const std::map<std::int32_t, double> expected = {{kIpTrim, -3.0}, {kGain, 7.5}};
    EXPECT_EQ(seen, expected);
}

TEST(StateDocument, ReaderNeedsAParametersObject) {
    // An array or a number under "parameters", a parameter outside it, an array as the root, and a
    // count of 0 each give no reports.
    EXPECT_TRUE(readAll(R"({"parameters":[0.5,0.5]})").empty());
    EXPECT_TRUE(readAll(R"({"parameters":0.5})").empty());
    EXPECT_TRUE(readAll(R"({"kIpTrim":0.5})").empty());
    EXPECT_TRUE(readAll(R"([{"parameters":{"kIpTrim":0.5}}])").empty());
    EXPECT_TRUE(readAll(R"({"parameters":{"kIpTrim":0.5}})", 0).empty());
    // A caller's count beyond the table still reads only parameters.
    EXPECT_EQ(readAll(R"({"parameters":{"kNumParams":0.5,"kIpTrim":0.5}})", 1000).size(), 1u);
}

TEST(StateDocument, UsableDocumentsByForm) {
    struct Case {
        const char* text;
        bool preset;
        bool bank;
    };
    const Case cases[] = {
        {R"({"parameters":{}})", true, false},
        {R"({"NAME":"Loud"})", true, false},
        {R"({"name":5})", false, false},
        {R"({"parameters":[1,2]})", false, false},
        {R"({"presets":[]})", false, true},
        {R"({"AB":[]})", false, true},
        {R"({"presets":{},"ab":5})", false, false},
        {R"({"settings":{}})", false, false},
        {R"([{"parameters":{}}])", false, false},
        {"1e999", false, false},
        {R"("text")", false, false},
    };
    // Each document is checked both as a preset (second argument true) and as a bank. The cases
    // expect a preset to need a "parameters" object or a string name, a bank a "presets" or "ab"
    // array, either key in any case, and the root to be an object.
    for (const Case& c : cases) {
        const JsonPtr document = parseJson(c.text);
        EXPECT_EQ(isUsableDocument(document.get(), true), c.preset) << c.text;
        EXPECT_EQ(isUsableDocument(document.get(), false), c.bank) << c.text;
    }
    // A null document is refused rather than read.
    EXPECT_FALSE(isUsableDocument(nullptr, true));
}
