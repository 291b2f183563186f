// The 2048-tap stereo convolver against a plain direct-form convolution of the same kernel:
// mean cost per stereo frame, and the mean and worst single call over cycles of 2048 calls
// (the convolver's worst call is the one on which its largest partition computes its block).
#include "engine/fir_convolver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr int kTaps = 2048;
constexpr int kCycle = 2048;

std::vector<double> noise(size_t n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x)
        v = d(rng);
    return x;
}

// y[n] = sum h[k] x[n-k] straight from the definition. Each input is stored twice so that the
// last kTaps inputs are always contiguous, newest first.
class DirectConvolver {
public:
    explicit DirectConvolver(const std::vector<double>& h) : h_(h), ring1_(2 * kTaps), ring2_(2 * kTaps) {}
    void processStereo(double x1, double x2, double* y1, double* y2) {
        pos_ = (pos_ + kTaps - 1) % kTaps;
        ring1_[pos_] = ring1_[pos_ + kTaps] = x1;
        ring2_[pos_] = ring2_[pos_ + kTaps] = x2;
        *y1 = dot(ring1_.data() + pos_);
        *y2 = dot(ring2_.data() + pos_);
    }

private:
    double dot(const double* x) const {
        double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
        for (int k = 0; k < kTaps; k += 4) {
            a0 += h_[k] * x[k];
            a1 += h_[k + 1] * x[k + 1];
            a2 += h_[k + 2] * x[k + 2];
            a3 += h_[k + 3] * x[k + 3];
        }
        return (a0 + a1) + (a2 + a3);
    }
    std::vector<double> h_;
    std::vector<double> ring1_, ring2_;
    int pos_ = 0;
};

struct Fixture {
    std::vector<double> kernel = noise(kTaps, 1);
    std::vector<double> x1 = noise(kCycle, 2), x2 = noise(kCycle, 3);
};

template <class Convolver>
void meanPerFrame(benchmark::State& state, Convolver& conv, const Fixture& f) {
    double y1 = 0, y2 = 0;
    long frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kCycle; ++i) {
            conv.processStereo(f.x1[i], f.x2[i], &y1, &y2);
            benchmark::DoNotOptimize(y1);
            benchmark::DoNotOptimize(y2);
        }
        frames += kCycle;
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    state.counters["ns_per_frame"] = ns / static_cast<double>(frames);
}

// Times each call alone (the clock read adds a few tens of ns to every figure). A cycle of 2048
// calls visits every sample position once; worst_call_ns is the slowest position, each position
// taken at its fastest over all cycles, so that a preemption does not stand for a slow call.
template <class Convolver>
void perCall(benchmark::State& state, Convolver& conv, const Fixture& f) {
    double y1 = 0, y2 = 0, total = 0;
    long calls = 0;
    std::vector<double> fastest(kCycle, 1e300);
    for (auto _ : state) {
        for (int i = 0; i < kCycle; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            conv.processStereo(f.x1[i], f.x2[i], &y1, &y2);
            benchmark::DoNotOptimize(y1);
            benchmark::DoNotOptimize(y2);
            const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
            total += ns;
            fastest[i] = std::min(fastest[i], ns);
        }
        calls += kCycle;
    }
    state.counters["mean_call_ns"] = total / static_cast<double>(calls);
    state.counters["worst_call_ns"] = *std::max_element(fastest.begin(), fastest.end());
}

void BM_FIRConvolverStereo(benchmark::State& state) {
    const Fixture f;
    FIRConvolver conv(kTaps);
    conv.loadKernel(f.kernel.data());
    meanPerFrame(state, conv, f);
}

void BM_DirectConvolutionStereo(benchmark::State& state) {
    const Fixture f;
    DirectConvolver conv(f.kernel);
    meanPerFrame(state, conv, f);
}

void BM_FIRConvolverStereoPerCall(benchmark::State& state) {
    const Fixture f;
    FIRConvolver conv(kTaps);
    conv.loadKernel(f.kernel.data());
    perCall(state, conv, f);
}

void BM_DirectConvolutionStereoPerCall(benchmark::State& state) {
    const Fixture f;
    DirectConvolver conv(f.kernel);
    perCall(state, conv, f);
}

void BM_FIRConvolverLoadKernel(benchmark::State& state) {
    const Fixture f;
    FIRConvolver conv(kTaps);
    for (auto _ : state)
        conv.loadKernel(f.kernel.data());
}

} // namespace

BENCHMARK(BM_FIRConvolverStereo);
BENCHMARK(BM_DirectConvolutionStereo);
BENCHMARK(BM_FIRConvolverStereoPerCall);
BENCHMARK(BM_DirectConvolutionStereoPerCall);
BENCHMARK(BM_FIRConvolverLoadKernel);
