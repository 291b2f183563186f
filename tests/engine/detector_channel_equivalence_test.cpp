// The detector's block process against a plain per-sample model of the same chain, written
// from its formulas one step after the other: whatever passes and specialisations process()
// uses, the gains must be the model's, also across settings changes in the middle of a stream.
#include "engine/detector_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

// The denormal guard of every recursive state.
double flush(double v) { return (v + 1e-30) - 1e-30; }

// One-pole step toward y; coefficient 1 means no smoothing, the state takes y.
double towards(double s, double y, double k) { return k == 1.0 ? y : s + k * (y - s); }

// The chain one sample at a time. It reads the channel's settings (what the configuration
// operations computed) and keeps signal states of its own.
class ModelDetector {
public:
    explicit ModelDetector(const DetectorChannel& ch)
        : ch_(ch),
          cascade_(4096, 0.0),
          ring1_(8192, 1.0),
          ring2_(8192, 1.0) {
        rebuildFir(ch.firLengthActive);
    }

    void process(double* key, int count) {
        holdSize_ = ch_.holdSize;
        holdLevels_ = ch_.holdLevels;
        holdOffset_ = ch_.holdOffset;
        if (ch_.firLength != firActive_)
            rebuildFir(ch_.firLength);
        for (int i = 0; i < count; ++i)
            key[i] = step(key[i]);
    }

private:
    static constexpr int kMask = 8191;

    // The second average made consistent with the history in the first ring.
    void rebuildFir(int n) {
        firActive_ = n;
        const int len1 = 3 * n / 4, len2 = n / 4;
        sum1_ = 0.0;
        for (int i = 1; i <= len1; ++i)
            sum1_ += ring1_[(pos1_ - i) & kMask];
        double sliding = sum1_;
        sum2_ = 0.0;
        for (int i = 1; i <= len2; ++i) {
            const double v = sliding * 4.0 / (3.0 * n);
            ring2_[(pos2_ - i) & kMask] = v;
            sum2_ += v;
            sliding += ring1_[(pos1_ - len1 - i) & kMask] - ring1_[(pos1_ - i) & kMask];
        }
    }

    // The attack/release element with states p, q, s.
    double smooth(double x, double& p, double& q, double& s, double a, double b, double c, double d) const {
        const double t1 = ch_.attackType, t2 = ch_.releaseType;
        const auto release = [&](double y) {
            // Rising when y >= s + q, compared as y - s >= q so that a steady input stays
            // rising.
            if (y - s >= q) {
                s = towards(s, y * d, c);
                q = y - s;
            } else {
                // A boost (negative change) falls toward itself, whatever the type.
                const double target = y >= 0.0 ? y * t2 : y;
                const double newS = s + b * d * (q - target) - c * s;
                q = towards(q, target, b);
                s = newS;
                // The fall stops where it meets the input.
                q = std::max(q, y - s);
            }
            s = flush(s);
            q = flush(q);
            return q + s;
        };
        const auto attack = [&](double y) {
            p = towards(p, y, a);
            if (p > y)
                p = towards(p, y, t1);
            p = flush(p);
        };
        if (ch_.coupled) {
            if (x - s >= q) {
                s = towards(s, x * d, c);
                q = q + a * (x - q - s) - b * t1 * q;
                s = flush(s);
                q = flush(q);
            } else {
                release(x);
            }
            p = q + s;
            return p;
        }
        if (ch_.arOrder) {
            attack(x);
            return release(p);
        }
        attack(release(x));
        return p;
    }

    // Gain change in dB for g dB over the threshold. The knee is the sum of a ratio part and
    // an expansion part; the soft ceiling limits the size of the ratio part, the depth the
    // expansion part.
    double curve(double g) const {
        const double k = ch_.knee, m = ch_.expanderOffset;
        const double a = ch_.ratioSlope, b = ch_.expansionSlope;
        double ratio = 0.0, expansion = 0.0;
        if (g >= k) {
            ratio = g * a;
        } else if (g >= -k) {
            const double f = k <= m ? 0.0 : (k - m) * b / k;
            ratio = a * (g + k) * (g + k) / (4.0 * k);
            expansion = -f * (g - k) * (g - k) / (4.0 * k);
        } else if (g <= -m) {
            expansion = (m + g) * b;
        }
        double size = std::fabs(ratio);
        const double lower = ch_.ceilingLower;
        if (size >= ch_.ceilingUpper) {
            size = ch_.ceiling;
        } else if (size > lower) {
            const double r = (size - lower) * ch_.ceilingInvSpan;
            size = (ch_.ceiling - lower) * (2.0 - r) * r + lower;
        }
        ratio = std::copysign(size, ratio);
        expansion = std::clamp(expansion, -ch_.depth, ch_.depth);
        return ratio + expansion;
    }

