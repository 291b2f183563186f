/*
 * Tests parseXml, which builds an XmlNode tree in place inside the caller's buffer, along with
 * xmlError for the first error's text and freeXml for release. Parsed gives each case an
 * exact-length copy and frees the tree before the buffer. Nodes link to their first child, to the
 * next node in document order (ordered), to the first node of the next name group (sibling), and
 * to the next node of the same name (next); offset places a child within its parent's concatenated
 * text. The cases cover error lines, attribute forms, references, DOCTYPE entities and their
 * bounds, UTF-16 input, very deep nesting, and allocation failure through a replaceable allocator.
 */
#include "editor_framework/xml_parser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Parses a copy of the text in a buffer of exactly its length (no terminating zero), so that the
// sanitizer build catches any read past the end.
class Parsed {
public:
    // root is set in the body after buffer_ is filled. The destructor body frees the tree before
    // buffer_ is destroyed, which matters because the tree points into buffer_.
    explicit Parsed(std::string_view text) : buffer_(text.begin(), text.end()) {
        root = parseXml(buffer_.data(), buffer_.size());
    }
    ~Parsed() { freeXml(root); }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    // Copied into a std::string so the cases can compare with EXPECT_EQ; it is empty on success.
    std::string error() const { return xmlError(root); }

    XmlNode* root = nullptr;

private:
    std::vector<char> buffer_;
};

// Walks the flat attribute array two entries at a time until a null name, so the output alternates
// name, value, name, value.
std::vector<std::string> entries(const XmlNode* node) {
    std::vector<std::string> out;
    for (char** a = node->attributes; *a; a += 2) {
        out.emplace_back(a[0]);
        out.emplace_back(a[1]);
    }
    return out;
}

// Reads the slot just past the list's terminating null name. The tests show it holds one character
// per attribute, with a different mark where the value was allocated.
std::string flagText(const XmlNode* node) {
    char** a = node->attributes;
    while (*a)
        a += 2;
    return a[1];
}

// A readable picture of the whole tree, children in document order.
std::string dump(const XmlNode* node) {
    // Format: name[name;value;...]{text}@offset(children...), with "?" for a node without a name.
    std::string out = node->name ? node->name : "?";
    out += "[";
    for (const std::string& e : entries(node))
        out += e + ";";
    out += "]{" + std::string(node->text) + "}@" + std::to_string(node->offset) + "(";
    // Follows ordered, not sibling, so same-named children do not get grouped together.
    for (const XmlNode* c = node->child; c; c = c->ordered)
        out += dump(c);
    return out + ")";
}

// Writes a byte order mark, then each code unit in the chosen byte order; for example u'a'
// (0x0061) becomes 61 00 little-endian and 00 61 big-endian. Surrogate pairs pass through as two
// units.
std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

