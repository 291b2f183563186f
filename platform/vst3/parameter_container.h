#pragma once
// The parameters an edit controller describes to its host, each with its current normalised
// value, found by index (host order) or by id. A controller that keeps its parameters elsewhere
// simply leaves the container empty.
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <vector>

namespace tallowmere::vst3 {

class ParameterContainer {
public:
    Steinberg::int32 size() const { return static_cast<Steinberg::int32>(entries.size()); }
    // Adds a parameter whose current value is its default. An id already present is refused.
    bool add(const Steinberg::Vst::ParameterInfo& info);
    void removeAll() { entries.clear(); }

    // Null outside the container or for an unknown id.
    const Steinberg::Vst::ParameterInfo* infoAt(Steinberg::int32 index) const;
    const Steinberg::Vst::ParameterInfo* infoOf(Steinberg::Vst::ParamID id) const;
    // The current normalised value; 0 for an unknown id.
    Steinberg::Vst::ParamValue value(Steinberg::Vst::ParamID id) const;
    // Stores a value clamped to 0..1; false for an unknown id or a value that is not a number.
    bool setValue(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);

private:
    struct Entry {
        Steinberg::Vst::ParameterInfo info;
        Steinberg::Vst::ParamValue value;
    };
    const Entry* find(Steinberg::Vst::ParamID id) const;

    std::vector<Entry> entries;
};

} // namespace tallowmere::vst3
