/*
 * Tests the EQ design path at three levels: analogue prototype sections from buildPrototype, read
 * back through prototypeMagnitude and prototypePhase; digital biquad cascades from designBand; and
 * the MagnitudeFit optimiser. The helpers in the anonymous namespace are independent references.
 * analogue() gives the s-domain response, digital() evaluates a BiquadCoeffs cascade on the unit
 * circle, and largestPoleRadius() measures stability from a1 and a2. Designed sections are
 * compared in dB with the analogue curves. A full ZOvevazoEQ is then swept over rates, types,
 * orders, corners and gains, and each section it returns must be finite with its poles inside the
 * unit circle.
 */
#include "engine/filter_design.h"
#include "engine/magnitude_fit.h"
#include "engine/zovevazo_eq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using cd = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// Textbook analogue responses, written out here independently of the design code.
cd analogue(int type, double f0, double gainDb, double q, double f) {
    // Normalises frequency so the corner sits at s = j; for example, f = 2·f0 gives s = 2j.
    const cd s(0.0, f / f0);
    // A is the square root of the linear gain. At s = j the bell reduces to (jA/q)/(j/(Aq)) = A²,
    // so 12 dB gives A ≈ 1.995 and a peak of about 3.981.
    const double A = std::pow(10.0, gainDb / 40.0);
    const cd den = s * s + s / q + 1.0;
    switch (type) {
    case kEQTypeHPF:
        return s * s / den;
    case kEQTypeLPF:
        return 1.0 / den;
    case kEQTypeBell:
        return (s * s + s * A / q + 1.0) / (s * s + s / (A * q) + 1.0);
    case kEQTypeNotch:
        return (s * s + 1.0) / den;
    case kEQTypeBandPass:
        // At s = j the term s/q/den equals 1, so the band-pass peaks at A², the full linear gain.
        return A * A * s / q / den;
    case kEQTypeAllPass:
        // The numerator mirrors the denominator, so |H| is 1 at every frequency.
        return (s * s - s / q + 1.0) / den;
    default:
        // Types without a case here get a flat response of 1.
        return 1.0;
    }
}

// Magnitude of a cascade of digital sections at f.
double digital(const BiquadCoeffs* sections, int count, double f, double fs) {
    // z holds e^{-jω}, that is z^-1, so each section below is b0 + b1·z^-1 + b2·z^-2 over 1 +
    // a1·z^-1 + a2·z^-2, with a0 taken as 1.
    const cd z = std::polar(1.0, -2.0 * kPi * f / fs); // z^-1
    cd h = 1.0;
    for (int k = 0; k < count; ++k) {
        const BiquadCoeffs& c = sections[k];
        h *= (c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z);
    }
    return std::abs(h);
}

double db(double m) { return 20.0 * std::log10(m); }

double largestPoleRadius(double a1, double a2) {
    // Finds the roots of z² + a1·z + a2. The complex square root covers both real and complex pole
    // pairs; for a1 = −1.6 and a2 = 0.75 the discriminant is −0.44 and both poles have radius
    // √0.75 ≈ 0.866.
    const cd root = std::sqrt(cd(a1 * a1 - 4.0 * a2));
    return std::max(std::abs((-a1 + root) / 2.0), std::abs((-a1 - root) / 2.0));
}

// Returns an unbypassed band. Frequency, gain and q are narrowed to float, so NaN and infinity
// reach the design unchanged.
BandSettings band(int type, double f, double gain = 0.0, double q = 0.707, int order = 2) {
    BandSettings s;
    s.type = type;
    s.order = order;
    s.bypass = 0;
    s.frequency = float(f);
    s.gain = float(gain);
    s.q = float(q);
    return s;
}

} // namespace