TEST(XmlParser, ReportsTheFirstErrorWithItsLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "[error near line 1]: root tag missing"},
        {"just text\n", "[error near line 1]: root tag missing"},
        {"<!-- only a comment -->", "[error near line 1]: root tag missing"},
        {"<a></b>", "[error near line 1]: unexpected closing tag </b>"},
        {"</a>", "[error near line 1]: unexpected closing tag </a>"},
        {"<a/>\n</a>", "[error near line 2]: unexpected closing tag </a>"},
        {"<a>\n<b>", "[error near line 2]: unclosed tag <b>"},
        {"<a>text", "[error near line 1]: unclosed tag <a>"},
        {"<a>", "[error near line 1]: unclosed tag <a>"},
        {"<a/><b/>", "[error near line 1]: markup outside of root element"},
        {"<a><!-- one -- two --></a>", "[error near line 1]: unclosed <!--"},
        {"<a>\n<!-- never closed</a>", "[error near line 2]: unclosed <!--"},
        {"<a><![CDATA[ never closed</a>", "[error near line 1]: unclosed <![CDATA["},
        {"<!DOCTYPE a [\n<!ENTITY e 'x'>\n<a/>", "[error near line 1]: unclosed <!DOCTYPE"},
        {"<a><?pi never closed</a>", "[error near line 1]: unclosed <?"},
        {"<a x='1></a>", "[error near line 1]: missing '"},
        {"<a x=\"1></a>", "[error near line 1]: missing \""},
        {"<a/ >", "[error near line 1]: missing >"},
        {"<r></r", "[error near line 1]: missing >"},
        {"<a><1/></a>", "[error near line 1]: unexpected <"},
        {"<a><!ELEMENT a></a>", "[error near line 1]: unexpected <"},
        // Lines count as written, although parsing overwrote the line ends in the tag.
        {"<a\n x=1\n y=2\n></b>", "[error near line 4]: unexpected closing tag </b>"},
        {"<a t='x\ny'\n>\r\n\r\n</b>", "[error near line 5]: unexpected closing tag </b>"},
        {"<!DOCTYPE a [<!ENTITY x '&y;'><!ENTITY y '&x;'>]><a/>",
         "[error near line 1]: circular entity declaration &y;"},
        {"<!DOCTYPE a [<!ENTITY x 'a&x;'>]><a/>", "[error near line 1]: circular entity declaration &x;"},
        {"<!DOCTYPE a [<!ATTLIST a b (x|y 'x'>]><a/>", "[error near line 1]: unclosed <!ATTLIST"},
        {"<!DOCTYPE a [<!ATTLIST a b CDATA>]><a/>", "[error near line 1]: malformed <!ATTLIST"},
        {"<!DOCTYPE a [<!ATTLIST a b CDATA 'x>]><a/>", "[error near line 1]: malformed <!ATTLIST"},
        {"<!DOCTYPE a [<!-- x ]><a/>", "[error near line 1]: unclosed <!--"},
    };
    // Even a failed parse returns a root, so xmlError can always be read from it.
    for (const Case& c : cases) {
        Parsed doc(c.text);
        ASSERT_NE(doc.root, nullptr) << c.text;
        EXPECT_EQ(doc.error(), c.error) << c.text;
    }
}

// With a 300-character tag name, only the first 127 characters of the message survive.
TEST(XmlParser, ErrorTextIsCutTo127Characters) {
    const std::string name(300, 'n');
    Parsed doc("<a></" + name + ">");
    const std::string expected = "[error near line 1]: unexpected closing tag </" + name;
    EXPECT_EQ(doc.error(), expected.substr(0, 127));
}

// A declaration, surrounding line ends and a comment after the root element are all accepted, and
// so is space before '>' in both the opening and closing tag.
TEST(XmlParser, SucceedsWithEmptyErrorText) {
    for (const char* text :
         {"<a/>", "<a></a>", "<a ></a >", "<a x='1'/>", "\n<?xml version='1.0'?>\n<a>x</a>\n<!-- end -->\n"}) {
        Parsed doc(text);
        EXPECT_EQ(doc.error(), "") << text;
        EXPECT_STREQ(doc.root->name, "a");
    }
}

// x=1 y=2 yields four attributes, "x", "1", "y" and "2", each with an empty value; the root itself
// has none.
TEST(XmlParser, BareValuesBecomeNamesOfEmptyAttributes) {
    Parsed doc("<r><a x=1 y=2/></r>");
    ASSERT_EQ(doc.error(), "");
    const XmlNode* a = doc.root->child;
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "a");
    EXPECT_EQ(entries(a), (std::vector<std::string>{"x", "", "1", "", "y", "", "2", ""}));
    EXPECT_EQ(flagText(a), "    ");
    EXPECT_EQ(entries(doc.root).size(), 0u);
}

// This covers spaces around '=', a quoted value followed directly by the next name, a name with no
// value, a literal backslash, and the other quote character inside a value.
TEST(XmlParser, QuotedValuesAndSpacing) {
    Parsed doc("<a p = 'one' q=\"two\"r='3' s t='a\\nb' u=\"it's\"/>");
    ASSERT_EQ(doc.error(), "");
    EXPECT_EQ(entries(doc.root),
              (std::vector<std::string>{"p", "one", "q", "two", "r", "3", "s", "", "t", "a\\nb", "u", "it's"}));
}

