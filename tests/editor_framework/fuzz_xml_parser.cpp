// Feeds arbitrary bytes to the layout parser, then walks the tree and reads every attribute back,
// checking that the links agree with each other.

#include "editor_framework/xml_attributes.h"
#include "editor_framework/xml_parser.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

void checkElement(const XmlNode* node) {
    check(std::strlen(node->text) == node->textLength);
    size_t count = 0;
    for (char** a = node->attributes; *a; a += 2) {
        check(a[1] != nullptr);
        const char* value = findAttribute(node->attributes, a[0]);
        check(value != nullptr || count > 0); // a name after a bare value may read as that value
        (void)getIntAttribute(node, a[0]);
        (void)getHexAttribute(node, a[0]);
        (void)getBoolAttribute(node, a[0]);
        ++count;
    }
    check(std::strlen(node->attributes[2 * count + 1]) == count);

    // Every child is in the document-order chain once, and in exactly one same-name group.
    size_t ordered = 0;
    size_t previousOffset = 0;
    for (const XmlNode* c = node->child; c; c = c->ordered) {
        check(c->parent == node && c->name != nullptr);
        check(c->offset >= previousOffset && c->offset <= node->textLength);
        previousOffset = c->offset;
        ++ordered;
    }
    size_t grouped = 0;
    for (const XmlNode* group = node->child; group; group = group->sibling)
        for (const XmlNode* c = group; c; c = c->next) {
            check(std::strcmp(c->name, group->name) == 0 && c->parent == node);
            ++grouped;
        }
    check(grouped == ordered);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly size bytes and no terminating zero, so any read past the end is caught.
    char* buffer = static_cast<char*>(std::malloc(size ? size : 1));
    if (!buffer)
        return 0;
    if (size)
        std::memcpy(buffer, data, size);
    XmlNode* root = parseXml(buffer, size);
    check(root != nullptr);
    check(std::strlen(xmlError(root)) < 128);
    (void)xmlInstructions(root, "app");
    std::vector<const XmlNode*> pending{root};
    while (!pending.empty()) {
        const XmlNode* node = pending.back();
        pending.pop_back();
        checkElement(node);
        for (const XmlNode* c = node->child; c; c = c->ordered)
            pending.push_back(c);
    }
    freeXml(root);
    std::free(buffer);
    return 0;
}
