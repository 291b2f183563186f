/*
 * Looks up attributes in the parser's null-terminated table of name/value pairs. Names match
 * without regard to ASCII letter case, and a bare value that the parser split into its own pair is
 * rejoined. The typed readers then parse the text that the lookup finds.
 */
#include "editor_framework/xml_attributes.h"

#include "editor_framework/xml_parser.h"

#include <cstdint>

namespace {

// Only ASCII letters fold; every other byte compares as it is.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b))
            return false;
    // The strings are equal only when both end together, so "x" does not match "xy".
    return *a == *b;
}

bool isEmpty(const char* text) { return !text || !*text; }

// Whether the pair at i holds a bare value in the pair after it.
bool carriesBareValue(const char* const* attributes, size_t i) {
    // e.g. x=0 arrives as {"x", "", "0", ""}: the answer is "0", and the scan steps four entries
    // to reach the next real name.
    return isEmpty(attributes[i + 1]) && attributes[i + 2] && isEmpty(attributes[i + 3]);
}

const char* const* attributesOf(const XmlNode* node) { return node ? node->attributes : nullptr; }

} // namespace

const char* findAttribute(const char* const* attributes, const char* name) {
    if (!attributes || !name)
        return nullptr;
    // The table must hold whole pairs up to its terminating null name.
    for (size_t i = 0; attributes[i];) {
        if (equalsIgnoringCase(attributes[i], name))
            return carriesBareValue(attributes, i) ? attributes[i + 2] : attributes[i + 1];
        i += carriesBareValue(attributes, i) ? 4 : 2;
    }
    return nullptr;
}

const char* getStringAttribute(const char* const* attributes, const char* name) {
    return findAttribute(attributes, name);
}

const char* getStringAttribute(const XmlNode* node, const char* name) {
    return findAttribute(attributesOf(node), name);
}

int32_t getIntAttribute(const char* const* attributes, const char* name) {
    const char* s = findAttribute(attributes, name);
    if (!s)
        return 0;
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r')
        ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    // The negative limit is 2147483648 so that INT32_MIN itself can be read. Clamping after each
    // digit keeps the value small enough that the next step cannot overflow; e.g. "-99999999999"
    // gives INT32_MIN and " 12px" gives 12.
    const int64_t limit = negative ? -int64_t{INT32_MIN} : INT32_MAX;
    int64_t value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        value = value * 10 + (*s - '0');
        if (value > limit)
            value = limit;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

int32_t getIntAttribute(const XmlNode* node, const char* name) { return getIntAttribute(attributesOf(node), name); }

int32_t getHexAttribute(const char* const* attributes, const char* name) {
    const char* s = findAttribute(attributes, name);
    if (!s)
        return 0;
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r')
        ++s;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s += 2;
    // Reading stops at the first byte that is not a hex digit; e.g. "FF000000" keeps the bits
    // 0xFF000000, "1FFFFFFFF" saturates to all 32 bits set, and text with no digits gives 0.
    uint64_t value = 0;
    for (;; ++s) {
        int digit;
        if (*s >= '0' && *s <= '9')
            digit = *s - '0';
        else if (*s >= 'a' && *s <= 'f')
            digit = *s - 'a' + 10;
        else if (*s >= 'A' && *s <= 'F')
            digit = *s - 'A' + 10;
        else
            break;
        value = value * 16 + static_cast<uint64_t>(digit);
        if (value > UINT32_MAX)
            value = UINT32_MAX;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

int32_t getHexAttribute(const XmlNode* node, const char* name) { return getHexAttribute(attributesOf(node), name); }

bool getBoolAttribute(const char* const* attributes, const char* name) {
    const char* s = findAttribute(attributes, name);
    if (!s)
        return false;
    if (equalsIgnoringCase(s, "true"))
        return true;
    if (equalsIgnoringCase(s, "false"))
        return false;
    // Any other text goes through the integer reading, which looks the attribute up a second time;
    // e.g. "yes" is false and "2" is true.
    return getIntAttribute(attributes, name) != 0;
}

bool getBoolAttribute(const XmlNode* node, const char* name) { return getBoolAttribute(attributesOf(node), name); }