// A child's offset is the length of its parent's text before it: "1<b/>" puts b at 1. In the
// nested case, b sits at 2 after "xy" and c sits at 1 after b's own "z", while a's text "xyw" has
// length 3.
TEST(XmlParser, TextConcatenatesAndChildrenKeepTheirOffset) {
    Parsed doc("<a>1<b/>2</a>");
    ASSERT_EQ(doc.error(), "");
    EXPECT_STREQ(doc.root->text, "12");
    ASSERT_NE(doc.root->child, nullptr);
    EXPECT_EQ(doc.root->child->offset, 1u);
    EXPECT_EQ(doc.root->child->parent, doc.root);

    Parsed nested("<a>xy<b>z<c/></b>w</a>");
    ASSERT_EQ(nested.error(), "");
    EXPECT_EQ(dump(nested.root), "a[]{xyw}@0(b[]{z}@2(c[]{}@1()))");
    EXPECT_EQ(nested.root->textLength, 3u);
}

TEST(XmlParser, ElementsAtOneOffsetKeepDocumentOrderAndGroupByName) {
    // All five children come before any text, so each has offset 0 and only ordered gives their
    // document order.
    Parsed doc("<r><b/><c/><b/><c/><d/></r>");
    ASSERT_EQ(doc.error(), "");
    const XmlNode* b1 = doc.root->child;
    ASSERT_NE(b1, nullptr);
    const XmlNode* c1 = b1->ordered;
    const XmlNode* b2 = c1->ordered;
    const XmlNode* c2 = b2->ordered;
    const XmlNode* d = c2->ordered;
    EXPECT_STREQ(b1->name, "b");
    EXPECT_STREQ(c1->name, "c");
    EXPECT_STREQ(b2->name, "b");
    EXPECT_STREQ(c2->name, "c");
    EXPECT_STREQ(d->name, "d");
    EXPECT_EQ(d->ordered, nullptr);
    for (const XmlNode* n : {b1, c1, b2, c2, d})
        EXPECT_EQ(n->offset, 0u);
    // One sibling entry per name, each group chained through next.
    EXPECT_EQ(b1->sibling, c1);
    EXPECT_EQ(c1->sibling, d);
    EXPECT_EQ(d->sibling, nullptr);
    EXPECT_EQ(b1->next, b2);
    EXPECT_EQ(b2->next, nullptr);
    EXPECT_EQ(c1->next, c2);
    EXPECT_EQ(b2->sibling, nullptr);

    // Each child follows one character of text, so the offsets run 1, 2, 3.
    Parsed spaced("<r>x<b/>y<c/>z<b/></r>");
    EXPECT_EQ(dump(spaced.root), "r[]{xyz}@0(b[]{}@1()c[]{}@2()b[]{}@3())");
}

TEST(XmlParser, DecodesReferencesAndLineEnds) {
    struct Case {
        const char* content;
        const char* text;
    };
    // Undefined names stay as written, and &amp;lt; decodes only once. Decimal references may have
    // leading zeros, and references above U+007F are written out as UTF-8.
    const Case cases[] = {
        {"&lt;&#x41;&undef;", "<A&undef;"},
        {"&amp;lt; &quot;&apos;&gt;", "&lt; \"'>"},
        {"&#65;&#x42;&#0067;", "ABC"},
        {"&#x20AC;&#128512;", "\xE2\x82\xAC\xF0\x9F\x98\x80"},
        // Code points UTF-8 cannot carry become the replacement character.
        {"&#x110000;|&#xD800;|&#99999999999999999999;", "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD"},
        // Not references: they stay as written.
        {"&#0;&#;&#x;&#X41;&#65", "&#0;&#;&#x;&#X41;&#65"},
        {"a & b &c d;", "a & b &c d;"},
        {"x\r\ny\rz\n\nw", "x\ny\nz\n\nw"},
        {" \t keep  spaces\t", " \t keep  spaces\t"},
    };
    for (const Case& c : cases) {
        Parsed doc(std::string("<a>") + c.content + "</a>");
        EXPECT_EQ(doc.error(), "") << c.content;
        EXPECT_STREQ(doc.root->text, c.text) << c.content;
        // textLength must agree with the decoded text, not with the source.
        EXPECT_EQ(doc.root->textLength, std::strlen(c.text));
    }
}

// Written tabs, newlines and CR-LF pairs each become one space in a value ("p\r\nq" gives "p q"),
// but the references &#9; and &#10; keep a real tab and a real newline.
TEST(XmlParser, AttributeWhitespaceBecomesSpaces) {
    Parsed doc("<a v='x\ty\nz' w='p\r\nq' r='&#9;&#10;' e='&lt;&amp;'/>");
    ASSERT_EQ(doc.error(), "");
    EXPECT_EQ(entries(doc.root), (std::vector<std::string>{"v", "x y z", "w", "p q", "r", "\t\n", "e", "<&"}));
}

