/*
 * Tests the attribute readers, which look a value up by name either on a parsed node or on its
 * flat list of alternating names and values, and read it as a string, a decimal or hexadecimal
 * integer, or a boolean. Element parses one tag with the real parser and keeps the tree alive
 * while the readers run. The cases follow layout lines written with bare values such as x=705,
 * which the parser stores as separate names with empty values, and check that the readers still
 * pair each name with its value. Names match without regard to case, and a missing attribute, node
 * or list reads as null, 0 or false.
 */
#include "editor_framework/xml_attributes.h"

#include "editor_framework/xml_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Parses one element and keeps its tree alive for the readers.
class Element {
public:
    // The text is copied into a buffer owned here because the parser works in place; values in the
    // tree point into buffer_. That is why the buffer must live as long as root_, and why copying
    // is deleted: two copies would free the same tree twice.
    explicit Element(const std::string& text) : buffer_(text.begin(), text.end()) {
        root_ = parseXml(buffer_.data(), buffer_.size());
    }
    ~Element() { freeXml(root_); }
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const XmlNode* node() const { return root_; }
    // Alternating name and value pointers, which findAttribute and the list overloads read
    // directly.
    char** list() const { return root_->attributes; }

private:
    std::vector<char> buffer_;
    XmlNode* root_ = nullptr;
};

TEST(XmlAttributes, ReadsBackEveryBareValueOfALayoutLine) {
    Element kick("<CKickButton2 x=705 y=0 width=47 height=25 tag=kGUISetup background=808 heightofoneimage=25 />");
    // An empty error text means the whole tag parsed.
    ASSERT_EQ(std::string(xmlError(kick.node())), "");
    const XmlNode* n = kick.node();
    EXPECT_EQ(getIntAttribute(n, "x"), 705);
    EXPECT_EQ(getIntAttribute(n, "y"), 0);
    EXPECT_EQ(getIntAttribute(n, "width"), 47);
    EXPECT_EQ(getIntAttribute(n, "height"), 25);
    EXPECT_STREQ(getStringAttribute(n, "tag"), "kGUISetup");
    EXPECT_EQ(getIntAttribute(n, "background"), 808);
    EXPECT_EQ(getIntAttribute(n, "heightofoneimage"), 25);
    // The list form answers the same; names compare without regard to case.
    EXPECT_EQ(getIntAttribute(kick.list(), "WIDTH"), 47);
    EXPECT_STREQ(findAttribute(kick.list(), "Tag"), "kGUISetup");
    // A value is never mistaken for a name.
    EXPECT_EQ(findAttribute(kick.list(), "kGUISetup"), nullptr);
    EXPECT_EQ(findAttribute(kick.list(), "705"), nullptr);
    EXPECT_EQ(findAttribute(kick.list(), "xoff"), nullptr);
    // A missing integer reads as 0, which cannot be told apart from an explicit 0.
    EXPECT_EQ(getIntAttribute(n, "xoff"), 0);
}

TEST(XmlAttributes, FindsBareQuotedAndEmptyValues) {
    struct Case {
        const char* element;
        const char* name;
        const char* value; // null: not found
    };
    const Case cases[] = {
        {"<e tag=kBypass txt=\"A\"/>", "tag", "kBypass"},
        {"<e tag=kBypass txt=\"A\"/>", "txt", "A"},
        {"<nPage x=0 y=0 width=201 height=46 tag=kGUIModsTab pagenumber=0></nPage>", "pagenumber", "0"},
        {"<nPage x=0 y=0 width=201 height=46 tag=kGUIModsTab pagenumber=0></nPage>", "tag", "kGUIModsTab"},
        // A quoted empty value followed by a bare one reads the next name as its value.
        {"<e a=\"\" b=1/>", "a", "b"},
        {"<e a=\"\" b=1/>", "b", nullptr},
        {"<e a='' />", "a", ""},
        {"<e flag/>", "flag", ""},
        {"<e txt=\"a\\nb\" name='two words'/>", "txt", "a\\nb"},
        {"<e txt=\"a\\nb\" name='two words'/>", "name", "two words"},
        {"<e/>", "x", nullptr},
    };
    // Each case is checked through the list reader and again through the node reader, so the two
    // lookups must agree.
    for (const Case& c : cases) {
        Element e(c.element);
        const char* got = findAttribute(e.list(), c.name);
        if (!c.value) {
            EXPECT_EQ(got, nullptr) << c.element << " " << c.name;
        } else {
            ASSERT_NE(got, nullptr) << c.element << " " << c.name;
            EXPECT_STREQ(got, c.value) << c.element << " " << c.name;
            EXPECT_STREQ(getStringAttribute(e.node(), c.name), c.value);
        }
    }
}

