#pragma once
// A plug-in interface pointer whose every call is a call of the host into the module
// (tools/host_calls/module_calls.h): `host->setParamNormalized(...)` runs inside an IntoModule for
// the whole expression, so the test host's component handler can tell a callback from inside it.
// The VST3 test hosts take no lock of their own around these calls; tests that need one hold it.
#include "tools/host_calls/module_calls.h"

#include "pluginterfaces/base/smartpointer.h"

#include <utility>

namespace tallowmere::vst3host {

template <class I>
class HostPtr : public Steinberg::IPtr<I> {
public:
    using Steinberg::IPtr<I>::IPtr;
    using Steinberg::IPtr<I>::operator=;
    HostPtr() = default;
    HostPtr(const Steinberg::IPtr<I>& other) : Steinberg::IPtr<I>(other) {}
    HostPtr(Steinberg::IPtr<I>&& other) : Steinberg::IPtr<I>(std::move(other)) {}

    class Call {
    public:
        Call(I* target, bool readsOnly)
            : scope(readsOnly ? "a reading call of its VST3 interfaces" : "a call of its VST3 interfaces", false,
                    readsOnly),
              target(target) {}
        I* operator->() const { return target; }

    private:
        hostcalls::IntoModule scope;
        I* target;
    };

    Call operator->() const { return Call(this->get(), false); }
    // The same pointer for a call that only reads (getParamNormalized, getState and the like),
    // where a plug-in without the host's run loop may deliver what it held back.
    Call reads() const { return Call(this->get(), true); }
};

} // namespace tallowmere::vst3host
