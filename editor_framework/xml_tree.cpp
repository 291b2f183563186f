// The element tree: linking elements in, their text and attribute tables, and freeing them.

#include "editor_framework/xml_document.h"

#include <bit>

namespace tallowmere::xml {
namespace {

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

size_t textCapacityFor(size_t length) { return std::max<size_t>(64, std::bit_ceil(length + 1)); }

Status appendCopy(XmlNode* node, const char* piece, size_t length) {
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

// Moves node into the document-order chain under parent (whose first child is head).
void insertOrdered(XmlNode* parent, XmlNode* head, XmlNode* node) {
    if (head->offset > node->offset) {
        node->ordered = head;
        parent->child = node;
        return;
    }
    XmlNode* at = head;
    while (at->ordered && at->ordered->offset <= node->offset)
        at = at->ordered;
    node->ordered = at->ordered;
    at->ordered = node;
}

// Moves node into its name's group in the sibling chain that starts at head.
void insertInGroup(XmlNode* head, XmlNode* node) {
    const size_t offset = node->offset;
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

} // namespace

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

void insertNode(XmlNode* parent, XmlNode* node) {
    XmlNode* const head = parent->child; // also the head of the sibling chain
    if (!head) {
        parent->child = node;
        return;
    }
    insertOrdered(parent, head, node);
    insertInGroup(head, node);
}

Status appendText(XmlNode* node, char* piece, size_t length, bool allocated) {
    // A zero byte in the input ends the piece, so that text and textLength always agree.
    if (const void* zero = std::memchr(piece, 0, length))
        length = static_cast<size_t>(static_cast<const char*>(zero) - piece);
    if (node->textLength == 0 && !allocated) {
        if (length > 0) {
            node->text = piece;
            node->textLength = length;
        }
        return Status::Ok;
    }
    const Status st = appendCopy(node, piece, length);
    if (allocated)
        release(piece);
    return st;
}

// ---- Attribute tables ----

AttributeBuilder::~AttributeBuilder() {
    if (table_) {
        for (size_t i = 0; i < count_; ++i)
            if (static_cast<unsigned char>(flags_[i]) & kXmlValueAllocated)
                release(table_[2 * i + 1]);
    }
    release(table_);
    release(flags_);
}

bool AttributeBuilder::grow() {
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
    return true;
}

char** AttributeBuilder::finish() {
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

} // namespace tallowmere::xml
