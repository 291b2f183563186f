/*
 * Supplies the parser's default memory functions and the shared empty text and attribute table, a
 * byte search used by every part of the parse, error messages carrying the line of the failure,
 * and upkeep of the document record. gAllocator is the one state shared here: allocate, release
 * and reserve in the header all go through it, so setXmlAllocator must choose it before a parse
 * starts. Processing instructions are grouped by target in the record, and freeDocument releases
 * those groups with the entity and attribute tables only after the elements are gone.
 */
#include "editor_framework/xml_document.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace tallowmere {
namespace {

// A request for zero bytes asks for one, so a null answer from realloc always means memory ran
// out.
void* standardReallocate(void* block, size_t size) { return std::realloc(block, size == 0 ? 1 : size); }
void standardRelease(void* block) { std::free(block); }

} // namespace

namespace xml {

XmlAllocator gAllocator{standardReallocate, standardRelease};

char gEmptyText[1] = "";
char gEmptyFlags[1] = "";
// The null entry ends the empty name/value list, and the empty flag text follows it as in any
// attribute table.
char* gEmptyAttributes[2] = {nullptr, gEmptyFlags};

const char* findBytes(const char* from, const char* limit, const char* pattern, size_t n) {
    // Stops once fewer than n bytes remain, so a match is never compared past limit.
    while (from < limit && static_cast<size_t>(limit - from) >= n) {
        const void* hit = std::memchr(from, pattern[0], static_cast<size_t>(limit - from));
        if (!hit)
            return nullptr;
        const char* at = static_cast<const char*>(hit);
        // A first byte found too close to limit cannot start a whole match, and no later one can
        // either.
        if (static_cast<size_t>(limit - at) < n)
            return nullptr;
        if (std::memcmp(at, pattern, n) == 0)
            return at;
        from = at + 1;
    }
    return nullptr;
}

// ---- The source text ----

char* SourceText::findClosing(char* from, const char* pattern) const {
    // The final ">" is tested separately through closesAt, because at the end of the text it has
    // been overwritten by the zero. For "]]>" at the very end, findBytes finds "]]" at end_ - 2
    // and closesAt(end_) is true since the remembered last byte is ">".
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

Status SourceText::fail(const char* at, const char* format, ...) {
    countTo(at);
    // Lines count from 1; the cap keeps a huge count within the int that %d prints.
    const int line = static_cast<int>(std::min<size_t>(lines_ + 1, 0x7FFFFFFF));
    const int prefix = std::snprintf(doc_.error, sizeof doc_.error, "[error near line %d]: ", line);
    va_list args;
    va_start(args, format);
    // The message goes after the prefix, in the space the prefix left.
    std::vsnprintf(doc_.error + prefix, sizeof doc_.error - static_cast<size_t>(prefix), format, args);
    va_end(args);
    // Answering Failed lets callers write "return source_.fail(...)".
    return Status::Failed;
}

// ---- The document's own tables ----

void freeDocument(Document* doc) {
    // Values that are not flagged allocated point into the source and are not released.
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
    // Released last, because the root element lives inside this record.
    release(doc);
}

namespace {

bool declaresStandalone(const char* s) {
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
    // Only the opening quote is checked; standalone = 'yes' with spaces around "=" is accepted.
    return isQuote(*at) && std::strncmp(at + 1, "yes", 3) == 0;
}

} // namespace

Status recordInstruction(SourceText& source, char* body) {
    Document& doc = source.document();
    char* s = body;
    while (*s && !isSpace(*s))
        ++s;
    char* text = s;
    // The target ends at the first whitespace, cut to a zero; without whitespace, text points at
    // the terminating zero and is empty.
    if (*s) {
        source.cut(s);
        text = s + 1;
        while (isSpace(*text))
            ++text;
    }
    // The xml declaration is not stored, so xmlInstructions never lists it.
    if (std::strcmp(body, "xml") == 0) {
        if (declaresStandalone(text))
            doc.standalone = 1;
        return Status::Ok;
    }
    Instruction* entry = nullptr;
    for (size_t i = 0; i < doc.instructionCount && !entry; ++i)
        if (std::strcmp(doc.instructions[i].target, body) == 0)
            entry = &doc.instructions[i];
    if (!entry) {
        if (!reserve(doc.instructions, doc.instructionCapacity, doc.instructionCount + 1))
            return Status::NoMemory;
        entry = &doc.instructions[doc.instructionCount++];
        *entry = Instruction{body, nullptr, 0, 0};
    }
    // Room for two more entries: the new text and the null entry that ends the list.
    if (!reserve(entry->texts, entry->capacity, entry->count + 2))
        return Status::NoMemory;
    entry->texts[entry->count++] = text;
    entry->texts[entry->count] = nullptr;
    return Status::Ok;
}

} // namespace xml

void setXmlAllocator(const XmlAllocator* allocator) {
    xml::gAllocator = allocator ? *allocator : XmlAllocator{standardReallocate, standardRelease};
}

} // namespace tallowmere
