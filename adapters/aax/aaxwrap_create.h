#pragma once
// The create procedures the description hands the host (one per object kind): a new object as the
// interface the host asked for, or null when it cannot be made. No exception crosses into the host.

template <class Object, class Interface>
void* AAXWrap_Create() noexcept {
    try {
        Interface* made = new Object; // the interface's address, which differs from the object's
        return made;
    } catch (...) {
        return nullptr;
    }
}
