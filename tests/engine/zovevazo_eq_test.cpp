/*
 * Tests the ZOvevazoEQ band: a new band passes audio unchanged, and settings reach the
 * coefficients only through a forced recompute. processDouble returns a countdown of the samples
 * left in a transition, and the tests use it to see when a new design has reached the audio side.
 * The helpers set up a band, copy its coefficients into a buffer sized for every section, and
 * measure a sine's steady peak after block processing. The cases cover steady gain against
 * analogue responses, near-zero gains designed as flat, bypass fades, sample-rate changes,
 * settings that give no finite design, section counts and the editor's getters.
 */
#include "engine/zovevazo_eq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Linear magnitude to decibels, so a factor of 2.0 gives about 6.02 dB; m must be above zero.
double db(double m) { return 20.0 * std::log10(m); }

// Bypass is cleared first so the band actually runs; the default order 2 and q 0.707 match a newly
// built band.
void configure(ZOvevazoEQ& eq, int type, float f, float gain = 0.0f, int order = 2, float q = 0.707f) {
    eq.setBypass(0);
    eq.setType(type);
    eq.setOrder(order);
    eq.setFrequency(f);
    eq.setGain(gain);
    eq.setQ(q);
}

std::vector<double> coefficients(const ZOvevazoEQ& eq) {
    // Five coefficients per section for all kMaxSections; unreported sections stay 0.0, so
    // comparing whole vectors also checks them.
    std::vector<double> c(5 * kMaxSections, 0.0);
    eq.getCoefficients(c.data());
    return c;
}

