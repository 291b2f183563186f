/*
 * Tests a cascade of biquad sections that moves its running coefficients toward each newly loaded
 * design over 1000 samples. It checks ramp timing, retargeting in the middle of a ramp, output
 * that does not depend on block size, section counts from the order setter, reset, flat mode,
 * float against double processing, and the design's magnitude. The anonymous-namespace helpers
 * load one section into every slot, read back the running coefficients of one section, compare
 * sections within a tolerance, interpolate between two designs, and feed samples in fixed-size
 * chunks. Because the ramp counts processed samples, the tests choose sample totals so that they
 * land on exact step counts.
 */
#include "engine/df1_cascade.h"
#include "tests/engine/support/random_signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr BiquadCoeffs kLowPass{0.2, 0.4, 0.2, -0.5, 0.3};
constexpr BiquadCoeffs kResonant{1.1, -1.7, 0.8, -1.6, 0.85};

// Loads the same section into every slot.
void load(DF1Cascade& c, const BiquadCoeffs& s) {
    double flat[5 * kMaxSections];
    const BiquadCoeffs sections[kMaxSections] = {s, s, s, s};
    sectionsToArray(sections, kMaxSections, flat);
    c.loadCoefficients(flat);
}

// Reads the running, ramping coefficients rather than the design target. Section k's five values
// start at offset 5*k, in the same b0, b1, b2, a1, a2 order as the struct.
BiquadCoeffs current(const DF1Cascade& c, int k = 0) {
    double out[5 * kMaxSections];
    c.getCurrentCoefficients(out);
    const double* s = out + 5 * k;
    return {s[0], s[1], s[2], s[3], s[4]};
}

void expectSection(const BiquadCoeffs& got, const BiquadCoeffs& want, double tolerance) {
    EXPECT_NEAR(got.b0, want.b0, tolerance);
    EXPECT_NEAR(got.b1, want.b1, tolerance);
    EXPECT_NEAR(got.b2, want.b2, tolerance);
    EXPECT_NEAR(got.a1, want.a1, tolerance);
    EXPECT_NEAR(got.a2, want.a2, tolerance);
}

// Linear interpolation a + t*(b - a) for each coefficient, so t = 0.063 stands for 63 of the 1000
// ramp steps.
BiquadCoeffs mix(const BiquadCoeffs& a, const BiquadCoeffs& b, double t) {
    return {a.b0 + t * (b.b0 - a.b0), a.b1 + t * (b.b1 - a.b1), a.b2 + t * (b.b2 - a.b2), a.a1 + t * (b.a1 - a.a1),
            a.a2 + t * (b.a2 - a.a2)};
}

// Splits samples into chunks of at most block; for example, 936 samples with block 17 gives 55
// full chunks plus one of a single sample. The buffer is filtered in place and reused, so only the
// first chunk sees 0.25, and callers check only coefficients and the countdown.
void run(DF1Cascade& c, int samples, int block = 64) {
    std::vector<double> buffer(block, 0.25);
    while (samples > 0) {
        const int n = std::min(samples, block);
        c.processDouble(buffer.data(), uint32_t(n));
        samples -= n;
    }
}

} // namespace

TEST(DF1Cascade, RampReachesNewDesignAfterExactly1000Samples) {
    DF1Cascade c;
    load(c, kLowPass);
    std::vector<double> block(64, 0.1);
    // The expected return is the countdown after the block, 1000 - 64 = 936, while only 63 steps
    // have moved the coefficients.
    EXPECT_EQ(c.processDouble(block.data(), 64), 936);
    // The first sample ran on the old coefficients; 64 samples in, 63 of the 1000 steps are taken.
    expectSection(current(c), mix(kIdentitySection, kLowPass, 0.063), 1e-12);
    run(c, 936, 17);
    EXPECT_EQ(c.getRampCountdown(), 0);
    // After 1000 samples the countdown reads 0, but only 999 steps have been taken, so the
    // coefficients still differ from the target.
    EXPECT_NE(current(c).a1, kLowPass.a1); // one step short
    run(c, 1);
    const BiquadCoeffs reached = current(c);
    EXPECT_EQ(reached.b0, kLowPass.b0);
    EXPECT_EQ(reached.b1, kLowPass.b1);
    EXPECT_EQ(reached.b2, kLowPass.b2);
    EXPECT_EQ(reached.a1, kLowPass.a1);
    EXPECT_EQ(reached.a2, kLowPass.a2);
    // Exact equality rather than a tolerance: the final step must land exactly on the design, and
    // a countdown of -1 marks the ramp as finished.
    EXPECT_EQ(c.getRampCountdown(), -1);
}

