#pragma once
// A plug-in interface pointer whose every call is a call of the host into the module
// (tools/host_calls/module_calls.h): `host->setParamNormalized(...)` runs inside an IntoModule for
// the whole expression, so the test host's component handler can tell a callback from inside it.
// By default the host takes such callbacks, as most VST3 hosts do, and holds no lock; a host made
// lockedAroundCalls() holds its lock around every call and refuses them, as Ardour does.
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
        Call(I* target, bool locked)
            : scope("a call of its VST3 interfaces", locked,
                    locked ? hostcalls::Reentry::kRefused : hostcalls::Reentry::kTaken),
              target(target) {}
        I* operator->() const { return target; }

    private:
        hostcalls::IntoModule scope;
        I* target;
    };

    Call operator->() const { return Call(this->get(), locked); }

    // From now on every call holds the host's lock, and a callback from inside one is reported.
    HostPtr& lockedAroundCalls() {
        locked = true;
        return *this;
    }

private:
    bool locked = false;
};

} // namespace tallowmere::vst3host
