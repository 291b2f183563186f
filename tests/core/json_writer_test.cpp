/*
 * Tests the JSON layer: appendJsonNumber's text for numbers, and printJson and parseJson on whole
 * trees. The number cases pin the format rules, and a large sample of floats must read back bit
 * for bit through parseJson. Whole trees must print like the library's own printer, write
 * non-finite numbers as null, and parse back to an equal tree. The last test checks that parsing
 * stays within the given length.
 */
#include "core/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using tallowmere::JsonPtr;
using tallowmere::parseJson;
using tallowmere::printJson;

namespace {

std::string number(double value) {
    std::string out;
    tallowmere::appendJsonNumber(out, value);
    return out;
}

// cJSON_Print allocates, so the text is copied and then freed with cJSON_free. A null result
// becomes an empty string.
std::string libraryPrint(const cJSON* item, bool formatted) {
    char* text = formatted ? cJSON_Print(item) : cJSON_PrintUnformatted(item);
    std::string out = text ? text : "";
    cJSON_free(text);
    return out;
}

} // namespace

TEST(JsonWriter, NumbersFollowTheStoredFormat) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole values print without decimals, even beyond 32 bits. Others get six decimals, or nine
    // significant digits when six would not bring the float back. An exponent is used below 1e-6,
    // and above 1e9 when the value is not whole. -0 prints as "0", and 0.0000015 rounds up to
    // 0.000002.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-5.0, "-5"},
        {1.0 / 3.0, "0.333333"},
        {static_cast<double>(1.0f / 3.0f), "0.333333343"},   // a single six decimals would not bring back
        {static_cast<double>(480.0f / 2000.0f), "0.240000"}, // a single they do bring back
        {static_cast<double>(1.23456789e-7f), "1.23456786e-07"},
        {0.5, "0.500000"},
        {-0.25, "-0.250000"},
        {0.0000015, "0.000002"},
        {2147483647.0, "2147483647"},
        {-2147483648.0, "-2147483648"},
        {2147483648.0, "2147483648"}, // whole beyond 32 bits: no decimals
        {1e15, "1000000000000000"},
        {-3e10, "-30000000000"},
        {1e-7, "1.000000e-07"}, // below 1e-6
        {-2.5e-9, "-2.500000e-09"},
        {1234567890.5, "1.234568e+09"}, // above 1e9 and not whole
        {999999999.5, "999999999.500000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(number(c.value), c.text) << c.value;
}