    double step(double key) {
        const double x = std::isfinite(key) ? std::clamp(key, -1e100, 1e100) : 0.0;
        const double magnitude = std::fabs(x);

        if (ch_.tsEnabled) {
            peakEnv_ = magnitude > peakEnv_ ? magnitude : towards(peakEnv_, magnitude, ch_.tsPeakCoeff);
            attackEnv_ = towards(attackEnv_, magnitude, magnitude > attackEnv_ ? ch_.tsAttackCoeff : ch_.tsPeakCoeff);
            sustainEnv_ = magnitude > sustainEnv_ ? magnitude : towards(sustainEnv_, magnitude, ch_.tsSustainCoeff);
            peakEnv_ = flush(peakEnv_);
            attackEnv_ = flush(attackEnv_);
            sustainEnv_ = flush(sustainEnv_);
        }

        double level = magnitude; // RMS time 0: the peak
        if (ch_.rmsCoeff != 1.0) {
            meanSquare_ = flush(towards(meanSquare_, x * x, ch_.rmsCoeff));
            level = std::sqrt(meanSquare_);
        }

        // Hold: level j of the cascade holds 2^j entries; the last one reads at the offset.
        if (holdLevels_ > 0) {
            for (int j = 0; j < holdLevels_; ++j) {
                const int d = (1 << j) - 1;
                double* cascadeLevel = cascade_.data() + d;
                const int read = j == holdLevels_ - 1 ? (holdPos_ + holdOffset_) & d : holdPos_ & d;
                const double older = cascadeLevel[read];
                cascadeLevel[holdPos_ & d] = level;
                level = std::max(level, older);
            }
            holdPos_ = (holdPos_ + 1) & (holdSize_ - 1);
        }

        const double smoothedLevel = smooth(level, levelP_, levelQ_, levelS_, ch_.attackCoeffScaled,
                                            ch_.releaseCoeffScaled, ch_.autoReleaseLongCoeff, ch_.autoReleaseScale);
        const double c2 = level + (smoothedLevel - level) * ch_.levelWeight;
        const double e = (above_ ? ch_.hysteresisUp : ch_.hysteresisDown) * ch_.thresholdGain * c2;
        const double g = 20.0 * std::log10(std::max(e + ch_.analogKnee, 1e-10)) + e * ch_.bleed;
        above_ = g > 0.0;
        const double change = curve(g);
        const double smoothedChange = smooth(change, gainP_, gainQ_, gainS_, ch_.attackCoeff, ch_.releaseCoeff,
                                             ch_.autoReleaseLongCoeff, ch_.autoReleaseScale);
        const double gainDb = change + (smoothedChange - change) * ch_.gainWeight;
        // The gain stays a positive normal number: e^-700 to e^700.
        double gain = std::exp(std::clamp(-gainDb * std::log(10.0) / 20.0, -700.0, 700.0));

        const int n = firActive_;
        if (n > 3) {
            sum1_ = flush(sum1_ + gain - ring1_[(pos1_ - 3 * n / 4) & kMask]);
            ring1_[pos1_] = gain;
            const double t = sum1_ * 4.0 / (3.0 * n);
            sum2_ = flush(sum2_ + t - ring2_[(pos2_ - n / 4) & kMask]);
            ring2_[pos2_] = t;
            gain = sum2_ * 4.0 / n;
        } else {
            ring1_[pos1_] = gain; // the history stays current for when the smoothing starts
        }
        pos1_ = (pos1_ + 1) & kMask;
        pos2_ = (pos2_ + 1) & kMask;

        vca_ = flush(towards(vca_, gain, ch_.vcaCoeff));
        double out = vca_;
        if (ch_.tsEnabled) {
            const double va = attackEnv_ < 1e-20 ? 1.0 : std::max(peakEnv_ / attackEnv_, 1.0);
            const double vs = peakEnv_ < 1e-20 ? 1.0 : std::max(sustainEnv_ / peakEnv_, 1.0);
            out *= std::min(std::pow(vs, ch_.tsSustainPower) * std::pow(va, ch_.tsAttackPower), ch_.tsMax);
        }
        return out;
    }

    const DetectorChannel& ch_;
    std::vector<double> cascade_, ring1_, ring2_;
    int holdSize_ = 1, holdLevels_ = 0, holdOffset_ = 1, holdPos_ = 0;
    int firActive_ = 0, pos1_ = 0, pos2_ = 0;
    double sum1_ = 0.0, sum2_ = 0.0;
    double meanSquare_ = 0.0, vca_ = 1.0;
    double levelP_ = 0.0, levelQ_ = 0.0, levelS_ = 0.0, gainP_ = 0.0, gainQ_ = 0.0, gainS_ = 0.0;
    double peakEnv_ = 0.0, attackEnv_ = 0.0, sustainEnv_ = 0.0;
    bool above_ = false;
};

