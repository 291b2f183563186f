/*
 * Decodes XML text. References to characters and declared entities are expanded, line ends are
 * normalised, attribute modes turn tabs and newlines into spaces, and attribute tokens have their
 * spaces collapsed. decode drives scan over the source through a Sink; scan copies plain runs and
 * handles each special byte, and expand rescans an entity's value one level deeper under a nesting
 * limit and an expansion budget. Output is written back over the source until an expansion would
 * overrun unread text, then moves to an allocated buffer that finish hands to the caller.
 * convertUtf16 separately turns UTF-16 with a byte-order mark into UTF-8.
 */
#include "editor_framework/xml_decoding.h"

#include <iterator>

namespace tallowmere::xml {

// Output of one decoding. It writes over the source while it stays behind the reader and moves
// to an allocated buffer the first time an expansion would overtake it.
class Sink {
public:
    // The guard starts at the base, so nothing can be written in place until the caller moves the
    // guard past what has been read.
    explicit Sink(char* base) : base_(base), guard_(base) {}
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    ~Sink() { release(heap_); }

    // In-place output must never pass this point, because the bytes from here on have not been
    // read yet.
    void setGuard(const char* readPosition) { guard_ = readPosition; }

    // Appends count bytes and answers false only when an allocation fails. In place, the room is
    // the gap between the write end and the guard; e.g. with 3 bytes written and the guard at
    // offset 5, a 2-byte put fits and a 3-byte one spills.
    bool put(const char* bytes, size_t count) {
        if (!heap_) {
            char* to = base_ + length_;
            if (count <= static_cast<size_t>(guard_ - to)) {
                // While nothing has changed the text yet, a plain run already sits where it
                // belongs and is left alone.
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
        // After a spill or a grow, the heap has room for these bytes plus the terminator that
        // finish writes.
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
        // In place the text never extends past the guard, so the terminator lands inside the
        // source text.
        text[length_] = 0;
        *allocated = heap_ != nullptr;
        // Clearing the pointer keeps the destructor from freeing a buffer that now belongs to the
        // caller.
        heap_ = nullptr;
        return text;
    }

private:
    bool spill(size_t count) {
        // Doubling the needed size leaves room for later expansions; e.g. 40 bytes written and a
        // 10-byte put ask for max(64, 102) = 102.
        const size_t capacity = std::max<size_t>(64, 2 * (length_ + count + 1));
        heap_ = allocate<char>(capacity);
        if (!heap_)
            return false;
        capacity_ = capacity;
        // The text decoded so far is carried over from the source before the pending bytes are
        // appended.
        std::memcpy(heap_, base_, length_);
        return true;
    }
    bool grow(size_t needed) {
        const size_t capacity = std::max(needed, 2 * capacity_);
        // On failure heap_ still holds the old block, and the destructor releases it.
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

namespace {

// A reference may nest entities this deep; deeper is refused rather than risking the stack.
constexpr int kMaxEntityDepth = 32;
// The budget for replacement text of declared entities: this much, plus this much per input byte.
constexpr size_t kEntityBudgetBase = size_t{1} << 20;
// e.g. a 1000-byte document may expand 1048576 + 8000 = 1056576 bytes of declared-entity values.
constexpr size_t kEntityBudgetPerInputByte = 8;

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// The predefined entities resolve through character references, so "&amp;lt;" stays "&lt;".
const Entity kPredefinedEntities[] = {
    {"lt", 2, "&#60;", 5, false},   {"gt", 2, "&#62;", 5, false},  {"quot", 4, "&#34;", 5, false},
    {"apos", 4, "&#39;", 5, false}, {"amp", 3, "&#38;", 5, false},
};

bool isAttributeMode(Mode mode) { return mode == Mode::Attribute || mode == Mode::AttributeToken; }

// Callers pass code points up to U+10FFFF and room for four bytes; e.g. U+00E9 gives 0xC3 0xA9.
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

// -1 marks a byte that is not a digit in the chosen base, and it ends the digit loop.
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
    // r points at "&#"; only a lowercase 'x' selects hexadecimal.
    const char* s = r + 2;
    const bool hex = *s == 'x';
    if (hex)
        ++s;
    uint32_t cp = 0;
    bool any = false;
    bool tooLarge = false;
    for (int digit; (digit = digitValue(*s, hex)) >= 0; ++s) {
        any = true;
        // Once the value passes U+10FFFF it stops growing, so a long digit string cannot wrap
        // around into a valid code point; the remaining digits are still consumed.
        if (!tooLarge) {
            cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
            tooLarge = cp > 0x10FFFF;
        }
    }
    // A failed reference leaves after and count untouched; e.g. "&#0;" and "&#x;" fall back to a
    // literal '&'.
    if (!any || *s != ';' || (!tooLarge && cp == 0))
        return false;
    if (tooLarge || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacementCharacter;
    *count = encodeUtf8(cp, utf8);
    *after = s + 1;
    return true;
}

// These bytes end a reference name; a name is anything between '&' or '%' and ';' that holds none
// of them.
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

// These bytes end a plain run in scan: a carriage return always, '&' outside CDATA, '%' only in
// entity values, and tab and newline only in attribute modes.
bool isSpecial(char c, Mode mode) {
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

// Runs of spaces become one, and none lead or trail.
void collapseSpaces(Sink& out) {
    // Works in place, since the output never grows; e.g. "  a   b  " becomes "a b".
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

} // namespace

// Gives the name length between the lead character and ';', or 0 when there is no ';' or the name
// is empty; e.g. "&amp;" gives 3.
size_t referenceNameLength(const char* r) {
    const char* s = r + 1;
    while (isReferenceNameChar(*s))
        ++s;
    return (*s == ';' && s > r + 1) ? static_cast<size_t>(s - r - 1) : 0;
}

// The first match wins, and predefined entities are checked before declared ones, so a declared
// "lt" is never found when withPredefined is set.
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

EntityDecoder::EntityDecoder(Document& doc, SourceText& source)
    : doc_(doc),
      source_(source),
      budget_(kEntityBudgetBase + kEntityBudgetPerInputByte * static_cast<size_t>(doc.end - doc.start)) {}

// Decodes the null-terminated source in the given mode. result points either into source or to an
// allocated buffer, as *allocated tells, and resultLength may be null. On an error no result is
// set, and the source may already be partly overwritten.
Status EntityDecoder::decode(char* source, Mode mode, char** result, size_t* resultLength, bool* allocated) {
    Sink out(source);
    // Errors raised anywhere in an expansion are reported at the start of the text being decoded.
    decodeAt_ = source;
    if (const Status st = scan(out, source, mode, 0, true); st != Status::Ok)
        return st;
    // Runs are collapsed after decoding, so the spaces produced by tabs, newlines and references
    // are merged too.
    if (mode == Mode::AttributeToken)
        collapseSpaces(out);
    if (resultLength)
        *resultLength = out.length();
    *result = out.finish(allocated);
    return Status::Ok;
}

// Only the outer scan moves the guard. A nested scan walks an entity value rather than the source,
// so the guard stays just past the reference being expanded.
Status EntityDecoder::scan(Sink& out, const char* r, Mode mode, int depth, bool outer) {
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
            // A CR-LF pair becomes one byte, as does a lone CR; attribute modes make that byte a
            // space.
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
            // e.g. "&amp;" is 5 bytes with a 3-byte name, so r advances by length + 2 past the '&'
            // and the ';'. For an unknown name or a malformed reference, the lead character is put
            // literally and the rest is copied as plain text.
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
        // The guard is set after the reference is consumed and before anything is written, so an
        // expansion may reuse in place the bytes the reference took.
        if (outer)
            out.setGuard(r);
        if (entity) {
            if (const Status st = expand(out, *entity, mode, depth); st != Status::Ok)
                return st;
        } else if (!out.put(bytes, count)) {
            return Status::NoMemory;
        }
    }
    return Status::Ok;
}

Status EntityDecoder::expand(Sink& out, const Entity& entity, Mode mode, int depth) {
    // Predefined entities are recognised by their address and are exempt from the budget.
    const bool predefined = &entity >= std::begin(kPredefinedEntities) && &entity < std::end(kPredefinedEntities);
    // The outer text is depth 0, so at most 32 nested expansions are allowed.
    if (depth + 1 > kMaxEntityDepth)
        return source_.fail(decodeAt_, "entity nesting too deep &%.*s;", static_cast<int>(entity.nameLength),
                            entity.name);
    if (!predefined) {
        // Every expansion counts its value's full length, nested ones included, and decode never
        // resets used_, so the budget covers all decodes done by this decoder.
        used_ += entity.valueLength;
        if (used_ > budget_)
            return source_.fail(decodeAt_, "entity expansion too large &%.*s;", static_cast<int>(entity.nameLength),
                                entity.name);
    }
    return scan(out, entity.value, mode, depth + 1, false);
}

// The text must start with a two-byte order mark; 0xFE first means big-endian, and anything else
// little-endian. Returns an allocated null-terminated buffer, or null when allocation fails.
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
        // A high surrogate followed by a low one combines; e.g. D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600. Unpaired halves become U+FFFD.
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

} // namespace tallowmere::xml
