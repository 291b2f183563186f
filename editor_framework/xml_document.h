#pragma once
// Inside the layout parser (xml_parser.h is its interface): the document record every part of a
// parse works on, the parser's memory, the text being read, and the tree upkeep. The jobs of the
// parse each have their own file: tags (xml_tag_scanner), the internal DTD subset (xml_dtd),
// references and encodings (xml_decoding), and the tree (xml_tree.cpp, declared here).

#include "editor_framework/xml_parser.h"

#include <algorithm>
#include <cstring>

namespace tallowmere::xml {

// The allocator setXmlAllocator chose.
extern XmlAllocator gAllocator;

// ---- Memory: every block of a document comes from the replaceable allocator ----

template <typename T>
T* allocate(size_t count) {
    return static_cast<T*>(gAllocator.reallocate(nullptr, count * sizeof(T)));
}
inline void release(const void* block) {
    if (block)
        gAllocator.release(const_cast<void*>(block));
}

// Grows items to hold at least needed entries; false when memory runs out (items stay valid).
template <typename T>
bool reserve(T*& items, size_t& capacity, size_t needed) {
    if (needed <= capacity)
        return true;
    const size_t grown = std::max<size_t>({needed, capacity * 2, 8});
    void* block = gAllocator.reallocate(items, grown * sizeof(T));
    if (!block)
        return false;
    items = static_cast<T*>(block);
    capacity = grown;
    return true;
}

// Shared by every element without text or attributes; never freed.
extern char gEmptyText[1];
extern char* gEmptyAttributes[2];

// ---- The document record ----

struct Entity {
    const char* name; // without the closing ';'
    size_t nameLength;
    const char* value;
    size_t valueLength;
    bool allocated;
};

struct EntityTable {
    Entity* items;
    size_t count;
    size_t capacity;
};

struct AttributeDefault {
    const char* name;
    char* value; // null for an attribute declared with a keyword such as #REQUIRED
    char type;   // '*' for declared types other than CDATA, ' ' for CDATA
    bool allocated;
};

struct ElementDefaults {
    const char* element;
    AttributeDefault* items;
    size_t count;
    size_t capacity;
};

struct Instruction {
    const char* target;
    const char** texts; // null-terminated
    size_t count;
    size_t capacity;
};

struct Document {
    XmlNode root; // first: the document is handed out as its root element
    XmlNode* current;
    char* source;
    size_t sourceLength;
    char* converted;
    char* start;
    char* end;
    EntityTable entities; // declared ones; the predefined ones are searched first
    EntityTable parameterEntities;
    ElementDefaults* defaults;
    size_t defaultCount;
    size_t defaultCapacity;
    Instruction* instructions;
    size_t instructionCount;
    size_t instructionCapacity;
    uint16_t standalone;
    char error[128];
};

enum class Status { Ok, Failed, NoMemory };

// ---- Bytes of the text ----

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool isNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}
inline bool isQuote(char c) { return c == '"' || c == '\''; }

inline bool startsWith(const char* at, const char* limit, const char* literal) {
    const size_t n = std::strlen(literal);
    return static_cast<size_t>(limit - at) >= n && std::memcmp(at, literal, n) == 0;
}

// The first n bytes of pattern at or after from and wholly before limit; null when absent.
const char* findBytes(const char* from, const char* limit, const char* pattern, size_t n);

inline char* skipSpace(char* s, const char* limit) {
    while (s < limit && isSpace(*s))
        ++s;
    return s;
}

inline char* pastNextGreaterThan(char* s, char* limit) {
    void* gt = s < limit ? std::memchr(s, '>', static_cast<size_t>(limit - s)) : nullptr;
    return gt ? static_cast<char*>(gt) + 1 : limit;
}

