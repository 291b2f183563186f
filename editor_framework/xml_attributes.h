#pragma once

// Reading layout attributes from the parser's attribute tables. The layout writes most values
// without quotes (x=0 y=5); the parser hands such a value over as an extra attribute whose name
// is the value text, and these readers put the two back together.

#include <cstdint>

struct XmlNode;

// The value of the attribute called name (letter case ignored), or null when there is none.
// An attribute with an empty value followed by an attribute with an empty value answers the
// latter's name: that is how a bare value arrives.
const char* findAttribute(const char* const* attributes, const char* name);

const char* getStringAttribute(const char* const* attributes, const char* name);
const char* getStringAttribute(const XmlNode* node, const char* name);

// The leading signed decimal number of the value; 0 when missing or not a number. Values beyond
// the 32-bit range saturate.
int32_t getIntAttribute(const char* const* attributes, const char* name);
int32_t getIntAttribute(const XmlNode* node, const char* name);

// The value read as hexadecimal, "0x" allowed; 0 when missing. All 32 bits count, so colours
// such as 0xFF000000 keep their top byte.
int32_t getHexAttribute(const char* const* attributes, const char* name);
int32_t getHexAttribute(const XmlNode* node, const char* name);

// Missing is false; "true" and "false" (letter case ignored) mean what they say; any other text
// is true when its integer reading is not 0.
bool getBoolAttribute(const char* const* attributes, const char* name);
bool getBoolAttribute(const XmlNode* node, const char* name);