// Inside CDATA, "&amp;" stays literal and CR-LF becomes "\n". With "]]]>", the first ']' belongs
// to the text.
TEST(XmlParser, CDataKeepsMarkupAndNormalisesLineEnds) {
    Parsed doc("<a>1<![CDATA[<&amp;>\r\n]]]>2</a>");
    ASSERT_EQ(doc.error(), "");
    EXPECT_STREQ(doc.root->text, "1<&amp;>\n]2");
}

// Instructions are kept per target in document order, with the spaces after the target dropped ("
// second one" reads "second one"); an empty body reads "". The xml declaration is not listed as an
// instruction and only sets standalone. A target with no instructions answers a list whose first
// entry is null.
TEST(XmlParser, InstructionsAreRecordedAndCommentsDropped) {
    Parsed doc(
        "<?xml version='1.0' standalone = \"yes\"?>\n<?app first?><a>t<?app  second one?><!-- c -->u<?other?></a>");
    ASSERT_EQ(doc.error(), "");
    EXPECT_TRUE(xmlStandalone(doc.root));
    EXPECT_STREQ(doc.root->text, "tu");
    const char* const* app = xmlInstructions(doc.root, "app");
    ASSERT_NE(app[0], nullptr);
    EXPECT_STREQ(app[0], "first");
    ASSERT_NE(app[1], nullptr);
    EXPECT_STREQ(app[1], "second one");
    EXPECT_EQ(app[2], nullptr);
    EXPECT_STREQ(xmlInstructions(doc.root, "other")[0], "");
    EXPECT_EQ(xmlInstructions(doc.root, "xml")[0], nullptr);
    EXPECT_EQ(xmlInstructions(doc.root, "none")[0], nullptr);

    Parsed plain("<?xml version='1.0' standalone='no'?><a/>");
    EXPECT_FALSE(xmlStandalone(plain.root));
}

// NMTOKENS and enumerated values are trimmed and their inner runs of spaces collapsed, while CDATA
// values keep their spaces. &name; expands through &inner;, which is declared after it, and
// through the parameter entity %p;. The SYSTEM entity &ext; is left as written.
TEST(XmlParser, DoctypeEntitiesAndAttributeTypes) {
    Parsed doc("<!DOCTYPE a [\n"
               "<!ENTITY % p 'pe'>\n"
               "<!ENTITY name 'long &inner; value %p;'>\n"
               "<!ENTITY inner '&#60;in&#62;'>\n"
               "<!ENTITY ext SYSTEM 'file.ent'>\n"
               "<!ELEMENT a ANY>\n"
               "<!-- comment > inside -->\n"
               "<!ATTLIST a tok NMTOKENS #IMPLIED plain CDATA 'd' pick (x|y) #FIXED 'x'>\n"
               "]>\n"
               "<a tok='  x \t y  ' plain='  x  ' e='&name;' pick=' y '>&name;&ext;</a>");
    ASSERT_EQ(doc.error(), "");
    EXPECT_EQ(entries(doc.root),
              (std::vector<std::string>{"tok", "x y", "plain", "  x  ", "e", "long <in> value pe", "pick", "y"}));
    // The expanded value outgrew its reference, so it was allocated.
    EXPECT_EQ(flagText(doc.root), "  \xA0 ");
    EXPECT_STREQ(doc.root->text, "long <in> value pe&ext;");
    // Text that grows during expansion no longer fits in place, and the flag records that it was
    // allocated.
    EXPECT_TRUE(doc.root->flags & kXmlTextAllocated);
}

