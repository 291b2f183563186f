#pragma once
// Inside the layout parser: the internal DTD subset. Entity declarations (general and parameter)
// and attribute-list declarations are read; the declared types and defaults of attributes decide
// how their values are decoded. Everything else a DTD may say is skipped.

#include "editor_framework/xml_decoding.h"
#include "editor_framework/xml_document.h"

namespace tallowmere::xml {

class DtdReader {
public:
    DtdReader(Document& doc, SourceText& source, EntityDecoder& decoder)
        : doc_(doc),
          source_(source),
          decoder_(decoder) {}

    // The declarations between s and limit (the subset's closing "]").
    Status internalSubset(char* s, char* limit);

    // The attribute declarations of the element name (length bytes); null when it has none.
    const ElementDefaults* findDefaults(const char* name, size_t length) const;
    // '*' for an attribute declared with a type other than CDATA, ' ' otherwise.
    static char attributeType(const ElementDefaults* defaults, const char* name);

private:
    Status entityDeclaration(char* s, char* limit, char** next);
    // Refuses a value that reaches the entity being declared through other entities.
    Status checkNotCircular(const Entity& declared);
    Status attributeListDeclaration(char* s, char* limit, char** next);
    // One attribute of element's list at s: name, type and default; s moves past it.
    Status attributeDefinition(const char* element, char*& s, char* limit);
    bool addDefault(const char* element, AttributeDefault entry);

    Document& doc_;
    SourceText& source_;
    EntityDecoder& decoder_;
};

} // namespace tallowmere::xml
