#include "editor_framework/xml_parser.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace tallowmere {
namespace {

void* standardReallocate(void* block, size_t size) { return std::realloc(block, size == 0 ? 1 : size); }
void standardRelease(void* block) { std::free(block); }

XmlAllocator gAllocator{standardReallocate, standardRelease};

} // namespace

void setXmlAllocator(const XmlAllocator* allocator) {
    gAllocator = allocator ? *allocator : XmlAllocator{standardReallocate, standardRelease};
}

} // namespace tallowmere

namespace {

using tallowmere::gAllocator;

template <typename T>
T* allocate(size_t count) {
    return static_cast<T*>(gAllocator.reallocate(nullptr, count * sizeof(T)));
}
void release(const void* block) {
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

char gEmptyText[1] = "";
char gEmptyFlags[1] = "";
char* gEmptyAttributes[2] = {nullptr, gEmptyFlags};
const char* const gNoInstructions[1] = {nullptr};

// A reference may nest entities this deep; deeper is refused rather than risking the stack.
constexpr int kMaxEntityDepth = 32;
// Replacement text produced by declared entities is bounded per document, so a few nested
// declarations cannot grow a small file into gigabytes.
constexpr size_t kEntityBudgetBase = size_t{1} << 20;
constexpr size_t kEntityBudgetPerInputByte = 8;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}
bool isQuote(char c) { return c == '"' || c == '\''; }

struct Entity {
    const char* name; // without the closing ';'
    size_t nameLength;
    const char* value;
    size_t valueLength;
    bool allocated;
};

// The predefined entities resolve through character references, so "&amp;lt;" stays "&lt;".
const Entity kPredefinedEntities[] = {
    {"lt", 2, "&#60;", 5, false},   {"gt", 2, "&#62;", 5, false},  {"quot", 4, "&#34;", 5, false},
    {"apos", 4, "&#39;", 5, false}, {"amp", 3, "&#38;", 5, false},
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

Document* documentOf(const XmlNode* node) {
    while (node && node->parent)
        node = node->parent;
    // The root is the first member of the standard-layout record.
    return reinterpret_cast<Document*>(const_cast<XmlNode*>(node));
}

void initNode(XmlNode& node) {
    std::memset(&node, 0, sizeof node);
    node.attributes = gEmptyAttributes;
    node.text = gEmptyText;
}

void freeAttributes(char** table) {
    if (!table || table == gEmptyAttributes)
        return;
    size_t count = 0;
    while (table[2 * count])
        ++count;
    const auto* flags = reinterpret_cast<const unsigned char*>(table[2 * count + 1]);
    for (size_t i = 0; i < count; ++i)
        if (flags[i] & kXmlValueAllocated)
            release(table[2 * i + 1]);
    release(flags);
    release(table);
}

void freeNodeData(XmlNode& node) {
    freeAttributes(node.attributes);
    if (node.flags & kXmlTextAllocated)
        release(node.text);
    if (node.flags & kXmlNameAllocated)
        release(node.name);
}

// Iterative so that deeply nested documents cannot exhaust the stack.
void freeChain(XmlNode* first) {
    XmlNode* const stop = first->parent;
    XmlNode* node = first;
    while (node) {
        if (node->child) {
            node = node->child;
            continue;
        }
        XmlNode* following = node->ordered;
        XmlNode* up = node->parent;
        freeNodeData(*node);
        if (up) // the root lives inside the document record
            release(node);
        if (following) {
            node = following;
        } else if (up != stop) {
            up->child = nullptr; // all of its children are gone
            node = up;
        } else {
            node = nullptr;
        }
    }
}

void freeDocument(Document* doc) {
    for (EntityTable* table : {&doc->entities, &doc->parameterEntities}) {
        for (size_t i = 0; i < table->count; ++i)
            if (table->items[i].allocated)
                release(table->items[i].value);
        release(table->items);
    }
    for (size_t i = 0; i < doc->defaultCount; ++i) {
        ElementDefaults& group = doc->defaults[i];
        for (size_t j = 0; j < group.count; ++j)
            if (group.items[j].allocated)
                release(group.items[j].value);
        release(group.items);
    }
    release(doc->defaults);
    for (size_t i = 0; i < doc->instructionCount; ++i)
        release(doc->instructions[i].texts);
    release(doc->instructions);
    release(doc->converted);
    release(doc);
}

// Links a new element under parent at its offset: the document-order chain keeps elements of equal
// offset in arrival order, and each name's first element stands in the sibling chain for its group.
void insertNode(XmlNode* parent, XmlNode* node) {
    const size_t offset = node->offset;
    XmlNode* const head = parent->child; // also the head of the sibling chain
    if (!head) {
        parent->child = node;
        return;
    }
    if (head->offset > offset) {
        node->ordered = head;
        parent->child = node;
    } else {
        XmlNode* at = head;
        while (at->ordered && at->ordered->offset <= offset)
            at = at->ordered;
        node->ordered = at->ordered;
        at->ordered = node;
    }

    XmlNode* previous = nullptr;
    XmlNode* group = head;
    while (group && std::strcmp(group->name, node->name) != 0) {
        previous = group;
        group = group->sibling;
    }
    if (group && group->offset <= offset) {
        XmlNode* at = group;
        while (at->next && at->next->offset <= offset)
            at = at->next;
        node->next = at->next;
        at->next = node;
        return;
    }
    // The new element leads its group: the old leader, if any, follows it and leaves the chain.
    XmlNode* chain = head;
    if (group) {
        node->next = group;
        if (previous)
            previous->sibling = group->sibling;
        else
            chain = group->sibling;
        group->sibling = nullptr;
    }
    XmlNode* before = nullptr;
    XmlNode* after = chain;
    while (after && after->offset <= offset) {
        before = after;
        after = after->sibling;
    }
    node->sibling = after;
    if (before)
        before->sibling = node;
}

enum class Status { Ok, Failed, NoMemory };

enum class Mode {
    Content,        // character content: references decoded, whitespace kept
    CData,          // line ends only
    Attribute,      // CDATA or undeclared attribute: whitespace becomes spaces
    AttributeToken, // other declared types: also runs of spaces collapsed and trimmed
    EntityValue,    // entity declaration: character and parameter-entity references
};

bool isAttributeMode(Mode mode) { return mode == Mode::Attribute || mode == Mode::AttributeToken; }

// Output of one decoding. It writes over the source while it stays behind the reader and moves
// to an allocated buffer the first time an expansion would overtake it.
class Sink {
public:
    explicit Sink(char* base) : base_(base), guard_(base) {}
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    ~Sink() { release(heap_); }

    void setGuard(const char* readPosition) { guard_ = readPosition; }

    bool put(const char* bytes, size_t count) {
        if (!heap_) {
            char* to = base_ + length_;
            if (count <= static_cast<size_t>(guard_ - to)) {
                if (to != bytes)
                    std::memmove(to, bytes, count);
                length_ += count;
                return true;
            }
            if (!spill(count))
                return false;
        } else if (length_ + count + 1 > capacity_ && !grow(length_ + count + 1)) {
            return false;
        }
        std::memcpy(heap_ + length_, bytes, count);
        length_ += count;
        return true;
    }

    char* data() { return heap_ ? heap_ : base_; }
    size_t length() const { return length_; }
    void setLength(size_t length) { length_ = length; }

    // Terminates the text; the caller owns it when it was allocated.
    char* finish(bool* allocated) {
        char* text = data();
        text[length_] = 0;
        *allocated = heap_ != nullptr;
        heap_ = nullptr;
        return text;
    }

private:
    bool spill(size_t count) {
        const size_t capacity = std::max<size_t>(64, 2 * (length_ + count + 1));
        heap_ = allocate<char>(capacity);
        if (!heap_)
            return false;
        capacity_ = capacity;
        std::memcpy(heap_, base_, length_);
        return true;
    }
    bool grow(size_t needed) {
        const size_t capacity = std::max(needed, 2 * capacity_);
        void* block = gAllocator.reallocate(heap_, capacity);
        if (!block)
            return false;
        heap_ = static_cast<char*>(block);
        capacity_ = capacity;
        return true;
    }

    char* base_;
    const char* guard_;
    char* heap_ = nullptr;
    size_t length_ = 0;
    size_t capacity_ = 0;
};

size_t encodeUtf8(uint32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

constexpr uint32_t kReplacementCharacter = 0xFFFD;

int digitValue(char c, bool hex) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "&#ddd;" or "&#xhh;" at r. Code points that UTF-8 cannot carry (surrogates, beyond U+10FFFF)
// become U+FFFD; a reference to zero, or one without digits or ';', is no reference.
bool characterReference(const char* r, const char** after, char* utf8, size_t* count) {
    const char* s = r + 2;
    const bool hex = *s == 'x';
    if (hex)
        ++s;
    uint32_t cp = 0;
    bool any = false;
    bool tooLarge = false;
    for (int digit; (digit = digitValue(*s, hex)) >= 0; ++s) {
        any = true;
        if (!tooLarge) {
            cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
            tooLarge = cp > 0x10FFFF;
        }
    }
    if (!any || *s != ';' || (!tooLarge && cp == 0))
        return false;
    if (tooLarge || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacementCharacter;
    *count = encodeUtf8(cp, utf8);
    *after = s + 1;
    return true;
}

bool isReferenceNameChar(char c) {
    switch (c) {
    case 0:
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '&':
    case ';':
    case '<':
    case '>':
    case '"':
    case '\'':
    case '%':
        return false;
    default:
        return true;
    }
}

// Length of the name of a reference "&name;" or "%name;" at r, 0 when r starts none.
size_t referenceNameLength(const char* r) {
    const char* s = r + 1;
    while (isReferenceNameChar(*s))
        ++s;
    return (*s == ';' && s > r + 1) ? static_cast<size_t>(s - r - 1) : 0;
}

const Entity* findEntity(const EntityTable& table, const char* name, size_t length, bool withPredefined) {
    if (withPredefined)
        for (const Entity& e : kPredefinedEntities)
            if (e.nameLength == length && std::memcmp(e.name, name, length) == 0)
                return &e;
    for (size_t i = 0; i < table.count; ++i) {
        const Entity& e = table.items[i];
        if (e.nameLength == length && std::memcmp(e.name, name, length) == 0)
            return &e;
    }
    return nullptr;
}

bool startsWith(const char* at, const char* limit, const char* literal) {
    const size_t n = std::strlen(literal);
    return static_cast<size_t>(limit - at) >= n && std::memcmp(at, literal, n) == 0;
}

const char* findBytes(const char* from, const char* limit, const char* pattern, size_t n) {
    while (from < limit && static_cast<size_t>(limit - from) >= n) {
        const void* hit = std::memchr(from, pattern[0], static_cast<size_t>(limit - from));
        if (!hit)
            return nullptr;
        const char* at = static_cast<const char*>(hit);
        if (static_cast<size_t>(limit - at) < n)
            return nullptr;
        if (std::memcmp(at, pattern, n) == 0)
            return at;
        from = at + 1;
    }
    return nullptr;
}

char* skipSpace(char* s, const char* limit) {
    while (s < limit && isSpace(*s))
        ++s;
    return s;
}

char* pastNextGreaterThan(char* s, char* limit) {
    void* gt = s < limit ? std::memchr(s, '>', static_cast<size_t>(limit - s)) : nullptr;
    return gt ? static_cast<char*>(gt) + 1 : limit;
}

// Attribute table of one start tag while it is read.
class AttributeBuilder {
public:
    AttributeBuilder() = default;
    AttributeBuilder(const AttributeBuilder&) = delete;
    AttributeBuilder& operator=(const AttributeBuilder&) = delete;
    ~AttributeBuilder() {
        if (table_) {
            for (size_t i = 0; i < count_; ++i)
                if (static_cast<unsigned char>(flags_[i]) & kXmlValueAllocated)
                    release(table_[2 * i + 1]);
        }
        release(table_);
        release(flags_);
    }

    bool add(char* name) {
        if (count_ == capacity_) {
            const size_t capacity = std::max<size_t>(8, capacity_ * 2);
            // Room for the pairs, the null entry and the flag text, so finish never allocates.
            void* table = gAllocator.reallocate(table_, (2 * capacity + 2) * sizeof(char*));
            if (!table)
                return false;
            table_ = static_cast<char**>(table);
            void* flags = gAllocator.reallocate(flags_, capacity + 1);
            if (!flags)
                return false;
            flags_ = static_cast<char*>(flags);
            capacity_ = capacity;
        }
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
    char** finish() {
        if (count_ == 0)
            return gEmptyAttributes;
        table_[2 * count_] = nullptr;
        flags_[count_] = 0;
        table_[2 * count_ + 1] = flags_;
        char** table = table_;
        table_ = nullptr;
        flags_ = nullptr;
        return table;
    }

private:
    char** table_ = nullptr;
    char* flags_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
};

size_t textCapacityFor(size_t length) { return std::max<size_t>(64, std::bit_ceil(length + 1)); }

class Parser {
public:
    explicit Parser(Document& doc)
        : doc_(doc),
          end_(doc.end),
          lineMark_(doc.start),
          budget_(kEntityBudgetBase + kEntityBudgetPerInputByte * static_cast<size_t>(doc.end - doc.start)) {
        last_ = *end_;
        *end_ = 0;
    }

    Status run() {
        char* p = static_cast<char*>(std::memchr(doc_.start, '<', static_cast<size_t>(end_ - doc_.start)));
        if (!p)
            return fail(end_, "root tag missing");
        // p is at a "<", which may already have been overwritten to end the text before it.
        while (p < end_) {
            char* content = nullptr;
            if (const Status st = markup(p, &content); st != Status::Ok)
                return st;
            char* lt = content < end_
                           ? static_cast<char*>(std::memchr(content, '<', static_cast<size_t>(end_ - content)))
                           : nullptr;
            if (!lt)
                lt = end_;
            if (isOpen(doc_.current) && content < lt) {
                if (lt < end_)
                    cut(lt);
                if (const Status st = appendText(doc_.current, content, Mode::Content); st != Status::Ok)
                    return st;
            }
            p = lt;
        }
        if (!doc_.current)
            return Status::Ok;
        if (!doc_.current->name)
            return fail(end_, "root tag missing");
        return fail(end_, "unclosed tag <%s>", doc_.current->name);
    }

private:
    static bool isOpen(const XmlNode* node) { return node && node->name; }

    // A ">" at p, where the remembered last byte stands in for the end of the text.
    bool closesAt(const char* p) const { return p < end_ ? *p == '>' : (p == end_ && last_ == '>'); }
    char* past(char* gt) const { return gt < end_ ? gt + 1 : end_; }

    // The first place from `from` where pattern (ending in ">") closes the construct.
    char* findClosing(char* from, const char* pattern) const {
        const size_t n = std::strlen(pattern) - 1; // the bytes before the ">"
        for (char* at = from; at < end_;) {
            char* hit = const_cast<char*>(findBytes(at, end_, pattern, n));
            if (!hit)
                return nullptr;
            if (closesAt(hit + n))
                return hit;
            at = hit + 1;
        }
        return nullptr;
    }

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
    void cut(char* p) {
        countTo(p + 1);
        *p = 0;
    }

    Status fail(const char* at, const char* format, ...) {
        countTo(at);
        const int line = static_cast<int>(std::min<size_t>(lines_ + 1, 0x7FFFFFFF));
        const int prefix = std::snprintf(doc_.error, sizeof doc_.error, "[error near line %d]: ", line);
        va_list args;
        va_start(args, format);
        std::vsnprintf(doc_.error + prefix, sizeof doc_.error - static_cast<size_t>(prefix), format, args);
        va_end(args);
        return Status::Failed;
    }

    Status markup(char* p, char** content) {
        const char c = p[1]; // p < end_, so p + 1 is at most the terminating zero
        if (isNameStart(c))
            return startTag(p, content);
        if (c == '/')
            return endTag(p, content);
        if (startsWith(p + 1, end_, "!--"))
            return comment(p, content);
        if (startsWith(p + 1, end_, "![CDATA["))
            return cdata(p, content);
        if (startsWith(p + 1, end_, "!DOCTYPE"))
            return doctype(p, content);
        if (c == '?')
            return instruction(p, content);
        return fail(p, "unexpected <");
    }

    Status startTag(char* p, char** content) {
        if (!doc_.current)
            return fail(p, "markup outside of root element");
        char* const name = p + 1;
        char* s = name;
        while (s < end_ && !isSpace(*s) && *s != '/' && *s != '>')
            ++s;
        const ElementDefaults* defaults = findDefaults(name, static_cast<size_t>(s - name));
        while (s < end_ && isSpace(*s))
            cut(s++);

        AttributeBuilder attributes;
        while (s < end_ && *s != '/' && *s != '>') {
            char* const attributeName = s;
            while (s < end_ && !isSpace(*s) && *s != '=' && *s != '/' && *s != '>')
                ++s;
            if (!attributes.add(attributeName))
                return Status::NoMemory;
            if (s < end_ && (*s == '=' || isSpace(*s))) {
                cut(s++);
                while (s < end_ && (isSpace(*s) || *s == '='))
                    ++s;
                // Without a quote the value stays empty and its text becomes the next name.
                if (s < end_ && isQuote(*s)) {
                    const char quote = *s;
                    char* const value = s + 1;
                    char* close = static_cast<char*>(std::memchr(value, quote, static_cast<size_t>(end_ - value)));
                    if (!close)
                        return fail(s, "missing %c", quote);
                    cut(close);
                    const Mode mode =
                        attributeType(defaults, attributeName) == '*' ? Mode::AttributeToken : Mode::Attribute;
                    char* decoded = nullptr;
                    bool allocated = false;
                    if (const Status st = decode(value, mode, &decoded, nullptr, &allocated); st != Status::Ok)
                        return st;
                    attributes.setLastValue(decoded, allocated);
                    s = close + 1;
                }
            }
            while (s < end_ && isSpace(*s))
                ++s;
        }

        bool selfClosing = false;
        char* after = end_;
        if (s < end_ && *s == '/') {
            if (!closesAt(s + 1))
                return fail(s, "missing >");
            selfClosing = true;
            after = past(s + 1);
            cut(s);
        } else if (s < end_) { // at ">"
            after = s + 1;
            cut(s);
        } else if (last_ != '>') {
            return fail(s, "missing >");
        }

        XmlNode* node = &doc_.root;
        if (doc_.current->name) {
            node = allocate<XmlNode>(1);
            if (!node)
                return Status::NoMemory;
            initNode(*node);
            node->parent = doc_.current;
            node->offset = doc_.current->textLength;
            node->name = name;
            insertNode(doc_.current, node);
        } else {
            node->name = name;
        }
        node->attributes = attributes.finish();
        doc_.current = selfClosing ? node->parent : node;
        *content = after;
        return Status::Ok;
    }

    Status endTag(char* p, char** content) {
        char* const name = p + 2;
        char* s = name;
        while (s < end_ && !isSpace(*s) && *s != '>')
            ++s;
        if (s == end_ && last_ != '>')
            return fail(s, "missing >");
        const size_t length = static_cast<size_t>(s - name);
        XmlNode* open = doc_.current;
        if (!isOpen(open) || std::strlen(open->name) != length || std::memcmp(open->name, name, length) != 0)
            return fail(p, "unexpected closing tag </%.*s>", static_cast<int>(std::min<size_t>(length, 200)), name);
        s = skipSpace(s, end_);
        if (!closesAt(s))
            return fail(s, "missing >");
        doc_.current = open->parent;
        *content = past(s);
        return Status::Ok;
    }

    Status comment(char* p, char** content) {
        char* dashes = const_cast<char*>(findBytes(p + 4, end_, "--", 2));
        if (!dashes || !closesAt(dashes + 2))
            return fail(p, "unclosed <!--");
        *content = past(dashes + 2);
        return Status::Ok;
    }

    Status cdata(char* p, char** content) {
        char* const text = p + 9;
        char* close = findClosing(text, "]]>");
        if (!close)
            return fail(p, "unclosed <![CDATA[");
        *content = past(close + 2);
        cut(close);
        return isOpen(doc_.current) ? appendText(doc_.current, text, Mode::CData) : Status::Ok;
    }

    Status instruction(char* p, char** content) {
        char* close = findClosing(p + 2, "?>");
        if (!close)
            return fail(p, "unclosed <?");
        *content = past(close + 1);
        cut(close);
        return recordInstruction(p + 2);
    }

    Status doctype(char* p, char** content) {
        char* s = p + 9;
        while (s < end_ && *s != '[' && *s != '>')
            ++s;
        if (s == end_) {
            if (last_ != '>')
                return fail(p, "unclosed <!DOCTYPE");
            *content = end_;
            return Status::Ok;
        }
        if (*s == '>') {
            *content = s + 1;
            return Status::Ok;
        }
        char* const subset = s + 1;
        for (char* from = subset;;) {
            char* bracket =
                from < end_ ? static_cast<char*>(std::memchr(from, ']', static_cast<size_t>(end_ - from))) : nullptr;
            if (!bracket)
                return fail(p, "unclosed <!DOCTYPE");
            char* gt = skipSpace(bracket + 1, end_);
            if (closesAt(gt)) {
                *content = past(gt);
                return internalSubset(subset, bracket);
            }
            from = bracket + 1;
        }
    }

    Status internalSubset(char* s, char* limit) {
        while (s < limit) {
            s = skipSpace(s, limit);
            if (s >= limit)
                break;
            Status st = Status::Ok;
            if (startsWith(s, limit, "<!ENTITY")) {
                st = entityDeclaration(s + 8, limit, &s);
            } else if (startsWith(s, limit, "<!ATTLIST")) {
                st = attributeListDeclaration(s + 9, limit, &s);
            } else if (startsWith(s, limit, "<!--")) {
                const char* dashes = findBytes(s + 4, limit, "--", 2);
                if (!dashes || dashes + 2 >= limit || dashes[2] != '>')
                    return fail(s, "unclosed <!--");
                s = const_cast<char*>(dashes) + 3;
            } else if (startsWith(s, limit, "<?")) {
                char* close = const_cast<char*>(findBytes(s + 2, limit, "?>", 2));
                if (!close)
                    return fail(s, "unclosed <?");
                cut(close);
                st = recordInstruction(s + 2);
                s = close + 2;
            } else if (*s == '<') {
                // Other declarations (ELEMENT, NOTATION) carry nothing the tree needs.
                void* gt = std::memchr(s, '>', static_cast<size_t>(limit - s));
                if (!gt)
                    break;
                s = static_cast<char*>(gt) + 1;
            } else if (*s == '%') {
                // A parameter-entity reference could declare anything; only a standalone
                // document promises that skipping it loses nothing.
                if (!doc_.standalone)
                    break;
                ++s;
            } else {
                ++s;
            }
            if (st != Status::Ok)
                return st;
        }
        return Status::Ok;
    }

    Status entityDeclaration(char* s, char* limit, char** next) {
        s = skipSpace(s, limit);
        bool parameter = false;
        if (s < limit && *s == '%') {
            parameter = true;
            s = skipSpace(s + 1, limit);
        }
        char* const name = s;
        while (s < limit && !isSpace(*s) && !isQuote(*s) && *s != '>')
            ++s;
        char* const nameEnd = s;
        s = skipSpace(s, limit);
        if (nameEnd == name || s >= limit || !isQuote(*s)) {
            // External entities and malformed declarations are ignored.
            *next = pastNextGreaterThan(s, limit);
            return Status::Ok;
        }
        const char quote = *s;
        char* const value = s + 1;
        char* close = static_cast<char*>(std::memchr(value, quote, static_cast<size_t>(limit - value)));
        if (!close) {
            *next = limit;
            return Status::Ok;
        }
        cut(nameEnd);
        cut(close);
        char* decoded = nullptr;
        size_t length = 0;
        bool allocated = false;
        if (const Status st = decode(value, Mode::EntityValue, &decoded, &length, &allocated); st != Status::Ok)
            return st;
        Entity entity{name, static_cast<size_t>(nameEnd - name), decoded, length, allocated};
        if (!parameter) {
            const Status st = checkNotCircular(entity);
            if (st != Status::Ok) {
                if (allocated)
                    release(decoded);
                return st;
            }
        }
        EntityTable& table = parameter ? doc_.parameterEntities : doc_.entities;
        if (!reserve(table.items, table.capacity, table.count + 1)) {
            if (allocated)
                release(decoded);
            return Status::NoMemory;
        }
        table.items[table.count++] = entity;
        *next = pastNextGreaterThan(close + 1, limit);
        return Status::Ok;
    }

    // Refuses a value that reaches the entity being declared through other entities. Earlier
    // declarations passed the same test, so the walk visits each entity at most once.
    Status checkNotCircular(const Entity& declared) {
        const size_t count = doc_.entities.count;
        bool* visited = allocate<bool>(count + 1);
        const char** pending = allocate<const char*>(count + 1);
        Status st = Status::Ok;
        if (!visited || !pending) {
            st = Status::NoMemory;
        } else {
            std::fill(visited, visited + count + 1, false);
            size_t depth = 0;
            pending[depth++] = declared.value;
            while (depth > 0 && st == Status::Ok) {
                for (const char* r = pending[--depth]; (r = std::strchr(r, '&')) != nullptr; ++r) {
                    const size_t length = r[1] == '#' ? 0 : referenceNameLength(r);
                    if (length == 0)
                        continue;
                    if (length == declared.nameLength && std::memcmp(r + 1, declared.name, length) == 0) {
                        st = fail(declared.name, "circular entity declaration &%s;", declared.name);
                        break;
                    }
                    const Entity* e = findEntity(doc_.entities, r + 1, length, false);
                    if (!e)
                        continue;
                    const size_t index = static_cast<size_t>(e - doc_.entities.items);
                    if (!visited[index]) {
                        visited[index] = true;
                        pending[depth++] = e->value;
                    }
                }
            }
        }
        release(visited);
        release(pending);
        return st;
    }

    Status attributeListDeclaration(char* s, char* limit, char** next) {
        s = skipSpace(s, limit);
        char* const element = s;
        while (s < limit && !isSpace(*s) && *s != '>')
            ++s;
        if (s == element || s >= limit)
            return fail(element, "malformed <!ATTLIST");
        const bool empty = *s == '>';
        cut(s++);
        if (empty) {
            *next = s;
            return Status::Ok;
        }
        for (;;) {
            s = skipSpace(s, limit);
            if (s >= limit)
                return fail(s, "malformed <!ATTLIST");
            if (*s == '>') {
                *next = s + 1;
                return Status::Ok;
            }
            char* const name = s;
            while (s < limit && !isSpace(*s) && *s != '>')
                ++s;
            if (s >= limit || *s == '>')
                return fail(name, "malformed <!ATTLIST");
            cut(s);
            s = skipSpace(s + 1, limit);

            char type = '*';
            char* typeName = s;
            if (s < limit && *s != '(') {
                while (s < limit && !isSpace(*s) && *s != '>' && *s != '(')
                    ++s;
                const size_t length = static_cast<size_t>(s - typeName);
                if (length == 0)
                    return fail(s, "malformed <!ATTLIST");
                if (length == 5 && std::memcmp(typeName, "CDATA", 5) == 0)
                    type = ' ';
                if (length == 8 && std::memcmp(typeName, "NOTATION", 8) == 0) {
                    s = skipSpace(s, limit);
                    if (s >= limit || *s != '(')
                        return fail(s, "malformed <!ATTLIST");
                }
            }
            if (s < limit && *s == '(') {
                void* close = std::memchr(s, ')', static_cast<size_t>(limit - s));
                if (!close)
                    return fail(s, "unclosed <!ATTLIST");
                s = static_cast<char*>(close) + 1;
            }
            s = skipSpace(s, limit);
            if (startsWith(s, limit, "#FIXED"))
                s = skipSpace(s + 6, limit);

            if (s < limit && isQuote(*s)) {
                const char quote = *s;
                char* const value = s + 1;
                char* close = static_cast<char*>(std::memchr(value, quote, static_cast<size_t>(limit - value)));
                if (!close)
                    return fail(s, "malformed <!ATTLIST");
                cut(close);
                char* decoded = nullptr;
                bool allocated = false;
                const Mode mode = type == '*' ? Mode::AttributeToken : Mode::Attribute;
                if (const Status st = decode(value, mode, &decoded, nullptr, &allocated); st != Status::Ok)
                    return st;
                if (!addDefault(element, {name, decoded, type, allocated})) {
                    if (allocated)
                        release(decoded);
                    return Status::NoMemory;
                }
                s = close + 1;
            } else if (s < limit && *s == '#') {
                while (s < limit && !isSpace(*s) && *s != '>')
                    ++s;
                // Only a non-CDATA type changes how the attribute's values are read.
                if (type == '*' && !addDefault(element, {name, nullptr, type, false}))
                    return Status::NoMemory;
            } else {
                return fail(s, "malformed <!ATTLIST");
            }
        }
    }

    bool addDefault(const char* element, AttributeDefault entry) {
        ElementDefaults* group = nullptr;
        for (size_t i = 0; i < doc_.defaultCount && !group; ++i)
            if (std::strcmp(doc_.defaults[i].element, element) == 0)
                group = &doc_.defaults[i];
        if (!group) {
            if (!reserve(doc_.defaults, doc_.defaultCapacity, doc_.defaultCount + 1))
                return false;
            group = &doc_.defaults[doc_.defaultCount++];
            *group = ElementDefaults{element, nullptr, 0, 0};
        }
        if (!reserve(group->items, group->capacity, group->count + 1))
            return false;
        group->items[group->count++] = entry;
        return true;
    }

    const ElementDefaults* findDefaults(const char* name, size_t length) const {
        for (size_t i = 0; i < doc_.defaultCount; ++i) {
            const char* element = doc_.defaults[i].element;
            if (std::strlen(element) == length && std::memcmp(element, name, length) == 0)
                return &doc_.defaults[i];
        }
        return nullptr;
    }

    static char attributeType(const ElementDefaults* defaults, const char* name) {
        if (defaults)
            for (size_t i = 0; i < defaults->count; ++i)
                if (std::strcmp(defaults->items[i].name, name) == 0)
                    return defaults->items[i].type;
        return ' ';
    }

    // body ends in a zero byte where its "?>" was.
    Status recordInstruction(char* body) {
        char* s = body;
        while (*s && !isSpace(*s))
            ++s;
        char* text = s;
        if (*s) {
            cut(s);
            text = s + 1;
            while (isSpace(*text))
                ++text;
        }
        if (std::strcmp(body, "xml") == 0) {
            if (declaresStandalone(text))
                doc_.standalone = 1;
            return Status::Ok;
        }
        Instruction* entry = nullptr;
        for (size_t i = 0; i < doc_.instructionCount && !entry; ++i)
            if (std::strcmp(doc_.instructions[i].target, body) == 0)
                entry = &doc_.instructions[i];
        if (!entry) {
            if (!reserve(doc_.instructions, doc_.instructionCapacity, doc_.instructionCount + 1))
                return Status::NoMemory;
            entry = &doc_.instructions[doc_.instructionCount++];
            *entry = Instruction{body, nullptr, 0, 0};
        }
        if (!reserve(entry->texts, entry->capacity, entry->count + 2))
            return Status::NoMemory;
        entry->texts[entry->count++] = text;
        entry->texts[entry->count] = nullptr;
        return Status::Ok;
    }

    static bool declaresStandalone(const char* s) {
        const char* at = std::strstr(s, "standalone");
        if (!at)
            return false;
        at += 10;
        while (isSpace(*at))
            ++at;
        if (*at++ != '=')
            return false;
        while (isSpace(*at))
            ++at;
        return isQuote(*at) && std::strncmp(at + 1, "yes", 3) == 0;
    }

    // Decodes text up to its terminating zero into node's text.
    Status appendText(XmlNode* node, char* text, Mode mode) {
        char* decoded = nullptr;
        size_t length = 0;
        bool allocated = false;
        if (const Status st = decode(text, mode, &decoded, &length, &allocated); st != Status::Ok)
            return st;
        // A zero byte in the input ends the piece, so that text and textLength always agree.
        if (const void* zero = std::memchr(decoded, 0, length))
            length = static_cast<size_t>(static_cast<const char*>(zero) - decoded);
        if (node->textLength == 0 && !allocated) {
            if (length > 0) {
                node->text = decoded;
                node->textLength = length;
            }
            return Status::Ok;
        }
        const Status st = appendCopy(node, decoded, length);
        if (allocated)
            release(decoded);
        return st;
    }

    static Status appendCopy(XmlNode* node, const char* piece, size_t length) {
        if (length == 0)
            return Status::Ok;
        const size_t total = node->textLength + length;
        char* buffer = node->text;
        if (!(node->flags & kXmlTextAllocated)) {
            buffer = allocate<char>(textCapacityFor(total));
            if (!buffer)
                return Status::NoMemory;
            std::memcpy(buffer, node->text, node->textLength);
        } else if (textCapacityFor(total) > textCapacityFor(node->textLength)) {
            // Capacities are powers of two, so appending many pieces stays linear.
            buffer = static_cast<char*>(gAllocator.reallocate(buffer, textCapacityFor(total)));
            if (!buffer)
                return Status::NoMemory;
        }
        std::memcpy(buffer + node->textLength, piece, length);
        buffer[total] = 0;
        node->text = buffer;
        node->textLength = total;
        node->flags |= kXmlTextAllocated;
        return Status::Ok;
    }

    // Decodes the zero-terminated text at source in place, or into an allocated buffer when
    // entities make it longer.
    Status decode(char* source, Mode mode, char** result, size_t* resultLength, bool* allocated) {
        Sink out(source);
        decodeAt_ = source;
        if (const Status st = scan(out, source, mode, 0, true); st != Status::Ok)
            return st;
        if (mode == Mode::AttributeToken) {
            char* text = out.data();
            size_t length = 0;
            bool pendingSpace = false;
            for (size_t i = 0; i < out.length(); ++i) {
                if (text[i] == ' ') {
                    pendingSpace = length > 0;
                    continue;
                }
                if (pendingSpace)
                    text[length++] = ' ';
                pendingSpace = false;
                text[length++] = text[i];
            }
            out.setLength(length);
        }
        if (resultLength)
            *resultLength = out.length();
        *result = out.finish(allocated);
        return Status::Ok;
    }

    static bool isSpecial(char c, Mode mode) {
        switch (c) {
        case '\r':
            return true;
        case '&':
            return mode != Mode::CData;
        case '%':
            return mode == Mode::EntityValue;
        case '\t':
        case '\n':
            return isAttributeMode(mode);
        default:
            return false;
        }
    }

    // One pass over r: the outer pass reads the source being overwritten and keeps the sink's
    // guard at its read position; inner passes read entity values.
    Status scan(Sink& out, const char* r, Mode mode, int depth, bool outer) {
        while (*r) {
            const char* run = r;
            while (*run && !isSpecial(*run, mode))
                ++run;
            if (run > r) {
                if (outer)
                    out.setGuard(run);
                if (!out.put(r, static_cast<size_t>(run - r)))
                    return Status::NoMemory;
                r = run;
                continue;
            }
            const char c = *r;
            char bytes[4];
            size_t count = 1;
            const Entity* entity = nullptr;
            if (c == '\r') {
                bytes[0] = isAttributeMode(mode) ? ' ' : '\n';
                r += r[1] == '\n' ? 2 : 1;
            } else if (c == '\t' || c == '\n') {
                bytes[0] = ' ';
                ++r;
            } else if (c == '&' && r[1] == '#') {
                const char* after = nullptr;
                if (characterReference(r, &after, bytes, &count)) {
                    r = after;
                } else {
                    bytes[0] = '&';
                    ++r;
                }
            } else {
                // Entity values expand only parameter entities ("%name;"); general ones ("&name;")
                // stay as written there and expand where the entity is used.
                const bool parameter = mode == Mode::EntityValue;
                const size_t length = c == (parameter ? '%' : '&') ? referenceNameLength(r) : 0;
                if (length > 0)
                    entity = parameter ? findEntity(doc_.parameterEntities, r + 1, length, false)
                                       : findEntity(doc_.entities, r + 1, length, true);
                if (entity) {
                    r += length + 2;
                } else {
                    bytes[0] = c;
                    ++r;
                }
            }
            if (outer)
                out.setGuard(r);
            if (!entity) {
                if (!out.put(bytes, count))
                    return Status::NoMemory;
                continue;
            }
            const bool predefined = entity >= std::begin(kPredefinedEntities) && entity < std::end(kPredefinedEntities);
            if (depth + 1 > kMaxEntityDepth)
                return fail(decodeAt_, "entity nesting too deep &%.*s;", static_cast<int>(entity->nameLength),
                            entity->name);
            if (!predefined) {
                used_ += entity->valueLength;
                if (used_ > budget_)
                    return fail(decodeAt_, "entity expansion too large &%.*s;", static_cast<int>(entity->nameLength),
                                entity->name);
            }
            if (const Status st = scan(out, entity->value, mode, depth + 1, false); st != Status::Ok)
                return st;
        }
        return Status::Ok;
    }

    Document& doc_;
    char* const end_; // where the last byte was; it now holds a zero
    char last_ = 0;   // the remembered last byte
    const char* lineMark_;
    size_t lines_ = 0;
    const char* decodeAt_ = nullptr;
    const size_t budget_;
    size_t used_ = 0;
};

// UTF-16 with a byte-order mark to UTF-8. Malformed input (a lone surrogate, an odd last byte)
// becomes U+FFFD. Null when memory runs out.
char* convertUtf16(const char* text, size_t length, size_t* convertedLength) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const bool bigEndian = bytes[0] == 0xFE;
    const size_t units = length >= 2 ? (length - 2) / 2 : 0;
    const bool oddByte = length >= 2 && (length - 2) % 2 != 0;
    // Every unit makes at most three bytes, a surrogate pair four.
    char* out = allocate<char>(3 * units + 3 + 1);
    if (!out)
        return nullptr;
    auto unitAt = [&](size_t i) -> uint32_t {
        const unsigned char a = bytes[2 + 2 * i], b = bytes[3 + 2 * i];
        return bigEndian ? (uint32_t{a} << 8) | b : (uint32_t{b} << 8) | a;
    };
    size_t n = 0;
    for (size_t i = 0; i < units; ++i) {
        uint32_t cp = unitAt(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units && unitAt(i + 1) >= 0xDC00 && unitAt(i + 1) <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacementCharacter;
        }
        n += encodeUtf8(cp, out + n);
    }
    if (oddByte)
        n += encodeUtf8(kReplacementCharacter, out + n);
    out[n] = 0;
    *convertedLength = n;
    return out;
}

void setError(Document& doc, const char* message) {
    std::snprintf(doc.error, sizeof doc.error, "[error near line 1]: %s", message);
}

} // namespace

XmlNode* parseXml(char* text, size_t length) {
    auto* doc = allocate<Document>(1);
    if (!doc)
        return nullptr;
    std::memset(static_cast<void*>(doc), 0, sizeof *doc);
    initNode(doc->root);
    doc->current = &doc->root;
    doc->source = text;
    doc->sourceLength = length;
    if (!text || length == 0) {
        setError(*doc, "root tag missing");
        return &doc->root;
    }
    char* start = text;
    const auto first = static_cast<unsigned char>(text[0]);
    if (first == 0xFE || first == 0xFF) {
        doc->converted = convertUtf16(text, length, &length);
        if (!doc->converted) {
            freeXml(&doc->root);
            return nullptr;
        }
        start = doc->converted;
        if (length == 0) {
            setError(*doc, "root tag missing");
            return &doc->root;
        }
    }
    doc->start = start;
    doc->end = start + length - 1;
    if (Parser(*doc).run() == Status::NoMemory) {
        freeXml(&doc->root);
        return nullptr;
    }
    return &doc->root;
}

void freeXml(XmlNode* node) {
    if (!node)
        return;
    const bool root = node->parent == nullptr;
    freeChain(node);
    if (root)
        freeDocument(documentOf(node));
}

const char* xmlError(const XmlNode* node) { return node ? documentOf(node)->error : ""; }

bool xmlStandalone(const XmlNode* node) { return node && documentOf(node)->standalone != 0; }

const char* const* xmlInstructions(const XmlNode* node, const char* target) {
    if (!node || !target)
        return gNoInstructions;
    const Document* doc = documentOf(node);
    for (size_t i = 0; i < doc->instructionCount; ++i)
        if (std::strcmp(doc->instructions[i].target, target) == 0)
            return doc->instructions[i].texts;
    return gNoInstructions;
}
