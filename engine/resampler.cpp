#include "engine/resampler.h"

#include "engine/dsp_math.h"
#include "engine/fast_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <utility>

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
    inputCapacity_ = std::max(2 * inputHistory_ + 10, 256);
    outputCapacity_ = static_cast<int>(inputCapacity_ * maxFactor_ + 2.0);
    // The kernels' padding may read up to 7 samples past the last one a window needs.
    inputBuf_.assign(static_cast<size_t>(inputCapacity_ + inputHistory_ + 8), 0.0);
    outputBuf_.assign(static_cast<size_t>(outputCapacity_), 0.0);
    if (maxFactor_ >= 2.0) {
        upWhole_ = layOutKernel(2.0, 0.0);
        upHalf_ = layOutKernel(2.0, 0.5);
    }
    downWhole_ = layOutKernel(0.5, 0.0);
    reset();
}

// The taps filter() reads for one output at fraction frac of an input sample, by the same steps
// through the table, each at its offset from the output's input index.
Resampler::Kernel Resampler::layOutKernel(double factor, double frac) const {
    const double reach = tableReach(factor);
    const int stride = static_cast<int>(reach);
    Kernel kernel;
    if (stride < 1)
        return kernel;
    const double gain = std::min(factor, 1.0);
    std::vector<std::pair<int, double>> taps;
    for (int k = static_cast<int>(frac * reach), j = 0; k < wingLength_; k += stride, ++j)
        taps.push_back({-j, table_[k]});
    for (int k = static_cast<int>((1.0 - frac) * reach), j = 1; k < wingLength_ - 1; k += stride, ++j)
        taps.push_back({j, table_[k]});
    int first = 0, last = 0;
    for (const auto& tap : taps) {
        first = std::min(first, tap.first);
        last = std::max(last, tap.first);
    }
    const int span = last - first + 1;
    kernel.first = first;
    kernel.taps.assign(static_cast<size_t>((span + 7) / 8 * 8), 0.0);
    for (const auto& [offset, value] : taps)
        kernel.taps[static_cast<size_t>(offset - first)] += gain * value;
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
        for (int i = 0; i < n; ++i)
            inputBuf_[inputFill_ + i] = finiteOrZero(input[*inputUsed + i]);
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
    if (!tableReadOnly_ && (factor == 0.5 || (factor == 2.0 && !upWhole_.taps.empty())))
        return filterWithKernels(factor, count);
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

// sum of taps[m] * x[m] over n taps (a multiple of 8), four pairs of partial sums side by side.
double dotProduct(const double* x, const double* taps, int n) {
    using tallowmere::fastmath::Double2;
    const auto load = [](const double* p) {
        Double2 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    Double2 a = {0.0, 0.0}, b = a, c = a, d = a;
    for (int m = 0; m < n; m += 8) {
        a += load(taps + m) * load(x + m);
        b += load(taps + m + 2) * load(x + m + 2);
        c += load(taps + m + 4) * load(x + m + 4);
        d += load(taps + m + 6) * load(x + m + 6);
    }
    const Double2 sum = (a + b) + (c + d);
    return sum[0] + sum[1];
}

} // namespace

// The same outputs at the same times as the table read, each from its phase's kernel.
int Resampler::filterWithKernels(double factor, int count) {
    const double dt = 1.0 / factor;
    const double end = filterTime_ + count;
    int produced = 0;
    double t = filterTime_;
    for (; t < end; t += dt) {
        const int i = static_cast<int>(t);
        const double frac = t - i;
        const Kernel& kernel = factor == 0.5 ? downWhole_ : (frac == 0.0 ? upWhole_ : upHalf_);
        outputBuf_[produced++] =
            dotProduct(inputBuf_.data() + i + kernel.first, kernel.taps.data(), static_cast<int>(kernel.taps.size()));
    }
    filterTime_ = t;
    return produced;
}
