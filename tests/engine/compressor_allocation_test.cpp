// The block process never allocates once the engine is prepared. Counted by replacing the global
// allocation functions for this executable; they count only on a thread that asks them to and
// only while it does, so the other suites of the executable are not affected.
#include "engine/compressor.h"
#include "support/engine_harness.h"
#include "support/random_signal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

thread_local bool tCounting = false;
thread_local long tAllocations = 0;

void* allocate(std::size_t size) {
    if (tCounting)
        ++tAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Counts the allocations of the calling thread while alive.
class AllocationCounter {
public:
    AllocationCounter() {
        tAllocations = 0;
        tCounting = true;
    }
    ~AllocationCounter() { tCounting = false; }
    long count() const { return tAllocations; }
};

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

TEST(EngineAllocation, CounterSeesAnAllocation) {
    AllocationCounter counter;
    auto* p = new int(3);
    delete p;
    EXPECT_EQ(counter.count(), 1);
}

TEST(EngineAllocation, TheBlockProcessNeverAllocatesAfterPreparation) {
    auto e = makeEngine();
    everythingOn(*e);
    e->prepare(4096); // what the constructor sizes anyway
    const std::vector<double> x = randomSignal(3 * 4096, 91);
    std::vector<double> out1(x.size()), out2(x.size());
    std::vector<float> fin(x.begin(), x.end()), fout(x.size());
    double* ins[4] = {const_cast<double*>(x.data()), const_cast<double*>(x.data()), const_cast<double*>(x.data()),
                      const_cast<double*>(x.data())};
    double* outs[2] = {out1.data(), out2.data()};
    float* fins[2] = {fin.data(), fin.data()};
    float* fouts[2] = {fout.data(), fout.data() + 1};

    AllocationCounter counter;
    // Every stage switched on and off again while running, odd block sizes, both precisions,
    // mono and stereo, an external key and every listen mode.
    int listen = 0;
    for (int block : {1, 17, 64, 511, 4096, 0, 333}) {
        for (bool stage : {false, true}) {
            e->oversample = stage;
            e->setClipLimiter(stage, 0.5, 50.0, -1.0, 2.0, 0.3, !stage);
            e->channelBypass[1] = stage;
            e->useExternalKey = stage;
            e->listen = listen++ % kNumListenModes;
            e->processDouble(ins, outs, block, 2, 2);
            e->process(fins, fouts, block, 2, 0);
            e->processDouble(ins, outs, block, 1, 1);
        }
    }
    EXPECT_EQ(counter.count(), 0);
}

TEST(EngineAllocation, ABlockLongerThanPreparedGrowsTheBuffers) {
    auto e = makeEngine(); // prepared for 4096 frames by construction
    std::vector<double> x(5000, 0.25), y(5000);
    double* ins[1] = {x.data()};
    double* outs[1] = {y.data()};
    AllocationCounter counter;
    e->processDouble(ins, outs, 5000, 1, 0);
    EXPECT_GT(counter.count(), 0);
    EXPECT_EQ(e->getBufferFrames(), 5000);
    EXPECT_EQ(y[4999], 0.25);
}

} // namespace
