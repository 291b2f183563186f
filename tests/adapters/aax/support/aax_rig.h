#pragma once
// The AAX adapter in process: the describe run into the test host's collection, instances made
// by calling the described procedures directly, and the effect behind an instance.
#include "adapters/aax/aaxwrap_describe.h"
#include "adapters/aax/aaxwrap_parameters.h"
#include "core/plug.h"
#include "tools/aax_host/aax_instance.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace aaxtest {

inline const tallowmere::aaxhost::EffectDescription& describedEffect() {
    static tallowmere::aaxhost::Collection collection;
    static const AAX_Result described = AAXWrap_DescribeEffect(&collection);
    if (described != AAX_SUCCESS || collection.effects.size() != 1)
        throw std::runtime_error("the effect could not be described");
    return collection.effects[0];
}

inline std::unique_ptr<tallowmere::aaxhost::HostInstance> makeInstance(std::size_t component, float rate = 48000.0f) {
    std::string error;
    auto instance = tallowmere::aaxhost::HostInstance::create(describedEffect(), component, rate,
                                                              &tallowmere::aaxhost::directCreate, error);
    if (!instance)
        throw std::runtime_error(error);
    return instance;
}

inline AAXWrap_Parameters& adapterOf(tallowmere::aaxhost::HostInstance& instance) {
    return dynamic_cast<AAXWrap_Parameters&>(instance.parameters());
}

inline Plug& coreOf(tallowmere::aaxhost::HostInstance& instance) { return *adapterOf(instance).getCore(); }

} // namespace aaxtest
