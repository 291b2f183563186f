#include "engine/detector_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kBlockSizes[] = {1, 17, 511, 512};

double dbToGain(double db) { return std::pow(10.0, db / 20.0); }
// Gain reduction in dB of a linear gain.
double reductionDb(double gain) { return -20.0 * std::log10(gain); }
double onePole(double ms, double rate) { return 1.0 - std::exp(-2.0 / (rate * ms / 1000.0)); }

// No smoothing anywhere: the gain follows the static curve sample by sample.
DetectorSettings instantSettings() {
    DetectorSettings s;
    s.attackMs = 0.0;
    s.releaseMs = 0.0;
    s.vcaHz = kInf;
    return s;
}

struct Curve {
    double thresholdDb = -20.0;
    double ratio = 1.0;
    double expansion = 0.0;
    double kneeDb = 0.0;
    bool invertRatio = false;
    bool invertExpansion = false;
    double depthDb = 160.0;
    double ceilingDb = 160.0;
    double ceilingCurve = 0.0;
    double expanderOffset = 0.0;
    double analogKnee = 0.0;
    double bleed = 0.0;
};

void applyCurve(DetectorChannel& ch, const Curve& c) {
    ch.setThreshold(c.thresholdDb);
    ch.expanderOffset = c.expanderOffset;
    ch.analogKnee = c.analogKnee;
    ch.bleed = c.bleed;
    ch.setRatio(c.ratio, c.expansion, c.kneeDb, c.invertRatio, c.invertExpansion);
    ch.setDepthCeiling(c.depthDb, c.ceilingDb, c.ceilingCurve);
}

// A channel on the heap (it holds some 20000 doubles of rings), configured and reset.
// Release type 1 makes a zero release time follow a falling input at once.
std::unique_ptr<DetectorChannel> makeChannel(const DetectorSettings& s, double rate, const Curve& c = {},
                                             double curveLaw = 0.0) {
    auto ch = std::make_unique<DetectorChannel>();
    applyCurve(*ch, c);
    ch->setHysteresis(0.0);
    ch->setTimingShape(false, 0.0, 1.0, false, curveLaw);
    ch->updateTiming(s, rate);
    ch->reset();
    return ch;
}

std::vector<double> run(DetectorChannel& ch, std::vector<double> key, int block) {
    for (size_t at = 0; at < key.size(); at += block)
        ch.process(key.data() + at, static_cast<int>(std::min<size_t>(block, key.size() - at)));
    return key;
}

std::vector<double> constant(size_t n, double v) { return std::vector<double>(n, v); }