TEST(DF1Cascade, SecondDesignMidRampContinuesFromWhereCoefficientsStood) {
    DF1Cascade c;
    load(c, kLowPass);
    run(c, 300, 17);
    const BiquadCoeffs stood = current(c);
    // The new design arrives at sample 300, with the first ramp about 30 percent done.
    load(c, kResonant);
    run(c, 1);
    expectSection(current(c), stood, 1e-12); // no jump
    // The block that takes up the new design starts a fresh 1000-step ramp from where the
    // coefficients stood; after its first sample nothing has moved and 999 remain.
    EXPECT_EQ(c.getRampCountdown(), 999);
    run(c, 500, 511);
    // One sample plus 500 more gives 500 steps, so the coefficients sit halfway between the old
    // point and the new design.
    expectSection(current(c), mix(stood, kResonant, 0.5), 1e-12);
    run(c, 500, 1);
    // Checked with zero tolerance even when fed one sample at a time: step 1000 must hit the
    // target exactly.
    expectSection(current(c), kResonant, 0.0);
}

TEST(DF1Cascade, OutputDoesNotDependOnBlockSize) {
    const std::vector<double> input = randomSignal(3000, 7);
    std::vector<double> reference;
    // Block 3000 processes each span in a single call. The others split both spans at different
    // points, so every run must give bit-identical output to the first one.
    for (size_t block : {3000, 1, 17, 64, 511}) {
        DF1Cascade c;
        c.setOrder(4);
        load(c, kLowPass);
        std::vector<double> buffer = input;
        auto process = [&](size_t from, size_t to) {
            for (size_t at = from; at < to; at += block)
                c.processDouble(buffer.data() + at, uint32_t(std::min(block, to - at)));
        };
        process(0, 700);
        // The second load lands at sample 700, in the middle of the first ramp, and must also be
        // applied at the same sample whatever the block size.
        load(c, kResonant); // a second design in the middle of the first ramp
        process(700, buffer.size());
        if (reference.empty())
            reference = buffer;
        else
            EXPECT_EQ(buffer, reference) << "block " << block;
    }
}

TEST(DF1Cascade, SectionCountFollowsTheNextDesign) {
    DF1Cascade c;
    EXPECT_EQ(c.getActiveSections(), 1);
    // Order 7 later yields 4 active sections, so the section count is the order halved and rounded
    // up.
    c.setOrder(7);
    run(c, 1);
    EXPECT_EQ(c.getActiveSections(), 1); // a setter alone changes nothing that runs
    load(c, kLowPass);
    run(c, 1);
    EXPECT_EQ(c.getActiveSections(), 4);
    c.setOrder(0);
    load(c, kLowPass);
    std::vector<double> buffer = randomSignal(32, 7), before = buffer;
    c.processDouble(buffer.data(), 32);
    // With order 0, the signal passes through unchanged.
    EXPECT_EQ(buffer, before); // no sections: the signal passes unchanged
    c.setOrder(-3);
    // setOrder clamps its argument: -3 becomes 0 and 40 becomes 8.
    EXPECT_EQ(c.getOrder(), 0);
    c.setOrder(40);
    EXPECT_EQ(c.getOrder(), 8);
}

