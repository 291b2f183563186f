/*
 * Keeps the parameters an edit controller describes in host order, each with its current
 * normalised value, and finds them by a linear search on id. Every stored value is held in 0..1:
 * defaults are clamped on add, and later values are clamped on setValue.
 */
#include "platform/vst3/parameter_container.h"

#include <algorithm>
#include <cmath>

namespace tallowmere::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Not-a-number counts as 0.
ParamValue clampUnit(ParamValue v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

} // namespace

bool ParameterContainer::add(const ParameterInfo& info) {
    if (find(info.id))
        return false;
    // The default is clamped too, so a default of 1.5 is stored as 1.0 and a default that is not a
    // number as 0.
    entries.push_back({info, clampUnit(info.defaultNormalizedValue)});
    return true;
}

const ParameterContainer::Entry* ParameterContainer::find(ParamID id) const {
    // Because add refuses an id already present, the first match is the only one.
    auto it = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.info.id == id; });
    return it == entries.end() ? nullptr : &*it;
}

const ParameterInfo* ParameterContainer::infoAt(int32 index) const {
    return index >= 0 && index < size() ? &entries[static_cast<std::size_t>(index)].info : nullptr;
}

const ParameterInfo* ParameterContainer::infoOf(ParamID id) const {
    const Entry* entry = find(id);
    return entry ? &entry->info : nullptr;
}

ParamValue ParameterContainer::value(ParamID id) const {
    const Entry* entry = find(id);
    return entry ? entry->value : 0.0;
}

bool ParameterContainer::setValue(ParamID id, ParamValue newValue) {
    Entry* entry = const_cast<Entry*>(find(id));
    // A value that is not a number is refused here rather than clamped to 0 as clampUnit would do,
    // so the old value stays; -0.2 is stored as 0.
    if (!entry || std::isnan(newValue))
        return false;
    entry->value = clampUnit(newValue);
    return true;
}

} // namespace tallowmere::vst3