std::vector<double> concat(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---------------------------------------------------------------------------------------------
// Static curve

TEST(StaticCurve, TransferLevelTable) {
    Curve slope075;
    slope075.ratio = 0.75;
    Curve knee6 = slope075;
    knee6.kneeDb = 6.0;
    Curve gate = slope075;
    gate.expansion = 1.0;
    gate.depthDb = 40.0;
    Curve upward = slope075;
    upward.expansion = 0.5;
    upward.invertExpansion = true;
    Curve softCeiling;
    softCeiling.ceilingDb = 10.0;
    softCeiling.ceilingCurve = 0.5;
    Curve gateKnee;
    gateKnee.ratio = 0.0;
    gateKnee.expansion = 1.0;
    gateKnee.kneeDb = 6.0;
    gateKnee.depthDb = 40.0;
    // Expansion starting 2 dB below the threshold inside a 6 dB knee: the knee meets the
    // expansion line (m + g)*b at g = -6, so both sides give (2 - 6)*0.5 = -2 dB there.
    Curve offsetKnee;
    offsetKnee.ratio = 0.0;
    offsetKnee.expansion = 0.5;
    offsetKnee.invertExpansion = true;
    offsetKnee.kneeDb = 6.0;
    offsetKnee.expanderOffset = 2.0;
    Curve limitAtThreshold; // ratio 1: the output stays at the threshold
    Curve upwardRatio;      // ratio 2 inverted: slope about -200000, limited by the ceiling
    upwardRatio.ratio = 2.0;
    upwardRatio.invertRatio = true;
    Curve hardZeroCeiling;
    hardZeroCeiling.ceilingDb = 0.0;
    Curve hardCeiling;
    hardCeiling.ceilingDb = 5.0;
    Curve overCompress; // ratio 2: the output falls as the input rises
    overCompress.ratio = 2.0;
    Curve analogue;
    analogue.analogKnee = 1.0;
    Curve bleeding;
    bleeding.ratio = 0.5;
    bleeding.bleed = 1.0;

    struct Row {
        const char* what;
        Curve curve;
        double input, expected;
    };
    const Row rows[] = {
        {"slope 0.75 above", slope075, -10.0, -17.5},
        {"slope 0.75 below", slope075, -30.0, -30.0},
        {"knee centre", knee6, -20.0, -21.125},   // 0.75*6/4
        {"knee inside", knee6, -17.0, -19.53125}, // 0.75*9^2/24
        {"knee top", knee6, -14.0, -18.5},        // 0.75*6
        {"knee bottom", knee6, -26.0, -26.0},
        {"gate depth", gate, -30.0, -70.0},
        {"inverted expansion", upward, -30.0, -25.0},      // (-10)*0.5 = -5 dB change
        {"soft ceiling zone", softCeiling, -10.0, -18.75}, // r = 0.5: 5*1.5*0.5 + 5
        {"soft ceiling top", softCeiling, 0.0, -10.0},
        {"gate knee inside", gateKnee, -18.0, -58.0},
        {"gate knee top", gateKnee, -14.0, -14.0},
        {"gate knee below", gateKnee, -30.0, -70.0},
        {"offset knee bottom", offsetKnee, -26.0, -24.0},
        {"offset knee below", offsetKnee, -30.0, -26.0}, // (2 - 10)*0.5 = -4
        {"offset knee gap", offsetKnee, -14.0, -14.0},
        {"ratio 1", limitAtThreshold, -10.0, -20.0},
        {"ratio 1 loud", limitAtThreshold, 0.0, -20.0},
        {"inverted ratio", upwardRatio, -10.0, 150.0},
        {"ceiling 0", hardZeroCeiling, -10.0, -10.0},
        {"hard ceiling", hardCeiling, -10.0, -15.0},
        {"hard ceiling below", hardCeiling, -17.0, -20.0},
        {"ratio 2", overCompress, -10.0, -30.0},
        {"ratio 2 louder", overCompress, 0.0, -40.0},
        {"analogue knee", analogue, -20.0, -20.0 - 20.0 * std::log10(2.0)},
        {"bleed", bleeding, -14.0, -14.0 - 0.5 * (6.0 + std::pow(10.0, 0.3))},
    };
    auto ch = std::make_unique<DetectorChannel>();
    for (const Row& r : rows) {
        applyCurve(*ch, r.curve);
        EXPECT_NEAR(ch->getTransferLevel(r.input), r.expected, 1e-9) << r.what;
        // Silence stays silence, whatever the curve.
        EXPECT_EQ(ch->getTransferLevel(-kInf), -kInf) << r.what;
    }
}

TEST(StaticCurve, GateAndExpanderWithKneeStayMonotonicWithinDepth) {
    struct Row {
        double ratio, expansion;
        bool invertExpansion;
        double offset, depth;
    };
    const Row rows[] = {
        {0.0, 1.0, false, 0.0, 40.0},  // gate
        {0.75, 1.0, false, 0.0, 40.0}, // gate with compression above
        {0.0, 1.0, false, 3.0, 40.0},  // gate starting 3 dB under the threshold
        {0.0, 0.5, false, 0.0, 20.0},  // expander, slope -1
        {0.0, 0.5, true, 0.0, 6.0},    // upward compression below the threshold
    };
    auto ch = std::make_unique<DetectorChannel>();
    for (const Row& r : rows) {
        Curve c;
        c.ratio = r.ratio;
        c.expansion = r.expansion;
        c.invertExpansion = r.invertExpansion;
        c.kneeDb = 6.0;
        c.depthDb = r.depth;
        c.expanderOffset = r.offset;
        applyCurve(*ch, c);
        double previous = -kInf;
        for (double in = -80.0; in <= 0.0; in += 0.001) {
            const double out = ch->getTransferLevel(in);
            ASSERT_GE(out, previous - 1e-9) << "input " << in << " ratio " << r.ratio;
            previous = out;
            if (r.ratio == 0.0) {
                // Without a ratio side every change comes from expansion, bounded by depth.
                ASSERT_LE(std::fabs(in - out), r.depth + 1e-9) << "input " << in;
            }
        }
    }
}

TEST(StaticCurve, ProcessFollowsCurveSampleBySample) {
    Curve c;
    c.ratio = 0.5;
    for (int block : kBlockSizes) {
        auto ch = makeChannel(instantSettings(), 48000.0, c);
        std::vector<double> key;
        for (double db : {-40.0, -20.0, -14.0, 0.0, -30.0, -6.0, 6.0, -60.0})
            for (int i = 0; i < 37; ++i)
                key.push_back((i % 2 ? -1.0 : 1.0) * dbToGain(db)); // sign must not matter
        const auto gains = run(*ch, key, block);
        for (size_t i = 0; i < key.size(); ++i) {
            const double over = 20.0 * std::log10(std::fabs(key[i])) + 20.0;
            const double expected = over > 0.0 ? dbToGain(-0.5 * over) : 1.0;
            ASSERT_NEAR(gains[i], expected, 1e-12) << "sample " << i << " block " << block;
        }
    }
}

TEST(StaticCurve, HysteresisShiftsTheLevelUntilItCrossesBack) {
    auto ch = makeChannel(instantSettings(), 48000.0);
    ch->setHysteresis(6.0);
    // Slope 1, threshold -20 dB. Below, the level counts 6 dB lower; above, 6 dB higher.
    // The first sample of each step is seen with the side of the sample before it.
    struct Step {
        double keyDb, firstDb, thenDb;
    };
    const Step steps[] = {
        {-23.0, 0.0, 0.0},  // below
        {-17.0, 0.0, 0.0},  // 3 dB over, but seen at -23: stays below
        {-13.0, 1.0, 13.0}, // seen at -19: crosses, then seen at -7
        {-17.0, 9.0, 9.0},  // seen at -11
        {-23.0, 3.0, 3.0},  // seen at -17: still above
        {-27.0, 0.0, 0.0},  // seen at -21: falls below
        {-17.0, 0.0, 0.0},  // seen at -23 again
    };
    for (const Step& s : steps) {
        auto key = constant(5, dbToGain(s.keyDb));
        ch->process(key.data(), 5);
        EXPECT_NEAR(reductionDb(key[0]), s.firstDb, 1e-9) << "key " << s.keyDb;
        EXPECT_NEAR(reductionDb(key[4]), s.thenDb, 1e-9) << "key " << s.keyDb;
    }
}

// ---------------------------------------------------------------------------------------------
// Time behaviour

// Key amplitude that sits `overDb` above the -20 dB threshold; with slope 1 the gain change
// equals overDb.
double keyOver(double overDb) { return 0.1 * dbToGain(overDb); }

TEST(DetectorTiming, AttackReachesTwoTimeConstantsAfterItsTime) {
    const double stepDb = 10.0 * std::log10(5.0); // 6.99 dB
    DetectorSettings s = instantSettings();
    s.attackMs = 10.0;
    const double k = onePole(10.0, 48000.0);
    for (int block : kBlockSizes) {
        auto ch = makeChannel(s, 48000.0);
        const auto gains = run(*ch, concat(constant(100, 0.0), constant(1000, keyOver(stepDb))), block);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(gains[i], 1.0);
        for (int n : {1, 2, 100, 479, 480, 999}) {
            const double expected = stepDb * (1.0 - std::pow(1.0 - k, n));
            ASSERT_NEAR(reductionDb(gains[99 + n]), expected, 1e-9) << n << " block " << block;
        }
        EXPECT_NEAR(reductionDb(gains[99 + 480]) / stepDb, 1.0 - std::exp(-2.0), 1e-12);
        EXPECT_NEAR(reductionDb(gains[99 + 480]) / stepDb, 0.865, 0.0005);
    }
}

TEST(DetectorTiming, ReleaseDecaysByTwoTimeConstantsPerReleaseTime) {
    const double loudDb = 12.0, quietDb = 4.0;
    DetectorSettings s = instantSettings();
    s.releaseMs = 100.0;
    const double k = onePole(100.0, 48000.0);
    for (int block : kBlockSizes) {
        // Release type 1: one pole toward the new level, exp(-2n/4800) of the distance.
        auto ch = makeChannel(s, 48000.0);
        auto gains = run(*ch, concat(constant(50, keyOver(loudDb)), constant(9600, 0.0)), block);
        for (int n : {1, 2, 2400, 4800, 9600}) {
            ASSERT_NEAR(reductionDb(gains[49 + n]), loudDb * std::exp(-2.0 * n / 4800.0), 1e-9)
                << n << " block " << block;
        }
        ch = makeChannel(s, 48000.0);
        gains = run(*ch, concat(constant(50, keyOver(loudDb)), constant(9600, keyOver(quietDb))), block);
        for (int n : {1, 1000, 4800}) {
            const double expected = quietDb + (loudDb - quietDb) * std::pow(1.0 - k, n);
            ASSERT_NEAR(reductionDb(gains[49 + n]), expected, 1e-9) << n;
        }
    }
    // Release type 0: decays toward zero until it meets the new level, then follows it; the
    // step that would pass below the level stops on it.
    auto ch = makeChannel(s, 48000.0);
    ch->setTimingShape(false, 0.0, 0.0, false, 0.0);
    const auto gains = run(*ch, concat(constant(50, keyOver(loudDb)), constant(9600, keyOver(quietDb))), 64);
    const int meets = static_cast<int>(std::ceil(std::log(quietDb / loudDb) / std::log(1.0 - k)));
    for (int n : {1, 100, meets - 1})
        EXPECT_NEAR(reductionDb(gains[49 + n]), loudDb * std::pow(1.0 - k, n), 1e-9) << n;
    for (int n : {meets, meets + 1, meets + 50, 9600})
        EXPECT_NEAR(reductionDb(gains[49 + n]), quietDb, 1e-9) << n;
}

// Release types, times and stage arrangements in which a steady key must give a steady gain.
struct SteadyCase {
    const char* arrangement;
    bool coupled, attackFirst;
    double releaseType, ms; // attack and release time
};

constexpr SteadyCase kArrangements[] = {{"release first", false, false, 0.0, 0.0},
                                        {"attack first", false, true, 0.0, 0.0},
                                        {"coupled", true, false, 0.0, 0.0}};

std::vector<SteadyCase> steadyCases() {
    std::vector<SteadyCase> cases;
    for (SteadyCase c : kArrangements) {
        for (double type : {0.0, 0.5, 1.0}) {
            for (double ms : {0.001, 1.0, 50.0}) {
                c.releaseType = type;
                c.ms = ms;
                cases.push_back(c);
            }
        }
    }
    return cases;
}

std::unique_ptr<DetectorChannel> makeSteadyChannel(const SteadyCase& c, double rmsMs) {
    DetectorSettings s = instantSettings();
    s.attackMs = s.releaseMs = c.ms;
    s.rmsMs = rmsMs;
    Curve curve;
    curve.ratio = 0.75;
    auto ch = makeChannel(s, 48000.0, curve);
    ch->setTimingShape(c.coupled, 0.0, c.releaseType, c.attackFirst, 0.0);
    return ch;
}

TEST(DetectorTiming, SteadyKeyWithTinyNoiseGivesTheStaticCurveGain) {
    // A steady key with noise at -200 dB on it (what the side-chain noise adds by default): the
    // level dips by less than one release step on about every other sample, and each dip must
    // stop on the level instead of passing below it and jumping back on the next sample.
    const double key = 0.5;
    const double expected = dbToGain(-0.75 * (20.0 * std::log10(key) + 20.0));
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 1e-10);
    std::vector<double> noisy(52800);
    for (double& v : noisy)
        v = key + noise(rng);
    for (const SteadyCase& c : steadyCases()) {
        auto ch = makeSteadyChannel(c, 0.0);
        const auto gains = run(*ch, noisy, 511);
        double worst = 0.0; // after 48000 samples, when even the 50 ms attack has settled
        for (size_t i = 48000; i < gains.size(); ++i)
            worst = std::max(worst, std::fabs(gains[i] / expected - 1.0));
        EXPECT_LE(worst, 1e-9) << c.arrangement << ", release type " << c.releaseType << ", " << c.ms << " ms";
    }
}