// Each level holds ten references to the one below, so &l9; would expand to 10^9 copies of "ha";
// the parser must stop with an error that names an l entity instead of building it.
TEST(XmlParser, EntityExpansionIsBounded) {
    std::string laughs = "<!DOCTYPE a [<!ENTITY l0 'ha'>";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " '";
        for (int j = 0; j < 10; ++j)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "'>";
    }
    laughs += "]><a v='&l9;'>&l9;</a>";
    Parsed big(laughs);
    ASSERT_NE(big.root, nullptr);
    EXPECT_NE(big.error().find("entity expansion too large &l"), std::string::npos) << big.error();

    // A chain where each entity refers to the one before: 20 levels expand to "x", while 40 levels
    // exceed the nesting limit, and the error names the entity where it gave up.
    auto chain = [](int length) {
        std::string text = "<!DOCTYPE a [<!ENTITY e0 'x'>";
        for (int i = 1; i < length; ++i)
            text += "<!ENTITY e" + std::to_string(i) + " '&e" + std::to_string(i - 1) + ";'>";
        return text + "]><a>&e" + std::to_string(length - 1) + ";</a>";
    };
    Parsed shallow(chain(20));
    EXPECT_EQ(shallow.error(), "");
    EXPECT_STREQ(shallow.root->text, "x");
    Parsed deep(chain(40));
    EXPECT_EQ(deep.error(), "[error near line 1]: entity nesting too deep &e7;");
}

TEST(XmlParser, Utf16WithByteOrderMarkGivesTheUtf8Tree) {
    const std::u16string text = u"<r a=\"\u00e9\u20ac\"><b x=1>\U0001F600 text &lt;</b>\r\n<c/></r>\n";
    std::string utf8;
    // The expected UTF-8 is built by a separate encoder so it does not depend on the parser's own
    // decoder. For U+1F600, the pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
    // which is written as four bytes.
    for (size_t i = 0; i < text.size(); ++i) { // independent encoder for the expected tree
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (cp < 0x80) {
            utf8 += static_cast<char>(cp);
        } else if (cp < 0x800) {
            utf8 += static_cast<char>(0xC0 | (cp >> 6));
            utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (cp >> 12));
            utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (cp >> 18));
            utf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    Parsed reference(utf8);
    ASSERT_EQ(reference.error(), "");
    // The CR-LF between </b> and <c/> becomes the root's "\n", so c lands at offset 1.
    EXPECT_EQ(dump(reference.root),
              "r[a;\xC3\xA9\xE2\x82\xAC;]{\n}@0(b[x;;1;;]{\xF0\x9F\x98\x80 text <}@0()c[]{}@1())");
    for (bool bigEndian : {false, true}) {
        Parsed doc(utf16(text, bigEndian));
        EXPECT_EQ(doc.error(), "") << bigEndian;
        EXPECT_EQ(dump(doc.root), dump(reference.root)) << bigEndian;
    }
}

// Units are read as little-endian pairs. 0xD800 is followed by 'x' instead of a low surrogate and
// 0xDC00 stands alone, so each becomes U+FFFD. The odd byte left after the last full unit is
// dropped without an error.
TEST(XmlParser, MalformedUtf16IsReplacedNotOverread) {
    std::string text = utf16(u"<a>", false);
    text += std::string("\x00\xD8", 2); // lone high surrogate
    text += std::string("x\x00", 2);
    text += std::string("\x00\xDC", 2); // lone low surrogate
    text += utf16(u"</a>", false).substr(2);
    Parsed doc(text + "<"); // an odd last byte
    EXPECT_EQ(doc.error(), "");
    EXPECT_STREQ(doc.root->text, "\xEF\xBF\xBDx\xEF\xBF\xBD");

    // A lone mark byte, a bare mark, and a mark with one odd byte all decode to nothing and report
    // a missing root.
    for (const std::string& tiny :
         {std::string("\xFF"), std::string("\xFE"), std::string("\xFF\xFE"), std::string("\xFE\xFF\x00", 3)}) {
        Parsed empty(tiny);
        ASSERT_NE(empty.root, nullptr);
        EXPECT_EQ(empty.error(), "[error near line 1]: root tag missing");
    }
}

TEST(XmlParser, KeepsTheTreeReadBeforeAnError) {
    Parsed doc("<r><a/><b><c/></x></r>");
    EXPECT_EQ(doc.error(), "[error near line 1]: unexpected closing tag </x>");
    // Nodes built before the bad closing tag stay linked and readable.
    EXPECT_EQ(dump(doc.root), "r[]{}@0(a[]{}@0()b[]{}@0(c[]{}@0()))");
}

