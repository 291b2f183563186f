// The parser's interface. The parse itself: xml_tag_scanner (tags and content), xml_dtd (the
// internal subset), xml_decoding (references and encodings), xml_tree.cpp and xml_document.cpp
// (the tree and the document record).

#include "editor_framework/xml_parser.h"

#include "editor_framework/xml_decoding.h"
#include "editor_framework/xml_document.h"
#include "editor_framework/xml_tag_scanner.h"

#include <cstdio>

using namespace tallowmere::xml;

namespace {

// Only the null entry, so callers can read until null even when nothing matches.
const char* const gNoInstructions[1] = {nullptr};

void setError(Document& doc, const char* message) {
    // Used only before any text is read, so the line is always 1.
    std::snprintf(doc.error, sizeof doc.error, "[error near line 1]: %s", message);
}

} // namespace

XmlNode* parseXml(char* text, size_t length) {
    auto* doc = allocate<Document>(1);
    if (!doc)
        return nullptr;
    // A zeroed record has empty tables and an empty error text, which xmlError answers after a
    // successful parse.
    std::memset(static_cast<void*>(doc), 0, sizeof *doc);
    initNode(doc->root);
    doc->current = &doc->root;
    doc->source = text;
    doc->sourceLength = length;
    // Empty input still answers a document, with an error, since null is kept for running out of
    // memory.
    if (!text || length == 0) {
        setError(*doc, "root tag missing");
        return &doc->root;
    }
    char* start = text;
    const auto first = static_cast<unsigned char>(text[0]);
    // A first byte 0xFE or 0xFF is taken as a UTF-16 byte-order mark; the converted text and its
    // length replace the caller's.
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
    // end is the last byte, which SourceText swaps for the terminating zero; for 5 bytes it is
    // start + 4, so no room beyond length is needed.
    doc->end = start + length - 1;
    // A failed parse keeps the tree read so far; only running out of memory frees it and answers
    // null.
    if (TagScanner(*doc).run() == Status::NoMemory) {
        freeXml(&doc->root);
        return nullptr;
    }
    return &doc->root;
}

void freeXml(XmlNode* node) {
    if (!node)
        return;
    // Tested before freeChain, while node can still be read.
    const bool root = node->parent == nullptr;
    freeChain(node);
    // The record goes last: freeDocument requires the elements to be gone.
    if (root)
        freeDocument(documentOf(node));
}

const char* xmlError(const XmlNode* node) { return node ? documentOf(node)->error : ""; }

bool xmlStandalone(const XmlNode* node) { return node && documentOf(node)->standalone != 0; }

const char* const* xmlInstructions(const XmlNode* node, const char* target) {
    // Null arguments answer the empty list rather than null.
    if (!node || !target)
        return gNoInstructions;
    const Document* doc = documentOf(node);
    for (size_t i = 0; i < doc->instructionCount; ++i)
        if (std::strcmp(doc->instructions[i].target, target) == 0)
            return doc->instructions[i].texts;
    return gNoInstructions;
}
