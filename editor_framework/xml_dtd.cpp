/*
 * Reads the internal DTD subset in order, overwriting the source with zero bytes to end names and
 * values. Entity declarations are decoded through the EntityDecoder, checked against earlier
 * entities for cycles, and appended to the document's general or parameter table. Attribute-list
 * declarations are stored per element in the document's defaults, and the tag scanner later asks
 * findDefaults and attributeType whether a declared type other than CDATA calls for token
 * decoding. Declarations are visible only to those after them, so the order of the text matters.
 */
#include "editor_framework/xml_dtd.h"

namespace tallowmere::xml {

Status DtdReader::internalSubset(char* s, char* limit) {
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
            // A comment must end with "-->"; the check keeps dashes[2] inside limit.
            if (!dashes || dashes + 2 >= limit || dashes[2] != '>')
                return source_.fail(s, "unclosed <!--");
            s = const_cast<char*>(dashes) + 3;
        } else if (startsWith(s, limit, "<?")) {
            char* close = const_cast<char*>(findBytes(s + 2, limit, "?>", 2));
            if (!close)
                return source_.fail(s, "unclosed <?");
            // The zero cut at "?>" ends the instruction's text before recordInstruction reads it.
            source_.cut(close);
            st = recordInstruction(source_, s + 2);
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
            // Stray bytes between declarations are passed over one at a time.
            ++s;
        }
        if (st != Status::Ok)
            return st;
    }
    return Status::Ok;
}

// ---- Entities ----

Status DtdReader::entityDeclaration(char* s, char* limit, char** next) {
    s = skipSpace(s, limit);
    bool parameter = false;
    if (s < limit && *s == '%') {
        parameter = true;
        s = skipSpace(s + 1, limit);
    }
    char* const name = s;
    // The name stops at a quote as well, so a value written right after it, as in <!ENTITY a"x">,
    // is still found.
    while (s < limit && !isSpace(*s) && !isQuote(*s) && *s != '>')
        ++s;
    char* const nameEnd = s;
    s = skipSpace(s, limit);
    if (nameEnd == name || s >= limit || !isQuote(*s)) {
        // External entities and malformed declarations are ignored.
        *next = pastNextGreaterThan(s, limit);
        return Status::Ok;
    }
    // The quote is saved first, because when no space follows the name, the cut at nameEnd
    // overwrites this very quote.
    const char quote = *s;
    char* const value = s + 1;
    char* close = static_cast<char*>(std::memchr(value, quote, static_cast<size_t>(limit - value)));
    // An unclosed value consumes the rest of the subset without failing the parse.
    if (!close) {
        *next = limit;
        return Status::Ok;
    }
    // Cut in text order, so the line count moves forward only.
    source_.cut(nameEnd);
    source_.cut(close);
    char* decoded = nullptr;
    size_t length = 0;
    bool allocated = false;
    if (const Status st = decoder_.decode(value, Mode::EntityValue, &decoded, &length, &allocated); st != Status::Ok)
        return st;
    Entity entity{name, static_cast<size_t>(nameEnd - name), decoded, length, allocated};
    // Only general entities are checked for cycles; parameter entities go straight to their table.
    Status st = parameter ? Status::Ok : checkNotCircular(entity);
    EntityTable& table = parameter ? doc_.parameterEntities : doc_.entities;
    if (st == Status::Ok && !reserve(table.items, table.capacity, table.count + 1))
        st = Status::NoMemory;
    // On failure nothing is stored, so a decoded value that was allocated is released here.
    if (st != Status::Ok) {
        if (allocated)
            release(decoded);
        return st;
    }
    table.items[table.count++] = entity;
    *next = pastNextGreaterThan(close + 1, limit);
    return Status::Ok;
}

