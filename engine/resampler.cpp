// Four-double vectors pass between the kernel helpers below only inside the AVX functions they are
// inlined into, so GCC's warning that such values are passed differently without AVX does not
// apply (it is given for the whole file, at its end).
#pragma GCC diagnostic ignored "-Wpsabi"

#include "engine/resampler.h"

#include "engine/dsp_math.h"
#include "engine/fast_math.h"
#include "engine/pair_loop.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <stdexcept>
#include <type_traits>
#include <utility>

// Vectors of four doubles through a function-level target, chosen at run time. Not on Windows,
// where GCC cannot keep the stack aligned for spilled 32-byte vectors.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define TALLOWMERE_RESAMPLER_WIDE 1
#else
#define TALLOWMERE_RESAMPLER_WIDE 0
#endif

namespace {

// One wing of the windowed sinc: entry i lies i/density input samples from the centre. Rolloff
// 0.9 puts the cut-off at 0.45 of the lower rate; Kaiser parameter 6.
struct SincTable {
    double density;
    std::vector<double> values;
};

SincTable buildResamplerTable(double density) {
    constexpr double kRolloff = 0.9;
    constexpr double kBeta = 6.0;
    const int length = static_cast<int>(density * 34 * 0.5);
    SincTable t{density, std::vector<double>(static_cast<size_t>(length))};
    for (int i = 0; i < length; ++i) {
        const double x = static_cast<double>(i) / (length - 1);
        const double w = besselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - x * x))) / besselI0(kBeta);
        const double h = std::numbers::pi * i / density;
        t.values[i] = i == 0 ? w * kRolloff : std::sin(h * kRolloff) * w / h;
    }
    return t;
}

// Built by the first converter constructed (a function-local static is initialised exactly once,
// even when engines are constructed on several threads at once) and kept for the process.
const SincTable& resamplerTable(double density) {
    static const SincTable table = buildResamplerTable(density);
    return table;
}

double checkedDensity(double density) {
    if (!(density >= 1.0 && density <= 64.0))
        throw std::invalid_argument("Resampler: table density must be 1 to 64");
    return density;
}

// Halving with the engine's kernel reads from 34 samples before an output to 35 after it.
constexpr int kSplitShift = 34;
constexpr int kSplitMargin = 40;

// New input samples taken per round beyond the minimal buffer.
constexpr int kInputPerRound = 1024;

// Bounds that keep the buffer sizes derived from the factors sane.
double checkedFactor(double factor) {
    if (!(factor >= 1.0 / 64 && factor <= 64.0))
        throw std::invalid_argument("Resampler: factor bounds must be 1/64 to 64");
    return factor;
}

} // namespace

Resampler::Resampler(double minFactor, double maxFactor, int /*count*/, double density)
    : maxFactor_(checkedFactor(maxFactor)) {
    const double lowest = checkedFactor(minFactor);
    const SincTable& shared = resamplerTable(checkedDensity(density));
    tableDensity_ = shared.density;
    wingLength_ = static_cast<int>(shared.values.size());
    table_ = shared.values.data();
    inputHistory_ = static_cast<int>(
        std::max(18.0 * std::max(1.0, 1.0 / lowest) + 10.0, 18.0 * std::max(1.0, 1.0 / maxFactor_) + 10.0));
    // Room for a whole host block of new input beside the kept history and look-ahead, so that a
    // block is converted in one round rather than a round per 92 samples (each round moves the
    // kept samples down to the start of the buffer).
    inputCapacity_ = std::max(2 * inputHistory_ + 10, 256) + kInputPerRound;
    outputCapacity_ = static_cast<int>(inputCapacity_ * maxFactor_ + 2.0);
    // Two outputs side by side read up to 3 samples past the last one the later output needs.
    inputBuf_.assign(static_cast<size_t>(inputCapacity_ + inputHistory_ + 8), 0.0);
    outputBuf_.assign(static_cast<size_t>(outputCapacity_), 0.0);
    if (maxFactor_ >= 2.0) {
        upWhole_ = layOutKernel(2.0, 0.0);
        upHalf_ = layOutKernel(2.0, 0.5);
    }
    downWhole_ = layOutKernel(0.5, 0.0);
    engineShapes_ = engineShapes();
    wide_ = wideVectorsAvailable();
    splitInput_.assign(inputBuf_.size() + 2 * kSplitMargin, 0.0);
    reset();
}

