#pragma once
// The pieces of a state document shared by the effect's state readers and writers and the
// build's factory-bank generator: the "parameters" object and what makes a document usable.
// A preset is {"parameters": {...}, "name": "..."}, a bank {"presets": [presets], "ab": [rows]};
// member names of the document are matched without regard to letter case, parameter names
// exactly.
#include <cjson/cJSON.h>

#include <cstdint>
#include <functional>

namespace tallowmere {

// Adds "parameters" to `owner`: one number member per value, named by the parameter's enum
// name, in index order. False when memory ran out (the document is then incomplete).
bool addParameters(cJSON* owner, const float* values, std::int32_t count);

// For each member of `owner`'s "parameters" object (when it is an object) that names one of the
// first `count` parameters exactly and holds a finite number, calls apply(index, value).
// Everything else is skipped: unknown, misspelt or other-case names, the names of the
// registry's later entries ("kNumParams", editor tags), non-numbers and non-finite numbers.
// A document in writer order needs no name search.
void readParameters(const cJSON* owner, std::int32_t count,
                    const std::function<void(std::int32_t index, double value)>& apply);

// The member `name` of an object without regard to letter case; null when absent or when
// `object` is no object.
const cJSON* findMember(const cJSON* object, const char* name);
// The member's text when it is a string, else null.
const char* memberText(const cJSON* object, const char* name);
// The member when it is an array, else null.
const cJSON* memberArray(const cJSON* object, const char* name);

// A document holds something its form can read: a preset a "parameters" object or a "name"
// string, a bank a "presets" or an "ab" array. Anything else changes nothing when loaded.
bool isUsableDocument(const cJSON* document, bool isPreset);

} // namespace tallowmere
