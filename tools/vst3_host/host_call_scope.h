#pragma once
// Which calls of a host into a plug-in are under way on the calling thread. Hosts hold locks
// around their calls into plug-ins, so a plug-in must never call its host back from inside one:
// the component handler of the test hosts (EditRecorder) checks every callback against this.
//
// A HostCallScope marks one call; HostPtr makes every call through a plug-in pointer a marked
// one (`host->setParamNormalized(...)` runs inside a scope for the whole expression). A call that
// only reads (kReads) is where a plug-in without a run loop may deliver what waits, before the
// call does its own work: a callback at the start of the outermost reading call is allowed.
#include "pluginterfaces/base/smartpointer.h"

#include <utility>

namespace tallowmere::vst3host {

class HostCallScope {
public:
    enum Kind { kChanges, kReads };

    explicit HostCallScope(Kind kind = kChanges);
    ~HostCallScope();
    HostCallScope(const HostCallScope&) = delete;
    HostCallScope& operator=(const HostCallScope&) = delete;

    // How many calls into a plug-in the calling thread is inside.
    static int depth();
    // Whether a callback from the plug-in now is one from inside a host call: inside any call
    // but a single reading one.
    static bool callbackWouldReenter();
};

// A plug-in interface pointer whose every call is a marked host call.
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
        Call(I* target, HostCallScope::Kind kind) : scope(kind), target(target) {}
        I* operator->() const { return target; }

    private:
        HostCallScope scope;
        I* target;
    };

    Call operator->() const { return Call(this->get(), HostCallScope::kChanges); }
    // The same pointer for a call that only reads (getParamNormalized, getState and the like).
    Call reads() const { return Call(this->get(), HostCallScope::kReads); }
};

} // namespace tallowmere::vst3host
