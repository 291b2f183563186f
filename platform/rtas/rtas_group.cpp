/*
 * Implements the effect types and the plug-in group: a type keeps the settings the group's
 * createEffectTypes gives it and makes processes through its creator, with the type's stem formats
 * applied. The group owns every type handed to AddEffectType. It builds its type list lazily:
 * createEffectTypes runs once, at the first count or lookup of types. The process-wide recursive
 * lock is a function-local static, so it exists from its first use.
 */
#include "platform/rtas/rtas_group.h"

#include "platform/rtas/rtas_process.h"

#include <algorithm>

// Copies every field except typeID and realTime, so a type can take another type's definition and
// keep its own identifier and kind.
void CEffectType::copyTypeDefinition(const CEffectType& source) {
    capabilities = source.capabilities;
    std::copy(std::begin(source.typeSettings), std::end(source.typeSettings), typeSettings);
    kitSetting = source.kitSetting;
    inputStem = source.inputStem;
    outputStem = source.outputStem;
    productID = source.productID;
    names = source.names;
    creator = source.creator;
}

void CEffectType::AddCapability(int32_t capability) {
    if (std::find(capabilities.begin(), capabilities.end(), capability) == capabilities.end())
        capabilities.push_back(capability);
}

int32_t CEffectType::GetCapability(int32_t index) const {
    // Indices outside 0 to count-1, negatives included, answer 0; with two capabilities, index 2
    // gives 0.
    return index >= 0 && index < GetNumCapabilities() ? capabilities[static_cast<std::size_t>(index)] : 0;
}

void CEffectType::SetTypeSettings(int32_t first, int32_t second, int32_t third) {
    typeSettings[0] = first;
    typeSettings[1] = second;
    typeSettings[2] = third;
}

// Only indices 0, 1 and 2 exist; any other index answers 0.
int32_t CEffectType::GetTypeSetting(int32_t index) const { return index >= 0 && index < 3 ? typeSettings[index] : 0; }

void CEffectType::SetStemFormats(RTAS_StemFormat input, RTAS_StemFormat output) {
    inputStem = input;
    outputStem = output;
}

CEffectProcess* CEffectType::CreateProcess() {
    if (!creator)
        return nullptr;
    // An exception from the creator becomes a null result, so none reaches the host.
    try {
        CEffectProcess* process = creator();
        // The stem formats are applied before the process is returned, so its channel count
        // already follows this type.
        if (process)
            process->SetStemFormats(inputStem, outputStem);
        return process;
    } catch (...) {
        return nullptr;
    }
}

void CEffectGroup::DefineManufacturerNamesAndID(const char* names, RTAS_OSType id) {
    manufacturerNames = names ? names : "";
    manufacturerID = id;
}

void CEffectGroup::DefinePlugInNamesAndVersion(const char* names, int32_t v) {
    productNames = names ? names : "";
    version = v;
}

void CEffectGroup::AddEffectType(CEffectType* type) {
    if (type)
        types.emplace_back(type);
}

// Same bounds rule as the type's capabilities, but duplicates are kept here because
// AddGroupCapability does not check for them.
int32_t CEffectGroup::GetGroupCapability(int32_t index) const {
    return index >= 0 && index < GetNumGroupCapabilities() ? capabilities[static_cast<std::size_t>(index)] : 0;
}

void CEffectGroup::ensureTypes() {
    if (typesMade)
        return;
    // The flag is set before createEffectTypes runs, so a throw or a nested count from inside it
    // never starts it again. Types added before a throw stay in the list.
    typesMade = true;
    try {
        createEffectTypes();
    } catch (...) {
        // A group whose types could not all be made offers those it has.
    }
}

int32_t CEffectGroup::GetNumEffectTypes() {
    ensureTypes();
    return static_cast<int32_t>(types.size());
}

// Null for any index outside the list, including when createEffectTypes added nothing.
CEffectType* CEffectGroup::GetEffectType(int32_t index) {
    ensureTypes();
    return index >= 0 && index < static_cast<int32_t>(types.size()) ? types[static_cast<std::size_t>(index)].get()
                                                                    : nullptr;
}

std::recursive_mutex& RTAS_ProcessLock() {
    static std::recursive_mutex lock;
    return lock;
}