TEST(Prototype, BellPeakAndShelfInverse) {
    PrototypeSection r[kMaxSections];
    buildPrototype(r, 0, kEQTypeBell, 1000.0f, 12.0f, 1.0f, 0.5f, 0.0f, 2);
    // 12 dB at the centre is 10^(12/20) ≈ 3.981 in linear magnitude.
    EXPECT_NEAR(prototypeMagnitude(1000.0f, r, 2), 3.981, 0.001);

    // Boosting and cutting a shelf by the same dB must give reciprocal magnitudes, so their
    // product is 1 at every frequency tested.
    for (int type : {kEQTypeLowShelf, kEQTypeHighShelf}) {
        PrototypeSection up[kMaxSections], down[kMaxSections];
        buildPrototype(up, 0, type, 1000.0f, 6.0f, 0.707f, 0.5f, 0.0f, 2);
        buildPrototype(down, 0, type, 1000.0f, -6.0f, 0.707f, 0.5f, 0.0f, 2);
        for (float f : {10.0f, 200.0f, 1000.0f, 3000.0f, 20000.0f})
            EXPECT_NEAR(prototypeMagnitude(f, up, 2) * prototypeMagnitude(f, down, 2), 1.0, 1e-6) << type << " " << f;
        // The shelf reaches its gain at its far end and 1 at the other.
        const float low = prototypeMagnitude(1.0f, up, 2), high = prototypeMagnitude(1e6f, up, 2);
        // 10^(6/20) ≈ 1.995. The far end is 1 Hz for the low shelf and 1 MHz for the high shelf.
        EXPECT_NEAR(type == kEQTypeLowShelf ? low : high, std::pow(10.0, 6.0 / 20.0), 1e-4);
        EXPECT_NEAR(type == kEQTypeLowShelf ? high : low, 1.0, 1e-4);
    }
}

TEST(Prototype, MatchesTextbookResponses) {
    struct Case {
        int type;
        double gain, q;
    } cases[] = {{kEQTypeHPF, 0, 0.707}, {kEQTypeLPF, 0, 2.0},      {kEQTypeBell, -9, 0.5},
                 {kEQTypeNotch, 0, 3.0}, {kEQTypeBandPass, 6, 1.5}, {kEQTypeAllPass, 0, 0.9}};
    for (const Case& c : cases) {
        PrototypeSection r[kMaxSections];
        // q is passed as float both here and to analogue(), so prototype and reference use the
        // same rounded q.
        buildPrototype(r, 0, c.type, 800.0f, float(c.gain), float(c.q), 0.5f, 0.0f, 2);
        for (double f : {30.0, 400.0, 790.0, 1500.0, 12000.0})
            EXPECT_NEAR(prototypeMagnitude(float(f), r, 2), std::abs(analogue(c.type, 800, c.gain, float(c.q), f)),
                        2e-5)
                << c.type << " at " << f;
    }
    // Odd order: second-order sections followed by one first-order section; pass-band gain spread
    // over the second-order sections.
    PrototypeSection r[kMaxSections];
    // Order 5 becomes two second-order sections and one first-order section s/(s+1), with a −6 dB
    // pass-band gain.
    buildPrototype(r, 0, kEQTypeHPF, 500.0f, -6.0f, 0.707f, 0.5f, 0.0f, 5);
    for (double f : {100.0, 500.0, 4000.0}) {
        const cd s(0.0, f / 500.0);
        // The expected value is the gain 10^(−6/20) times the squared second-order high-pass
        // magnitude times |s/(s+1)|.
        const double expect = std::pow(10.0, -6.0 / 20.0) *
                              std::pow(std::abs(analogue(kEQTypeHPF, 500, 0, 0.707f, f)), 2) * std::abs(s / (s + 1.0));
        EXPECT_NEAR(prototypeMagnitude(float(f), r, 5), expect, 1e-5) << f;
    }
}

TEST(Prototype, FlatRecords) {
    // With 1 as the second argument, every type 0 to 8 must give sections whose magnitude is
    // exactly 1.
    for (int type = 0; type <= 8; ++type) {
        PrototypeSection r[kMaxSections];
        buildPrototype(r, 1, type, 1000.0f, 12.0f, 2.0f, 0.5f, 0.0f, 4);
        for (float f : {20.0f, 1000.0f, 20000.0f})
            EXPECT_EQ(prototypeMagnitude(f, r, 4), 1.0f) << type;
    }
    // Zero-initialised sections also read as exactly flat, both for a count of 8 and for a count
    // of 0.
    const PrototypeSection zeros[kMaxSections]{};
    EXPECT_EQ(prototypeMagnitude(100.0f, zeros, 8), 1.0f);
    EXPECT_EQ(prototypeMagnitude(100.0f, zeros, 0), 1.0f);
}