// The taps filter() reads for one output at fraction frac of an input sample, by the same steps
// through the table, each at its offset from the output's input index. The left wing's tap j (at
// -j) and the right wing's tap j + shift (at j + shift) read the same table entry: those pairs are
// folded, and the taps without a partner stay single.
Resampler::Kernel Resampler::layOutKernel(double factor, double frac) const {
    const double reach = tableReach(factor);
    const int stride = static_cast<int>(reach);
    Kernel kernel;
    if (stride < 1)
        return kernel;
    const double gain = std::min(factor, 1.0);
    const int leftStart = static_cast<int>(frac * reach);
    const int rightStart = static_cast<int>((1.0 - frac) * reach);
    // Left taps j = 0 .. leftLast, right taps j = 1 .. rightLast (as filter() steps).
    const int leftLast = leftStart < wingLength_ ? (wingLength_ - 1 - leftStart) / stride : -1;
    const int rightLast = rightStart < wingLength_ - 1 ? (wingLength_ - 2 - rightStart) / stride + 1 : 0;
    const bool folds = (leftStart - rightStart) % stride == 0;
    const int shift = folds ? (leftStart - rightStart) / stride + 1 : 0;
    const auto paired = [&](int leftJ) { return folds && leftJ + shift >= 1 && leftJ + shift <= rightLast; };
    const auto tap = [&](int k) { return gain * table_[k]; };
    int firstPair = -1;
    for (int j = 0; j <= leftLast; ++j) {
        if (!paired(j)) {
            kernel.singles.push_back({-j, Double2{tap(leftStart + j * stride), tap(leftStart + j * stride)}});
            continue;
        }
        if (firstPair < 0)
            firstPair = j;
        kernel.pairTaps.push_back(Double2{tap(leftStart + j * stride), tap(leftStart + j * stride)});
    }
    for (int j = 1; j <= rightLast; ++j)
        if (!folds || j - shift < 0 || j - shift > leftLast || !paired(j - shift))
            kernel.singles.push_back(
                {j, Double2{tap(rightStart + (j - 1) * stride), tap(rightStart + (j - 1) * stride)}});
    if (firstPair >= 0) {
        kernel.lower = -firstPair;
        kernel.upper = firstPair + shift;
    }
    return kernel;
}

void Resampler::reset() {
    std::fill(inputBuf_.begin(), inputBuf_.end(), 0.0);
    std::fill(outputBuf_.begin(), outputBuf_.end(), 0.0);
    // The next output lies inputHistory samples into the buffer, and the filter needs as many
    // again beyond it: both are primed with silence, so the first call already produces
    // factor times its input and the delay is inputHistory from the very first sample.
    inputFill_ = 2 * inputHistory_;
    filterTime_ = inputHistory_;
    pendingOutput_ = 0;
}

int Resampler::deliver(double* output, int capacity) {
    const int n = std::min(std::max(capacity, 0), pendingOutput_);
    if (n == 0)
        return 0;
    std::copy(outputBuf_.begin(), outputBuf_.begin() + n, output);
    std::copy(outputBuf_.begin() + n, outputBuf_.begin() + pendingOutput_, outputBuf_.begin());
    pendingOutput_ -= n;
    return n;
}

