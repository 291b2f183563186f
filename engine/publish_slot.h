#pragma once
// Hands a set of values that change together (filter coefficients, a kernel, ramp targets) from
// one writer thread to one reader thread (the audio thread) without locks or allocation. The
// reader always sees a whole set, never a half-written one, and always the newest published.
//
// Three preallocated copies rotate: the writer fills its private copy and swaps it with the
// shared middle one; the reader, when the middle one is fresh, swaps it with its own.
#include <atomic>

template <class T>
class PublishSlot {
public:
    PublishSlot() = default;
    explicit PublishSlot(const T& initial) {
        for (T& b : buffers_)
            b = initial;
    }
    PublishSlot(const PublishSlot&) = delete;
    PublishSlot& operator=(const PublishSlot&) = delete;

    // Writer side. The copy returned holds stale contents: fill it completely before publish().
    T& writeBuffer() { return buffers_[writeIndex_]; }
    void publish() {
        const unsigned previous = shared_.exchange(writeIndex_ | kFresh, std::memory_order_acq_rel);
        writeIndex_ = previous & kIndexMask;
    }
    void publish(const T& value) {
        writeBuffer() = value;
        publish();
    }

    // Reader side. Returns the newest set when one was published since the last call, else null.
    const T* takeNew() {
        if (!(shared_.load(std::memory_order_acquire) & kFresh))
            return nullptr;
        const unsigned previous = shared_.exchange(readIndex_, std::memory_order_acq_rel);
        readIndex_ = previous & kIndexMask;
        return &buffers_[readIndex_];
    }
    // The set the reader took last (the initial one until something was published).
    const T& current() const { return buffers_[readIndex_]; }

private:
    static constexpr unsigned kIndexMask = 3u;
    static constexpr unsigned kFresh = 4u;
    T buffers_[3]{};
    unsigned writeIndex_ = 0;
    unsigned readIndex_ = 1;
    std::atomic<unsigned> shared_{2};
};
