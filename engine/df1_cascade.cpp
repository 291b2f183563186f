#include "engine/df1_cascade.h"

#include "engine/dsp_math.h"

#include <bit>
#include <climits>
#include <cmath>
#include <complex>
#include <numbers>

namespace {

constexpr BiquadCoeffs kZeroStep{0.0, 0.0, 0.0, 0.0, 0.0};

// Values within two binades of the denormal range would decay into it during the block, and a
// non-finite value would stay in the recursion for good: both become 0.
double flushState(double v) {
    const uint64_t exponent = (std::bit_cast<uint64_t>(v) >> 52) & 0x7FF;
    return (exponent <= 1 || exponent == 0x7FF) ? 0.0 : v;
}

} // namespace

DF1Cascade::DF1Cascade() {
    for (int k = 0; k < kMaxSections; ++k)
        stepCoeffs[k] = kZeroStep;
}

void DF1Cascade::setOrder(int32_t value) {
    storeOrder(value);
    designSectionCount = sectionsForOrder(getOrder());
    recompute(false);
}

void DF1Cascade::resetState() { resetRequested.store(true, std::memory_order_relaxed); }

void DF1Cascade::setFlat(bool immediate) {
    double identity[5 * kMaxSections];
    const BiquadCoeffs sections[kMaxSections]{};
    sectionsToArray(sections, kMaxSections, identity);
    if (immediate) {
        for (BiquadCoeffs& c : designedCoeffs)
            c = kIdentitySection;
        publishDesign(identity, true);
    } else {
        loadCoefficients(identity);
    }
}

void DF1Cascade::loadCoefficients(const double* sections) {
    for (int k = 0; k < designSectionCount; ++k) {
        const double* c = sections + 5 * k;
        designedCoeffs[k] = {c[0], c[1], c[2], c[3], c[4]};
    }
    publishDesign(sections, false);
}

void DF1Cascade::publishDesign(const double* sections, bool immediate) {
    Design& d = designs.writeBuffer();
    for (int k = 0; k < kMaxSections; ++k) {
        const double* c = sections + 5 * k;
        d.sections[k] = {c[0], c[1], c[2], c[3], c[4]};
    }
    d.sectionCount = designSectionCount;
    d.passThrough = getPassThrough();
    d.immediate = immediate;
    designs.publish();
}

void DF1Cascade::getCoefficients(double* out) const { sectionsToArray(designedCoeffs, designSectionCount, out); }

float DF1Cascade::getDigitalMagnitude(float hz) const {
    const double w = 2.0 * std::numbers::pi * hz / getSampleRate();
    const std::complex<double> z1 = std::polar(1.0, w), z2 = std::polar(1.0, 2.0 * w);
    double num = 1.0, den = 1.0;
    for (int k = 0; k < designSectionCount; ++k) {
        const BiquadCoeffs& c = designedCoeffs[k];
        num *= std::norm(c.b0 * z2 + c.b1 * z1 + c.b2);
        den *= std::norm(z2 + c.a1 * z1 + c.a2);
    }
    if (den == 0.0)
        return num == 0.0 ? 1.0f : 0.0f;
    return static_cast<float>(std::sqrt(num / den));
}

void DF1Cascade::getCurrentCoefficients(double* out) const { sectionsToArray(currentCoeffs, kMaxSections, out); }

void DF1Cascade::beginBlock() {
    if (resetRequested.load(std::memory_order_relaxed) && resetRequested.exchange(false, std::memory_order_relaxed))
        for (SectionState& s : sectionState)
            s = SectionState{};
    if (const Design* d = designs.takeNew())
        takeDesign(*d);
}

void DF1Cascade::takeDesign(const Design& design) {
    // Sections that join have stood still since they last ran: their delay values belong to the
    // signal of back then, which would come out as a click. They start from rest.
    for (int k = sectionCount; k < design.sectionCount; ++k)
        sectionState[k] = SectionState{};
    sectionCount = design.sectionCount;
    runPassThrough = design.passThrough;
    if (design.immediate) {
        for (int k = 0; k < kMaxSections; ++k) {
            currentCoeffs[k] = targetCoeffs[k] = design.sections[k];
            stepCoeffs[k] = kZeroStep;
        }
        return;
    }
    // The ramp starts from the coefficients in use now, also in the middle of an earlier ramp.
    constexpr double kStep = 1.0 / kRampLength;
    for (int k = 0; k < sectionCount; ++k) {
        const BiquadCoeffs& to = design.sections[k];
        const BiquadCoeffs& from = currentCoeffs[k];
        targetCoeffs[k] = to;
        stepCoeffs[k] = {(to.b0 - from.b0) * kStep, (to.b1 - from.b1) * kStep, (to.b2 - from.b2) * kStep,
                         (to.a1 - from.a1) * kStep, (to.a2 - from.a2) * kStep};
    }
    rampCountdown = kRampLength;
}