// The text being parsed, which the parse overwrites as it goes (names and values end where a zero
// byte is cut in). Its last byte is replaced by the terminating zero and remembered, so that no
// room is needed beyond the caller's length. Counts lines as it cuts, for error messages.
class SourceText {
public:
    explicit SourceText(Document& doc) : doc_(doc), end_(doc.end), lineMark_(doc.start) {
        last_ = *end_;
        *end_ = 0;
    }
    SourceText(const SourceText&) = delete;
    SourceText& operator=(const SourceText&) = delete;

    Document& document() const { return doc_; }
    char* end() const { return end_; }
    // The remembered last byte.
    char last() const { return last_; }
    // A ">" at p, where the remembered last byte stands in for the end of the text.
    bool closesAt(const char* p) const { return p < end_ ? *p == '>' : (p == end_ && last_ == '>'); }
    char* past(char* gt) const { return gt < end_ ? gt + 1 : end_; }
    // The first place from `from` where pattern (ending in ">") closes the construct.
    char* findClosing(char* from, const char* pattern) const;

    // Ends the text before p with a zero byte.
    void cut(char* p) {
        countTo(p + 1);
        *p = 0;
    }
    // Stops the parse: the document's error reads "[error near line N]: " and the message.
    Status fail(const char* at, const char* format, ...);

private:
    // Counts the line ends up to p before anything there is overwritten, so error lines stay
    // true to the text as written.
    void countTo(const char* p) {
        p = std::min<const char*>(p, end_);
        while (lineMark_ < p) {
            const void* lf = std::memchr(lineMark_, '\n', static_cast<size_t>(p - lineMark_));
            if (!lf) {
                lineMark_ = p;
                break;
            }
            ++lines_;
            lineMark_ = static_cast<const char*>(lf) + 1;
        }
    }

    Document& doc_;
    char* const end_; // where the last byte was; it now holds a zero
    char last_ = 0;
    const char* lineMark_;
    size_t lines_ = 0;
};

// ---- Document upkeep (xml_document.cpp) ----

// Frees the document's own tables and the record; the elements must be gone already.
void freeDocument(Document* doc);
// A processing instruction: body is its target and text, ended by a zero byte where its "?>" was.
// The xml declaration's only sets standalone; any other is kept under its target.
Status recordInstruction(SourceText& source, char* body);

// ---- Tree upkeep (xml_tree.cpp) ----

// The document record of any of its elements.
Document* documentOf(const XmlNode* node);
// An element without name, text, attributes or links.
void initNode(XmlNode& node);
// Frees first, its children and every element after it in document order under the same parent.
void freeChain(XmlNode* first);
// Links a new element under parent at its offset: the document-order chain keeps elements of equal
// offset in arrival order, and each name's first element stands in the sibling chain for its group.
void insertNode(XmlNode* parent, XmlNode* node);
// Adds a decoded piece of character content to node's text. The node takes the piece itself when it
// has no text yet and the piece lies in the source; otherwise it keeps a copy and an allocated piece
// is released.
Status appendText(XmlNode* node, char* piece, size_t length, bool allocated);

// Attribute table of one start tag while it is read.
class AttributeBuilder {
public:
    AttributeBuilder() = default;
    AttributeBuilder(const AttributeBuilder&) = delete;
    AttributeBuilder& operator=(const AttributeBuilder&) = delete;
    ~AttributeBuilder();

    // Inline: called for every attribute of the layout.
    bool add(char* name) {
        if (count_ == capacity_ && !grow())
            return false;
        table_[2 * count_] = name;
        table_[2 * count_ + 1] = gEmptyText;
        flags_[count_] = ' ';
        ++count_;
        return true;
    }
    void setLastValue(char* value, bool allocated) {
        table_[2 * count_ - 1] = value;
        if (allocated)
            flags_[count_ - 1] = static_cast<char>(' ' | kXmlValueAllocated);
    }
    // Hands the finished table over; the builder no longer owns it.
    char** finish();

private:
    bool grow();

    char** table_ = nullptr;
    char* flags_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
};

} // namespace tallowmere::xml
