#pragma once
// The parameters of one effect, in the order they were added, found by identifier or index.
#include "platform/aax/aax_parameter.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class AAX_CParameterManager {
public:
    // Takes ownership; a parameter whose identifier is already taken is refused (deleted) and
    // answers false.
    bool AddParameter(AAX_IParameter* parameter);
    void RemoveAllParameters();
    int32_t NumParameters() const { return static_cast<int32_t>(parameters.size()); }
    // Null when there is none.
    AAX_IParameter* GetParameterByID(AAX_CParamID id) const;
    AAX_IParameter* GetParameter(int32_t index) const;
    // -1 when there is none.
    int32_t GetParameterIndex(AAX_CParamID id) const;

private:
    std::vector<std::unique_ptr<AAX_IParameter>> parameters;
    std::unordered_map<std::string, int32_t> indexes;
};

// Posts the data packets that parameters feed to the effect's algorithm. This layer's effects
// read their parameters directly, so marking a packet dirty has nothing to post and succeeds.
class AAX_CPacketDispatcher {
public:
    AAX_Result SetDirty(AAX_CParamID id) { return AAX_SUCCESS; }
};