struct Configuration {
    const char* what;
    DetectorSettings timing;
    double thresholdDb = -20.0, ratio = 0.75, expansion = 0.0, kneeDb = 0.0;
    bool invertRatio = false, invertExpansion = false;
    double depthDb = 160.0, ceilingDb = 160.0, ceilingCurve = 0.0, hysteresisDb = 0.0;
    bool coupled = false;
    double attackType = 0.0, releaseType = 0.0;
    bool attackFirst = false;
    double curveLaw = 0.0, expanderOffset = 0.0, analogKnee = 0.0, bleed = 0.0;
};

void configure(DetectorChannel& ch, const Configuration& s, double rate) {
    ch.setThreshold(s.thresholdDb);
    ch.expanderOffset = s.expanderOffset;
    ch.analogKnee = s.analogKnee;
    ch.bleed = s.bleed;
    ch.setRatio(s.ratio, s.expansion, s.kneeDb, s.invertRatio, s.invertExpansion);
    ch.setDepthCeiling(s.depthDb, s.ceilingDb, s.ceilingCurve);
    ch.setHysteresis(s.hysteresisDb);
    ch.setTimingShape(s.coupled, s.attackType, s.releaseType, s.attackFirst, s.curveLaw);
    ch.updateTiming(s.timing, rate);
}

std::vector<Configuration> configurations() {
    std::vector<Configuration> v;
    const auto add = [&](const char* what, auto change) {
        Configuration s;
        s.what = what;
        change(s);
        v.push_back(s);
    };
    add("peak, 4:1", [](Configuration&) {});
    add("RMS 10 ms", [](Configuration& s) { s.timing.rmsMs = 10.0; });
    add("hold 3 ms", [](Configuration& s) { s.timing.holdMs = 3.0; });
    add("hold of 3 samples", [](Configuration& s) { s.timing.holdMs = 3.0 / 48.0; });
    add("attack stage first", [](Configuration& s) { s.attackFirst = true; });
    add("coupled", [](Configuration& s) {
        s.coupled = true;
        s.attackType = 0.4;
    });
    add("attack and release types", [](Configuration& s) {
        s.attackType = 0.6;
        s.releaseType = 1.0;
    });
    add("auto release", [](Configuration& s) {
        s.timing.autoRelease = true;
        s.releaseType = 0.5;
    });
    add("auto release, attack first, coupled off", [](Configuration& s) {
        s.timing.autoRelease = true;
        s.attackFirst = true;
        s.attackType = 0.3;
    });
    add("auto release, coupled", [](Configuration& s) {
        s.timing.autoRelease = true;
        s.coupled = true;
    });
    add("knee 12 dB", [](Configuration& s) { s.kneeDb = 12.0; });
    add("soft ceiling", [](Configuration& s) {
        s.ratio = 1.0;
        s.ceilingDb = 6.0;
        s.ceilingCurve = 0.5;
    });
    add("hard ceiling", [](Configuration& s) {
        s.ratio = 2.0;
        s.ceilingDb = 10.0;
    });
    add("inverted ratio, following boosts", [](Configuration& s) {
        s.ratio = 2.0;
        s.invertRatio = true;
        s.ceilingDb = 6.0;
        s.ceilingCurve = 0.3;
        s.releaseType = 1.0;
    });
    add("gate with knee and depth", [](Configuration& s) {
        s.ratio = 0.0;
        s.expansion = 1.0;
        s.kneeDb = 6.0;
        s.depthDb = 30.0;
        s.expanderOffset = 2.0;
    });
    add("upward expansion", [](Configuration& s) {
        s.expansion = 0.5;
        s.invertExpansion = true;
        s.depthDb = 12.0;
    });
    add("hysteresis", [](Configuration& s) { s.hysteresisDb = 3.0; });
    add("level-domain smoothing", [](Configuration& s) {
        s.curveLaw = 0.5;
        s.timing.timeScale = 2.0;
    });
    add("level domain only", [](Configuration& s) { s.curveLaw = 1.0; });
    add("analogue knee and bleed", [](Configuration& s) {
        s.analogKnee = 0.5;
        s.bleed = 0.2;
    });
    add("FIR 5 ms", [](Configuration& s) { s.timing.firSmoothMs = 5.0; });
    add("FIR of 5 samples", [](Configuration& s) { s.timing.firSmoothMs = 5.0 / 48.0; });
    add("VCA 50 Hz", [](Configuration& s) { s.timing.vcaHz = 50.0; });
    add("transient shaper", [](Configuration& s) {
        s.timing.tsEnabled = true;
        s.timing.tsAttackDb = 6.0;
        s.timing.tsSustainDb = -4.0;
    });
    add("everything", [](Configuration& s) {
        s.timing.rmsMs = 2.0;
        s.timing.holdMs = 1.0;
        s.timing.firSmoothMs = 2.0;
        s.timing.vcaHz = 2000.0;
        s.timing.tsEnabled = true;
        s.timing.tsAttackDb = 3.0;
        s.timing.tsSustainDb = 3.0;
        s.kneeDb = 6.0;
        s.hysteresisDb = 1.0;
        s.curveLaw = 0.7;
        s.attackType = 0.5;
    });
    return v;
}

