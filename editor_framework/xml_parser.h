#pragma once

// A small non-validating XML parser for the editor layout. It parses in place in the caller's
// buffer: names, values and text point into that buffer unless decoding had to make them longer,
// in which case they are allocated and flagged so that freeXml can release them.

#include <cstddef>
#include <cstdint>

// XmlNode::flags
inline constexpr uint16_t kXmlNameAllocated = 0x80;
inline constexpr uint16_t kXmlTextAllocated = 0x40;
// One byte per attribute in the flag text behind an attribute table's null entry.
inline constexpr unsigned char kXmlValueAllocated = 0x80;

// One element. The root is the first member of the document record, so the pointer parseXml
// hands out is both the root element and the handle of the whole document.
struct XmlNode {
    char* name;
    // name, value, name, value, ..., null, then the flag text (one byte per attribute).
    // Elements without attributes share one static empty table.
    char** attributes;
    // All character content of the element, concatenated in document order; never null.
    char* text;
    size_t textLength; // strlen(text), kept so that appending needs no rescans
    size_t offset;     // the parent's text length when this element began
    XmlNode* next;     // next element of the same name under the same parent
    XmlNode* sibling;  // first element of the next different name under the same parent
    XmlNode* ordered;  // next element under the same parent in document order
    XmlNode* child;    // first child element in document order
    XmlNode* parent;   // enclosing element; null for the root
    uint16_t flags;
};

// Parses length bytes of text in place. The buffer needs no room beyond length bytes, and must
// stay alive and unchanged while the tree is used. Parse errors stop the parse and leave the
// elements read so far in the tree; xmlError then tells why. Answers null only when memory runs out.
XmlNode* parseXml(char* text, size_t length);

// Frees the node, its children and every element after it in document order under the same
// parent; for the root, the whole document. Never frees the caller's buffer. Null is ignored.
void freeXml(XmlNode* node);

// "[error near line N]: message" after a failed parse, the empty text after a successful one.
// Any element of the document may be passed; null answers the empty text.
const char* xmlError(const XmlNode* node);

// Whether the xml declaration said standalone='yes'.
bool xmlStandalone(const XmlNode* node);

// The texts of the processing instructions with this target (other than xml), in document order,
// ended by a null entry; an empty list when there are none.
const char* const* xmlInstructions(const XmlNode* node, const char* target);

namespace tallowmere {

// Where the parser takes its memory from; replaceable so that tests can make it run out.
struct XmlAllocator {
    void* (*reallocate)(void* block, size_t size); // realloc semantics; null means no memory
    void (*release)(void* block);
};

// Null restores the standard allocator. Not thread-safe: set it only while no parse runs.
void setXmlAllocator(const XmlAllocator* allocator);

} // namespace tallowmere
