// The module's process call on the host's audio thread allocates nothing, from the very first
// block of a new thread on: allocations are counted on that thread while it processes.
#include "platform/vst3/parameter_changes.h"
#include "tests/adapters/vst3/module/module_session.h"
#include "tests/adapters/vst3/support/audio_block.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Counting replaces the C library's allocator entry points, which sanitizers replace themselves.
#if defined(__GLIBC__) && !TALLOWMERE_SANITIZED
#include <pthread.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {
std::atomic<bool> counting{false};
std::atomic<pthread_t> countedThread{};
std::atomic<int> allocations{0};

void note() {
    if (counting.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), countedThread.load()))
        allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" {
void* malloc(std::size_t size) {
    note();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    note();
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
    note();
    return __libc_realloc(block, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    note();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    note();
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : 12; // ENOMEM
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    note();
    return __libc_memalign(alignment, size);
}
}

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

TEST(ModuleRealtime, ProcessAllocatesNothingOnAFreshAudioThread) {
    for (const bool isDouble : {false, true}) {
        ModuleSession s;
        s.start(48000, 256, isDouble ? kSample64 : kSample32);
        IPtr<tallowmere::vst3::ParameterChanges> changes = owned(new tallowmere::vst3::ParameterChanges);
        AudioBlock block(2, 2, 256, isDouble);
        block.data().inputParameterChanges = changes;
        int counted = -1;
        // A thread of its own, as a host's audio thread is, that has never called the module.
        std::thread audio([&] {
            countedThread = pthread_self();
            allocations = 0;
            counting = true;
            for (int n = 0; n < 50; ++n) {
                changes->clear();
                changes->add(static_cast<ParamID>(n % 97), 0, (n % 5) / 4.0);
                s.processor->process(block.data());
            }
            counting = false;
            counted = allocations;
        });
        audio.join();
        EXPECT_EQ(counted, 0) << (isDouble ? "64-bit" : "32-bit");
    }
}

// A host that hands over more samples than the maximum it set up (they exist) still gets no
// allocation: the effect's buffers hold the set-up maximum only.
TEST(ModuleRealtime, BlocksLongerThanTheMaximumAllocateNothing) {
    for (const bool isDouble : {false, true}) {
        ModuleSession s;
        s.start(48000, 4096, isDouble ? kSample64 : kSample32);
        AudioBlock block(2, 2, 2 * 4096 + 17, isDouble);
        int counted = -1;
        std::thread audio([&] {
            countedThread = pthread_self();
            allocations = 0;
            counting = true;
            for (int n = 0; n < 4; ++n)
                s.processor->process(block.data());
            counting = false;
            counted = allocations;
        });
        audio.join();
        EXPECT_EQ(counted, 0) << (isDouble ? "64-bit" : "32-bit");
        for (int c = 0; c < 2; ++c) {
            EXPECT_NE(block.output(c, 2 * 4096 + 16), AudioBlock::kGuard);
        }
    }
}

} // namespace
#endif