TEST(Prototype, PhaseAtCorner) {
    PrototypeSection r[kMaxSections];
    buildPrototype(r, 0, kEQTypeLPF, 1000.0f, 0.0f, 0.707f, 0.5f, 0.0f, 1);
    // A first-order low-pass 1/(s+1) at s = j has phase −π/4.
    EXPECT_NEAR(prototypePhase(1000.0f, r, 1), -kPi / 4, 1e-6);
    buildPrototype(r, 0, kEQTypeBell, 1000.0f, 6.0f, 1.0f, 0.5f, 0.0f, 2);
    // At its centre the bell's response is the real value A², so its phase is 0.
    EXPECT_NEAR(prototypePhase(1000.0f, r, 2), 0.0, 1e-6);
}

TEST(ConvertQ, IdentitiesAndClosedForm) {
    for (double a : {0.1, 0.5, 2.0, 8.0}) {
        // With c = 1 the result is q unchanged for any a.
        EXPECT_NEAR(convertQ(a, 1.3, 1.0), 1.3, 1e-12) << a;
        for (double c : {0.5, 2.0}) {
            // A folds a cut into the matching boost, so a and 1/a give the same result. For
            // example, a = 2 and c = 0.5 give (2⁴ − 1)/(2² − 1) = 5, so the expected value is
            // 1.3·√5 ≈ 2.907.
            const double A = std::max(a, 1.0 / a);
            EXPECT_NEAR(convertQ(a, 1.3, c), 1.3 * std::sqrt((std::pow(A, 2.0 / c) - 1.0) / (A * A - 1.0)), 1e-9);
        }
    }
    // At a = 1 the closed form would be 0/0; q must come back exactly.
    EXPECT_EQ(convertQ(1.0, 0.8, 3.0), 0.8);
}

TEST(DesignBand, BellFollowsPrototypeUpToNyquist) {
    MagnitudeFit fit;
    BiquadCoeffs s[kMaxSections];
    // designBand returns the number of sections it wrote; a second-order bell takes one.
    ASSERT_EQ(designBand(band(kEQTypeBell, 1000, 6, 1), 44100, fit, s), 1);
    // Sweeps 20 Hz to 22 kHz in 2 % steps. The bell must stay within 0.1 dB of the analogue curve
    // right up to the top of the 22.05 kHz band.
    for (double f = 20; f <= 22000; f *= 1.02)
        EXPECT_NEAR(db(digital(s, 1, f, 44100)), db(std::abs(analogue(kEQTypeBell, 1000, 6, 1, f))), 0.1) << f;
}

TEST(DesignBand, LowPassKeepsTopEnd) {
    MagnitudeFit fit;
    BiquadCoeffs s[kMaxSections];
    ASSERT_EQ(designBand(band(kEQTypeLPF, 10000), 44100, fit, s), 1);
    for (double f = 20; f <= 22000; f *= 1.02)
        EXPECT_NEAR(db(digital(s, 1, f, 44100)), db(std::abs(analogue(kEQTypeLPF, 10000, 0, 0.707f, f))), 1.0) << f;
    // The analogue low-pass at 22 kHz is |1/(1 − 4.84 + j·2.2/0.707)| ≈ 0.20, about −13.9 dB, and
    // the digital section must land near that.
    EXPECT_NEAR(db(digital(s, 1, 22000, 44100)), -13.0, 1.0);
}

TEST(DesignBand, PassFilterSections) {
    MagnitudeFit fit;
    BiquadCoeffs s[kMaxSections];
    // A third-order high-pass becomes two sections that differ, one second-order and one
    // first-order.
    ASSERT_EQ(designBand(band(kEQTypeHPF, 200, 0, 0.707, 3), 44100, fit, s), 2);
    EXPECT_NE(s[0].b0, s[1].b0);
    // The cascade follows the third-order prototype around and above the corner.
    for (double f : {100.0, 200.0, 1000.0, 10000.0}) {
        const cd x(0.0, f / 200.0);
        // The expected third-order magnitude is the second-order high-pass times x/(x+1).
        const double expect = std::abs(analogue(kEQTypeHPF, 200, 0, 0.707f, f) * x / (x + 1.0));
        EXPECT_NEAR(db(digital(s, 2, f, 44100)), db(expect), 0.5) << f;
    }
    // An even order uses identical sections, compared here for exact equality.
    ASSERT_EQ(designBand(band(kEQTypeLPF, 3000, 0, 0.707, 4), 44100, fit, s), 2);
    EXPECT_EQ(s[0].b0, s[1].b0);
    EXPECT_EQ(s[0].a1, s[1].a1);
    EXPECT_EQ(s[0].a2, s[1].a2);
    // Order 0 yields no sections.
    EXPECT_EQ(designBand(band(kEQTypeHPF, 200, 0, 0.707, 0), 44100, fit, s), 0);
}