int Resampler::process(double factor, const double* input, int inputCount, int* inputUsed, double* output,
                       int outputCapacity) {
    if (!(factor > 0.0) || factor > maxFactor_)
        return -1;
    // The wings step through the table by whole entries (see filter): they must step at all, and
    // must stay within the kept history and look-ahead.
    const int stride = static_cast<int>(tableReach(factor));
    if (stride < 1 || wingLength_ / stride + 2 > inputHistory_)
        return -1;

    int delivered = 0;
    if (pendingOutput_ > 0) {
        delivered = deliver(output, outputCapacity);
        if (pendingOutput_ > 0)
            return delivered;
    }
    for (;;) {
        const int n = std::max(0, std::min(inputCapacity_ - inputFill_, inputCount - *inputUsed));
        const double* const from = input + *inputUsed;
        double* const to = inputBuf_.data() + inputFill_;
        for (int i = 0; i < n; ++i)
            to[i] = finiteOrZero(from[i]);
        inputFill_ += n;
        *inputUsed += n;

        const int count = inputFill_ - 2 * inputHistory_;
        if (count <= 0)
            return delivered;
        pendingOutput_ = filter(factor, count);

        // Drop the input the filter has moved past, keeping inputHistory samples behind it (the
        // filter always moves at least one sample on).
        const int creep = static_cast<int>(filterTime_) - inputHistory_;
        std::copy(inputBuf_.begin() + creep, inputBuf_.begin() + inputFill_, inputBuf_.begin());
        inputFill_ -= creep;
        filterTime_ -= creep;

        if (pendingOutput_ > 0) {
            delivered += deliver(output + delivered, outputCapacity - delivered);
            if (pendingOutput_ > 0)
                return delivered;
        }
    }
}

double Resampler::tableReach(double factor) const {
    return factor >= 1.0 ? tableDensity_ : std::min(tableDensity_, tableDensity_ * factor);
}

// Each output sample sums the input on both sides of its time t, stepping through the table by
// `reach` entries per input sample: the full density at factor >= 1, density*factor below, which
// lowers the sinc's cut-off to the output rate (the gain, the factor, then restores unity gain).
// At factor 2 the output times fall on whole and half input samples, and at 0.5 on whole ones,
// so the taps land exactly on table entries.
int Resampler::filter(double factor, int count) {
    if (!tableReadOnly_ && (factor == 0.5 || (factor == 2.0 && !upWhole_.empty()))) {
        const int produced = filterWithKernels(factor, count);
        if (produced >= 0)
            return produced;
    }
    const double reach = tableReach(factor);
    const int stride = static_cast<int>(reach);
    const double gain = std::min(factor, 1.0);
    const double dt = 1.0 / factor;
    const double end = filterTime_ + count;
    int produced = 0;
    double t = filterTime_;
    for (; t < end; t += dt) {
        const int i = static_cast<int>(t);
        const double frac = t - i;
        const double* x = inputBuf_.data() + i;
        double left = 0.0, right = 0.0;
        for (int k = static_cast<int>(frac * reach), j = 0; k < wingLength_; k += stride, ++j)
            left += table_[k] * x[-j];
        for (int k = static_cast<int>((1.0 - frac) * reach), j = 1; k < wingLength_ - 1; k += stride, ++j)
            right += table_[k] * x[j];
        outputBuf_[produced++] = gain * (left + right);
    }
    filterTime_ = t;
    return produced;
}

namespace {

using tallowmere::fastmath::Double2;
using tallowmere::pairs::highLanes;
using tallowmere::pairs::load;
using tallowmere::pairs::lowLanes;
using tallowmere::pairs::store;

// Calls f(std::integral_constant<int, P>) for P = 0 .. N-1 in order.
template <int N, class F>
[[gnu::always_inline]] inline void forEachIndex(F&& f) {
    [&]<int... P>(std::integer_sequence<int, P...>) __attribute__((always_inline)) {
        (f(std::integral_constant<int, P>{}), ...);
    }
    (std::make_integer_sequence<int, N>{});
}

// The kernels below on a vector of L doubles: L neighbouring outputs at once, each in its own lane
// with the same operations in the same order whatever L is, so every width gives the same bits.

template <class V>
inline constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(double));

template <class V>
[[gnu::always_inline]] inline V splatLanes(double x) {
    V v;
    for (int i = 0; i < kLanes<V>; ++i)
        v[i] = x;
    return v;
}

