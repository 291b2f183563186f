#pragma once
// Inside the layout parser: the pass over the text from tag to tag. Start and end tags build the
// tree, character content and CDATA sections become element text, comments are skipped, and
// processing instructions and the DOCTYPE's internal subset go to the document.

#include "editor_framework/xml_decoding.h"
#include "editor_framework/xml_document.h"
#include "editor_framework/xml_dtd.h"

namespace tallowmere::xml {

class TagScanner {
public:
    // doc.start and doc.end bound the text; its last byte is replaced by a zero while it is read.
    explicit TagScanner(Document& doc)
        : doc_(doc),
          source_(doc),
          decoder_(doc, source_),
          dtd_(doc, source_, decoder_) {}

    // Failed leaves the elements read so far in the tree and the reason in the document's error.
    Status run();

private:
    // The construct starting with the "<" at p; *content is where the text after it begins.
    Status markup(char* p, char** content);
    Status startTag(char* p, char** content);
    // The attributes of a start tag from *at up to its "/" or ">"; *at moves there.
    Status readAttributes(char** at, const ElementDefaults* defaults, AttributeBuilder& attributes);
    // The element read by a start tag, linked into the tree (the root is the document's own).
    Status addElement(char* name, AttributeBuilder& attributes, bool selfClosing);
    Status endTag(char* p, char** content);
    Status comment(char* p, char** content);
    Status cdata(char* p, char** content);
    Status instruction(char* p, char** content);
    Status doctype(char* p, char** content);
    // Decodes text up to its terminating zero onto node's text.
    Status appendContent(XmlNode* node, char* text, Mode mode);

    Document& doc_;
    SourceText source_;
    EntityDecoder decoder_;
    DtdReader dtd_;
};

} // namespace tallowmere::xml