void DF1Cascade::advanceRamp(int32_t start, uint32_t count) {
    if (start < 0)
        return;
    const int64_t left = int64_t(start) - int64_t(count);
    rampCountdown = left < INT32_MIN ? INT32_MIN : int32_t(left);
}

// One section over the whole block. While n (from the countdown at the block start) is >= 0 the
// coefficients are target - n*step, so the sample with n = 0 uses exactly the target; the steady
// form keeps the coefficients in registers with no per-sample test.
template <bool Ramp>
void DF1Cascade::runSection(int k, double* samples, uint32_t count, int32_t start) {
    SectionState& st = sectionState[k];
    double x1 = flushState(st.x1), x2 = flushState(st.x2), y1 = flushState(st.y1), y2 = flushState(st.y2);
    BiquadCoeffs c = currentCoeffs[k];
    const BiquadCoeffs t = targetCoeffs[k];
    const BiquadCoeffs s = stepCoeffs[k];
    int32_t n = start;
    const bool first = k == 0;
    for (uint32_t i = 0; i < count; ++i) {
        if constexpr (Ramp) {
            if (n >= 0) {
                const double nd = n;
                c = {t.b0 - nd * s.b0, t.b1 - nd * s.b1, t.b2 - nd * s.b2, t.a1 - nd * s.a1, t.a2 - nd * s.a2};
                --n;
            }
        }
        // Only the first section can receive a non-finite sample from outside.
        const double x = first ? finiteOrZero(samples[i]) : samples[i];
        // The a1*y1 term last: only it waits on the previous output, which keeps the recursion short.
        const double y = (c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a2 * y2) - c.a1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        samples[i] = y;
    }
    st = {x1, x2, y1, y2};
    if constexpr (Ramp)
        currentCoeffs[k] = c;
}

int32_t DF1Cascade::processDouble(double* samples, uint32_t count) {
    beginBlock();
    if (runPassThrough != 0 && rampCountdown <= 0)
        return rampCountdown;
    const int32_t start = rampCountdown;
    for (int k = 0; k < sectionCount; ++k) {
        if (start >= 0)
            runSection<true>(k, samples, count, start);
        else
            runSection<false>(k, samples, count, start);
    }
    advanceRamp(start, count);
    return rampCountdown;
}

int32_t DF1Cascade::processFloat(float* samples, uint32_t count) {
    beginBlock();
    if ((getBypass() != 0 || runPassThrough != 0) && rampCountdown <= 0)
        return rampCountdown;
    const int32_t start = rampCountdown;
    for (int k = 0; k < sectionCount; ++k) {
        SectionState& st = sectionState[k];
        BiquadCoeffs& c = currentCoeffs[k];
        const BiquadCoeffs& t = targetCoeffs[k];
        const BiquadCoeffs& s = stepCoeffs[k];
        int32_t n = start;
        for (uint32_t i = 0; i < count; ++i) {
            if (n >= 0) {
                const double nd = n;
                c = {t.b0 - nd * s.b0, t.b1 - nd * s.b1, t.b2 - nd * s.b2, t.a1 - nd * s.a1, t.a2 - nd * s.a2};
                --n;
            }
            const double x = finiteOrZero(samples[i]);
            const double y = flushDenormal(c.b0 * x + c.b1 * st.x1 + c.b2 * st.x2 - c.a1 * st.y1 - c.a2 * st.y2);
            st = {x, st.x1, y, st.y1};
            // Biasing the narrowed output keeps float denormals out of the caller's buffer.
            samples[i] = static_cast<float>(static_cast<float>(static_cast<float>(y) + 1e-15) - 1e-15);
        }
    }
    advanceRamp(start, count);
    return rampCountdown;
}