TEST(DetectorTiming, SlowlyFallingRmsLevelGivesASmoothGain) {
    // A key fading by 6 dB a second through a 10 ms RMS window: the level falls by far less than
    // a release step per sample, so the gain follows it smoothly, without a step that
    // alternates from one sample to the next.
    std::vector<double> fading(57600);
    for (size_t i = 0; i < fading.size(); ++i)
        fading[i] = 0.5 * dbToGain(-6.0 * double(i) / 48000.0);
    for (const SteadyCase& c : steadyCases()) {
        auto ch = makeSteadyChannel(c, 10.0);
        const auto gains = run(*ch, fading, 17);
        double worst = 0.0; // once the start has settled
        for (size_t i = 48000; i + 1 < gains.size(); ++i) {
            const double bend = reductionDb(gains[i - 1]) - 2.0 * reductionDb(gains[i]) + reductionDb(gains[i + 1]);
            worst = std::max(worst, std::fabs(bend));
        }
        EXPECT_LE(worst, 1e-9) << c.arrangement << ", release type " << c.releaseType << ", " << c.ms << " ms";
    }
}

TEST(DetectorTiming, FallingInputIsFollowedByEveryReleaseType) {
    // The gain change falls from 20 dB along a straight line in dB, faster or slower than the
    // 10 ms release. Each falling step goes toward type*input at the release coefficient and
    // stops where it meets the input: type 0 decays toward zero at the release rate while the
    // input falls faster and then stays on it; type 1 is the one-pole release toward the input.
    const double startDb = 20.0;
    const double b = onePole(10.0, 48000.0);
    DetectorSettings s = instantSettings();
    s.releaseMs = 10.0;
    for (double slope : {0.2, 0.01}) { // dB per sample; a release step is 0.083 dB at 20 dB
        std::vector<double> key(3000), input(3000);
        for (size_t i = 0; i < key.size(); ++i) {
            input[i] = std::max(startDb - slope * double(i), 3.0);
            key[i] = keyOver(input[i]);
        }
        for (double type : {0.0, 0.5, 1.0}) {
            for (int block : kBlockSizes) {
                auto ch = makeChannel(s, 48000.0);
                ch->setTimingShape(false, 0.0, type, false, 0.0);
                const auto gains = run(*ch, key, block);
                double q = startDb;
                for (size_t i = 1; i < key.size(); ++i) {
                    q = std::max(input[i], q + b * (type * input[i] - q));
                    ASSERT_NEAR(reductionDb(gains[i]), q, 1e-9) << "slope " << slope << " type " << type << " at " << i;
                    if (type == 0.0 && slope == 0.2 && i <= 40) {
                        ASSERT_NEAR(reductionDb(gains[i]), startDb * std::pow(1.0 - b, double(i)), 1e-9) << i;
                    }
                    if (type == 0.0 && slope == 0.01) {
                        ASSERT_NEAR(reductionDb(gains[i]), input[i], 1e-9) << i;
                    }
                }
            }
        }
    }
}