// Doubling: for input index i, whole = t*x[i] + sum of w[p]*(x[i-1-p] + x[i+1+p]) and half =
// sum of h[p]*(x[i-p] + x[i+1+p]) + u*x[i-16], p = 0 .. 15; the half phase's lower samples are
// the whole phase's of the input before, and the upper ones are shared. Inputs i .. i + L-1 side
// by side; returns how many inputs it did (whole vectors only).
template <class V>
[[gnu::always_inline]] inline int doubleInputs(const double* in, double* out, int count, const Double2* w,
                                               const Double2* h, double centre, double outer) {
    constexpr int L = kLanes<V>;
    int m = 0;
    for (; m + L <= count; m += L) {
        const double* const x = in + m;
        V w0 = splatLanes<V>(centre) * load<V>(x), w1 = splatLanes<V>(0.0);
        V h0 = splatLanes<V>(outer) * load<V>(x - 16), h1 = w1;
        forEachIndex<16>([&](auto p) __attribute__((always_inline)) {
            constexpr int P = decltype(p)::value;
            const V upper = load<V>(x + 1 + P);
            (P % 2 == 0 ? w0 : w1) += splatLanes<V>(w[P][0]) * (load<V>(x - 1 - P) + upper);
            (P % 2 == 0 ? h0 : h1) += splatLanes<V>(h[P][0]) * (load<V>(x - P) + upper);
        });
        const V whole = w0 + w1, half = h0 + h1;
        // Whole and half of each input in turn.
        if constexpr (L == 2) {
            store(out + 2 * m, lowLanes(whole, half));
            store(out + 2 * m + 2, highLanes(whole, half));
        } else {
            store(out + 2 * m, __builtin_shufflevector(whole, half, 0, 4, 1, 5));
            store(out + 2 * m + 4, __builtin_shufflevector(whole, half, 2, 6, 3, 7));
        }
    }
    return m;
}

// Halving: output m is at input index start + 2m: c*x[i] + sum of d[p]*(x[i-1-p] + x[i+1+p]), p =
// 0 .. 31, + e*x[i-33]. Outputs m .. m + L-1 side by side read L neighbours of the even or of the
// odd samples, split apart beforehand. Returns how many outputs it did (whole vectors only).
template <class V>
[[gnu::always_inline]] inline int halveInputs(const double* evens, const double* odds, double* out, int produced,
                                              const Double2* d, double centre, double outer) {
    constexpr int L = kLanes<V>;
    // Input offset o of output m is split entry kSplitShift + o of the even (when even) or the odd
    // samples, counted from m.
    int m = 0;
    for (; m + L <= produced; m += L) {
        const auto at = [&](auto offset) __attribute__((always_inline)) {
            constexpr int J = kSplitShift + decltype(offset)::value;
            return J % 2 == 0 ? load<V>(evens + J / 2 + m) : load<V>(odds + J / 2 + m);
        };
        V a0 = splatLanes<V>(centre) * at(std::integral_constant<int, 0>{});
        V a1 = splatLanes<V>(outer) * at(std::integral_constant<int, -33>{}), a2 = splatLanes<V>(0.0), a3 = a2;
        forEachIndex<32>([&](auto p) __attribute__((always_inline)) {
            constexpr int P = decltype(p)::value;
            V& a = P % 4 == 0 ? a0 : P % 4 == 1 ? a1 : P % 4 == 2 ? a2 : a3;
            a += splatLanes<V>(d[P][0]) *
                 (at(std::integral_constant<int, -1 - P>{}) + at(std::integral_constant<int, 1 + P>{}));
        });
        store(out + m, (a0 + a1) + (a2 + a3));
    }
    return m;
}

#if TALLOWMERE_RESAMPLER_WIDE
using Double4 = double __attribute__((vector_size(32)));

__attribute__((target("avx"))) int doubleInputsWide(const double* in, double* out, int count, const Double2* w,
                                                    const Double2* h, double centre, double outer) {
    return doubleInputs<Double4>(in, out, count, w, h, centre, outer);
}