// Only "true" in any case and nonzero numbers such as '2' read true; "yes", "0", "false", an empty
// value, a bare name and a missing attribute read false. In "hide x=1", hide gets no value from
// the x that follows.
TEST(XmlAttributes, ReadsBooleans) {
    struct Case {
        const char* element;
        bool value;
    };
    const Case cases[] = {
        {"<e hide=true/>", true}, {"<e hide=1/>", true},      {"<e hide=TRUE/>", true},   {"<e hide='2'/>", true},
        {"<e hide=0/>", false},   {"<e hide=false/>", false}, {"<e hide=False/>", false}, {"<e hide=yes/>", false},
        {"<e/>", false},          {"<e hide=''/>", false},    {"<e hide x=1/>", false},
    };
    for (const Case& c : cases) {
        Element e(c.element);
        EXPECT_EQ(getBoolAttribute(e.node(), "hide"), c.value) << c.element;
        EXPECT_EQ(getBoolAttribute(e.list(), "hide"), c.value) << c.element;
    }
}

// Decimal reading skips leading spaces, takes a sign, stops at the first non-digit ("-12abc" gives
// -12, "0xFF00FF00" gives 0) and clamps at INT32_MAX or INT32_MIN. Hexadecimal reading accepts 0x
// or 0X, takes no sign ("-12abc" gives 0), stops at the first non-hex character (" 42" gives
// 0x42), and gives all bits set both for "ffffffff" and for the eleven digits of "99999999999", so
// it clamps rather than truncating.
TEST(XmlAttributes, ReadsIntegersAndHexadecimal) {
    struct Case {
        const char* value;
        int32_t integer;
        int32_t hex;
    };
    const Case cases[] = {
        {"705", 705, 0x705},
        {"-12abc", -12, 0},
        {"+7", 7, 0},
        {" 42", 42, 0x42},
        {"abc", 0, 0xABC},
        {"0xFF00FF00", 0, static_cast<int32_t>(0xFF00FF00u)},
        {"0X1a", 0, 0x1A},
        {"ffffffff", 0, -1},
        {"99999999999", INT32_MAX, -1},
        {"-99999999999", INT32_MIN, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        // Single quotes keep the leading space and the empty value intact.
        Element e(std::string("<e v='") + c.value + "'/>");
        EXPECT_EQ(getIntAttribute(e.node(), "v"), c.integer) << c.value;
        EXPECT_EQ(getHexAttribute(e.node(), "v"), c.hex) << c.value;
        EXPECT_EQ(getHexAttribute(e.list(), "v"), c.hex) << c.value;
    }
    // Bare values are read the same way as quoted ones.
    Element bare("<e colour=ff8040 n=-3/>");
    EXPECT_EQ(getHexAttribute(bare.node(), "colour"), 0xFF8040);
    EXPECT_EQ(getIntAttribute(bare.node(), "n"), -3);
    EXPECT_EQ(getHexAttribute(bare.node(), "missing"), 0);
}

// Null input never faults; each reader answers its own missing value.
TEST(XmlAttributes, NoListOrNodeReadsAsMissing) {
    const XmlNode* none = nullptr;
    const char* const* noList = nullptr;
    EXPECT_EQ(findAttribute(noList, "x"), nullptr);
    EXPECT_EQ(getStringAttribute(none, "x"), nullptr);
    EXPECT_EQ(getIntAttribute(none, "x"), 0);
    EXPECT_EQ(getHexAttribute(noList, "x"), 0);
    EXPECT_FALSE(getBoolAttribute(none, "x"));
}

} // namespace