TEST(XmlParser, FreeingLeavesTheCallersBufferAndIgnoresNull) {
    freeXml(nullptr);
    char* buffer = static_cast<char*>(std::malloc(16));
    std::memcpy(buffer, "<a b='c'>t</a>", 14);
    XmlNode* root = parseXml(buffer, 14);
    ASSERT_NE(root, nullptr);
    // The text is the 't' at index 9 of the caller's buffer, right after "<a b='c'>". freeXml must
    // leave that buffer alone, so it is released separately.
    EXPECT_EQ(root->text, buffer + 9); // parsed in place
    freeXml(root);
    EXPECT_EQ(buffer[0], '<');
    std::free(buffer);
}

// A 200000-level chain of first children must both parse and be freed by Parsed's destructor. The
// walk counts the levels to check that none were lost.
TEST(XmlParser, DeepNestingParsesAndFreesWithoutRecursion) {
    const size_t depth = 200000;
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += "<e>";
    for (size_t i = 0; i < depth; ++i)
        text += "</e>";
    Parsed doc(text);
    ASSERT_EQ(doc.error(), "");
    size_t levels = 1;
    for (const XmlNode* n = doc.root; n->child; n = n->child)
        ++levels;
    EXPECT_EQ(levels, depth);
}

// Counts live blocks and fails the allocation with a chosen number.
struct FailingAllocator {
    static inline long countdown = -1;
    static inline long live = 0;
    static inline long calls = 0;

    static void* reallocate(void* block, size_t size) {
        ++calls;
        if (countdown >= 0 && countdown-- == 0)
            return nullptr;
        void* result = std::realloc(block, size == 0 ? 1 : size);
        if (!block)
            ++live;
        return result;
    }
    static void release(void* block) {
        if (block)
            --live;
        std::free(block);
    }
};

TEST(XmlParser, RunningOutOfMemoryAnswersNullAndLeaksNothing) {
    // The layout reaches many allocation paths: general, parameter and attribute-list
    // declarations, instructions inside and before the DTD, forty elements with many attributes,
    // expanded references and CDATA. The UTF-16 variant adds the decoding path.
    std::string layout = "<!DOCTYPE r [<!ENTITY big 'a longer replacement text'><!ENTITY % p 'q'>"
                         "<!ENTITY viaPe '%p;%p;'><!ATTLIST c t NMTOKENS #IMPLIED u CDATA 'd'>"
                         "<?pi inside?>]><?app one?><?app two?><r>";
    for (int i = 0; i < 40; ++i)
        layout += "text" + std::to_string(i) + "<c a=1 b=2 c=3 d=4 e=5 f=6 g=7 h=8 i=9 t=' x  y ' v='&big;'/>";
    layout += "&big;&viaPe;<![CDATA[cdata]]></r>";
    const std::string variants[] = {layout, utf16(u"<a>\U0001F600</a>", true)};

    // The counting allocator replaces the default for every parse until it is reset to null at the
    // end.
    const tallowmere::XmlAllocator counting{FailingAllocator::reallocate, FailingAllocator::release};
    tallowmere::setXmlAllocator(&counting);
    for (const std::string& text : variants) {
        FailingAllocator::countdown = -1;
        std::string expected;
        {
            Parsed doc(text);
            ASSERT_NE(doc.root, nullptr);
            ASSERT_EQ(doc.error(), "");
            expected = dump(doc.root);
        }
        long failures = 0;
        // Fails allocation n, for n = 0, 1, 2 and so on. Each parse must return either null or the
        // whole tree, and must leave no blocks live. When a parse makes no more than n calls, the
        // failure never fired; the result must then equal the tree from the run with no failures,
        // and the loop ends.
        for (long n = 0;; ++n) {
            FailingAllocator::countdown = n;
            FailingAllocator::calls = 0;
            std::string got;
            {
                Parsed doc(text);
                if (doc.root)
                    got = dump(doc.root);
                else
                    ++failures;
            }
            EXPECT_EQ(FailingAllocator::live, 0) << "allocation " << n;
            if (FailingAllocator::calls <= n) { // the parse never reached the failing allocation
                EXPECT_EQ(got, expected);
                break;
            }
            // A failure answers null; there is no half-built tree.
            EXPECT_TRUE(got.empty()) << "allocation " << n;
        }
        // At least two allocations must have been failed, so the parse allocates more than once.
        EXPECT_GE(failures, 2); // at least the document record and one more
    }
    tallowmere::setXmlAllocator(nullptr);
}

} // namespace