// Steady amplitude of a sine at f after the band, fed in blocks of the given size.
double sineGain(ZOvevazoEQ& eq, double f, double fs, size_t block) {
    // 20000 samples let the transient die out first; 8820 samples give at least four cycles of the
    // 50 Hz probe at either rate.
    const size_t settle = 20000, measure = 8820;
    std::vector<double> x(settle + measure);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(2.0 * kPi * f * double(i) / fs);
    // The last block is cut short with min, so 28820 samples in blocks of 17 end with a 5-sample
    // call.
    for (size_t at = 0; at < x.size(); at += block)
        eq.processDouble(x.data() + at, uint32_t(std::min(block, x.size() - at)));
    // The input amplitude is 1, so the peak of the measured part is the band's linear gain at f.
    double peak = 0.0;
    for (size_t i = settle; i < x.size(); ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

// With a constant input, the return value is read as the samples left in a coefficient transition:
// 1000 minus the samples processed while one runs, negative when none is under way.
int countdownAfter(ZOvevazoEQ& eq, uint32_t samples) {
    std::vector<double> buffer(samples, 0.5);
    return eq.processDouble(buffer.data(), samples);
}

} // namespace

TEST(ZOvevazoEQ, ConstructedFlatWithDefaultSettings) {
    ZOvevazoEQ eq;
    EXPECT_EQ(eq.getType(), kEQTypeOff);
    EXPECT_EQ(eq.getOrder(), 2);
    EXPECT_EQ(eq.getBypass(), 1);
    EXPECT_EQ(eq.getPassThrough(), 0);
    EXPECT_EQ(eq.getFrequency(), 1000.0f);
    EXPECT_EQ(eq.getGain(), 0.0f);
    EXPECT_EQ(eq.getQ(), 0.707f);
    EXPECT_EQ(eq.getShelfSpread(), 0.5f);
    EXPECT_EQ(eq.getQWarp(), 0.0f);
    EXPECT_EQ(eq.getAuxParam(), 1.0f);
    EXPECT_EQ(eq.getSampleRate(), 44100.0f);
    EXPECT_FALSE(eq.settingsChanged());
    std::vector<double> x = {0.5, -0.25, 1.0}, before = x;
    eq.processDouble(x.data(), 3);
    EXPECT_EQ(x, before);
}

// Steady sine gain through the running band against the textbook analogue response.
TEST(ZOvevazoEQ, ProcessedSineFollowsAnalogueResponse) {
    // For the low-pass case at order 4, there are two sections, each with |H| = q at the corner,
    // so the expected gain is 0.707 squared, about 0.5. At order 3, a first-order section at
    // sqrt(0.5) replaces the second. For the HPF probe at 50 Hz against 200 Hz, s = j0.25, and H =
    // 1/(1 + 1/(qs) + 1/s²) has denominator 1 - 16 - j4/q, about 0.062 or -24 dB.
    struct Case {
        int type, order;
        float f, gain, q;
        double probe, expected;
    } cases[] = {
        {kEQTypeBell, 2, 1000, 6, 1, 1000, std::pow(10.0, 6.0 / 20.0)},
        {kEQTypeBell, 2, 3000, -9, 2, 3000, std::pow(10.0, -9.0 / 20.0)},
        {kEQTypeLPF, 4, 2000, 0, 0.707f, 2000, 0.707f * 0.707f}, // two sections, each |H| = q at the corner
        {kEQTypeHPF, 3, 200, 0, 0.707f, 200, 0.707f * std::sqrt(0.5)},
        {kEQTypeHPF, 2, 200, 0, 0.707f, 50, 1.0 / std::abs(std::complex<double>(1.0 - 16.0, 4.0 / 0.707f))},
    };
    // Odd block sizes put the block edges mid-cycle; the gain must not depend on block size or
    // rate.
    for (double fs : {44100.0, 96000.0}) {
        for (size_t block : {1, 17, 64, 511}) {
            for (const Case& c : cases) {
                ZOvevazoEQ eq;
                eq.setSampleRate(float(fs));
                configure(eq, c.type, c.f, c.gain, c.order, c.q);
                // The setters alone leave the coefficients untouched, so every case forces a
                // design.
                eq.recompute(true);
                EXPECT_NEAR(db(sineGain(eq, c.probe, fs, block)), db(c.expected), 0.15)
                    << "type " << c.type << " fs " << fs << " block " << block;
            }
        }
    }
}

TEST(ZOvevazoEQ, SettersTakeEffectOnlyAtForcedRecompute) {
    ZOvevazoEQ eq;
    configure(eq, kEQTypeBell, 1000, 6, 2, 1);
    eq.recompute(true);
    // 1100 samples run out the first 1000-sample transition, so the later countdowns start fresh.
    countdownAfter(eq, 1100);
    const std::vector<double> designed = coefficients(eq);

    eq.setFrequency(4000);
    eq.setGain(-12);
    eq.recompute(false);
    EXPECT_EQ(coefficients(eq), designed);
    EXPECT_LT(countdownAfter(eq, 64), 0); // nothing new reached the audio side

    eq.recompute(true);
    EXPECT_NE(coefficients(eq), designed);
    // A new design starts a 1000-sample transition, and 64 samples leave 936.
    EXPECT_EQ(countdownAfter(eq, 64), 936);
    countdownAfter(eq, 1000);
    eq.recompute(true); // unchanged settings: no second design
    EXPECT_LT(countdownAfter(eq, 64), 0);
}

// Shelf and bell gains within ±0.01 dB are designed as flat pass-through, while ±0.02 dB are not.
// A low-pass at gain 0 is not flat, because its shape doesn't depend on gain.
TEST(ZOvevazoEQ, TinyGainsDesignAsFlat) {
    struct Case {
        float gain;
        int passThrough;
    } cases[] = {{0.005f, 1}, {0.01f, 1}, {-0.01f, 1}, {0.02f, 0}, {-0.02f, 0}};
    for (int type : {kEQTypeLowShelf, kEQTypeBell, kEQTypeHighShelf})
        for (const Case& c : cases) {
            ZOvevazoEQ eq;
            configure(eq, type, 1000, c.gain);
            eq.recompute(true);
            EXPECT_EQ(eq.getPassThrough(), c.passThrough) << type << " gain " << c.gain;
        }
    ZOvevazoEQ pass;
    configure(pass, kEQTypeLPF, 1000, 0.0f);
    pass.recompute(true);
    EXPECT_EQ(pass.getPassThrough(), 0);
}

TEST(ZOvevazoEQ, BypassFadesOutThenLeavesSamplesUntouched) {
    ZOvevazoEQ eq;
    configure(eq, kEQTypeBell, 1000, 12, 2, 1);
    eq.recompute(true);
    // 2000 samples let the first design finish its transition before bypass is engaged.
    countdownAfter(eq, 2000);
    eq.setBypass(1);
    eq.recompute(true);
    // Pass-through is reported at once, even though the audio still ramps over the next 1000
    // samples.
    EXPECT_EQ(eq.getPassThrough(), 1);
    std::vector<double> fade(1000);
    for (size_t i = 0; i < fade.size(); ++i)
        fade[i] = std::sin(0.14 * double(i));
    const std::vector<double> input = fade;
    EXPECT_EQ(eq.processDouble(fade.data(), 1000), 0);
    EXPECT_NE(fade, input); // still fading during the ramp
    std::vector<double> after = {0.3, std::numeric_limits<double>::quiet_NaN(), -0.7};
    // Once the ramp is over, samples pass bit for bit, so even a NaN comes out as a NaN.
    EXPECT_EQ(eq.processDouble(after.data(), 3), 0);
    EXPECT_EQ(after[0], 0.3);
    EXPECT_TRUE(std::isnan(after[1]));
    EXPECT_EQ(after[2], -0.7);
}

TEST(ZOvevazoEQ, SampleRateChangeRetunesOnlyWhenTheRateDiffers) {
    ZOvevazoEQ eq;
    configure(eq, kEQTypeHPF, 100);
    eq.recompute(true);
    countdownAfter(eq, 1100);

    // A different rate redesigns at once, without recompute: the 100 Hz corner of the second-order
    // high-pass reads q (-3 dB), and a fresh 1000-sample countdown starts.
    eq.setSampleRate(96000.0f);
    EXPECT_NEAR(db(eq.getDigitalMagnitude(100.0f)), db(0.707f), 0.05);
    EXPECT_EQ(countdownAfter(eq, 64), 936);
    countdownAfter(eq, 1000);

    countdownAfter(eq, 64);
    // Silence stays exactly zero, so no filter state carries over; the negative return shows no
    // new transition.
    eq.setSampleRate(96000.0f); // same rate: state cleared, no new design
    std::vector<double> silence(64, 0.0);
    EXPECT_LT(eq.processDouble(silence.data(), 64), 0);
    for (double v : silence)
        EXPECT_EQ(v, 0.0);
}

TEST(ZOvevazoEQ, SettingsWithoutFiniteDesignKeepThePreviousDesign) {
    // Each change yields a non-finite, zero or negative design input; two forced recomputes must
    // then keep the last good coefficients and stay out of pass-through.
    const std::function<void(ZOvevazoEQ&)> changes[] = {
        [](ZOvevazoEQ& e) { e.setFrequency(kNaN); },
        [](ZOvevazoEQ& e) { e.setFrequency(0.0f); },
        [](ZOvevazoEQ& e) { e.setFrequency(-5.0f); },
        [](ZOvevazoEQ& e) { e.setFrequency(kInf); },
        [](ZOvevazoEQ& e) { e.setQ(0.0f); },
        [](ZOvevazoEQ& e) { e.setQ(kNaN); },
        [](ZOvevazoEQ& e) { e.setGain(kInf); },
        [](ZOvevazoEQ& e) { e.setGain(kNaN); },
        [](ZOvevazoEQ& e) { e.setShelfSpread(kNaN); },
        [](ZOvevazoEQ& e) { e.setSampleRate(0.0f); },
        [](ZOvevazoEQ& e) { e.setSampleRate(-48000.0f); },
        [](ZOvevazoEQ& e) { e.setSampleRate(kNaN); },
    };
    int index = 0;
    for (const auto& change : changes) {
        ZOvevazoEQ eq;
        configure(eq, kEQTypeBell, 1000, 6, 2, 1);
        eq.recompute(true);
        const std::vector<double> designed = coefficients(eq);
        change(eq);
        eq.recompute(true);
        eq.recompute(true);
        EXPECT_EQ(coefficients(eq), designed) << "change " << index;
        EXPECT_EQ(eq.getPassThrough(), 0);
        // A usable setting designs again.
        eq.setSampleRate(48000.0f);
        eq.setShelfSpread(0.5f);
        configure(eq, kEQTypeBell, 2000, 6, 2, 1);
        eq.recompute(true);
        EXPECT_NE(coefficients(eq), designed) << "change " << index;
        ++index;
    }
}

// Section k's coefficients start at 5k. Order 3 gives a second-order section and then a
// first-order one. Order 4 gives two identical sections, and order 0 leaves samples unchanged.
TEST(ZOvevazoEQ, PassFilterOrdersGiveSectionCounts) {
    ZOvevazoEQ eq;
    configure(eq, kEQTypeHPF, 150, 0, 3);
    eq.recompute(true);
    std::vector<double> c = coefficients(eq);
    EXPECT_NE(c[3], c[8]); // a second-order section, then the first-order one
    EXPECT_EQ(c[10], 0.0); // nothing beyond two sections is reported
    eq.setOrder(4);
    eq.recompute(true);
    c = coefficients(eq);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c[i], c[5 + i]);
    countdownAfter(eq, 1);
    // The test processes one sample before reading the active section count.
    EXPECT_EQ(eq.getActiveSections(), 2);

    eq.setOrder(0);
    eq.recompute(true);
    countdownAfter(eq, 1);
    std::vector<double> x = {0.1, 0.2, -0.3}, before = x;
    eq.processDouble(x.data(), 3);
    EXPECT_EQ(x, before);
}

