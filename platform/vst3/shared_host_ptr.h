#pragma once
// A pointer to a host's object (its component handler) that several threads read while the host's
// thread replaces it. Each reader gets a reference of its own, so the object lives while it is
// used; and the host's object is never called, not even addRef or release, while our lock is held:
// the host may answer such a call with a call into us.
#include "pluginterfaces/base/smartpointer.h"

#include <memory>
#include <mutex>
#include <utility>

namespace tallowmere::vst3 {

template <class I>
class SharedHostPtr {
public:
    // The reference to the object replaced is dropped after the lock is released.
    void reset(I* object = nullptr) {
        Hold made = object ? std::make_shared<const Steinberg::IPtr<I>>(object) : nullptr;
        std::lock_guard lock(mutex);
        std::swap(hold, made);
    }

    Steinberg::IPtr<I> get() const {
        Hold now;
        {
            std::lock_guard lock(mutex);
            now = hold;
        }
        return now ? *now : nullptr;
    }

private:
    using Hold = std::shared_ptr<const Steinberg::IPtr<I>>;
    mutable std::mutex mutex;
    Hold hold; // guarded by mutex
};

} // namespace tallowmere::vst3
