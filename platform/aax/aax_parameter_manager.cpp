/*
 * Owns parameters in a vector and maps each identifier to its vector position; lookups by
 * identifier pass through the map, then the vector.
 */
#include "platform/aax/aax_parameter_manager.h"

bool AAX_CParameterManager::AddParameter(AAX_IParameter* parameter) {
    std::unique_ptr<AAX_IParameter> owned(parameter);
    if (!owned)
        return false;
    // The index is the count before the push, so the first parameter gets 0; a refused one is
    // deleted by owned on return.
    const auto [where, added] = indexes.emplace(owned->Identifier(), NumParameters());
    if (!added)
        return false;
    parameters.push_back(std::move(owned));
    return true;
}

void AAX_CParameterManager::RemoveAllParameters() {
    indexes.clear();
    parameters.clear();
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) const {
    return GetParameter(GetParameterIndex(id));
}

AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) const {
    return index >= 0 && index < NumParameters() ? parameters[static_cast<std::size_t>(index)].get() : nullptr;
}

int32_t AAX_CParameterManager::GetParameterIndex(AAX_CParamID id) const {
    if (!id)
        return -1;
    const auto found = indexes.find(id);
    return found == indexes.end() ? -1 : found->second;
}
