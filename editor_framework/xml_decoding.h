#pragma once
// Inside the layout parser: character and entity references, line ends and attribute whitespace,
// decoded in place where the text does not grow; and UTF-16 input converted to UTF-8.

#include "editor_framework/xml_document.h"

namespace tallowmere::xml {

enum class Mode {
    Content,        // character content: references decoded, whitespace kept
    CData,          // line ends only
    Attribute,      // CDATA or undeclared attribute: whitespace becomes spaces
    AttributeToken, // other declared types: also runs of spaces collapsed and trimmed
    EntityValue,    // entity declaration: character and parameter-entity references
};

class Sink;

// Decodes texts of one document. Entities nest at most kMaxEntityDepth deep, and the replacement
// text of declared entities is bounded per document, so a few nested declarations cannot grow a
// small file into gigabytes: both are errors of the parse.
class EntityDecoder {
public:
    EntityDecoder(Document& doc, SourceText& source);

    // Decodes the zero-terminated text at source in place, or into an allocated buffer
    // (*allocated) when entities make it longer. resultLength may be null.
    Status decode(char* source, Mode mode, char** result, size_t* resultLength, bool* allocated);

private:
    // One pass over r: the outer pass reads the source being overwritten and keeps the sink's
    // guard at its read position; inner passes read entity values.
    Status scan(Sink& out, const char* r, Mode mode, int depth, bool outer);
    // The replacement text of a reference to entity, read at depth + 1.
    Status expand(Sink& out, const Entity& entity, Mode mode, int depth);

    Document& doc_;
    SourceText& source_;
    const char* decodeAt_ = nullptr;
    const size_t budget_;
    size_t used_ = 0;
};

// Length of the name of a reference "&name;" or "%name;" at r, 0 when r starts none.
size_t referenceNameLength(const char* r);

// The entity of that name in table; withPredefined searches lt, gt, quot, apos and amp first.
const Entity* findEntity(const EntityTable& table, const char* name, size_t length, bool withPredefined);

// UTF-16 with a byte-order mark to UTF-8. Malformed input (a lone surrogate, an odd last byte)
// becomes U+FFFD. Null when memory runs out.
char* convertUtf16(const char* text, size_t length, size_t* convertedLength);

} // namespace tallowmere::xml