__attribute__((target("avx"))) int halveInputsWide(const double* evens, const double* odds, double* out, int produced,
                                                   const Double2* d, double centre, double outer) {
    return halveInputs<Double4>(evens, odds, out, produced, d, centre, outer);
}
#endif

} // namespace

bool Resampler::wideVectorsAvailable() {
#if TALLOWMERE_RESAMPLER_WIDE
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

bool Resampler::engineShapes() const {
    const auto shaped = [](const Kernel& k, int lower, int upper, int pairs, std::initializer_list<int> singles) {
        if (k.lower != lower || k.upper != upper || static_cast<int>(k.pairTaps.size()) != pairs ||
            k.singles.size() != singles.size())
            return false;
        return std::equal(singles.begin(), singles.end(), k.singles.begin(),
                          [](int offset, const Single& s) { return s.offset == offset; });
    };
    return shaped(upWhole_, -1, 1, 16, {0}) && shaped(upHalf_, 0, 1, 16, {-16}) &&
           shaped(downWhole_, -1, 1, 32, {0, -33});
}

void Resampler::doubleEngineShapes(int start, int count) {
    const double* const in = inputBuf_.data() + start;
    double* const out = outputBuf_.data();
    const Double2* const w = upWhole_.pairTaps.data();
    const Double2* const h = upHalf_.pairTaps.data();
    const double centre = upWhole_.singles[0].tap[0], outer = upHalf_.singles[0].tap[0];
    int m = 0;
#if TALLOWMERE_RESAMPLER_WIDE
    if (wide_)
        m = doubleInputsWide(in, out, count, w, h, centre, outer);
#endif
    m += doubleInputs<Double2>(in + m, out + 2 * m, count - m, w, h, centre, outer);
    if (m < count) {
        // The last input alone, in both lanes of a pair (which reads one input further).
        double last[4];
        doubleInputs<Double2>(in + m, last, 2, w, h, centre, outer);
        out[2 * m] = last[0];
        out[2 * m + 1] = last[1];
    }
}

void Resampler::halveEngineShapes(int start, int produced) {
    // Even samples from start - kSplitShift on, and the odd ones after them.
    const int pairsNeeded = produced + kSplitShift + 2;
    double* const evens = splitInput_.data();
    double* const odds = evens + splitInput_.size() / 2;
    const double* const from = inputBuf_.data() + start - kSplitShift;
    for (int k = 0; k < pairsNeeded; k += 2) {
        const Double2 a = load(from + 2 * k), b = load(from + 2 * k + 2);
        store(evens + k, lowLanes(a, b));
        store(odds + k, highLanes(a, b));
    }
    const Double2* const d = downWhole_.pairTaps.data();
    const double centre = downWhole_.singles[0].tap[0], outer = downWhole_.singles[1].tap[0];
    double* const out = outputBuf_.data();
    int m = 0;
#if TALLOWMERE_RESAMPLER_WIDE
    if (wide_)
        m = halveInputsWide(evens, odds, out, produced, d, centre, outer);
#endif
    m += halveInputs<Double2>(evens + m, odds + m, out + m, produced - m, d, centre, outer);
    if (m < produced) {
        double last[2];
        halveInputs<Double2>(evens + m, odds + m, last, 2, d, centre, outer);
        out[m] = last[0];
    }
}

// The same outputs at the same times as the table read, from the folded kernels of the engine's
// table. Outputs start on a whole input sample, as they always do at these factors unless another
// factor came between; otherwise, or with another table, the table read serves (-1).
int Resampler::filterWithKernels(double factor, int count) {
    const int start = static_cast<int>(filterTime_);
    if (!engineShapes_ || static_cast<double>(start) != filterTime_)
        return -1;
    if (factor == 2.0) {
        doubleEngineShapes(start, count);
        filterTime_ = start + count;
        return 2 * count;
    }
    const int produced = (count + 1) / 2;
    halveEngineShapes(start, produced);
    filterTime_ = start + 2 * produced;
    return produced;
}