TEST(DesignBand, AllPassAndBandPass) {
    MagnitudeFit fit;
    BiquadCoeffs s[kMaxSections];
    ASSERT_EQ(designBand(band(kEQTypeAllPass, 2000, 0, 0.8), 48000, fit, s), 1);
    for (double f : {20.0, 2000.0, 23000.0})
        EXPECT_NEAR(digital(s, 1, f, 48000), 1.0, 1e-9);
    ASSERT_EQ(designBand(band(kEQTypeBandPass, 2000, 6, 2), 48000, fit, s), 1);
    for (double f : {500.0, 1500.0, 2000.0, 3000.0, 8000.0})
        EXPECT_NEAR(db(digital(s, 1, f, 48000)), db(std::abs(analogue(kEQTypeBandPass, 2000, 6, 2, f))), 1.0) << f;
}

TEST(DesignBand, SettingsWithoutFiniteDesignAreRefused) {
    // Refused inputs include a frequency, q or sample rate that is zero, negative or not finite, a
    // non-finite gain, and a finite gain of 1e30 dB, which has no finite linear value. Each must
    // return −1 for all three types.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        double f, gain, q, fs;
    } cases[] = {{nan, 6, 1, 44100},    {0, 6, 1, 44100},      {-100, 6, 1, 44100},   {inf, 6, 1, 44100},
                 {1000, nan, 1, 44100}, {1000, inf, 1, 44100}, {1000, 6, nan, 44100}, {1000, 6, 0, 44100},
                 {1000, 6, -1, 44100},  {1000, 6, 1, 0},       {1000, 6, 1, -44100},  {1000, 6, 1, nan},
                 {1000, 1e30, 1, 44100}};
    MagnitudeFit fit;
    for (const Case& c : cases) {
        for (int type : {kEQTypeBell, kEQTypeLowShelf, kEQTypeLPF}) {
            BiquadCoeffs s[kMaxSections];
            EXPECT_EQ(designBand(band(type, c.f, c.gain, c.q), c.fs, fit, s), -1)
                << type << " f " << c.f << " gain " << c.gain << " q " << c.q << " fs " << c.fs;
        }
    }
}

TEST(DesignBand, CornersAtAndAboveNyquistDoNotWrap) {
    MagnitudeFit fit;
    for (double fs : {44100.0, 48000.0}) {
        // Corners run from just below half the sample rate up to 1.3 times it. The checks confirm
        // the response keeps a corner at or above the band edge rather than folding it back below.
        for (double ratio : {0.49, 0.5, 0.544, 0.75, 1.0, 1.3}) {
            BiquadCoeffs s[kMaxSections];
            ASSERT_EQ(designBand(band(kEQTypeLPF, ratio * fs, 0, 0.707, 2), fs, fit, s), 1);
            EXPECT_NEAR(db(digital(s, 1, 100, fs)), 0.0, 0.1) << "low-pass " << ratio;
            // The low-pass must still pass 0.4·fs at better than −4 dB.
            EXPECT_GT(db(digital(s, 1, 0.4 * fs, fs)), -4.0) << "low-pass " << ratio;
            ASSERT_EQ(designBand(band(kEQTypeHPF, ratio * fs, 0, 0.707, 2), fs, fit, s), 1);
            // With its corner at or above half the rate, the high-pass must cut 1 kHz by more than
            // 40 dB.
            EXPECT_LT(db(digital(s, 1, 1000, fs)), -40.0) << "high-pass " << ratio;
            ASSERT_EQ(designBand(band(kEQTypeBell, ratio * fs, 12, 1), fs, fit, s), 1);
            EXPECT_NEAR(db(digital(s, 1, 100, fs)), 0.0, 0.1) << "bell " << ratio;
            // The bell must stay flat at 100 Hz while still lifting 0.45·fs by more than 1 dB.
            EXPECT_GT(db(digital(s, 1, 0.45 * fs, fs)), 1.0) << "bell " << ratio;
        }
    }
}