// Noise bursts that fade, a steady tone, silence and loud noise, with a few non-finite
// samples.
std::vector<double> keySignal(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.3);
    std::vector<double> key(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t at = i % 2400;
        switch (i / 2400 % 4) {
        case 0:
            key[i] = noise(rng) * std::exp(-double(at) / 600.0);
            break;
        case 1:
            key[i] = 0.5 * std::sin(0.05 * double(i));
            break;
        case 2:
            key[i] = 0.0;
            break;
        default:
            key[i] = 3.0 * noise(rng);
            break;
        }
    }
    key[777] = std::numeric_limits<double>::quiet_NaN();
    key[5000] = std::numeric_limits<double>::infinity();
    return key;
}

// Runs the key through both in the given block sizes and returns the worst difference of
// the gains in dB, relative to the gain in dB (at least 1 dB).
double worstDifference(DetectorChannel& ch, ModelDetector& model, const std::vector<double>& key,
                       const std::vector<int>& blocks) {
    std::vector<double> fast = key, plain = key;
    double worst = 0.0;
    size_t at = 0;
    for (size_t b = 0; at < key.size(); ++b) {
        const size_t left = key.size() - at;
        const int n = static_cast<int>(std::min<size_t>(blocks[b % blocks.size()], left));
        ch.process(fast.data() + at, n);
        model.process(plain.data() + at, n);
        at += n;
    }
    for (size_t i = 0; i < key.size(); ++i) {
        const double fastDb = 20.0 * std::log10(fast[i]);
        const double plainDb = 20.0 * std::log10(plain[i]);
        const double difference = std::fabs(fastDb - plainDb) / std::max(1.0, std::fabs(plainDb));
        if (!(difference <= worst)) // NaN counts as the worst
            worst = std::isnan(difference) ? std::numeric_limits<double>::infinity() : difference;
    }
    return worst;
}

TEST(DetectorEquivalence, BlockProcessMatchesThePlainChainInEverySetup) {
    const std::vector<Configuration> all = configurations();
    const std::vector<int> blocks = {17, 1, 64, 511, 3, 512};
    for (size_t i = 0; i < all.size(); ++i) {
        auto ch = std::make_unique<DetectorChannel>();
        configure(*ch, all[i], 48000.0);
        ch->reset();
        auto model = std::make_unique<ModelDetector>(*ch);
        const std::vector<double> key = keySignal(9600, static_cast<unsigned>(i) + 1);
        EXPECT_LE(worstDifference(*ch, *model, key, blocks), 1e-9) << all[i].what;
    }
}

TEST(DetectorEquivalence, SettingsChangedMidStreamTakeOverFromTheSameStates) {
    // Each setup, then the next one without a reset: the states left by the first must carry
    // on exactly as in the plain chain (a smoother whose output was not used included).
    const std::vector<Configuration> all = configurations();
    const std::vector<int> blocks = {64, 7, 200};
    for (size_t i = 0; i < all.size(); ++i) {
        for (size_t next : {(i + 1) % all.size(), (i + 7) % all.size(), size_t{0}}) {
            auto ch = std::make_unique<DetectorChannel>();
            configure(*ch, all[i], 96000.0);
            ch->reset();
            auto model = std::make_unique<ModelDetector>(*ch);
            const std::vector<double> key = keySignal(9600, static_cast<unsigned>(i + 3 * next));
            const std::vector<double> first(key.begin(), key.begin() + 4801);
            const std::vector<double> second(key.begin() + 4801, key.end());
            ASSERT_LE(worstDifference(*ch, *model, first, blocks), 1e-9) << all[i].what;
            configure(*ch, all[next], 96000.0);
            EXPECT_LE(worstDifference(*ch, *model, second, blocks), 1e-9) << all[i].what << ", then " << all[next].what;
        }
    }
}

} // namespace
