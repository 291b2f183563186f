/*
 * Writes and reads the "parameters" object of a state document and decides whether a document has
 * anything to load. Writing names each value by its registry name in index order. Reading walks
 * the members and maps names back to indices, and the member helpers check the JSON type before
 * answering.
 */
#include "core/state_document.h"

#include "core/param_enum.h"
#include "core/param_enum_registry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tallowmere {

bool addParameters(cJSON* owner, const float* values, std::int32_t count) {
    cJSON* parameters = cJSON_AddObjectToObject(owner, "parameters");
    if (!parameters)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        const char* name = paramNameAt(static_cast<std::size_t>(i));
        // A missing name or a failed add stops with false, leaving the members added so far in
        // place.
        if (!name || !cJSON_AddNumberToObject(parameters, name, values[i]))
            return false;
    }
    return true;
}

void readParameters(const cJSON* owner, std::int32_t count,
                    const std::function<void(std::int32_t index, double value)>& apply) {
    const cJSON* parameters = findMember(owner, "parameters");
    if (!cJSON_IsObject(parameters))
        return;
    // Limited so that names are looked up only among positions 0..kNumParams-1.
    count = std::clamp<std::int32_t>(count, 0, kNumParams);
    // Positions 0..count-1 of the registry are the parameters in index order; later entries
    // (kNumParams, the editor tags, kNumPrograms, whose number repeats a parameter's) never are.
    std::int32_t expected = 0;
    // Each accepted member sets expected to the following index, so members in writer order match
    // on the first strcmp. Example: after index 4, a member for index 2 is found by search, and
    // index 3 is expected next. A name given twice reaches apply twice.
    for (const cJSON* member = parameters->child; member; member = member->next) {
        if (!member->string || !cJSON_IsNumber(member) || !std::isfinite(member->valuedouble))
            continue;
        std::int32_t index = -1;
        if (expected < count && std::strcmp(member->string, paramNameAt(static_cast<std::size_t>(expected))) == 0) {
            index = expected;
        } else {
            for (std::int32_t k = 0; k < count; ++k) {
                if (std::strcmp(member->string, paramNameAt(static_cast<std::size_t>(k))) == 0) {
                    index = k;
                    break;
                }
            }
        }
        if (index < 0)
            continue;
        apply(index, member->valuedouble);
        expected = index + 1;
    }
}

const cJSON* findMember(const cJSON* object, const char* name) {
    // cJSON_GetObjectItem compares names without regard to letter case, which is what makes member
    // names case-free.
    return cJSON_IsObject(object) ? cJSON_GetObjectItem(object, name) : nullptr;
}

const char* memberText(const cJSON* object, const char* name) {
    const cJSON* member = findMember(object, name);
    return cJSON_IsString(member) ? member->valuestring : nullptr;
}

const cJSON* memberArray(const cJSON* object, const char* name) {
    const cJSON* member = findMember(object, name);
    return cJSON_IsArray(member) ? member : nullptr;
}

bool isUsableDocument(const cJSON* document, bool isPreset) {
    if (!cJSON_IsObject(document))
        return false;
    if (isPreset)
        return cJSON_IsObject(findMember(document, "parameters")) || memberText(document, "name");
    // Either array alone is enough; "presets" without "ab" still counts.
    return memberArray(document, "presets") || memberArray(document, "ab");
}

} // namespace tallowmere