// Every type at every supported rate over a grid of corners and gains: finite sections with their
// poles inside the unit circle.
TEST(DesignBand, EveryTypeFiniteAndStable) {
    const double rates[] = {44100, 48000, 96000, 192000};
    // 0.02 dB tests a gain that is very close to flat.
    const double gains[] = {-24, -6, 0.02, 6, 24};
    for (double fs : rates) {
        ZOvevazoEQ eq;
        eq.setSampleRate(float(fs));
        eq.setBypass(0);
        // Corners include exactly half the rate and 0.7·fs, which lies beyond it.
        const double corners[] = {10, 20, 100, 1000, 5000, 12000, 20000, 24000, fs / 2, 0.7 * fs};
        for (int type = 0; type <= 8; ++type) {
            // Only the two pass types vary their order, from 1 to 8 at q 0.707. The other types
            // use order 2 with three values of q.
            const bool pass = type == kEQTypeHPF || type == kEQTypeLPF;
            std::vector<int> orders = pass ? std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8} : std::vector<int>{2};
            std::vector<double> qs = pass ? std::vector<double>{0.707} : std::vector<double>{0.5, 0.707, 4};
            for (int order : orders)
                for (double q : qs)
                    for (double f : corners)
                        for (double g : gains) {
                            eq.setType(type);
                            eq.setOrder(order);
                            eq.setQ(float(q));
                            eq.setFrequency(float(f));
                            eq.setGain(float(g));
                            eq.recompute(true);
                            // Five doubles per section in the order b0, b1, b2, a1, a2, so s[3]
                            // and s[4] are the feedback terms.
                            double c[5 * kMaxSections];
                            eq.getCoefficients(c);
                            for (int k = 0; k < sectionsForOrder(order); ++k) {
                                const double* s = c + 5 * k;
                                const bool finite = std::isfinite(s[0]) && std::isfinite(s[1]) && std::isfinite(s[2]) &&
                                                    std::isfinite(s[3]) && std::isfinite(s[4]);
                                // ASSERT stops the test at the first failing case and reports its
                                // full settings.
                                ASSERT_TRUE(finite && largestPoleRadius(s[3], s[4]) < 1.0)
                                    << "fs " << fs << " type " << type << " order " << order << " q " << q << " f " << f
                                    << " gain " << g << " section " << k;
                            }
                        }
        }
    }
}

TEST(MagnitudeFit, RecoversKnownSectionMagnitude) {
    // Targets from a known section; the fit from a distant start reproduces its magnitude.
    const BiquadCoeffs known{0.9, -1.5, 0.7, -1.6, 0.75};
    MagnitudeFit fit;
    float targets[MagnitudeFit::kGridSize];
    for (int i = 0; i < MagnitudeFit::kGridSize; ++i)
        targets[i] = float(digital(&known, 1, fit.gridOmega(i) * 44100 / (2 * kPi), 44100));
    fit.setTargets(targets);
    fit.x[0] = -1.0, fit.x[1] = 0.2, fit.x[2] = -1.0, fit.x[3] = 0.3;
    fit.begin();
    const double start = fit.error();
    // Iterates until iterate() returns 0, for at most 200 steps.
    for (int n = 0; n < 200 && fit.iterate() != 0; ++n) {
    }
    EXPECT_LT(fit.error(), start * 1e-4);
    // fitGain is b0; it scales the two normalised numerator terms back up, and the denominator
    // terms are used as they stand.
    const BiquadCoeffs found{fit.fitGain, fit.fitGain * fit.x[0], fit.fitGain * fit.x[1], fit.x[2], fit.x[3]};
    for (double f : {50.0, 1000.0, 5000.0, 15000.0})
        EXPECT_NEAR(db(digital(&found, 1, f, 44100)), db(digital(&known, 1, f, 44100)), 0.1) << f;
    // The fitted poles must lie on or inside the unit circle.
    EXPECT_LE(largestPoleRadius(found.a1, found.a2), 1.0);
}