TEST(DetectorTiming, AutoReleaseFallsStopOnTheInput) {
    // The element alone with an instant attack, so its output is the release stage's Q + S: a
    // steady input with tiny noise, a slow fall, a step down. Whatever the slow part was charged
    // with and however the fast part moves, a fall never takes the output below the input.
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 1e-9);
    std::vector<double> input;
    for (int i = 0; i < 3000; ++i)
        input.push_back(10.0 + noise(rng));
    for (int i = 0; i < 3000; ++i)
        input.push_back(10.0 - 0.001 * i);
    for (int i = 0; i < 3000; ++i)
        input.push_back(2.0 + noise(rng));
    auto ch = std::make_unique<DetectorChannel>();
    for (const SteadyCase& c : kArrangements) {
        for (double type : {0.0, 0.5, 1.0}) {
            for (double share : {0.5, 0.79, 1.0}) {
                ch->setTimingShape(c.coupled, 0.0, type, c.attackFirst, 0.0);
                double p = 0.0, q = 0.0, s = 0.0;
                for (size_t i = 0; i < input.size(); ++i) {
                    const double out = ch->smooth(input[i], p, q, s, 1.0, 0.01, 0.001, share);
                    ASSERT_GE(out, input[i] * (1.0 - 1e-15))
                        << c.arrangement << " type " << type << " share " << share << " at " << i;
                }
            }
        }
    }
}

TEST(DetectorTiming, UpwardBoostComesInAtTheReleaseRateForEveryReleaseType) {
    // Upward compression (inverted expansion 0.5, threshold -20 dB) on a key 10 dB under the
    // threshold asks for a 5 dB boost, a negative gain change. From rest the change falls from
    // 0 toward -5 dB as a one-pole at the release coefficient, whatever the release type (a
    // fall toward type*input would stop short of the boost, or never leave 0 with type 0); a
    // loud key then takes the boost away at the instant attack. With automatic release the
    // boost settles on the same -5 dB, never beyond it.
    Curve upward;
    upward.ratio = 0.0; // nothing above the threshold
    upward.invertExpansion = true;
    upward.expansion = 0.5;
    DetectorSettings s = instantSettings();
    s.releaseMs = 10.0;
    const double b = onePole(10.0, 48000.0);
    // Four seconds: long enough for the slow part of automatic release (500 ms) to settle.
    constexpr size_t kQuiet = 192000;
    const auto key = concat(constant(kQuiet, keyOver(-10.0)), constant(100, keyOver(10.0)));
    for (const SteadyCase& c : kArrangements) {
        for (double type : {0.0, 0.5, 1.0}) {
            for (bool autoRelease : {false, true}) {
                s.autoRelease = autoRelease;
                auto ch = makeChannel(s, 48000.0, upward);
                ch->setTimingShape(c.coupled, 0.0, type, c.attackFirst, 0.0);
                const auto gains = run(*ch, key, 17);
                const std::string what = std::string(c.arrangement) + ", release type " + std::to_string(type) +
                                         (autoRelease ? ", automatic release" : "");
                if (!autoRelease) {
                    for (int n : {1, 10, 100, 1000})
                        EXPECT_NEAR(reductionDb(gains[n - 1]), -5.0 * (1.0 - std::pow(1.0 - b, n)), 1e-9)
                            << what << " after " << n;
                }
                double deepest = 0.0;
                for (size_t i = 0; i < kQuiet; ++i)
                    deepest = std::min(deepest, reductionDb(gains[i]));
                EXPECT_GE(deepest, -5.0 - 1e-9) << what;
                EXPECT_NEAR(reductionDb(gains[kQuiet - 1]), -5.0, 1e-6) << what;
                EXPECT_NEAR(reductionDb(gains[kQuiet]), 0.0, 1e-9) << what;
            }
        }
    }
}

