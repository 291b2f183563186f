/*
 * Walks the document text from one "<" to the next. run finds each markup construct, markup picks
 * a handler from the bytes after the "<", and each handler reports through *content where the
 * following character text begins. Text between a construct and the next "<" is cut in place into
 * a zero-terminated piece and decoded onto the open element. addElement and endTag move
 * doc_.current down and up the tree, so an element is open between its start and end tags.
 * Handlers write zeros into the source as they go, so every search is bounded by end rather than
 * by a terminator.
 */
#include "editor_framework/xml_tag_scanner.h"

namespace tallowmere::xml {
namespace {

// An element counts as open only once it has a name. The document's root has none until its start
// tag is read, so text before the root element is dropped.
bool isOpen(const XmlNode* node) { return node && node->name; }

} // namespace

Status TagScanner::run() {
    char* const end = source_.end();
    // Scanning starts at the first "<", and nothing before it is parsed; a text with no "<" at all
    // fails as missing its root.
    char* p = static_cast<char*>(std::memchr(doc_.start, '<', static_cast<size_t>(end - doc_.start)));
    if (!p)
        return source_.fail(end, "root tag missing");
    // p is at a "<", which may already have been overwritten to end the text before it.
    while (p < end) {
        char* content = nullptr;
        if (const Status st = markup(p, &content); st != Status::Ok)
            return st;
        // Content at or past end means the construct closed at the last byte, so there is no text
        // left to search.
        char* lt =
            content < end ? static_cast<char*>(std::memchr(content, '<', static_cast<size_t>(end - content))) : nullptr;
        if (!lt)
            lt = end;
        // The next "<" is found before it is zeroed, and markup reads only from p[1] on, so the
        // overwritten byte is never needed again.
        if (isOpen(doc_.current) && content < lt) {
            if (lt < end)
                source_.cut(lt);
            if (const Status st = appendContent(doc_.current, content, Mode::Content); st != Status::Ok)
                return st;
        }
        p = lt;
    }
    // current is null only after the root's end tag moved it to the root's parent; a current that
    // is still nameless means no start tag was ever seen.
    if (!doc_.current)
        return Status::Ok;
    if (!doc_.current->name)
        return source_.fail(end, "root tag missing");
    return source_.fail(end, "unclosed tag <%s>", doc_.current->name);
}

Status TagScanner::markup(char* p, char** content) {
    char* const end = source_.end();
    const char c = p[1]; // p < end, so p + 1 is at most the terminating zero
    if (isNameStart(c))
        return startTag(p, content);
    if (c == '/')
        return endTag(p, content);
    // Each startsWith is bounded by end, so a "<!" construct cut short by the end of the text
    // falls through to the "unexpected <" failure.
    if (startsWith(p + 1, end, "!--"))
        return comment(p, content);
    if (startsWith(p + 1, end, "![CDATA["))
        return cdata(p, content);
    if (startsWith(p + 1, end, "!DOCTYPE"))
        return doctype(p, content);
    if (c == '?')
        return instruction(p, content);
    return source_.fail(p, "unexpected <");
}

// ---- Elements ----

Status TagScanner::startTag(char* p, char** content) {
    // After the root element closes, current is null, so a second top-level element is rejected
    // here.
    if (!doc_.current)
        return source_.fail(p, "markup outside of root element");
    char* const end = source_.end();
    char* const name = p + 1;
    char* s = name;
    // The name ends at the first space, "/" or ">". Each of these is later overwritten with a
    // zero, which terminates the name in place.
    while (s < end && !isSpace(*s) && *s != '/' && *s != '>')
        ++s;
    // The name is not terminated yet, so the defaults are looked up by pointer and length.
    const ElementDefaults* defaults = dtd_.findDefaults(name, static_cast<size_t>(s - name));
    while (s < end && isSpace(*s))
        source_.cut(s++);

    AttributeBuilder attributes;
    if (const Status st = readAttributes(&s, defaults, attributes); st != Status::Ok)
        return st;

    bool selfClosing = false;
    char* after = end;
    if (s < end && *s == '/') {
        // A "/" is accepted only where closesAt confirms that the tag ends after it.
        if (!source_.closesAt(s + 1))
            return source_.fail(s, "missing >");
        selfClosing = true;
        after = source_.past(s + 1);
        source_.cut(s);
    } else if (s < end) { // at ">"
        after = s + 1;
        source_.cut(s);
    } else if (source_.last() != '>') {
        return source_.fail(s, "missing >");
    }
    // The element is linked only after every attribute has decoded, so a failing attribute leaves
    // no half-built element in the tree.
    if (const Status st = addElement(name, attributes, selfClosing); st != Status::Ok)
        return st;
    *content = after;
    return Status::Ok;
}

Status TagScanner::readAttributes(char** at, const ElementDefaults* defaults, AttributeBuilder& attributes) {
    char* const end = source_.end();
    char* s = *at; // a local: the bytes written through char pointers could alias *at
    while (s < end && *s != '/' && *s != '>') {
        char* const attributeName = s;
        // An attribute name ends at a space, "=", "/" or ">", and it is added even when no value
        // follows.
        while (s < end && !isSpace(*s) && *s != '=' && *s != '/' && *s != '>')
            ++s;
        if (!attributes.add(attributeName))
            return Status::NoMemory;
        if (s < end && (*s == '=' || isSpace(*s))) {
            // Zeroing the byte after the name terminates it. Spaces and any run of "=" are then
            // skipped, so both a = = 'x' and a 'x' give a the value x.
            source_.cut(s++);
            while (s < end && (isSpace(*s) || *s == '='))
                ++s;
            // Without a quote the value stays empty and its text becomes the next name.
            if (s < end && isQuote(*s)) {
                const char quote = *s;
                char* const value = s + 1;
                // The closing quote is searched with a bounded memchr, and then cut so that the
                // decoder sees exactly the quoted bytes.
                char* close = static_cast<char*>(std::memchr(value, quote, static_cast<size_t>(end - value)));
                if (!close)
                    return source_.fail(s, "missing %c", quote);
                source_.cut(close);
                // The DTD's type for this attribute under this element selects how its value is
                // decoded.
                const Mode mode =
                    DtdReader::attributeType(defaults, attributeName) == '*' ? Mode::AttributeToken : Mode::Attribute;
                char* decoded = nullptr;
                bool allocated = false;
                // decode returns the value either in place or in a new buffer; allocated says
                // which, and that is passed to the builder with the value.
                if (const Status st = decoder_.decode(value, mode, &decoded, nullptr, &allocated); st != Status::Ok)
                    return st;
                attributes.setLastValue(decoded, allocated);
                s = close + 1;
            }
        }
        while (s < end && isSpace(*s))
            ++s;
    }
    *at = s;
    return Status::Ok;
}

Status TagScanner::addElement(char* name, AttributeBuilder& attributes, bool selfClosing) {
    // The first start tag fills in the document's own root, and only later tags allocate a node
    // under current.
    XmlNode* node = &doc_.root;
    if (doc_.current->name) {
        node = allocate<XmlNode>(1);
        if (!node)
            return Status::NoMemory;
        initNode(*node);
        node->parent = doc_.current;
        // offset is the parent's text length so far, which places the child within its parent's
        // text; insertNode orders siblings by it.
        node->offset = doc_.current->textLength;
        node->name = name;
        insertNode(doc_.current, node);
    } else {
        node->name = name;
    }
    // finish hands the table over and leaves the builder empty, so the builder's destructor frees
    // nothing that now belongs to the tree.
    node->attributes = attributes.finish();
    // A self-closing element is closed at once, so current stays at its parent.
    doc_.current = selfClosing ? node->parent : node;
    return Status::Ok;
}

Status TagScanner::endTag(char* p, char** content) {
    char* const end = source_.end();
    char* const name = p + 2;
    char* s = name;
    while (s < end && !isSpace(*s) && *s != '>')
        ++s;
    // A name that runs to end is accepted only if the original last byte was ">".
    if (s == end && source_.last() != '>')
        return source_.fail(s, "missing >");
    const size_t length = static_cast<size_t>(s - name);
    XmlNode* open = doc_.current;
    // Only the innermost open element may be closed. The name is printed with a capped length
    // because it is not terminated.
    if (!isOpen(open) || std::strlen(open->name) != length || std::memcmp(open->name, name, length) != 0)
        return source_.fail(p, "unexpected closing tag </%.*s>", static_cast<int>(std::min<size_t>(length, 200)), name);
    s = skipSpace(s, end);
    if (!source_.closesAt(s))
        return source_.fail(s, "missing >");
    doc_.current = open->parent;
    *content = source_.past(s);
    return Status::Ok;
}

// ---- Everything else between "<" and ">" ----

Status TagScanner::comment(char* p, char** content) {
    // p + 4 skips "<!--". The first "--" found must be followed by the close, so any "--" inside a
    // comment makes it fail as unclosed.
    char* dashes = const_cast<char*>(findBytes(p + 4, source_.end(), "--", 2));
    if (!dashes || !source_.closesAt(dashes + 2))
        return source_.fail(p, "unclosed <!--");
    *content = source_.past(dashes + 2);
    return Status::Ok;
}

Status TagScanner::cdata(char* p, char** content) {
    // p + 9 skips "<![CDATA[".
    char* const text = p + 9;
    char* close = source_.findClosing(text, "]]>");
    if (!close)
        return source_.fail(p, "unclosed <![CDATA[");
    *content = source_.past(close + 2);
    source_.cut(close);
    return isOpen(doc_.current) ? appendContent(doc_.current, text, Mode::CData) : Status::Ok;
}

Status TagScanner::instruction(char* p, char** content) {
    // p + 2 skips "<?", and the instruction's text is cut at the "?" of its "?>".
    char* close = source_.findClosing(p + 2, "?>");
    if (!close)
        return source_.fail(p, "unclosed <?");
    *content = source_.past(close + 1);
    source_.cut(close);
    return recordInstruction(source_, p + 2);
}

Status TagScanner::doctype(char* p, char** content) {
    char* const end = source_.end();
    // p + 9 skips "<!DOCTYPE". A ">" before any "[" ends the declaration without an internal
    // subset.
    char* s = p + 9;
    while (s < end && *s != '[' && *s != '>')
        ++s;
    if (s == end) {
        if (source_.last() != '>')
            return source_.fail(p, "unclosed <!DOCTYPE");
        *content = end;
        return Status::Ok;
    }
    if (*s == '>') {
        *content = s + 1;
        return Status::Ok;
    }
    char* const subset = s + 1;
    // The subset may itself contain "]", so each "]" is tried in turn until one is followed, after
    // optional spaces, by the closing ">".
    for (char* from = subset;;) {
        char* bracket =
            from < end ? static_cast<char*>(std::memchr(from, ']', static_cast<size_t>(end - from))) : nullptr;
        if (!bracket)
            return source_.fail(p, "unclosed <!DOCTYPE");
        char* gt = skipSpace(bracket + 1, end);
        if (source_.closesAt(gt)) {
            *content = source_.past(gt);
            return dtd_.internalSubset(subset, bracket);
        }
        from = bracket + 1;
    }
}

Status TagScanner::appendContent(XmlNode* node, char* text, Mode mode) {
    char* decoded = nullptr;
    size_t length = 0;
    bool allocated = false;
    // length comes back from the decoder, so the appended text need not be measured again.
    if (const Status st = decoder_.decode(text, mode, &decoded, &length, &allocated); st != Status::Ok)
        return st;
    return appendText(node, decoded, length, allocated);
}

} // namespace tallowmere::xml