// Every stored parameter is a single: its text must bring back the very same single, through
// the same parser the state readers use.
TEST(JsonWriter, SinglesReadBackBitForBit) {
    // The grids of 1/4000 and 1/200 steps cover common mapped ranges. The seeded generator keeps
    // the random sample the same on every run, and the tiny values probe the 1e-6 switch and the
    // smallest normal float.
    std::vector<float> singles;
    for (int i = 0; i <= 4000; ++i)
        singles.push_back(static_cast<float>(i) / 4000.0f); // steps of many mapped ranges
    for (int ms = 0; ms <= 200; ++ms)
        singles.push_back(static_cast<float>(ms) / 200.0f);
    std::mt19937 random(30);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 20000; ++i)
        singles.push_back(unit(random));
    for (float tiny : {1.0e-7f, 3.3e-9f, 1.17549435e-38f, 5.0e-7f, 9.99999e-7f})
        singles.push_back(tiny);
    int mismatches = 0;
    for (const float single : singles) {
        std::string text;
        tallowmere::appendJsonNumber(text, single);
        const JsonPtr back = parseJson(text);
        if (!cJSON_IsNumber(back.get()) || static_cast<float>(back->valuedouble) != single) {
            // Reports at most nine mismatches so that one bad rule does not flood the output. The
            // final count still shows them all.
            if (++mismatches < 10)
                ADD_FAILURE() << text << " does not read back as " << single;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(JsonWriter, NonFiniteNumbersPrintAsNullSoTheTextParsesAgain) {
    JsonPtr tree(cJSON_CreateObject());
    cJSON_AddNumberToObject(tree.get(), "a", std::numeric_limits<double>::infinity());
    cJSON_AddNumberToObject(tree.get(), "b", -std::numeric_limits<double>::infinity());
    cJSON_AddNumberToObject(tree.get(), "c", std::numeric_limits<double>::quiet_NaN());
    // The library itself stores infinity and NaN, so the printer must write null for them or the
    // text could not be parsed.
    const std::string text = printJson(tree.get(), false);
    EXPECT_EQ(text, "{\"a\":null,\"b\":null,\"c\":null}");
    EXPECT_NE(parseJson(text), nullptr);
}

TEST(JsonWriter, IndentedPrintOfAPresetDocument) {
    JsonPtr tree(cJSON_CreateObject());
    cJSON* parameters = cJSON_AddObjectToObject(tree.get(), "parameters");
    cJSON_AddNumberToObject(parameters, "kBypass", 0);
    cJSON_AddNumberToObject(parameters, "kIpTrim", 0.75);
    cJSON_AddNumberToObject(parameters, "kPreEQ", 1);
    cJSON_AddStringToObject(tree.get(), "name", "Loud");
    cJSON_AddItemToObject(tree.get(), "rows", cJSON_CreateArray());
    cJSON_AddItemToObject(tree.get(), "empty", cJSON_CreateObject());
    // A tab follows each colon, and each member goes on its own line at one more tab. An empty
    // array prints as [], but an empty object opens and closes on separate lines.
    EXPECT_EQ(printJson(tree.get()), "{\n"
                                     "\t\"parameters\":\t{\n"
                                     "\t\t\"kBypass\":\t0,\n"
                                     "\t\t\"kIpTrim\":\t0.750000,\n"
                                     "\t\t\"kPreEQ\":\t1\n"
                                     "\t},\n"
                                     "\t\"name\":\t\"Loud\",\n"
                                     "\t\"rows\":\t[],\n"
                                     "\t\"empty\":\t{\n"
                                     "\t}\n"
                                     "}");
}

// With whole numbers only, both library versions print alike: our layout must match the
// library's own indented and compact print byte for byte.
TEST(JsonWriter, LayoutMatchesTheLibraryPrint) {
    JsonPtr tree(cJSON_Parse(R"({"presets":[{"parameters":{"a":1,"b":-2},"name":"x\"y\\z\n\t\u0001é"},
        {"parameters":{},"name":""}],"ab":[[1,2,[3,{}]],{"deep":{"deeper":[true,false,null]}}],"empty":[]})"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(printJson(tree.get(), true), libraryPrint(tree.get(), true));
    EXPECT_EQ(printJson(tree.get(), false), libraryPrint(tree.get(), false));
}

TEST(JsonWriter, PrintedTextParsesBackToTheSameTree) {
    JsonPtr tree(cJSON_Parse(R"({"v":[0.333333,1e-7,2.5e12,-0.5],"s":"\b\f\r\u001f"})"));
    ASSERT_NE(tree, nullptr);
    const std::string text = printJson(tree.get());
    const JsonPtr back = parseJson(text);
    ASSERT_NE(back, nullptr);
    // The true argument makes the comparison case-sensitive. Printing the parsed tree again must
    // give the same text, so a round trip through the printer changes nothing.
    EXPECT_TRUE(cJSON_Compare(tree.get(), back.get(), true));
    EXPECT_EQ(printJson(back.get()), text);
}

TEST(JsonWriter, ParseReadsNothingPastTheGivenLength) {
    // An exact-size heap copy without terminator: the sanitizer build catches any read past it.
    const std::string source = R"({"name":"Loud"})";
    const auto exact = std::make_unique<char[]>(source.size());
    std::memcpy(exact.get(), source.data(), source.size());
    const JsonPtr whole = parseJson({exact.get(), source.size()});
    ASSERT_NE(whole, nullptr);
    EXPECT_STREQ(cJSON_GetObjectItem(whole.get(), "name")->valuestring, "Loud");
    // Every shorter prefix of the object is incomplete JSON and must fail rather than read on past
    // n.
    for (std::size_t n = 0; n < source.size(); ++n)
        EXPECT_EQ(parseJson({exact.get(), n}), nullptr) << n;
}