TEST(DetectorTiming, AttackIsOnePoleInEveryStageArrangement) {
    DetectorSettings s = instantSettings();
    s.attackMs = 5.0;
    s.releaseMs = 50.0;
    const double a = onePole(5.0, 48000.0), b = onePole(50.0, 48000.0);
    struct Arrangement {
        const char* what;
        bool coupled, attackFirst;
    };
    for (const Arrangement& arr : {Arrangement{"release first", false, false}, Arrangement{"attack first", false, true},
                                   Arrangement{"coupled", true, false}}) {
        auto ch = makeChannel(s, 48000.0);
        // Attack type 1 lets a fall through the attack stage, release type 1 releases
        // toward the input: the element is a plain attack/release follower.
        ch->setTimingShape(arr.coupled, arr.coupled ? 0.0 : 1.0, 1.0, arr.attackFirst, 0.0);
        // The rise runs long enough (25 attack times) to settle completely before the fall.
        const auto gains = run(*ch, concat(constant(6000, keyOver(10.0)), constant(2000, 0.0)), 17);
        for (int n : {1, 100, 2000})
            EXPECT_NEAR(reductionDb(gains[n - 1]), 10.0 * (1.0 - std::pow(1.0 - a, n)), 1e-9) << arr.what << " " << n;
        for (int n : {1, 100, 2000})
            EXPECT_NEAR(reductionDb(gains[5999 + n]), 10.0 * std::pow(1.0 - b, n), 1e-9) << arr.what << " " << n;
    }
}

TEST(DetectorTiming, AutoReleaseRunsBetweenItsShortAndLongTimes) {
    DetectorSettings s = instantSettings();
    s.releaseMs = 1000.0;
    s.releaseScale = 4.0; // no effect while the automatic release is on
    s.autoRelease = true;
    s.autoReleaseShortMs = 20.0;
    s.autoReleaseLongMs = 500.0;
    s.autoReleaseScale = 0.5;
    const double rate = 48000.0, loudDb = 10.0;
    const double b = onePole(20.0, rate), c = onePole(500.0, rate), d = 0.5;
    const int loud = 30000;
    // While loud the slow part charges toward d*L at c; the fast part holds the rest.
    const double s0 = loudDb * d * (1.0 - std::pow(1.0 - c, loud));
    const double q0 = loudDb - s0;
    auto ch = makeChannel(s, rate);
    const auto gains = run(*ch, concat(constant(loud, keyOver(loudDb)), constant(48000, 0.0)), 511);
    for (int n = 1; n <= 48000; ++n) {
        // Falling to nothing: Q shrinks by (1-b) per sample and hands the share d of each
        // step to S, which decays by (1-c): S_n = S0 q^n + b d Q0 (q^n - r^n)/(b - c).
        const double r = std::pow(1.0 - b, n), q = std::pow(1.0 - c, n);
        const double expected = q0 * r + s0 * q + b * d * q0 * (q - r) / (b - c);
        const double got = reductionDb(gains[loud - 1 + n]);
        ASSERT_NEAR(got, expected, 1e-9) << n;
        ASSERT_GT(got, loudDb * std::exp(-2.0 * n / (rate * 0.020)));
        ASSERT_LT(got, loudDb * std::exp(-2.0 * n / (rate * 0.500)));
    }
}

TEST(DetectorTiming, LevelDomainUsesTheTimeScale) {
    DetectorSettings s = instantSettings();
    s.attackMs = 10.0;
    s.timeScale = 2.0;
    Curve c;
    c.thresholdDb = -120.0;                    // slope 1 from far below: the gain is 1/(10^6 * level)
    auto ch = makeChannel(s, 48000.0, c, 1.0); // curve law 1: level domain only
    const double k = onePole(20.0, 48000.0);
    const auto gains = run(*ch, constant(2000, 0.5), 17);
    for (int n : {1, 960, 2000}) {
        const double level = 0.5 * (1.0 - std::pow(1.0 - k, n));
        EXPECT_NEAR(gains[n - 1] * 1e6 * level, 1.0, 1e-9) << n;
    }
}

TEST(DetectorLevel, RmsWindowAveragesTheSquare) {
    DetectorSettings s = instantSettings();
    s.rmsMs = 10.0;
    Curve c;
    c.thresholdDb = -120.0;
    const double k = onePole(10.0, 48000.0);
    for (int block : kBlockSizes) {
        auto ch = makeChannel(s, 48000.0, c);
        const auto gains = run(*ch, constant(2000, -0.5), block);
        for (int n : {1, 480, 2000}) {
            const double level = std::sqrt(0.25 * (1.0 - std::pow(1.0 - k, n)));
            ASSERT_NEAR(gains[n - 1] * 1e6 * level, 1.0, 1e-9) << n;
        }
    }
    // A sine settles at its RMS, amplitude/sqrt(2), up to the ripple of the average.
    s.rmsMs = 50.0;
    auto ch = makeChannel(s, 48000.0, c);
    std::vector<double> sine(48000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0);
    const auto gains = run(*ch, sine, 511);
    EXPECT_NEAR(1.0 / (1e6 * gains.back()), 0.5 / std::sqrt(2.0), 0.005);
}