TEST(DF1Cascade, ASectionThatRejoinsCarriesNoOldSignal) {
    // Four sections over a loud signal, two over a quiet one, four again: the two that rejoin
    // filter the quiet signal, not what they last held of the loud one.
    DF1Cascade c;
    // Order 8 gives four sections and order 4 gives two, matching the counts in the comment above.
    c.setOrder(8);
    load(c, kLowPass);
    std::vector<double> loud = randomSignal(3000, 8);
    c.processDouble(loud.data(), uint32_t(loud.size()));
    c.setOrder(4);
    load(c, kLowPass);
    std::vector<double> quiet = randomSignal(6000, 9);
    for (double& v : quiet)
        v *= 0.001;
    // Only the first half of quiet is processed with two sections; the second half tests the
    // rejoined sections.
    c.processDouble(quiet.data(), 3000);
    c.setOrder(8);
    load(c, kLowPass);
    for (size_t at = 3000; at < quiet.size(); at += 17)
        c.processDouble(quiet.data() + at, uint32_t(std::min<size_t>(17, quiet.size() - at)));
    // Order 8 again gives four active sections.
    EXPECT_EQ(c.getActiveSections(), 4);
    // Unity gain at DC and a mild peak: the quiet signal stays within a few times its size.
    for (size_t i = 3000; i < quiet.size(); ++i)
        ASSERT_LE(std::fabs(quiet[i]), 0.005) << i;
}

TEST(DF1Cascade, NonFiniteInputDoesNotLatch) {
    DF1Cascade c;
    c.setOrder(4);
    load(c, kResonant);
    std::vector<double> buffer = randomSignal(512, 7);
    // One NaN and two infinities, spread across a single block.
    buffer[100] = std::numeric_limits<double>::quiet_NaN();
    buffer[200] = std::numeric_limits<double>::infinity();
    buffer[300] = -std::numeric_limits<double>::infinity();
    c.processDouble(buffer.data(), 512);
    for (double v : buffer)
        ASSERT_TRUE(std::isfinite(v));
    // A later block must also stay finite, so a bad value must not remain in the filter's state.
    std::vector<double> next = randomSignal(64, 7);
    c.processDouble(next.data(), 64);
    for (double v : next)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(DF1Cascade, ResetClearsStateAtTheNextBlock) {
    DF1Cascade c;
    load(c, kResonant);
    run(c, 2000);
    // The silence that follows must come out as exact zeros, with no tail from the 2000 samples
    // processed before the reset.
    c.resetState();
    std::vector<double> silence(17, 0.0);
    c.processDouble(silence.data(), 17);
    for (double v : silence)
        EXPECT_EQ(v, 0.0);
}

TEST(DF1Cascade, ImmediateFlatJumpsToIdentity) {
    DF1Cascade c;
    load(c, kResonant);
    run(c, 1500);
    c.setFlat(true);
    std::vector<double> buffer = randomSignal(64, 7), before = buffer;
    // With flat set, the signal comes out unchanged straight away, without a 1000-sample ramp back
    // from the resonant design.
    c.processDouble(buffer.data(), 64);
    EXPECT_EQ(buffer, before);
    double designed[5];
    c.getCoefficients(designed);
    // The design reads back as the identity section: b0 = 1 and a1 = 0.
    EXPECT_EQ(designed[0], 1.0);
    EXPECT_EQ(designed[3], 0.0);
}

TEST(DF1Cascade, FloatPathMatchesDoublePath) {
    DF1Cascade d, f;
    d.setBypass(0);
    f.setBypass(0);
    load(d, kLowPass);
    load(f, kLowPass);
    const std::vector<double> input = randomSignal(1500, 7);
    std::vector<double> dbuf = input;
    std::vector<float> fbuf(input.begin(), input.end());
    for (size_t at = 0; at < input.size(); at += 511) {
        const uint32_t n = uint32_t(std::min<size_t>(511, input.size() - at));
        d.processDouble(dbuf.data() + at, n);
        f.processFloat(fbuf.data() + at, n);
    }
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(fbuf[i], dbuf[i], 1e-6) << i;
}

TEST(DF1Cascade, DigitalMagnitudeOfTheDesign) {
    DF1Cascade c;
    load(c, kLowPass);
    // DC gain (b0+b1+b2)/(1+a1+a2) and Nyquist gain (b0-b1+b2)/(1-a1+a2), worked by hand.
    EXPECT_NEAR(c.getDigitalMagnitude(0.0f), 0.8 / 0.8, 1e-6);
    // For kLowPass, (0.2 - 0.4 + 0.2) is 0 and (0.2 + 0.4 + 0.2)/(1 - 0.5 + 0.3) is 1. 22050 Hz is
    // Nyquist only at a 44.1 kHz rate.
    EXPECT_NEAR(c.getDigitalMagnitude(22050.0f), 0.0, 1e-6);
}