// Earlier declarations passed the same test, so the walk visits each entity at most once.
Status DtdReader::checkNotCircular(const Entity& declared) {
    // The new entity is not in the table yet, so a reference to itself is found only by comparing
    // names. Each table entry is pushed at most once and the declared value once more, so count +
    // 1 stack slots always suffice, and one slot remains when count is 0.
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
                // Character references such as "&#60;" name no entity and are skipped.
                const size_t length = r[1] == '#' ? 0 : referenceNameLength(r);
                if (length == 0)
                    continue;
                // Declaring b as "&a;" when a is "&b;": a's value is pushed, and scanning it finds
                // "&b;", which matches the name being declared.
                if (length == declared.nameLength && std::memcmp(r + 1, declared.name, length) == 0) {
                    st = source_.fail(declared.name, "circular entity declaration &%s;", declared.name);
                    break;
                }
                const Entity* e = findEntity(doc_.entities, r + 1, length, false);
                if (!e)
                    continue;
                const size_t index = static_cast<size_t>(e - doc_.entities.items);
                // Entities already visited are not scanned again, so the walk ends even when
                // earlier values share references.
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

// ---- Attribute lists ----

Status DtdReader::attributeListDeclaration(char* s, char* limit, char** next) {
    s = skipSpace(s, limit);
    char* const element = s;
    while (s < limit && !isSpace(*s) && *s != '>')
        ++s;
    if (s == element || s >= limit)
        return source_.fail(element, "malformed <!ATTLIST");
    // "<!ATTLIST e>" declares nothing and ends here.
    const bool empty = *s == '>';
    // The zero ends the element name that every default of this list keeps.
    source_.cut(s++);
    if (empty) {
        *next = s;
        return Status::Ok;
    }
    for (;;) {
        s = skipSpace(s, limit);
        if (s >= limit)
            return source_.fail(s, "malformed <!ATTLIST");
        if (*s == '>') {
            *next = s + 1;
            return Status::Ok;
        }
        if (const Status st = attributeDefinition(element, s, limit); st != Status::Ok)
            return st;
    }
}

namespace {

// The declared type at s: '*' for any type but CDATA, ' ' for CDATA; s moves past it and an
// enumeration in brackets. False when the type is malformed; failedAt then says where.
bool readAttributeType(char*& s, char* limit, char* type, char** failedAt) {
    *type = '*';
    char* typeName = s;
    // An enumeration "(a|b)" has no type name; the type stays '*' and s stays at "(" for the
    // caller to skip.
    if (s < limit && *s != '(') {
        while (s < limit && !isSpace(*s) && *s != '>' && *s != '(')
            ++s;
        const size_t length = static_cast<size_t>(s - typeName);
        if (length == 0) {
            *failedAt = s;
            return false;
        }
        if (length == 5 && std::memcmp(typeName, "CDATA", 5) == 0)
            *type = ' ';
        // NOTATION must be followed by its enumeration in brackets.
        if (length == 8 && std::memcmp(typeName, "NOTATION", 8) == 0) {
            s = skipSpace(s, limit);
            if (s >= limit || *s != '(') {
                *failedAt = s;
                return false;
            }
        }
    }
    return true;
}

} // namespace

Status DtdReader::attributeDefinition(const char* element, char*& s, char* limit) {
    char* const name = s;
    while (s < limit && !isSpace(*s) && *s != '>')
        ++s;
    if (s >= limit || *s == '>')
        return source_.fail(name, "malformed <!ATTLIST");
    // Ends the attribute name with a zero; the name is stored with the default.
    source_.cut(s);
    s = skipSpace(s + 1, limit);

    char type = '*';
    if (char* failedAt = nullptr; !readAttributeType(s, limit, &type, &failedAt))
        return source_.fail(failedAt, "malformed <!ATTLIST");
    if (s < limit && *s == '(') {
        void* close = std::memchr(s, ')', static_cast<size_t>(limit - s));
        if (!close)
            return source_.fail(s, "unclosed <!ATTLIST");
        s = static_cast<char*>(close) + 1;
    }
    s = skipSpace(s, limit);
    // A #FIXED value is read like any quoted default.
    if (startsWith(s, limit, "#FIXED"))
        s = skipSpace(s + 6, limit);

    if (s < limit && isQuote(*s)) {
        const char quote = *s;
        char* const value = s + 1;
        char* close = static_cast<char*>(std::memchr(value, quote, static_cast<size_t>(limit - value)));
        if (!close)
            return source_.fail(s, "malformed <!ATTLIST");
        source_.cut(close);
        char* decoded = nullptr;
        bool allocated = false;
        // Declared types other than CDATA also collapse and trim runs of spaces in their default.
        const Mode mode = type == '*' ? Mode::AttributeToken : Mode::Attribute;
        if (const Status st = decoder_.decode(value, mode, &decoded, nullptr, &allocated); st != Status::Ok)
            return st;
        if (!addDefault(element, {name, decoded, type, allocated})) {
            if (allocated)
                release(decoded);
            return Status::NoMemory;
        }
        s = close + 1;
    } else if (s < limit && *s == '#') {
        // Keywords such as #REQUIRED and #IMPLIED end at whitespace or ">"; the caller then finds
        // ">" or the next definition.
        while (s < limit && !isSpace(*s) && *s != '>')
            ++s;
        // Only a non-CDATA type changes how the attribute's values are read.
        if (type == '*' && !addDefault(element, {name, nullptr, type, false}))
            return Status::NoMemory;
    } else {
        return source_.fail(s, "malformed <!ATTLIST");
    }
    return Status::Ok;
}

bool DtdReader::addDefault(const char* element, AttributeDefault entry) {
    ElementDefaults* group = nullptr;
    // Groups are matched by full element name, so definitions from several ATTLISTs for one
    // element share a group.
    for (size_t i = 0; i < doc_.defaultCount && !group; ++i)
        if (std::strcmp(doc_.defaults[i].element, element) == 0)
            group = &doc_.defaults[i];
    if (!group) {
        if (!reserve(doc_.defaults, doc_.defaultCapacity, doc_.defaultCount + 1))
            return false;
        group = &doc_.defaults[doc_.defaultCount++];
        *group = ElementDefaults{element, nullptr, 0, 0};
    }
    // When this fails the entry is not stored, and the caller releases its value.
    if (!reserve(group->items, group->capacity, group->count + 1))
        return false;
    group->items[group->count++] = entry;
    return true;
}

const ElementDefaults* DtdReader::findDefaults(const char* name, size_t length) const {
    for (size_t i = 0; i < doc_.defaultCount; ++i) {
        const char* element = doc_.defaults[i].element;
        // The name passed in need not end with a zero, hence the length comparison against the
        // stored name.
        if (std::strlen(element) == length && std::memcmp(element, name, length) == 0)
            return &doc_.defaults[i];
    }
    return nullptr;
}

char DtdReader::attributeType(const ElementDefaults* defaults, const char* name) {
    if (defaults)
        for (size_t i = 0; i < defaults->count; ++i)
            if (std::strcmp(defaults->items[i].name, name) == 0)
                return defaults->items[i].type;
    // An attribute without a declaration is read as CDATA.
    return ' ';
}

} // namespace tallowmere::xml