TEST(DetectorLevel, HoldTakesTheMaximumOfTheLastSamples) {
    Curve c;
    c.thresholdDb = -120.0;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> amp(0.001, 1.0);
    std::vector<double> key(9000);
    for (double& v : key)
        v = amp(rng);
    // Rate 1000 Hz: a hold of L ms is L samples; more than 4096 is cut to 4096.
    struct Row {
        double holdMs;
        int length;
    };
    for (const Row& r : {Row{0, 1}, Row{1, 1}, Row{2, 2}, Row{3, 3}, Row{4, 4}, Row{5, 5}, Row{100, 100},
                         Row{4096, 4096}, Row{10000, 4096}}) {
        DetectorSettings s = instantSettings();
        s.holdMs = r.holdMs;
        auto ch = makeChannel(s, 1000.0, c);
        const auto gains = run(*ch, key, r.length == 3 ? 1 : 511);
        for (size_t i = 0; i < key.size(); ++i) {
            const size_t first = i + 1 >= size_t(r.length) ? i + 1 - r.length : 0;
            const double held = *std::max_element(key.begin() + first, key.begin() + i + 1);
            ASSERT_NEAR(gains[i] * 1e6 * held, 1.0, 1e-9) << "hold " << r.holdMs << " at " << i;
        }
    }
}

TEST(DetectorLevel, ALongerHoldDoesNotBringBackOldPeaks) {
    // Loud under a 100-sample hold, quiet without one, then the hold back on while still
    // quiet: the held level is the quiet one, not a peak from before the hold was shortened.
    Curve c;
    c.thresholdDb = -120.0;
    DetectorSettings s = instantSettings();
    s.holdMs = 100.0; // 100 samples at 1000 Hz
    auto ch = makeChannel(s, 1000.0, c);
    run(*ch, constant(300, 1.0), 64);
    for (double holdMs : {0.0, 3.0, 100.0}) {
        s.holdMs = holdMs;
        ch->updateTiming(s, 1000.0);
        const auto gains = run(*ch, constant(300, 0.001), 17);
        for (size_t i = 0; i < gains.size(); ++i)
            ASSERT_NEAR(gains[i] * 1e6 * 0.001, 1.0, 1e-9) << "hold " << holdMs << " at " << i;
    }
}

// ---------------------------------------------------------------------------------------------
// Gain smoothing

// Steady compression to a known gain, then whatever follows.
TEST(GainSmoothing, FirAveragesCascadeAndDivideByNominalLengths) {
    const double rate = 1000.0; // FIR length in ms equals samples
    // Step of the raw gain from unity (silence) to g: n = 8 gives averages of 6 and 2.
    const double g = dbToGain(-10.0);
    DetectorSettings s = instantSettings();
    s.firSmoothMs = 8.0;
    auto ch = makeChannel(s, rate);
    const auto gains = run(*ch, concat(constant(20, 0.0), constant(20, keyOver(10.0))), 17);
    std::vector<double> raw = concat(constant(20 + 8, 1.0), constant(20, g)); // 8 of history
    for (int i = 0; i < 40; ++i) {
        const int at = i + 8;
        double expected = 0.0;
        for (int j = 0; j < 2; ++j) {
            double avg = 0.0;
            for (int m = 0; m < 6; ++m)
                avg += raw[at - j - m];
            expected += avg / 6.0;
        }
        ASSERT_NEAR(gains[i], expected / 2.0, 1e-12) << i;
    }
    // n = 5: 3 entries over 3.75, then 1 entry over 1.25: a steady gain comes out at 0.64 of
    // itself. n <= 3: no FIR smoothing.
    for (const auto& [ms, factor] : {std::pair{5.0, 0.64}, std::pair{3.0, 1.0}}) {
        s.firSmoothMs = ms;
        ch = makeChannel(s, rate);
        const auto out = run(*ch, constant(50, keyOver(10.0)), 17);
        EXPECT_NEAR(out.back(), factor * g, 1e-12) << ms;
    }
}

TEST(GainSmoothing, VcaIsOnePoleAtItsCorner) {
    DetectorSettings s = instantSettings();
    s.vcaHz = 100.0;
    const double k = 1.0 - std::exp(-2.0 / 480.0); // 48000/100 samples
    const double g = dbToGain(-6.0);
    auto ch = makeChannel(s, 48000.0);
    const auto gains = run(*ch, constant(2000, keyOver(6.0)), 511);
    for (int n : {1, 480, 2000})
        EXPECT_NEAR(gains[n - 1], g + (1.0 - g) * std::pow(1.0 - k, n), 1e-12) << n;
}

