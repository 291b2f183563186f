#include "engine/detector_channel.h"

#include "engine/cascaded_average.h"
#include "engine/dsp_math.h"
#include "engine/fast_math.h"
#include "engine/pair_loop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>

namespace {

constexpr double kDbPerNeper = 20.0 / std::numbers::ln10;
constexpr double kNeperPerDb = std::numbers::ln10 / 20.0;
// Largest key magnitude taken as it is: its square must stay finite in the mean square, or
// the running average would turn into inf - inf on the next sample.
constexpr double kKeyLimit = 1e100;
constexpr double kLevelFloor = 1e-10; // -200 dB, keeps the logarithm finite on silence
// Followers below this count as silence, where their ratios mean nothing.
constexpr double kQuietEnvelope = 1e-20;

// Exact library versions for configuration and the display curves, by way of nepers: the detector
// works on the natural-log scale, and these keep its thresholds and curves on the same one.
inline double dbToGainByNepers(double db) { return std::exp(db * kNeperPerDb); }
inline double gainToDb(double gain) { return kDbPerNeper * std::log(gain); }

// Coefficient for a smoothing length given in samples (1.0 for a length of 0).
inline double lengthCoeff(double samples) { return timeCoeff(samples, 1000.0); }

// Whole samples spanned by `ms` at `rate`, cut to [0, limit]; NaN counts as 0.
int samplesFor(double rate, double ms, int limit) {
    const double n = rate * ms / 1000.0;
    if (!(n > 0.0))
        return 0;
    return n >= limit ? limit : static_cast<int>(n);
}

// ---------------------------------------------------------------------------------------------
// The passes of the chain that have no recursion work on pairs of samples.

using tallowmere::fastmath::Double2;
using tallowmere::fastmath::Int2;
using tallowmere::fastmath::laneMax;
using tallowmere::fastmath::laneMin;
using tallowmere::pairs::bitsOf;
using tallowmere::pairs::forPairs;
using tallowmere::pairs::fromBits;
using tallowmere::pairs::splat;

// ---------------------------------------------------------------------------------------------
// Static curve

// The static-curve settings, copied out of the channel for a block.
struct CurveShape {
    double knee, offset;
    double ratioSlope, expansionSlope, kneeRatio, kneeExpansion;
    double ceiling, ceilingUpper, ceilingLower, ceilingInvSpan, depth;
};

CurveShape curveOf(const DetectorChannel& ch) {
    return {ch.knee,    ch.expanderOffset, ch.ratioSlope,   ch.expansionSlope, ch.kneeRatio, ch.kneeExpansion,
            ch.ceiling, ch.ceilingUpper,   ch.ceilingLower, ch.ceilingInvSpan, ch.depth};
}

// Gain change in dB (positive = reduction) for levels g dB over the threshold. Every piece of
// the curve is worked out and each level picks its own: levels around the threshold would
// make branches here unpredictable. (The choices are written as conditions on comparisons,
// which the compiler keeps as vector blends.)
[[gnu::always_inline]] inline Double2 gainChange(const CurveShape& c, Double2 g) {
    const Double2 zero = splat(0.0), knee = splat(c.knee);
    const Double2 fromLower = g + c.knee, toUpper = g - c.knee;
    Double2 ratioSide = g >= knee ? g * c.ratioSlope : g >= -knee ? c.kneeRatio * fromLower * fromLower : zero;
    Double2 expansionSide = g >= knee               ? zero
                            : g >= -knee            ? c.kneeExpansion * toUpper * toUpper
                            : g <= splat(-c.offset) ? (c.offset + g) * c.expansionSlope
                                                    : zero;
    // Soft ceiling on the size of the ratio side: the straight line up to the lower bound,
    // then a parabola that reaches the ceiling with slope 0 at the upper bound; the sign is
    // put back afterwards (it flips whenever the level crosses the threshold).
    const Int2 signBit = bitsOf(splat(-0.0));
    const Double2 size = fromBits(bitsOf(ratioSide) & ~signBit);
    const Double2 r = (size - c.ceilingLower) * c.ceilingInvSpan;
    const Double2 parabola = (c.ceiling - c.ceilingLower) * (2.0 - r) * r + c.ceilingLower;
    const Double2 limited = size >= splat(c.ceilingUpper)  ? splat(c.ceiling)
                            : size > splat(c.ceilingLower) ? parabola
                                                           : size;
    ratioSide = fromBits((bitsOf(limited) & ~signBit) | (bitsOf(ratioSide) & signBit));
    // Depth limits whatever the expansion side contributes, also inside the knee above the
    // threshold, so a gate or expander with a knee never reaches past its range.
    expansionSide = laneMin(splat(c.depth), laneMax(splat(-c.depth), expansionSide));
    return ratioSide + expansionSide;
}

// The curve of a compressor with a hard knee and no expansion (knee 0, expansion slope 0 with
// a finite offset, depth not negative, ceiling curve 0): the ratio line above the threshold,
// cut at the ceiling. gainChange gives the same there; the + 0.0 is its expansion side of +0.
bool isPlain(const CurveShape& c) {
    return c.knee == 0.0 && c.expansionSlope == 0.0 && std::isfinite(c.offset) && c.depth >= 0.0 &&
           c.ceilingUpper == c.ceiling && c.ceilingLower == c.ceiling;
}

[[gnu::always_inline]] inline Double2 plainGainChange(const CurveShape& c, Double2 g) {
    const Int2 signBit = bitsOf(splat(-0.0));
    const Double2 zero = splat(0.0), ceiling = splat(c.ceiling);
    const Double2 ratioSide = g >= zero ? g * c.ratioSlope : zero;
    const Double2 size = fromBits(bitsOf(ratioSide) & ~signBit);
    const Double2 limited = laneMin(ceiling, size);
    return fromBits((bitsOf(limited) & ~signBit) | (bitsOf(ratioSide) & signBit)) + 0.0;
}

// dB over the threshold of a level e relative to it.
[[gnu::always_inline]] inline double overThreshold(double e, double analogKnee, double bleed) {
    return kDbPerNeper * fastLog(std::max(e + analogKnee, kLevelFloor)) + e * bleed;
}

[[gnu::always_inline]] inline Double2 overThreshold(Double2 e, double analogKnee, double bleed) {
    return kDbPerNeper * fastLog(laneMax(splat(kLevelFloor), e + analogKnee)) + e * bleed;
}

// ---------------------------------------------------------------------------------------------
// Attack/release element

// How the attack and release stages combine.
enum class StageOrder { kReleaseFirst, kAttackFirst, kCoupled };

struct SmootherShape {
    double attackType;
    double releaseType;
    StageOrder order;
    double attackTypeKeep; // 1 - attackType
};

SmootherShape shapeOf(const DetectorChannel& ch) {
    const StageOrder order = ch.coupled != 0 ? StageOrder::kCoupled
                             : ch.arOrder    ? StageOrder::kAttackFirst
                                             : StageOrder::kReleaseFirst;
    return {ch.attackType, ch.releaseType, order, 1.0 - ch.attackType};
}

// Coefficients of one domain: attack, release, slow stage and the slow stage's charge share,
// with 1 minus each of the first three for the one-pole steps. (Taken once: a subtraction in
// a branch of a loop is worked out again on every pass through it.)
struct DomainCoeffs {
    double attack, release, slow, charge;
    double attackKeep, releaseKeep, slowKeep;
};

DomainCoeffs domainCoeffs(double attack, double release, double slow, double charge) {
    return {attack, release, slow, charge, 1.0 - attack, 1.0 - release, 1.0 - slow};
}

// The three states of one domain's element.
struct SmootherStates {
    double p, q, s;
};

// One-pole step of s toward y at k, s + k*(y - s), written so that only one multiply and
// one add depend on the previous state: these states are the recursive part of the chain.
[[gnu::always_inline]] inline double moveToward(double s, double y, double k) { return s * (1.0 - k) + k * y; }

// The same step with keep = 1 - k given.
[[gnu::always_inline]] inline double moveToward(double s, double y, double k, double keep) { return s * keep + k * y; }

// Which parts of the element a loop needs, as compile-time constants: one instance of each
// smoothing loop per arrangement of the stages, with or without the slow stage of automatic
// release (kSlow false: slow coefficient 1 and charge 0, with the slow state at 0, where it
// then stays exactly) and with or without an attack type above 0.
template <StageOrder kOrder, bool kSlow, bool kAttackType>
struct Stages {
    static constexpr StageOrder order = kOrder;
    static constexpr bool slow = kSlow;
    static constexpr bool attackType = kAttackType;
};

// Release stage: instant rise (charging the slow part s by the share d at c), fall at the
// release rate toward y*releaseType while the slow part takes the share d of each fall. Rises
// and falls come in runs (a peak envelope rises only on new peaks), so these are plain
// branches. Without the slow stage the steps reduce to a peak follower.
//
// A fall ends where it meets the input: the output q + s never steps below y. A step toward
// y*releaseType (below y) or the slow part's own decay would otherwise overshoot whenever the
// input dips by less than one release step, and the next sample, rising again, would jump
// back: a steady key with the slightest noise on it made the gain alternate sample by sample.
//
// Only a positive input is scaled by the release type. A negative gain change (a boost from an
// upward mode) times the type lies above the input, so a fall toward it would stop short of the
// boost, or with type 0 never leave zero: there the fall goes to the input itself.
[[gnu::always_inline]] inline double releaseTarget(double y, double releaseType) {
    return y >= 0.0 ? y * releaseType : y;
}

template <class S>
[[gnu::always_inline]] inline double releaseStage(double y, double& q, double& s, const DomainCoeffs& k,
                                                  double releaseType) {
    if constexpr (S::slow) {
        // y >= s + q, written so that a steady input, for which q was set to y - s, compares
        // equal instead of looking like a fall whenever s + (y - s) rounds above y.
        if (y - s >= q) {
            s = moveToward(s, y * k.charge, k.slow, k.slowKeep);
            q = y - s;
        } else {
            const double target = releaseTarget(y, releaseType);
            const double newS = s * k.slowKeep + k.release * k.charge * (q - target);
            q = std::max(moveToward(q, target, k.release, k.releaseKeep), y - newS);
            s = newS;
        }
        s = flushDenormalFast(s);
    } else {
        q = y >= q ? y : std::max(y, moveToward(q, releaseTarget(y, releaseType), k.release, k.releaseKeep));
    }
    q = flushDenormalFast(q);
    return q + s;
}

// Attack stage: one pole at a; a falling input is let through by the share attackType (with
// share 0 that second step would leave p as it is).
template <class S>
[[gnu::always_inline]] inline void attackStage(double y, double& p, const DomainCoeffs& k, const SmootherShape& shape) {
    p = moveToward(p, y, k.attack, k.attackKeep);
    if constexpr (S::attackType) {
        if (p > y)
            p = moveToward(p, y, shape.attackType, shape.attackTypeKeep);
    }
    p = flushDenormalFast(p);
}

// The attack/release element; see DetectorChannel::smooth.
template <class S>
[[gnu::always_inline]] inline double smoothStep(const SmootherShape& shape, double x, SmootherStates& st,
                                                const DomainCoeffs& k) {
    if constexpr (S::order == StageOrder::kCoupled) {
        // One stage: a rise charges the slow part and moves the fast part at the attack rate
        // (less the attack-type share of the release); a fall is the release stage.
        if (x - st.s >= st.q) {
            const double s = S::slow ? moveToward(st.s, x * k.charge, k.slow, k.slowKeep) : st.s;
            double q = st.q + k.attack * (x - st.q - s);
            if constexpr (S::attackType)
                q -= k.release * shape.attackType * st.q;
            st.q = flushDenormalFast(q);
            if constexpr (S::slow)
                st.s = flushDenormalFast(s);
        } else {
            releaseStage<S>(x, st.q, st.s, k, shape.releaseType);
        }
        st.p = st.q + st.s;
        return st.p;
    } else if constexpr (S::order == StageOrder::kAttackFirst) {
        attackStage<S>(x, st.p, k, shape);
        return releaseStage<S>(st.p, st.q, st.s, k, shape.releaseType);
    } else {
        attackStage<S>(releaseStage<S>(x, st.q, st.s, k, shape.releaseType), st.p, k, shape);
        return st.p;
    }
}

// Calls f(std::bool_constant<v>{}).
template <class F>
void withBool(bool v, F&& f) {
    if (v)
        f(std::true_type{});
    else
        f(std::false_type{});
}

// Calls f(Stages<...>{}) for the shape, with or without the slow stage.
template <class F>
void withStages(const SmootherShape& shape, bool slow, F&& f) {
    const auto withOrder = [&](auto order) {
        withBool(slow, [&](auto withSlow) {
            withBool(shape.attackType != 0.0,
                     [&](auto withAttackType) { f(Stages<order, withSlow, withAttackType>{}); });
        });
    };
    switch (shape.order) {
    case StageOrder::kReleaseFirst:
        withOrder(std::integral_constant<StageOrder, StageOrder::kReleaseFirst>{});
        break;
    case StageOrder::kAttackFirst:
        withOrder(std::integral_constant<StageOrder, StageOrder::kAttackFirst>{});
        break;
    case StageOrder::kCoupled:
        withOrder(std::integral_constant<StageOrder, StageOrder::kCoupled>{});
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// The block process. The chain runs in passes over short chunks: the passes without recursion
// (key magnitude, dB and static curve, back to linear, transient shaper) on pairs of samples,
// the recursive ones (followers, mean square, hold, smoothers, FIR and VCA) on one sample at a
// time, each loop specialised for the settings of the block instead of testing them per
// sample.

constexpr int kChunk = 64;

// Everything a block reads from the channel's settings, taken once at its start.
struct BlockSettings {
    bool firOn;
    SmootherShape shape;
    bool slowStage; // automatic release in use, or its slow state still to settle to 0
    DomainCoeffs levelK, gainK;
    double levelWeight, gainWeight;
    bool levelSmoothingUnused; // weight 0: the level smoother only keeps its states going
    double rmsK;
    bool peakLevel;
    double vcaK;
    CurveShape curve;
    double threshold, hysteresisUp, hysteresisDown;
    bool hysteresisOn;
    double analogKnee, bleed;
    bool shaperOn;
    double peakK, attackK, sustainK, attackPower, sustainPower, shaperMax;
};

BlockSettings blockSettings(const DetectorChannel& ch) {
    BlockSettings b;
    b.firOn = CascadedAverage::smooths(ch.firLengthActive);
    b.shape = shapeOf(ch);
    b.levelK = domainCoeffs(ch.attackCoeffScaled, ch.releaseCoeffScaled, ch.autoReleaseLongCoeff, ch.autoReleaseScale);
    b.gainK = domainCoeffs(ch.attackCoeff, ch.releaseCoeff, ch.autoReleaseLongCoeff, ch.autoReleaseScale);
    b.slowStage =
        !(ch.autoReleaseLongCoeff == 1.0 && ch.autoReleaseScale == 0.0 && ch.levelSlow == 0.0 && ch.gainSlow == 0.0);
    b.levelWeight = ch.levelWeight;
    b.gainWeight = ch.gainWeight;
    // c + (I - c)*0 is c: the smoothed level does not reach the output, but its states must
    // be where they would be when the weight changes.
    b.levelSmoothingUnused = ch.levelWeight == 0.0;
    b.rmsK = ch.rmsCoeff;
    b.peakLevel = ch.rmsCoeff == 1.0;
    b.vcaK = ch.vcaCoeff;
    b.curve = curveOf(ch);
    b.threshold = ch.thresholdGain;
    b.hysteresisUp = ch.hysteresisUp;
    b.hysteresisDown = ch.hysteresisDown;
    b.hysteresisOn = ch.hysteresisUp != ch.hysteresisDown;
    b.analogKnee = ch.analogKnee;
    b.bleed = ch.bleed;
    b.shaperOn = ch.tsEnabled;
    b.peakK = ch.tsPeakCoeff;
    b.attackK = ch.tsAttackCoeff;
    b.sustainK = ch.tsSustainCoeff;
    b.attackPower = ch.tsAttackPower;
    b.sustainPower = ch.tsSustainPower;
    b.shaperMax = ch.tsMax;
    return b;
}

// Per-chunk values between the passes.
struct ChunkBuffers {
    double level[kChunk]; // key magnitude, then the level (mean square, hold)
    double chain[kChunk]; // relative level or dB over threshold, gain change, gain in dB, gain
    double peakEnv[kChunk], attackEnv[kChunk], sustainEnv[kChunk]; // transient followers
};

// Key magnitudes; a non-finite sample counts as silence.
void keyMagnitudes(const double* key, double* level, int n) {
    const Int2 signBit = bitsOf(splat(-0.0));
    forPairs(n, [&](int i, auto lanes) {
        const Double2 a = fromBits(bitsOf(lanes.load(key + i)) & ~signBit);
        const Int2 finite = a - a == splat(0.0);
        const Double2 limited = laneMin(a, splat(kKeyLimit));
        lanes.store(level + i, fromBits(bitsOf(limited) & finite));
    });
}

// The transient shaper's followers of the key magnitudes a. (Settings are copied into locals
// in the loops: stores through the buffers could reach them as far as the compiler knows.)
void followers(const BlockSettings& b, const double* a, ChunkBuffers& buf, double& peakState, double& attackState,
               double& sustainState, int n) {
    const double peakK = b.peakK, attackK = b.attackK, sustainK = b.sustainK;
    const double peakKeep = 1.0 - peakK, attackKeep = 1.0 - attackK;
    double peak = peakState, attack = attackState, sustain = sustainState;
    for (int i = 0; i < n; ++i) {
        const double x = a[i];
        // Instant rise, one-pole fall: the fall never undershoots x, so the larger of the two
        // is the follower.
        peak = flushDenormalFast(std::max(x, moveToward(peak, x, peakK)));
        // Both steps are worked out, so that the choice does not wait for the comparison.
        const double rising = attack * attackKeep + attackK * x;
        const double falling = attack * peakKeep + peakK * x;
        attack = flushDenormalFast(x > attack ? rising : falling);
        sustain = flushDenormalFast(std::max(x, moveToward(sustain, x, sustainK)));
        buf.peakEnv[i] = peak;
        buf.attackEnv[i] = attack;
        buf.sustainEnv[i] = sustain;
    }
    peakState = peak;
    attackState = attack;
    sustainState = sustain;
}

// RMS levels from the magnitudes, in place.
void rmsLevels(double* level, double& meanSquare, double k, int n) {
    double ms = meanSquare;
    for (int i = 0; i < n; ++i) {
        ms = flushDenormalFast(moveToward(ms, level[i] * level[i], k));
        level[i] = std::sqrt(ms);
    }
    meanSquare = ms;
}

// Level-domain smoothing (kSmooth), then the level relative to the threshold; with hysteresis
// the side of the threshold feeds back into the next sample, so then the dB level over the
// threshold is taken here too.
template <class S, bool kSmooth, bool kHysteresis>
void levelSmoothing(const BlockSettings& b, const double* level, double* chain, SmootherStates& states, bool& wasAbove,
                    int n) {
    // Settings in locals too: the stores to chain could reach them as far as the compiler knows.
    const SmootherShape shape = b.shape;
    const DomainCoeffs k = b.levelK;
    const double weight = b.levelWeight, threshold = b.threshold;
    const double up = b.hysteresisUp, down = b.hysteresisDown, scale = up * threshold;
    const double analogKnee = b.analogKnee, bleed = b.bleed;
    SmootherStates st = states;
    bool above = wasAbove;
    for (int i = 0; i < n; ++i) {
        const double c = level[i];
        double c2 = c;
        if constexpr (kSmooth)
            c2 = c + (smoothStep<S>(shape, c, st, k) - c) * weight;
        if constexpr (kHysteresis) {
            const double e = (above ? up : down) * threshold * c2;
            const double overDb = overThreshold(e, analogKnee, bleed);
            above = overDb > 0.0;
            chain[i] = overDb;
        } else {
            chain[i] = scale * c2;
        }
    }
    states = st;
    wasAbove = above;
}

// dB over the threshold, unless the level pass took it, and the static curve.
enum class CurveInput { kLevel, kRelativeLevel, kDbOverThreshold };

// Levels this far below the threshold (relative level e) are below it for certain, also with the
// error of the logarithm.
constexpr double kSurelyBelow = 0.999;

template <bool kPlain>
void staticCurveWith(const BlockSettings& b, CurveInput input, const double* level, double* chain, int n) {
    const CurveShape curve = b.curve;
    const double scale = b.hysteresisUp * b.threshold, analogKnee = b.analogKnee, bleed = b.bleed;
    const auto change = [&](Double2 overDb) {
        return kPlain ? plainGainChange(curve, overDb) : gainChange(curve, overDb);
    };
    // Below the threshold the plain curve's change is +0 (with no analogue knee or bleed, and a
    // ceiling that is not negative): a pair of such levels skips the logarithm.
    const bool skipBelow = kPlain && analogKnee == 0.0 && bleed == 0.0 && !(curve.ceiling < 0.0);
    const auto fromLevel = [&](double* to, Double2 e, auto lanes) {
        if (skipBelow && e[0] < kSurelyBelow && e[1] < kSurelyBelow)
            lanes.store(to, splat(0.0));
        else
            lanes.store(to, change(overThreshold(e, analogKnee, bleed)));
    };
    switch (input) {
    case CurveInput::kLevel:
        forPairs(n, [&](int i, auto lanes) { fromLevel(chain + i, scale * lanes.load(level + i), lanes); });
        break;
    case CurveInput::kRelativeLevel:
        forPairs(n, [&](int i, auto lanes) { fromLevel(chain + i, lanes.load(chain + i), lanes); });
        break;
    case CurveInput::kDbOverThreshold:
        forPairs(n, [&](int i, auto lanes) { lanes.store(chain + i, change(lanes.load(chain + i))); });
        break;
    }
}

void staticCurve(const BlockSettings& b, CurveInput input, const double* level, double* chain, int n) {
    if (isPlain(b.curve))
        staticCurveWith<true>(b, input, level, chain, n);
    else
        staticCurveWith<false>(b, input, level, chain, n);
}

// The plainest element (release stage first, no slow stage, no attack type, release type 0) on
// inputs that are not negative, from a release state that is not negative. A rise sets the release
// state q to the input and a fall decays it toward 0, never below the input: both are
// q' = max(y, keep*q), which over two samples is max(y2, keep*y1, keep^2*q). The attack stage is a
// one-pole, over two samples p'' = keepA^2*p + keepA*a*q1 + a*q2. So each recursion takes one
// step for two samples, and the chain of one sample after another, not the arithmetic, is what
// costs here. The values are the step-by-step ones to the last bits or so.
struct PairedElement {
    double keep, keepTwice, attack, attackKeep, attackKeepTwice;
    SmootherStates st;

    PairedElement(const DomainCoeffs& k, const SmootherStates& states)
        : keep(k.releaseKeep),
          keepTwice(k.releaseKeep * k.releaseKeep),
          attack(k.attack),
          attackKeep(k.attackKeep),
          attackKeepTwice(k.attackKeep * k.attackKeep),
          st(states) {}

    static bool serves(const SmootherShape& shape, bool slow, const SmootherStates& states) {
        return shape.order == StageOrder::kReleaseFirst && !slow && shape.attackType == 0.0 &&
               shape.releaseType == 0.0 && states.q >= 0.0;
    }

    // The smoothed values of y1 and y2 into out1 and out2.
    [[gnu::always_inline]] void step(double y1, double y2, double& out1, double& out2) {
        const double q = st.q, p = st.p;
        const double q1 = flushDenormalFast(std::max(y1, keep * q));
        const double q2 = flushDenormalFast(std::max(std::max(y2, keep * y1), keepTwice * q));
        out1 = flushDenormalFast(p * attackKeep + attack * q1);
        const double p2 = flushDenormalFast(p * attackKeepTwice + (attackKeep * (attack * q1) + attack * q2));
        out2 = p2;
        st.q = q2;
        st.p = p2;
    }
};

// Whether no value of x[0 .. n-1] is negative (or NaN).
bool noneNegative(const double* x, int n) {
    Int2 all = {-1, -1};
    forPairs(n, [&](int i, auto lanes) { all &= lanes.load(x + i) >= splat(0.0); });
    return all[0] != 0 && all[1] != 0;
}

// gainSmoothing for the plainest element, two samples a step (n even; the odd last sample goes
// the usual way).
template <bool kLevelToo>
void gainSmoothingInPairs(const BlockSettings& b, double* chain, const double* level, SmootherStates& gainStates,
                          SmootherStates& levelStates, int n) {
    PairedElement gain(b.gainK, gainStates), levelElement(b.levelK, levelStates);
    const double weight = b.gainWeight;
    for (int i = 0; i + 2 <= n; i += 2) {
        const double y1 = chain[i], y2 = chain[i + 1];
        double s1, s2;
        gain.step(y1, y2, s1, s2);
        chain[i] = y1 + (s1 - y1) * weight;
        chain[i + 1] = y2 + (s2 - y2) * weight;
        if constexpr (kLevelToo) {
            double unused1, unused2;
            levelElement.step(level[i], level[i + 1], unused1, unused2);
        }
    }
    gainStates = gain.st;
    levelStates = levelElement.st;
}

// Gain-domain smoothing of the gain changes in place; kLevelToo runs the unused level
// smoother alongside (two independent recursions overlap in one loop).
template <class S, bool kLevelToo>
void gainSmoothing(const BlockSettings& b, double* chain, const double* level, SmootherStates& gainStates,
                   SmootherStates& levelStates, int n) {
    if constexpr (S::order == StageOrder::kReleaseFirst && !S::slow && !S::attackType) {
        const int even = n & ~1;
        if (PairedElement::serves(b.shape, false, gainStates) &&
            (!kLevelToo || PairedElement::serves(b.shape, false, levelStates)) && noneNegative(chain, even) &&
            (!kLevelToo || noneNegative(level, even))) {
            gainSmoothingInPairs<kLevelToo>(b, chain, level, gainStates, levelStates, even);
            chain += even;
            level += even;
            n -= even;
        }
    }
    const SmootherShape shape = b.shape;
    const DomainCoeffs gainK = b.gainK, levelK = b.levelK;
    const double weight = b.gainWeight;
    SmootherStates gs = gainStates, ls = levelStates;
    for (int i = 0; i < n; ++i) {
        const double change = chain[i];
        chain[i] = change + (smoothStep<S>(shape, change, gs, gainK) - change) * weight;
        if constexpr (kLevelToo)
            smoothStep<S>(shape, level[i], ls, levelK);
    }
    gainStates = gs;
    levelStates = ls;
}

// Gain changes in dB to linear gains, in place.
void toLinear(double* chain, int n) {
    forPairs(n, [&](int i, auto lanes) { lanes.store(chain + i, fastExp(-lanes.load(chain + i) * kNeperPerDb)); });
}

// FIR smoothing: two cascaded moving averages of the gains, then the VCA smoothing, into out.
void firAndVca(const BlockSettings& b, CascadedAverage& average, int length, double& vcaState, const double* gain,
               double* out, int n) {
    CascadedAverage::Pass fir = average.begin(length);
    const double vcaK = b.vcaK;
    double vca = vcaState;
    for (int i = 0; i < n; ++i) {
        vca = flushDenormalFast(moveToward(vca, fir.step(gain[i]), vcaK));
        out[i] = vca;
    }
    average.end(fir);
    vcaState = vca;
}

// Without FIR smoothing: the gains go into the average's history all the same (switching the
// smoothing on then starts from the present gain rather than from whatever it held), then the
// VCA smoothing into out.
void vcaOnly(const BlockSettings& b, CascadedAverage& average, int length, double& vcaState, const double* gain,
             double* out, int n) {
    CascadedAverage::Pass fir = average.begin(length);
    fir.record(gain, n);
    average.end(fir);
    // The one-pole step two samples at a time: the second state is worked out from the one before
    // the pair, keep^2*v + keep*k*g1 + k*g2, so the chain from pair to pair is one multiply and
    // one add for two samples (the same value to the last bits or so).
    const double vcaK = b.vcaK, keep = 1.0 - vcaK, keepTwice = keep * keep;
    double vca = vcaState;
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const double first = vcaK * gain[i], second = vcaK * gain[i + 1];
        out[i] = flushDenormalFast(vca * keep + first);
        vca = flushDenormalFast(vca * keepTwice + (keep * first + second));
        out[i + 1] = vca;
    }
    if (i < n) {
        vca = flushDenormalFast(moveToward(vca, gain[i], vcaK));
        out[i] = vca;
    }
    vcaState = vca;
}

// The transient shaper's factor vs^sustainPower * va^attackPower on the output, in place.
void shapeTransients(const BlockSettings& b, const ChunkBuffers& buf, double* out, int n) {
    const double attackPower = b.attackPower, sustainPower = b.sustainPower;
    const Double2 one = splat(1.0), quiet = splat(kQuietEnvelope), most = splat(b.shaperMax);
    forPairs(n, [&](int i, auto lanes) {
        const Double2 peak = lanes.load(buf.peakEnv + i);
        const Double2 attack = lanes.load(buf.attackEnv + i);
        const Double2 sustain = lanes.load(buf.sustainEnv + i);
        // The ratios of followers below the quiet level mean nothing: their factors are 1.
        const Double2 attackRatio = peak / attack, sustainRatio = sustain / peak;
        const Double2 va = attack < quiet ? one : laneMax(one, attackRatio);
        const Double2 vs = peak < quiet ? one : laneMax(one, sustainRatio);
        const Double2 factor = fastExp(sustainPower * fastLog(vs) + attackPower * fastLog(va));
        lanes.store(out + i, lanes.load(out + i) * laneMin(most, factor));
    });
}

} // namespace

int ceilLog2(int n) {
    int levels = 0;
    for (long long size = 1; size < n; size <<= 1)
        ++levels;
    return levels;
}

int nextPowerOfTwo(int n) { return 1 << ceilLog2(n); }

DetectorChannel::DetectorChannel() { reset(); }

void DetectorChannel::setThreshold(double db) {
    thresholdDb = db;
    thresholdGain = dbToGainByNepers(-db);
}

void DetectorChannel::setRatio(double ratio, double expansion, double kneeDb, bool invertRatio, bool invertExpansion) {
    double a = ratio;
    if (invertRatio)
        a = a / (a - 2.00001);
    double b = expansion;
    if (!invertExpansion)
        b = b / (b - 1.00000001);
    ratioSlope = a;
    expansionSlope = b;
    knee = kneeDb;
    // The expansion side enters the knee at -k with the value (m - k)*b of the straight
    // expansion line, or with 0 when the expansion starts below the knee.
    const double k = kneeDb, m = expanderOffset;
    const double f = k <= m ? 0.0 : (k - m) * b / k;
    kneeRatio = k > 0.0 ? a / (4.0 * k) : 0.0;
    kneeExpansion = k > 0.0 ? -f / (4.0 * k) : 0.0;
}

void DetectorChannel::setDepthCeiling(double depthDb, double ceilingDb, double curve) {
    depth = depthDb;
    ceiling = ceilingDb;
    ceilingUpper = ceilingDb * (1.0 + curve);
    ceilingLower = ceilingDb * (1.0 - curve);
    ceilingInvSpan = ceilingUpper == ceilingLower ? 0.0 : 1.0 / (ceilingUpper - ceilingLower);
}

void DetectorChannel::setHysteresis(double db) {
    hysteresisUp = dbToGainByNepers(db);
    hysteresisDown = dbToGainByNepers(-db);
}

void DetectorChannel::setTimingShape(bool coupledOn, double attackTypeShare, double releaseTypeShare, bool attackFirst,
                                     double curveLaw) {
    coupled = coupledOn ? 1 : 0;
    attackType = attackTypeShare;
    releaseType = releaseTypeShare;
    arOrder = attackFirst;
    // The curve law shares the smoothing between the level and the gain domain; at 0.5 both
    // run fully.
    levelWeight = curveLaw < 0.5 ? 2.0 * curveLaw : 1.0;
    gainWeight = curveLaw > 0.5 ? 2.0 * (1.0 - curveLaw) : 1.0;
}

void DetectorChannel::setAttackRelease(double attackMs, double releaseMs, double attackScale, double releaseScale,
                                       bool autoReleaseOn, double shortMs, double longMs, double scale,
                                       double timeScaleFactor) {
    const double r = channelRate;
    timeScale = timeScaleFactor;
    attackCoeff = timeCoeff(attackMs * attackScale, r);
    releaseCoeff = timeCoeff(releaseMs * releaseScale, r);
    attackCoeffScaled = timeCoeff(attackMs * timeScaleFactor * attackScale, r);
    releaseCoeffScaled = timeCoeff(releaseMs * timeScaleFactor * releaseScale, r);
    if (!autoReleaseOn) {
        autoReleaseScale = 0.0;
        autoReleaseLongCoeff = 1.0;
        return;
    }
    autoReleaseLongCoeff = timeCoeff(longMs, r);
    releaseCoeff = timeCoeff(shortMs, r);
    releaseCoeffScaled = timeCoeff(shortMs * timeScaleFactor, r);
    autoReleaseScale = scale;
}

void DetectorChannel::setTransientShaper(bool enabled, double attackDb, double sustainDb, double envMs, double attackMs,
                                         double sustainMs, double maxDb) {
    const double r = channelRate;
    tsEnabled = enabled;
    tsPeakCoeff = timeCoeff(envMs, r);
    tsAttackCoeff = timeCoeff(attackMs, r);
    tsSustainCoeff = timeCoeff(sustainMs, r);
    tsAttackPower = dbToGainByNepers(attackDb) - 1.0;
    tsSustainPower = dbToGainByNepers(sustainDb) - 1.0;
    tsMax = dbToGainByNepers(maxDb);
}

void DetectorChannel::updateTiming(const DetectorSettings& s, double rate) {
    channelRate = rate;
    setAttackRelease(s.attackMs, s.releaseMs, s.attackScale, s.releaseScale, s.autoRelease, s.autoReleaseShortMs,
                     s.autoReleaseLongMs, s.autoReleaseScale, s.timeScale);
    rmsCoeff = timeCoeff(s.rmsMs, rate);
    const double vcaSamples = rate / s.vcaHz;
    vcaCoeff = vcaSamples == 0.0 ? 1.0 : 1.0 - std::exp(-2.0 / vcaSamples);
    const int holdLength = samplesFor(rate, s.holdMs, kHoldCapacity);
    holdSize = nextPowerOfTwo(holdLength);
    holdLevels = ceilLog2(holdLength);
    holdOffset = holdSize - holdLength;
    firLength = samplesFor(rate, s.firSmoothMs, kFirCapacity);
    setTransientShaper(s.tsEnabled, s.tsAttackDb, s.tsSustainDb, s.tsEnvMs, s.tsAttackMs, s.tsSustainMs, s.tsMaxDb);
}

void DetectorChannel::reset() {
    hold.clear();
    // A history of unity gain: after a reset the FIR smoothing has nothing to fade in from.
    firAverage.restart(1.0, firLengthActive);
    levelSmooth = levelFast = levelSlow = 0.0;
    gainSmooth = gainFast = gainSlow = 0.0;
    meanSquare = 0.0;
    vcaState = 1.0;
    tsAttackEnv = tsSustainEnv = tsPeakEnv = 0.0;
    wasAbove = false;
}

double DetectorChannel::getTransferLevel(double inputDb) const {
    const double e = dbToGainByNepers(inputDb - thresholdDb);
    // Silence (-inf dB) is taken as the lowest finite level, where the curve still has a
    // value; inf*0 in its straight parts would otherwise give NaN.
    const double g =
        std::max(kDbPerNeper * std::log(e + analogKnee) + e * bleed, std::numeric_limits<double>::lowest());
    return inputDb - gainChange(curveOf(*this), splat(g))[0];
}

double DetectorChannel::smooth(double x, double& p, double& q, double& s, double a, double b, double c,
                               double d) const {
    const SmootherShape shape = shapeOf(*this);
    const DomainCoeffs k = domainCoeffs(a, b, c, d);
    SmootherStates st{p, q, s};
    double result = 0.0;
    withStages(shape, true, [&](auto stages) { result = smoothStep<decltype(stages)>(shape, x, st, k); });
    p = st.p;
    q = st.q;
    s = st.s;
    return result;
}

void DetectorChannel::getTimeResponse(double* out, int count) const {
    if (count <= 0)
        return;
    const double n = count;
    const double levelAttack = lengthCoeff(n * timeScale / 8.0);
    const double levelRelease = lengthCoeff(n * timeScale / 2.0);
    const double gainAttack = lengthCoeff(n / 8.0);
    const double gainRelease = lengthCoeff(n / 2.0);
    double lp = 0.0, lq = 0.0, ls = 0.0, gp = 0.0, gq = 0.0, gs = 0.0;
    for (int i = 0; i < count; ++i) {
        const double level = i <= count / 2 ? 1.0 : 0.5;
        const double y = 2.0 * level;
        const double smoothed = smooth(y, lp, lq, ls, levelAttack, levelRelease, 1.0, 0.0);
        const double v = std::max(gainToDb(y + (smoothed - y) * levelWeight), 0.0);
        const double k = smooth(v, gp, gq, gs, gainAttack, gainRelease, 1.0, 0.0);
        out[i] = level * dbToGainByNepers(-(v + (k - v) * gainWeight));
    }
}

// A block's settings and the states its passes carry from chunk to chunk (in locals: the key
// buffer could alias any double of the channel as far as the compiler knows).
struct DetectorChannel::Block {
    BlockSettings settings;
    SmootherStates levelStates, gainStates;
    bool above;
    double lastRelativeLevel = 0.0;
    // Where the level smoothing goes, and what the static curve then starts from.
    bool levelPass;
    CurveInput curveInput;
    ChunkBuffers buf;
};

void DetectorChannel::process(double* key, int count) {
    beginBlock();
    if (count <= 0)
        return;
    Block block;
    block.settings = blockSettings(*this);
    block.levelStates = {levelSmooth, levelFast, levelSlow};
    block.gainStates = {gainSmooth, gainFast, gainSlow};
    block.above = wasAbove;
    const BlockSettings& b = block.settings;
    block.levelPass = !b.levelSmoothingUnused || b.hysteresisOn;
    block.curveInput = b.hysteresisOn    ? CurveInput::kDbOverThreshold
                       : block.levelPass ? CurveInput::kRelativeLevel
                                         : CurveInput::kLevel;
    for (int start = 0; start < count; start += kChunk)
        runChunk(block, key + start, std::min(kChunk, count - start));
    endBlock(block);
}

// The settings a block reads only at its start.
void DetectorChannel::beginBlock() {
    hold.beginBlock(holdSize, holdLevels, holdOffset);
    if (firLength != firLengthActive) {
        firLengthActive = firLength;
        firAverage.rebuild(firLength);
    }
    // The shaper's followers stand still while it is off; switched on again it starts from rest,
    // not from the envelopes of back then (a slow sustain envelope would boost for seconds).
    if (tsEnabled && !tsRan)
        tsAttackEnv = tsSustainEnv = tsPeakEnv = 0.0;
    tsRan = tsEnabled;
}

// The whole chain over one chunk of n key samples, turned into gains in place.
void DetectorChannel::runChunk(Block& block, double* out, int n) {
    const BlockSettings& b = block.settings;
    ChunkBuffers& buf = block.buf;
    keyMagnitudes(out, buf.level, n);
    if (b.shaperOn)
        followers(b, buf.level, buf, tsPeakEnv, tsAttackEnv, tsSustainEnv, n);
    if (b.peakLevel) // what the average gives with coefficient 1
        meanSquare = buf.level[n - 1] * buf.level[n - 1];
    else
        rmsLevels(buf.level, meanSquare, b.rmsK, n);
    if (hold.active())
        hold.process(buf.level, buf.chain, n);

    if (block.levelPass) {
        withStages(b.shape, b.slowStage, [&](auto stages) {
            using S = decltype(stages);
            if (b.levelSmoothingUnused)
                levelSmoothing<S, false, true>(b, buf.level, buf.chain, block.levelStates, block.above, n);
            else if (b.hysteresisOn)
                levelSmoothing<S, true, true>(b, buf.level, buf.chain, block.levelStates, block.above, n);
            else
                levelSmoothing<S, true, false>(b, buf.level, buf.chain, block.levelStates, block.above, n);
        });
    }
    if (block.curveInput == CurveInput::kRelativeLevel)
        block.lastRelativeLevel = buf.chain[n - 1];
    else if (block.curveInput == CurveInput::kLevel)
        block.lastRelativeLevel = b.hysteresisUp * b.threshold * buf.level[n - 1];
    staticCurve(b, block.curveInput, buf.level, buf.chain, n);
    withStages(b.shape, b.slowStage, [&](auto stages) {
        using S = decltype(stages);
        if (b.levelSmoothingUnused)
            gainSmoothing<S, true>(b, buf.chain, buf.level, block.gainStates, block.levelStates, n);
        else
            gainSmoothing<S, false>(b, buf.chain, buf.level, block.gainStates, block.levelStates, n);
    });
    toLinear(buf.chain, n);

    if (b.firOn)
        firAndVca(b, firAverage, firLengthActive, vcaState, buf.chain, out, n);
    else
        vcaOnly(b, firAverage, firLengthActive, vcaState, buf.chain, out, n);
    if (b.shaperOn)
        shapeTransients(b, buf, out, n);
}

// The states back into the channel.
void DetectorChannel::endBlock(const Block& block) {
    bool above = block.above;
    // Kept current for when hysteresis is switched on.
    if (!block.settings.hysteresisOn)
        above = overThreshold(block.lastRelativeLevel, block.settings.analogKnee, block.settings.bleed) > 0.0;
    levelSmooth = block.levelStates.p;
    levelFast = block.levelStates.q;
    levelSlow = block.levelStates.s;
    gainSmooth = block.gainStates.p;
    gainFast = block.gainStates.q;
    gainSlow = block.gainStates.s;
    wasAbove = above;
}

void DetectorChannel::follow(const DetectorChannel& leader, int count) {
    hold.follow(leader.hold, count);
    firAverage.follow(leader.firAverage, count, leader.firLengthActive != firLengthActive);
    firLengthActive = leader.firLengthActive;
    meanSquare = leader.meanSquare;
    vcaState = leader.vcaState;
    wasAbove = leader.wasAbove;
    levelSmooth = leader.levelSmooth;
    levelFast = leader.levelFast;
    levelSlow = leader.levelSlow;
    gainSmooth = leader.gainSmooth;
    gainFast = leader.gainFast;
    gainSlow = leader.gainSlow;
    tsAttackEnv = leader.tsAttackEnv;
    tsSustainEnv = leader.tsSustainEnv;
    tsPeakEnv = leader.tsPeakEnv;
    tsRan = leader.tsRan;
}

bool DetectorChannel::sameSettings(const DetectorChannel& o) const {
    // Bit for bit: then the two work out the same gains from the same states and key.
    const auto settings = [](const DetectorChannel& c) {
        return std::array<double, 44>{c.rmsCoeff,
                                      double(c.holdSize),
                                      double(c.holdLevels),
                                      double(c.holdOffset),
                                      double(c.firLength),
                                      c.vcaCoeff,
                                      c.thresholdDb,
                                      c.thresholdGain,
                                      c.ratioSlope,
                                      c.expansionSlope,
                                      c.ceiling,
                                      c.depth,
                                      c.knee,
                                      c.analogKnee,
                                      c.bleed,
                                      c.kneeRatio,
                                      c.kneeExpansion,
                                      c.expanderOffset,
                                      c.ceilingUpper,
                                      c.ceilingLower,
                                      c.ceilingInvSpan,
                                      c.hysteresisUp,
                                      c.hysteresisDown,
                                      c.attackCoeffScaled,
                                      c.releaseCoeffScaled,
                                      c.autoReleaseLongCoeff,
                                      c.autoReleaseScale,
                                      c.timeScale,
                                      c.attackType,
                                      c.releaseType,
                                      c.levelWeight,
                                      c.gainWeight,
                                      double(c.coupled),
                                      double(c.arOrder),
                                      c.tsPeakCoeff,
                                      c.tsAttackCoeff,
                                      c.tsSustainCoeff,
                                      c.tsAttackPower,
                                      c.tsSustainPower,
                                      c.tsMax,
                                      double(c.tsEnabled),
                                      c.attackCoeff,
                                      c.releaseCoeff,
                                      c.channelRate};
    };
    const auto mine = settings(*this), theirs = settings(o);
    return std::memcmp(mine.data(), theirs.data(), sizeof mine) == 0;
}
