#pragma once
// A fixed set of flags, one per parameter, that the audio thread raises and another thread
// collects: wait-free to raise (no lock, no allocation), and each raised flag is collected
// exactly once however many threads collect.
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>

namespace tallowmere {

class AtomicFlagSet {
public:
    explicit AtomicFlagSet(std::int32_t count)
        : count(count > 0 ? count : 0),
          wordCount((this->count + kBits - 1) / kBits),
          words(new std::atomic<std::uint32_t>[wordCount]) {
        for (std::int32_t w = 0; w < wordCount; ++w)
            words[w].store(0, std::memory_order_relaxed);
    }
    AtomicFlagSet(const AtomicFlagSet&) = delete;
    AtomicFlagSet& operator=(const AtomicFlagSet&) = delete;

    // Raises flag i; an index outside the set is ignored.
    void set(std::int32_t i) {
        if (i >= 0 && i < count)
            words[i / kBits].fetch_or(std::uint32_t{1} << (i % kBits), std::memory_order_release);
    }

    void setAll() {
        for (std::int32_t i = 0; i < count; i += kBits) {
            const std::int32_t n = count - i < kBits ? count - i : kBits;
            const std::uint32_t mask = n == kBits ? ~std::uint32_t{0} : (std::uint32_t{1} << n) - 1;
            words[i / kBits].fetch_or(mask, std::memory_order_release);
        }
    }

    // Clears every raised flag and calls visit(i) for each, in index order.
    template <class Visit>
    void drain(Visit&& visit) {
        for (std::int32_t w = 0; w < wordCount; ++w) {
            std::uint32_t bits = words[w].exchange(0, std::memory_order_acquire);
            while (bits) {
                visit(w * kBits + std::countr_zero(bits));
                bits &= bits - 1;
            }
        }
    }

private:
    // 32-bit words stay lock-free on every target, the 32-bit one included.
    static constexpr std::int32_t kBits = 32;
    std::int32_t count;
    std::int32_t wordCount;
    std::unique_ptr<std::atomic<std::uint32_t>[]> words;
};

} // namespace tallowmere