TEST(GainSmoothing, ResetAndSwitchingFirOnNeverFadeInFromSilence) {
    DetectorSettings s = instantSettings();
    s.vcaHz = 1.0;        // a very slow VCA
    s.firSmoothMs = 20.0; // 960 samples at 48 kHz
    auto ch = makeChannel(s, 48000.0);
    run(*ch, constant(5000, keyOver(20.0)), 512); // heavy compression, then a reset
    ch->reset();
    const auto afterReset = run(*ch, constant(1000, 0.0), 17);
    for (double v : afterReset)
        ASSERT_DOUBLE_EQ(v, 1.0);

    // Steady gain g without FIR smoothing; switching it on continues from g.
    s.vcaHz = kInf;
    s.firSmoothMs = 0.0;
    ch = makeChannel(s, 48000.0);
    const double g = dbToGain(-12.0);
    run(*ch, constant(3000, keyOver(12.0)), 512);
    s.firSmoothMs = 20.0;
    ch->updateTiming(s, 48000.0);
    const auto switched = run(*ch, constant(2000, keyOver(12.0)), 511);
    for (double v : switched)
        ASSERT_NEAR(v, g, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// Transient shaper

DetectorSettings shaperSettings(double attackDb, double sustainDb, double maxDb) {
    DetectorSettings s = instantSettings();
    s.tsEnabled = true;
    s.tsAttackDb = attackDb;
    s.tsSustainDb = sustainDb;
    s.tsMaxDb = maxDb;
    return s;
}

std::vector<double> drums() {
    std::vector<double> key(6000, 0.0);
    for (size_t hit = 100; hit < key.size(); hit += 1500)
        for (size_t i = 0; i < 1000 && hit + i < key.size(); ++i)
            key[hit + i] = 0.8 * std::exp(-double(i) / 150.0) * std::sin(0.05 * double(i));
    return key;
}

TEST(TransientShaper, NeutralAtZeroAmounts) {
    Curve c;
    c.ratio = 0.5;
    const auto plain = run(*makeChannel(instantSettings(), 48000.0, c), drums(), 511);
    const auto shaped = run(*makeChannel(shaperSettings(0.0, 0.0, 12.0), 48000.0, c), drums(), 17);
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(shaped[i], plain[i]) << i;
    // On silence every follower is below the quiet floor: the factors are 1 whatever the amounts.
    const auto quiet = run(*makeChannel(shaperSettings(12.0, -12.0, 24.0), 48000.0), constant(100, 0.0), 17);
    for (double v : quiet)
        ASSERT_EQ(v, 1.0);
}

TEST(TransientShaper, AttackBoostsOnsetsUpToItsLimit) {
    // Ratio 0: the compressor part stays at unity, the output is the shaper's factor.
    Curve c;
    c.ratio = 0.0;
    const double ka = onePole(100.0, 48000.0);
    const double power = std::pow(10.0, 6.0 / 20.0) - 1.0;
    auto ch = makeChannel(shaperSettings(6.0, 0.0, 96.0), 48000.0, c);
    const auto out = run(*ch, concat(constant(10, 0.0), constant(100, 0.3)), 17);
    // Peak follower jumps to the level; the attack follower rises at its own coefficient.
    for (int n : {1, 2, 50}) {
        const double attackEnv = 0.3 * (1.0 - std::pow(1.0 - ka, n));
        EXPECT_NEAR(out[9 + n], std::pow(0.3 / attackEnv, power), 1e-9 * out[9 + n]) << n;
    }
    ch = makeChannel(shaperSettings(6.0, 0.0, 12.0), 48000.0, c);
    const auto capped = run(*ch, concat(constant(10, 0.0), constant(100, 0.3)), 17);
    EXPECT_NEAR(capped[10], dbToGain(12.0), 1e-12);
}

TEST(TransientShaper, SustainFollowsTheSlowEnvelopeOverThePeak) {
    Curve c;
    c.ratio = 0.0;
    const double kp = onePole(50.0, 48000.0), ks = onePole(750.0, 48000.0);
    const double power = std::pow(10.0, 6.0 / 20.0) - 1.0;
    auto ch = makeChannel(shaperSettings(0.0, 6.0, 96.0), 48000.0, c);
    const auto out = run(*ch, concat(constant(100, 0.5), constant(3000, 0.05)), 511);
    for (int n : {1, 100, 3000}) {
        const double peak = 0.05 + 0.45 * std::pow(1.0 - kp, n);
        const double sustain = 0.05 + 0.45 * std::pow(1.0 - ks, n);
        EXPECT_NEAR(out[99 + n], std::pow(sustain / peak, power), 1e-9 * out[99 + n]) << n;
    }
}

TEST(TransientShaper, SwitchedBackOnItStartsFromRest) {
    // On over a loud stretch, off over a quiet one, on again: on a steady quiet key the shaper
    // gives what a shaper switched on for the first time gives (unity), not a sustain boost
    // from the envelopes of the loud stretch.
    Curve c;
    c.ratio = 0.0;
    const DetectorSettings on = shaperSettings(6.0, 12.0, 12.0);
    auto ch = makeChannel(on, 48000.0, c);
    run(*ch, constant(4800, 1.0), 64);
    ch->updateTiming(instantSettings(), 48000.0);
    run(*ch, constant(4800, 0.001), 64);
    ch->updateTiming(on, 48000.0);
    const auto again = run(*ch, constant(4800, 0.001), 17);
    const auto first = run(*makeChannel(on, 48000.0, c), constant(4800, 0.001), 17);
    for (size_t i = 0; i < again.size(); ++i)
        ASSERT_NEAR(again[i], first[i], 1e-12) << i;
}

// ---------------------------------------------------------------------------------------------
// Linked channels

TEST(LinkedChannels, AFollowerCarriesOnAsIfItHadRunItself) {
    // A leader and a channel that runs by itself get the same key block by block while hold, FIR
    // smoothing, RMS and the shaper change length or switch; a follower only follows the leader.
    // After every block, copies of the follower and of the channel that ran get a key of their
    // own: the same gains, bit for bit (also right after a new FIR length).
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 0.3);
    std::vector<double> key(3000), own(1000);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = noise(rng) * std::exp(-double(i % 1500) / 400.0);
    for (size_t i = 0; i < own.size(); ++i)
        own[i] = 0.02 * std::sin(0.003 * double(i)) + 0.005 * noise(rng);
    Curve c;
    c.thresholdDb = -60.0;
    c.ratio = 0.75;
    DetectorSettings s;
    s.autoRelease = true;
    auto leader = makeChannel(s, 48000.0, c, 0.5);
    auto ran = makeChannel(s, 48000.0, c, 0.5);
    auto follower = makeChannel(s, 48000.0, c, 0.5);
    for (DetectorChannel* ch : {leader.get(), ran.get(), follower.get()})
        ch->setHysteresis(1.0);
    const int blocks[] = {64, 17, 511, 0, 200, 1, 30};
    size_t at = 0;
    for (int step = 0; at < key.size(); ++step) {
        if (step % 3 == 0) {
            s.holdMs = step % 4 * 3.0;
            s.firSmoothMs = step % 5 * 2.0;
            s.rmsMs = step % 2 * 5.0;
            s.tsEnabled = step % 9 != 0;
            s.tsAttackDb = 6.0;
            for (DetectorChannel* ch : {leader.get(), ran.get(), follower.get()})
                ch->updateTiming(s, 48000.0);
        }
        const int n = static_cast<int>(std::min<size_t>(blocks[step % 7], key.size() - at));
        std::vector<double> a(key.begin() + at, key.begin() + at + n), b = a;
        leader->process(a.data(), n);
        ran->process(b.data(), n);
        follower->follow(*leader, n);
        ASSERT_EQ(a, b) << "block " << step;
        at += n;
        auto followed = std::make_unique<DetectorChannel>(*follower);
        auto itself = std::make_unique<DetectorChannel>(*ran);
        ASSERT_EQ(run(*followed, own, 64), run(*itself, own, 64)) << "after block " << step;
    }
}

TEST(LinkedChannels, SettingsCompareBitForBit) {
    auto a = makeChannel(DetectorSettings{}, 48000.0);
    auto b = makeChannel(DetectorSettings{}, 48000.0);
    EXPECT_TRUE(a->sameSettings(*b));
    b->setThreshold(-30.0);
    EXPECT_FALSE(a->sameSettings(*b));
    a->setThreshold(-30.0);
    b->setDepthCeiling(0.0, 160.0, 0.0);
    a->setDepthCeiling(-0.0, 160.0, 0.0); // the same number, not the same bits
    EXPECT_FALSE(a->sameSettings(*b));
    a->setDepthCeiling(0.0, 160.0, 0.0);
    a->analogKnee = b->analogKnee = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(a->sameSettings(*b));
}

// ---------------------------------------------------------------------------------------------
// Bad input

TEST(DetectorInput, NonFiniteKeySamplesCountAsSilence) {
    DetectorSettings s; // the product defaults, with every stage of the chain switched on
    s.rmsMs = 5.0;
    s.holdMs = 2.0;
    s.firSmoothMs = 10.0;
    s.tsEnabled = true;
    s.tsAttackDb = 6.0;
    Curve c;
    c.ratio = 0.75;
    auto key = drums();
    auto withBad = key;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (size_t i = 150; i < withBad.size(); i += 97) {
        key[i] = 0.0;
        withBad[i] = (i / 97) % 3 == 0 ? nan : (i / 97) % 3 == 1 ? kInf : -kInf;
    }
    const auto expected = run(*makeChannel(s, 48000.0, c), key, 511);
    const auto got = run(*makeChannel(s, 48000.0, c), withBad, 17);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_DOUBLE_EQ(got[i], expected[i]) << i;

    // An absurdly large but finite key must not overflow the mean square into NaN.
    auto ch = makeChannel(s, 48000.0, c);
    auto huge = concat(constant(10, 1e300), constant(5000, 0.1));
    const auto out = run(*ch, huge, 64);
    for (double v : out)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(out.back(), 0.0);
}

// ---------------------------------------------------------------------------------------------
// Display curves

TEST(TimeResponse, StepThroughTheGainDomainSmoother) {
    auto ch = makeChannel(instantSettings(), 48000.0);
    // Curve law 0: gain domain only; attack type 1 and release type 1 make it a plain
    // attack/release follower of v = 20*log10(2*level).
    ch->setTimingShape(false, 1.0, 1.0, false, 0.0);
    const int count = 200;
    std::vector<double> out(count + 2, -7.0);
    ch->getTimeResponse(out.data() + 1, count);
    EXPECT_EQ(out.front(), -7.0);
    EXPECT_EQ(out.back(), -7.0);
    const double a = 1.0 - std::exp(-2.0 / (count / 8.0)), b = 1.0 - std::exp(-2.0 / (count / 2.0));
    const double v = 20.0 * std::log10(2.0);
    const int half = count / 2;
    for (int i = 0; i <= half; ++i)
        ASSERT_NEAR(out[1 + i], dbToGain(-v * (1.0 - std::pow(1.0 - a, i + 1))), 1e-12) << i;
    // After the step the release stage falls from v, and the attack stage (below it already)
    // follows it down at once.
    for (int i = half + 1; i < count; ++i)
        ASSERT_NEAR(out[1 + i], 0.5 * dbToGain(-v * std::pow(1.0 - b, i - half)), 1e-12) << i;
}

TEST(TimeResponse, FlatWithoutSmoothingAndEmptyForNoPoints) {
    auto ch = makeChannel(instantSettings(), 48000.0);
    ch->levelWeight = 0.0;
    ch->gainWeight = 0.0;
    std::vector<double> out(65, -7.0);
    ch->getTimeResponse(out.data(), 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(out[i], 0.5, 1e-15) << i;
    EXPECT_EQ(out[64], -7.0);

    double untouched = -7.0;
    ch->getTimeResponse(&untouched, 0);
    EXPECT_EQ(untouched, -7.0);
}

TEST(DetectorHelpers, PowersOfTwoForHoldLengths) {
    const int ns[] = {-3, 0, 1, 2, 3, 4, 5, 4095, 4096};
    const int logs[] = {0, 0, 0, 1, 2, 2, 3, 12, 12};
    const int pows[] = {1, 1, 1, 2, 4, 4, 8, 4096, 4096};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(ceilLog2(ns[i]), logs[i]) << ns[i];
        EXPECT_EQ(nextPowerOfTwo(ns[i]), pows[i]) << ns[i];
    }
}

} // namespace