// getMagnitude with true answers from the current settings even while bypassed and before any
// recompute: a +6 dB low shelf at 10 Hz gives about 1.995. With false, a bypassed band gives 1.
// Normalised magnitude stays near 0 dB across the band, the prototype phase is zero at the bell's
// centre, and prototypeMagnitude over two designed records gives the bell's gain there.
TEST(ZOvevazoEQ, PrototypeGettersForTheEditor) {
    ZOvevazoEQ eq;
    configure(eq, kEQTypeLowShelf, 1000, 6);
    eq.setBypass(1);
    EXPECT_NEAR(eq.getMagnitude(10.0f, true), std::pow(10.0, 6.0 / 20.0), 0.005);
    EXPECT_EQ(eq.getMagnitude(10.0f, false), 1.0f);

    configure(eq, kEQTypeBell, 1000, 6, 2, 1);
    eq.recompute(true);
    for (float f : {50.0f, 1000.0f, 15000.0f})
        EXPECT_NEAR(db(eq.getNormalisedMagnitude(f)), 0.0, 0.1) << f;
    EXPECT_NEAR(eq.getPrototypePhase(1000.0f), 0.0, 1e-6);
    PrototypeSection record[kMaxSections];
    eq.designPrototype(record);
    EXPECT_NEAR(prototypeMagnitude(1000.0f, record, 2), std::pow(10.0, 6.0 / 20.0), 1e-4);
}
