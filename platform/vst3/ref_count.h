#pragma once
// Reference counting and interface answers for the objects this layer hands to hosts (and that
// our hosts hand to plug-ins). A host may add and drop references from any thread, so the count
// is atomic; the object that owns a RefCount deletes itself when release() reaches zero.
#include "pluginterfaces/base/funknown.h"

#include <atomic>

namespace tallowmere::vst3 {

class RefCount {
public:
    // New objects start with the one reference their creator holds.
    Steinberg::uint32 addRef() { return count.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The count after this release; 0 means the caller must delete the object.
    Steinberg::uint32 release() { return count.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
    std::atomic<Steinberg::uint32> count{1};
};

// When `iid` names interface I, stores self as an I* in *obj, adds a reference and answers true.
template <class I, class T>
bool answerInterface(T* self, const Steinberg::TUID iid, void** obj) {
    if (!Steinberg::FUnknownPrivate::iidEqual(iid, I::iid))
        return false;
    I* answer = static_cast<I*>(self);
    answer->addRef();
    *obj = answer;
    return true;
}

// A whole queryInterface for an object with the interfaces listed: each of them, and FUnknown
// (through the first, so an object with several bases always gives the same one).
template <class First, class... Rest, class T>
Steinberg::tresult queryInterfaces(T* self, const Steinberg::TUID iid, void** obj) {
    if (!obj)
        return Steinberg::kInvalidArgument;
    *obj = nullptr;
    if (answerInterface<First>(self, iid, obj) || (answerInterface<Rest>(self, iid, obj) || ...))
        return Steinberg::kResultOk;
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)) {
        First* first = self;
        first->addRef();
        *obj = static_cast<Steinberg::FUnknown*>(first);
        return Steinberg::kResultOk;
    }
    return Steinberg::kNoInterface;
}

// A whole release: drops one reference and deletes the object at the last; the count left.
template <class T>
Steinberg::uint32 releaseReference(T* self, RefCount& count) {
    const Steinberg::uint32 remaining = count.release();
    if (remaining == 0)
        delete self;
    return remaining;
}

} // namespace tallowmere::vst3
