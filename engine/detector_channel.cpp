#include "engine/detector_channel.h"

#include "engine/cascaded_average.h"
#include "engine/dsp_math.h"
#include "engine/fast_math.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>

namespace {

constexpr double kDbPerNeper = 20.0 / std::numbers::ln10;
constexpr double kNeperPerDb = std::numbers::ln10 / 20.0;
// Largest key magnitude taken as it is: its square must stay finite in the mean square, or
// the running average would turn into inf - inf on the next sample.
constexpr double kKeyLimit = 1e100;
constexpr double kLevelFloor = 1e-10; // -200 dB, keeps the logarithm finite on silence
// Followers below this count as silence, where their ratios mean nothing.
constexpr double kQuietEnvelope = 1e-20;

// Exact library versions for configuration and the display curves.
inline double dbToGain(double db) { return std::exp(db * kNeperPerDb); }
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

// The static-curve settings, copied out of the channel for the per-sample loop.
struct CurveShape {
    double knee, offset;
    double ratioSlope, expansionSlope, kneeRatio, kneeExpansion;
    double ceiling, ceilingUpper, ceilingLower, ceilingInvSpan, depth;
};

CurveShape curveOf(const DetectorChannel& ch) {
    return {ch.knee,      ch.expanderOffset, ch.ratioSlope,   ch.expansionSlope,
            ch.kneeRatio, ch.kneeExpansion,  ch.ceiling,      ch.ceilingUpper,
            ch.ceilingLower, ch.ceilingInvSpan, ch.depth};
}

// Gain change in dB (positive = reduction) for a level g dB over the threshold.
[[gnu::always_inline]] inline double gainChange(const CurveShape& c, double g) {
    double ratioSide = 0.0, expansionSide = 0.0;
    if (g >= c.knee) {
        ratioSide = g * c.ratioSlope;
    } else if (g >= -c.knee) {
        const double fromLower = g + c.knee, toUpper = g - c.knee;
        ratioSide = c.kneeRatio * fromLower * fromLower;
        expansionSide = c.kneeExpansion * toUpper * toUpper;
    } else if (g <= -c.offset) {
        expansionSide = (c.offset + g) * c.expansionSlope;
    }
    // Soft ceiling on the size of the ratio side: the straight line up to the lower bound,
    // then a parabola that reaches the ceiling with slope 0 at the upper bound. (The sign is
    // put back without a branch: it flips whenever the level crosses the threshold.)
    double size = std::fabs(ratioSide);
    if (size >= c.ceilingUpper) {
        size = c.ceiling;
    } else if (size > c.ceilingLower) {
        const double r = (size - c.ceilingLower) * c.ceilingInvSpan;
        size = (c.ceiling - c.ceilingLower) * (2.0 - r) * r + c.ceilingLower;
    }
    ratioSide = std::copysign(size, ratioSide);
    // Depth limits whatever the expansion side contributes, also inside the knee above the
    // threshold, so a gate or expander with a knee never reaches past its range.
    expansionSide = std::min(std::max(expansionSide, -c.depth), c.depth);
    return ratioSide + expansionSide;
}

// How the attack and release stages combine; copied out of the channel once per block.
struct SmootherShape {
    double attackType;
    double releaseType;
    bool coupled;
    bool attackFirst;
};

// One-pole step of s toward y at k, s + k*(y - s), written so that only one multiply and
// one add depend on the previous state: these states are the recursive part of the chain.
[[gnu::always_inline]] inline double moveToward(double s, double y, double k) {
    return s * (1.0 - k) + k * y;
}

// Release stage: instant rise (charging the slow part S by the share d at c), fall at b
// toward y*releaseType while the slow part takes the share d of each fall. Rises and falls
// come in runs (a peak envelope rises only on new peaks), so these are plain branches.
[[gnu::always_inline]] inline double releaseStage(double y, double& q, double& s, double b,
                                                  double c, double d, double releaseType) {
    // y >= s + q, written so that a steady input, for which q was set to y - s, compares
    // equal instead of looking like a fall whenever s + (y - s) rounds above y.
    if (y - s >= q) {
        s = moveToward(s, y * d, c);
        q = y - s;
    } else {
        const double target = y * releaseType;
        const double newS = s * (1.0 - c) + b * d * (q - target);
        q = moveToward(q, target, b);
        s = newS;
    }
    s = flushDenormal(s);
    q = flushDenormal(q);
    return q + s;
}

// Attack stage: one pole at a; a falling input is let through by the share attackType.
[[gnu::always_inline]] inline void attackStage(double y, double& p, double a, double attackType) {
    p = moveToward(p, y, a);
    if (p > y)
        p = moveToward(p, y, attackType);
    p = flushDenormal(p);
}

// The attack/release element; see DetectorChannel::smooth.
[[gnu::always_inline]] inline double smoothWith(const SmootherShape& shape, double x, double& p,
                                                double& q, double& s, double a, double b,
                                                double c, double d) {
    if (shape.coupled) {
        // One stage: a rise charges the slow part and moves the fast part at the attack rate
        // (less the attack-type share of the release); a fall is the release stage.
        if (x - s >= q) {
            s = moveToward(s, x * d, c);
            q = q + a * (x - q - s) - b * shape.attackType * q;
            s = flushDenormal(s);
            q = flushDenormal(q);
        } else {
            releaseStage(x, q, s, b, c, d, shape.releaseType);
        }
        p = q + s;
        return p;
    }
    if (shape.attackFirst) {
        attackStage(x, p, a, shape.attackType);
        return releaseStage(p, q, s, b, c, d, shape.releaseType);
    }
    attackStage(releaseStage(x, q, s, b, c, d, shape.releaseType), p, a, shape.attackType);
    return p;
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
    thresholdGain = dbToGain(-db);
}

void DetectorChannel::setRatio(double ratio, double expansion, double kneeDb, bool invertRatio,
                               bool invertExpansion) {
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
    hysteresisUp = dbToGain(db);
    hysteresisDown = dbToGain(-db);
}

void DetectorChannel::setTimingShape(bool coupledOn, double attackTypeShare,
                                     double releaseTypeShare, bool attackFirst, double curveLaw) {
    coupled = coupledOn ? 1 : 0;
    attackType = attackTypeShare;
    releaseType = releaseTypeShare;
    arOrder = attackFirst;
    // The curve law shares the smoothing between the level and the gain domain; at 0.5 both
    // run fully.
    levelWeight = curveLaw < 0.5 ? 2.0 * curveLaw : 1.0;
    gainWeight = curveLaw > 0.5 ? 2.0 * (1.0 - curveLaw) : 1.0;
}

void DetectorChannel::setAttackRelease(double attackMs, double releaseMs, double attackScale,
                                       double releaseScale, bool autoReleaseOn, double shortMs,
                                       double longMs, double scale, double timeScaleFactor) {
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

void DetectorChannel::setTransientShaper(bool enabled, double attackDb, double sustainDb,
                                         double envMs, double attackMs, double sustainMs,
                                         double maxDb) {
    const double r = channelRate;
    tsEnabled = enabled;
    tsPeakCoeff = timeCoeff(envMs, r);
    tsAttackCoeff = timeCoeff(attackMs, r);
    tsSustainCoeff = timeCoeff(sustainMs, r);
    tsAttackPower = dbToGain(attackDb) - 1.0;
    tsSustainPower = dbToGain(sustainDb) - 1.0;
    tsMax = dbToGain(maxDb);
}

void DetectorChannel::updateTiming(const DetectorSettings& s, double rate) {
    channelRate = rate;
    setAttackRelease(s.attackMs, s.releaseMs, s.attackScale, s.releaseScale, s.autoRelease,
                     s.autoReleaseShortMs, s.autoReleaseLongMs, s.autoReleaseScale, s.timeScale);
    rmsCoeff = timeCoeff(s.rmsMs, rate);
    const double vcaSamples = rate / s.vcaHz;
    vcaCoeff = vcaSamples == 0.0 ? 1.0 : 1.0 - std::exp(-2.0 / vcaSamples);
    const int holdLength = samplesFor(rate, s.holdMs, kHoldCapacity);
    holdSize = nextPowerOfTwo(holdLength);
    holdLevels = ceilLog2(holdLength);
    holdOffset = holdSize - holdLength;
    firLength = samplesFor(rate, s.firSmoothMs, kFirCapacity);
    setTransientShaper(s.tsEnabled, s.tsAttackDb, s.tsSustainDb, s.tsEnvMs, s.tsAttackMs,
                       s.tsSustainMs, s.tsMaxDb);
}

void DetectorChannel::reset() {
    std::fill(std::begin(holdCascade), std::end(holdCascade), 0.0);
    holdPos = 0;
    // A history of unity gain: after a reset the FIR smoothing has nothing to fade in from.
    std::fill(std::begin(firRing1), std::end(firRing1), 1.0);
    std::fill(std::begin(firRing2), std::end(firRing2), 1.0);
    firPos1 = 0;
    firPos2 = 0;
    rebuildFir(firLengthActive);
    levelSmooth = levelFast = levelSlow = 0.0;
    gainSmooth = gainFast = gainSlow = 0.0;
    meanSquare = 0.0;
    vcaState = 1.0;
    tsAttackEnv = tsSustainEnv = tsPeakEnv = 0.0;
    wasAbove = false;
}

void DetectorChannel::rebuildFir(int n) {
    firLengthActive = n;
    rebuildCascadedAverage(firRing1, firRing2, firPos1, firPos2, kFirMask, n, firSum1, firSum2);
}

double DetectorChannel::getTransferLevel(double inputDb) const {
    const double e = dbToGain(inputDb - thresholdDb);
    // Silence (-inf dB) is taken as the lowest finite level, where the curve still has a
    // value; inf*0 in its straight parts would otherwise give NaN.
    const double g = std::max(kDbPerNeper * std::log(e + analogKnee) + e * bleed,
                              std::numeric_limits<double>::lowest());
    return inputDb - gainChange(curveOf(*this), g);
}

double DetectorChannel::smooth(double x, double& p, double& q, double& s, double a, double b,
                               double c, double d) const {
    const SmootherShape shape{attackType, releaseType, coupled != 0, arOrder};
    return smoothWith(shape, x, p, q, s, a, b, c, d);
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
        out[i] = level * dbToGain(-(v + (k - v) * gainWeight));
    }
}

void DetectorChannel::process(double* key, int count) {
    blockHoldSize = holdSize;
    blockHoldLevels = holdLevels;
    blockHoldOffset = holdOffset;
    if (firLength != firLengthActive)
        rebuildFir(firLength);

    // Settings and states live in locals for the block: the key buffer could alias any double
    // of the channel as far as the compiler knows, which would force a reload on every sample.
    const int holdLevelsNow = blockHoldLevels, holdOffsetNow = blockHoldOffset;
    const int holdMask = blockHoldSize - 1;
    const int firN = firLengthActive;
    const bool firOn = firN > 3;
    const int firLag1 = 3 * firN / 4, firLag2 = firN / 4;
    const double firScale1 = firOn ? 4.0 / (3.0 * firN) : 0.0;
    const double firScale2 = firOn ? 4.0 / firN : 0.0;
    const SmootherShape shape{attackType, releaseType, coupled != 0, arOrder};
    const double rmsK = rmsCoeff, vcaK = vcaCoeff;
    const bool peakLevel = rmsK == 1.0;
    const CurveShape curve = curveOf(*this);
    const double levelA = attackCoeffScaled, levelR = releaseCoeffScaled;
    const double gainA = attackCoeff, gainR = releaseCoeff;
    const double slowK = autoReleaseLongCoeff, charge = autoReleaseScale;
    const double levelW = levelWeight, gainW = gainWeight;
    const double threshold = thresholdGain, hystUp = hysteresisUp, hystDown = hysteresisDown;
    const bool hysteresisOn = hystUp != hystDown;
    const double anKnee = analogKnee, bleedK = bleed;
    const bool shaperOn = tsEnabled;
    const double peakK = tsPeakCoeff, attackK = tsAttackCoeff, sustainK = tsSustainCoeff;
    const double attackPow = tsAttackPower, sustainPow = tsSustainPower, shaperMax = tsMax;

    double ms = meanSquare, vca = vcaState;
    double lp = levelSmooth, lq = levelFast, ls = levelSlow;
    double gp = gainSmooth, gq = gainFast, gs = gainSlow;
    double peakEnv = tsPeakEnv, attackEnv = tsAttackEnv, sustainEnv = tsSustainEnv;
    double sum1 = firSum1, sum2 = firSum2;
    int pos1 = firPos1, pos2 = firPos2, hold = holdPos;
    bool above = wasAbove;

    // The chain runs in passes over short chunks. The dB conversion and the static curve do
    // not depend on earlier samples, so in a pass of their own they overlap from sample to
    // sample instead of lengthening the recursive part of the level detection.
    constexpr int kChunk = 64;
    double chain[kChunk];       // relative level, then dB over threshold, change, gain
    double shaperRatio[kChunk]; // sustain/peak, then the log of the shaper's gain factor
    double attackRatio[kChunk]; // peak/attack

    const auto overThreshold = [&](double e) {
        return kDbPerNeper * fastLog(std::max(e + anKnee, kLevelFloor)) + e * bleedK;
    };

    for (int start = 0; start < count; start += kChunk) {
        const int n = std::min(kChunk, count - start);
        double* const out = key + start;

        // Level detection up to the threshold. With hysteresis the side of the threshold feeds
        // back into the next sample, so only then is the dB level taken here.
        for (int i = 0; i < n; ++i) {
            const double x = std::clamp(finiteOrZero(out[i]), -kKeyLimit, kKeyLimit);

            if (shaperOn) {
                const double a = std::fabs(x);
                // Instant rise, one-pole fall: the fall never undershoots a, so the larger of
                // the two is the follower.
                peakEnv = std::max(a, moveToward(peakEnv, a, peakK));
                attackEnv = moveToward(attackEnv, a, a > attackEnv ? attackK : peakK);
                sustainEnv = std::max(a, moveToward(sustainEnv, a, sustainK));
                peakEnv = flushDenormal(peakEnv);
                attackEnv = flushDenormal(attackEnv);
                sustainEnv = flushDenormal(sustainEnv);
                attackRatio[i] =
                    attackEnv < kQuietEnvelope ? 1.0 : std::max(peakEnv / attackEnv, 1.0);
                shaperRatio[i] =
                    peakEnv < kQuietEnvelope ? 1.0 : std::max(sustainEnv / peakEnv, 1.0);
            }

            double level;
            if (peakLevel) {
                ms = x * x; // what the average gives with coefficient 1, without the square root
                level = std::fabs(x);
            } else {
                ms = flushDenormal(moveToward(ms, x * x, rmsK));
                level = std::sqrt(ms);
            }

            // Running maximum over the hold length: level j of the cascade keeps maxima over
            // 2^j samples; the last level reads at the offset that trims the span to the hold.
            if (holdLevelsNow > 0) {
                for (int j = 0; j < holdLevelsNow; ++j) {
                    const int mask = (1 << j) - 1; // also where level j starts in the cascade
                    double* cascadeLevel = holdCascade + mask;
                    const int write = hold & mask;
                    const int read =
                        j == holdLevelsNow - 1 ? (hold + holdOffsetNow) & mask : write;
                    const double older = cascadeLevel[read];
                    cascadeLevel[write] = level;
                    level = std::max(level, older);
                }
                hold = (hold + 1) & holdMask;
            }

            const double smoothed =
                smoothWith(shape, level, lp, lq, ls, levelA, levelR, slowK, charge);
            const double c2 = level + (smoothed - level) * levelW;
            if (hysteresisOn) {
                const double overDb = overThreshold((above ? hystUp : hystDown) * threshold * c2);
                above = overDb > 0.0;
                chain[i] = overDb;
            } else {
                chain[i] = hystUp * threshold * c2;
            }
        }

        // Static curve, and the shaper's factor vs^sustainPow * va^attackPow as one exponent.
        double overDb = 0.0;
        for (int i = 0; i < n; ++i) {
            overDb = hysteresisOn ? chain[i] : overThreshold(chain[i]);
            chain[i] = gainChange(curve, overDb);
        }
        above = overDb > 0.0; // kept current for when hysteresis is switched on
        if (shaperOn) {
            for (int i = 0; i < n; ++i)
                shaperRatio[i] = sustainPow * fastLog(shaperRatio[i]) +
                                 attackPow * fastLog(attackRatio[i]);
        }

        // Gain-domain smoothing.
        for (int i = 0; i < n; ++i) {
            const double change = chain[i];
            const double smoothed =
                smoothWith(shape, change, gp, gq, gs, gainA, gainR, slowK, charge);
            chain[i] = change + (smoothed - change) * gainW;
        }

        // Back to a linear gain, FIR and VCA smoothing, then the transient shaper.
        for (int i = 0; i < n; ++i) {
            double gain = fastExp(-chain[i] * kNeperPerDb);
            if (firOn) {
                sum1 = flushDenormal(sum1 + gain - firRing1[(pos1 - firLag1) & kFirMask]);
                firRing1[pos1] = gain;
                const double t = sum1 * firScale1;
                sum2 = flushDenormal(sum2 + t - firRing2[(pos2 - firLag2) & kFirMask]);
                firRing2[pos2] = t;
                gain = sum2 * firScale2;
            } else {
                // Keeps the gain history current, so switching the smoothing on starts from
                // the present gain rather than from whatever the ring held.
                firRing1[pos1] = gain;
            }
            pos1 = (pos1 + 1) & kFirMask;
            pos2 = (pos2 + 1) & kFirMask;

            vca = flushDenormal(moveToward(vca, gain, vcaK));
            out[i] = shaperOn ? vca * std::min(fastExp(shaperRatio[i]), shaperMax) : vca;
        }
    }

    meanSquare = ms;
    vcaState = vca;
    levelSmooth = lp;
    levelFast = lq;
    levelSlow = ls;
    gainSmooth = gp;
    gainFast = gq;
    gainSlow = gs;
    tsPeakEnv = peakEnv;
    tsAttackEnv = attackEnv;
    tsSustainEnv = sustainEnv;
    firSum1 = sum1;
    firSum2 = sum2;
    firPos1 = pos1;
    firPos2 = pos2;
    holdPos = hold;
    wasAbove = above;
}
