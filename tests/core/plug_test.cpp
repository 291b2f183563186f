// The product's effect: construction, blocks through the engine in both precisions with and
// without a side chain, output meters and clip detection, the throttled engine update, make-up
// gain, look-ahead and latency reports, preferences, the editor's part, and the host answers.
#include "core/audio_thread_scope.h"
#include "core/global_settings.h"
#include "core/param_enum.h"
#include "core/param_enum_registry.h"
#include "core/param_info.h"
#include "core/param_table.h"
#include "engine/eq.h"
#include "tests/core/support/plug_probe.h"
#include "tests/core/support/recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The rate the expected meter and timing coefficients are computed at; the fixture's effect keeps
// it unless a test sets another, so these formulas must match its default.
constexpr double kRate = 44100.0;

double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

// Channel buffers with guard values on both sides, so a write outside a block shows.
template <class Sample>
class Channels {
public:
    // Eight samples of guard on each side of every channel, enough to catch a write one or a few
    // samples past either end.
    static constexpr int kGuard = 8;
    // A value far from any signal these tests feed, so a guard sample still equal to it was not
    // touched.
    static constexpr Sample kGuardValue = static_cast<Sample>(-12345.0);

    // Each channel is allocated frames plus kGuard at both ends, all set to the guard value; only
    // the middle part is meant to be filled or written by the effect.
    Channels(int count, int frames)
        : frames(frames),
          data(count, std::vector<Sample>(frames + 2 * kGuard, kGuardValue)) {}

    // Points past the leading guard, so indices 0 to frames-1 are the block and the effect is
    // handed exactly that span.
    Sample* at(int c) { return data[c].data() + kGuard; }
    // Writes only the block part, leaving both guards in place.
    void fill(int c, Sample value) { std::fill(at(c), at(c) + frames, value); }
    // Checks both guard strips of every channel, including channels never passed to the effect
    // (the mono case leaves the fourth input out), and returns false at the first changed sample.
    bool guardsIntact() const {
        for (const auto& channel : data) {
            for (int i = 0; i < kGuard; ++i) {
                // The trailing strip starts right after the block, at kGuard + frames.
                if (channel[i] != kGuardValue || channel[kGuard + frames + i] != kGuardValue)
                    return false;
            }
        }
        return true;
    }

private:
    // The block length shared by all channels, fixed at construction; guardsIntact relies on it to
    // find the trailing strip.
    int frames;
    std::vector<std::vector<Sample>> data;
};

// Chooses the single or double precision entry point at compile time from the sample type, so one
// templated test body covers both processing paths.
template <class Sample>
void processBlock(Plug& plug, Sample** inputs, Sample** outputs, int frames) {
    if constexpr (std::is_same_v<Sample, float>)
        plug.processReplacing(inputs, outputs, frames);
    else
        plug.processDoubleReplacing(inputs, outputs, frames);
}

// One block of the same value on both main channels (stereo, bypassed by the caller).
template <class Sample>
void processValue(Plug& plug, Sample value, int frames = 1) {
    // Fresh buffers each call: the output is thrown away, and the block runs only for its effect
    // on the meters, the clip flag and the engine's counters.
    Channels<Sample> in(2, frames), out(2, frames);
    in.fill(0, value);
    in.fill(1, value);
    // No side-chain inputs: only the two main channels carry the value.
    Sample* inputs[4] = {in.at(0), in.at(1), nullptr, nullptr};
    Sample* outputs[2] = {out.at(0), out.at(1)};
    processBlock(plug, inputs, outputs, frames);
}

// Splits long stretches into blocks of at most 512 frames: 4095 frames become seven blocks of 512
// and one of 511, so the sample count reaches 4095 exactly.
void processSilence(Plug& plug, int frames) {
    for (int done = 0; done < frames; done += 512)
        processValue(plug, 0.0f, std::min(512, frames - done));
}

// Each test gets its own effect, reset to its defaults and resumed, with the host's record emptied
// of what construction and resume sent, so every count a test reads starts at zero.
class PlugTest : public ::testing::Test {
protected:
    void SetUp() override {
        plug = std::make_unique<PlugProbe>(&RecordingHost::callback); // ticked by hand
        plug->setDefaults();
        plug->resume(); // the engine starts from the defaults too
        host.clear();
    }

    // Declared before plug, so host and env are destroyed after the effect (members go in reverse
    // order) and still exist while its destructor runs.
    RecordingHost host;
    PlugTestEnvironment env;
    std::unique_ptr<PlugProbe> plug;
};

} // namespace

// The fixed layout: two main and two key inputs, two outputs, 97 host parameters and 16 programs,
// with state passed as chunks and the editor flag clear because the fixture sets no editor
// factory.
TEST_F(PlugTest, ConstructionSetsUpTheRecordTheRegistryAndTheBankPath) {
    const AEffect& record = *plug->getAeffect();
    EXPECT_EQ(record.numInputs, 4);
    EXPECT_EQ(record.numOutputs, 2);
    EXPECT_EQ(plug->getNumOutputs(), 2);
    EXPECT_EQ(record.numParams, 97);
    EXPECT_EQ(record.numPrograms, 16);
    EXPECT_EQ(record.uniqueID, fourCharCode("ZRTq"));
    EXPECT_EQ(record.flags & effFlagsHasEditor, 0) << "no editor factory is set";
    EXPECT_EQ(record.flags & effFlagsProgramChunks, effFlagsProgramChunks);
    EXPECT_EQ(plug->getEditor(), nullptr);
    // The name registry also holds ids past the 97 host parameters, such as this one at 553.
    EXPECT_EQ(paramIdForName("kGUIAdvancedPage12"), 553);
    EXPECT_EQ(plug->getBankPath().filename(), "Default Bank.vxb");
    // The bank file sits in the directory stored under "Path" in the test environment's settings.
    EXPECT_EQ(plug->getBankPath().parent_path(), env.store.values["Path"]);

    // The start-up bank (here the built-in factory bank) was applied.
    RecordingHost fresh;
    auto another = std::make_unique<PlugProbe>(&RecordingHost::callback); // too large for a stack
    char name[32] = {};
    another->getProgramName(name, sizeof name);
    // The first program's name from the factory bank, read on an instance nothing else touched.
    EXPECT_STREQ(name, "Init");
    EXPECT_GE(fresh.count(audioMasterWantMidi), 1u) << "wants events at resume";
}

// canDo matches only the exact text "bypass": another letter case, a trailing space, an empty
// string and null all answer 0.
TEST_F(PlugTest, HostAnswers) {
    EXPECT_EQ(plug->canDo("bypass"), 1);
    for (const char* other : {"Bypass", "receiveVstMidiEvent", "", "bypass "})
        EXPECT_EQ(plug->canDo(other), 0) << other;
    EXPECT_EQ(plug->canDo(nullptr), 0);
    char text[64] = {};
    EXPECT_TRUE(plug->getProductString(text, sizeof text));
    EXPECT_STREQ(text, "Tallowmere");
    // A five-byte buffer holds four characters and the terminator, so the product string is cut
    // rather than overrun.
    char small[5] = {};
    EXPECT_TRUE(plug->getProductString(small, sizeof small));
    EXPECT_STREQ(small, "Tall");
    EXPECT_EQ(plug->getVendorVersion(), 1);

    // Bypass is mirrored into the kBypass parameter as 1 or 0, without an automation message to
    // the host.
    EXPECT_TRUE(plug->setBypass(true));
    EXPECT_EQ(plug->getParameterReal(kBypass), 1.0f);
    EXPECT_TRUE(plug->setBypass(false));
    EXPECT_EQ(plug->getParameterReal(kBypass), 0.0f);
    EXPECT_EQ(host.count(audioMasterAutomate), 0u) << "bypass is not reported";

    // The product's own display texts.
    plug->getParameterDisplay(kCompband, text, sizeof text);
    // The default text of kCompband, with two decimals and its unit.
    EXPECT_STREQ(text, "0.00 dB");
    // formatParameterValue takes a normalised value: 0.5 on kDynRatio shows as 2.00 with the
    // ratio's own unit.
    plug->formatParameterValue(kDynRatio, 0.5f, text, sizeof text);
    EXPECT_STREQ(text, "2.00 :1");
}

// Main input 0.25 and a loud key 0.8 (both constant), threshold -30 dB, ratio 0.5, 50 ms times:
// once settled, the output is the input times the static curve's gain for the key's level through
// the detector matrix (50 % of each channel, summed). The side-chain noise, on at -200 dB by
// default, must not move the gain off the static curve: the tolerance is single precision's.
struct BlockCase {
    // Only chooses which template instance the caller runs; checkSettledGain itself never reads
    // it.
    bool isDouble;
    // One main channel, the key in the second input slot, and no second output.
    bool mono;
    // Sets kSCIntExt, so the detector hears the key inputs instead of the main ones.
    bool sideChain;
};

// Worked case: stereo with side chain, the detector hears 0.5·0.8 + 0.5·0.8 = 0.8, or -1.94 dB,
// which is 28.06 dB over -30; at ratio 0.5 that is -14.03 dB, a gain of about 0.1988, so the
// output settles near 0.0497. Without side chain the key is the 0.25 main input: 17.96 dB over,
// gain about 0.3557.
template <class Sample>
void checkSettledGain(PlugProbe& plug, const BlockCase& c, int block) {
    constexpr double kMain = 0.25, kKey = 0.8;
    // 32768 frames are about 0.74 s at 44.1 kHz, some fifteen of the 50 ms attack and release
    // times, long enough for the gain to settle within tolerance.
    constexpr int kFrames = 32768;
    // Resuming after the switch clears the meters and the clip flag, so each case's meter checks
    // start from zero rather than from the previous case's peak.
    plug.setReal("kSCIntExt", c.sideChain ? 1.0f : 0.0f);
    plug.resume();

    // Four inputs (two main, two key) and two outputs, each with guards.
    Channels<Sample> in(4, block), out(2, block);
    for (int ch = 0; ch < 2; ++ch) {
        in.fill(ch, static_cast<Sample>(kMain));
        in.fill(2 + ch, static_cast<Sample>(kKey));
    }
    // Mono: one main channel, then one key channel; no second output.
    Sample* inputs[4] = {in.at(0), in.at(1), in.at(2), in.at(3)};
    // Mono layout: the key moves to the second input slot and the last two slots are null.
    if (c.mono) {
        inputs[1] = in.at(2);
        inputs[2] = inputs[3] = nullptr;
    }
    // A null second output is how the block is run in mono.
    Sample* outputs[2] = {out.at(0), c.mono ? nullptr : out.at(1)};
    int done = 0;
    // The last call takes what remains: with 511-frame blocks, 64 full blocks cover 32704 frames
    // and a final call has 64.
    while (done < kFrames) {
        const int frames = std::min(block, kFrames - done);
        processBlock(plug, inputs, outputs, frames);
        done += frames;
    }
    // Checked after every block size, so a write past the end of a 1- or 17-frame block fails
    // here.
    ASSERT_TRUE(in.guardsIntact());
    ASSERT_TRUE(out.guardsIntact());

    const double key = c.sideChain ? kKey : kMain;
    const double detected = c.mono ? 0.5 * key : key; // a mono key has no second channel to add
    const double threshold = plug.getReal("kDynThresh"), ratio = plug.getReal("kDynRatio");
    // Level of the detected signal over the threshold in dB; in the mono side-chain case 0.4 is
    // -7.96 dB, 22.04 dB over.
    const double over = 20.0 * std::log10(detected) - threshold;
    // The reduction is the excess times the ratio: 22.04 dB × 0.5 gives -11.02 dB, a gain of about
    // 0.281.
    const double gain = dbToGain(-over * ratio);
    // Index of the final frame in the last block: for 17-frame blocks, 32767 % 17 = 8, since the
    // last block holds 9 frames.
    const int lastInBlock = (kFrames - 1) % block;
    // Relative to the settled gain, so the same check serves the 0.1988 and 0.3557 cases.
    const double tolerance = 1e-6 * gain;
    EXPECT_NEAR(out.at(0)[lastInBlock], kMain * gain, kMain * tolerance);
    EXPECT_NEAR(plug.getGainReduction(0), gain, tolerance);
    // The meter rose with the first samples (gain 1) and falls slowly toward the settled output.
    EXPECT_GE(plug.getOutputLevel(0), kMain * (gain - tolerance));
    // The gain is at most 1, so the output and its meter can't read more than the 0.25 input.
    EXPECT_LE(plug.getOutputLevel(0), kMain + 1e-6);
    if (c.mono) {
        EXPECT_EQ(plug.getOutputLevel(1), 0.0f) << "only the first level moves in mono";
    } else {
        EXPECT_NEAR(out.at(1)[lastInBlock], kMain * gain, kMain * tolerance);
        EXPECT_GE(plug.getOutputLevel(1), kMain * (gain - tolerance));
    }
    // An output of at most 0.25 never reaches a clip threshold.
    EXPECT_FALSE(plug.getClipFlag());
}

// 32 combinations on one effect: two precisions, mono and stereo, side chain on and off, and block
// sizes 1, 17, 511 and 512, with the curve and times set once before the loop.
TEST_F(PlugTest, BlocksRunThroughTheEngineInBothPrecisionsMonoAndStereoWithAndWithoutSideChain) {
    plug->setReal("kDynThresh", -30.0f);
    plug->setReal("kDynRatio", 0.5f);
    plug->setReal("kTDAttack", 50.0f);
    plug->setReal("kTDRelease", 50.0f);
    for (const bool isDouble : {false, true}) {
        for (const bool mono : {false, true}) {
            for (const bool sideChain : {false, true}) {
                for (const int block : {1, 17, 511, 512}) {
                    SCOPED_TRACE(testing::Message() << "double " << isDouble << " mono " << mono << " side chain "
                                                    << sideChain << " block " << block);
                    const BlockCase c{isDouble, mono, sideChain};
                    if (isDouble)
                        checkSettledGain<double>(*plug, c, block);
                    else
                        checkSettledGain<float>(*plug, c, block);
                }
            }
        }
    }
}

// A NaN on the first channel at frame 10 and an infinity on the second at frame 20, fed for four
// blocks so that a non-finite value held in the engine's state would also show in the blocks
// after.
TEST_F(PlugTest, NonFiniteInputNeverReachesTheOutputOrTheMeters) {
    Channels<float> in(2, 64), out(2, 64);
    in.fill(0, 0.5f);
    in.fill(1, 0.5f);
    in.at(0)[10] = std::numeric_limits<float>::quiet_NaN();
    in.at(1)[20] = std::numeric_limits<float>::infinity();
    float* inputs[4] = {in.at(0), in.at(1), nullptr, nullptr};
    float* outputs[2] = {out.at(0), out.at(1)};
    for (int b = 0; b < 4; ++b) {
        plug->processReplacing(inputs, outputs, 64);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                ASSERT_TRUE(std::isfinite(out.at(ch)[i])) << ch << " " << i;
    }
    EXPECT_TRUE(std::isfinite(plug->getOutputLevel(0)));
    EXPECT_TRUE(std::isfinite(plug->getGainReduction(0)));
}

// Parameter changes are read into the engine when the next block starts; until then the engine
// keeps its old output gain factor.
TEST_F(PlugTest, ChangesReachTheEngineAtTheNextBlock) {
    compressor& engine = plug->engineState();
    plug->setReal("kGain", 6.0f);
    EXPECT_EQ(engine.outputGainFactor, 1.0) << "no block has run since the change";
    processSilence(*plug, 1);
    // 6 dB is a factor of about 1.995, applied both as the gain factor and as the target of the
    // output gain ramp.
    EXPECT_NEAR(engine.outputGainFactor, dbToGain(plug->getReal("kGain")), 1e-12);
    EXPECT_NEAR(engine.rampTarget[kRampOutputGain], dbToGain(plug->getReal("kGain")), 1e-12);

    // Changed on the audio thread (a VST3 host's parameter queue): in the next block as well.
    {
        tallowmere::AudioThreadScope audio;
        plug->setReal("kStereoMS", 1.0f);
    }
    // Even set on the audio thread, the change waits for the next block.
    EXPECT_FALSE(engine.midSide);
    processSilence(*plug, 1);
    EXPECT_TRUE(engine.midSide);
}

// ---- Meters and clip detection ----

TEST_F(PlugTest, DigitalMeterTakesARisingSampleAtOnceAndFallsAtItsReleaseRate) {
    plug->setBypass(true); // the output is the input
    processValue(*plug, 0.5f);
    // The meter's attack is 1, so one 0.5 sample brings both levels straight to 0.5.
    EXPECT_EQ(plug->getOutputLevel(0), 0.5f);
    EXPECT_EQ(plug->getOutputLevel(1), 0.5f);
    EXPECT_EQ(plug->getOutputLevel(7), 0.5f) << "any other channel reads the second";

    // Release for a fall to a tenth in 0.3 s: 13230 samples at 44.1 kHz, 1 - 0.1^(1/13230) ≈
    // 1.740276e-4 per sample.
    const double release = 1.0 - std::pow(0.1, 1.0 / (kRate * 0.3));
    EXPECT_NEAR(release, 1.740276e-4, 1e-10);
    EXPECT_NEAR(plug->meterState().release(), release, 1e-15);
    EXPECT_EQ(plug->meterState().attack(), 1.0);
    processValue(*plug, 0.0f);
    // One zero sample multiplies the level by 1 - release: 0.5 × 0.999826 ≈ 0.499913.
    EXPECT_FLOAT_EQ(plug->getOutputLevel(0), static_cast<float>(0.5 * (1.0 - release)));

    // A level too small to matter stops falling instead of decaying into denormals.
    processSilence(*plug, 44100 * 10);
    EXPECT_LT(plug->getOutputLevel(0), 1e-14f);
    EXPECT_NE(std::fpclassify(plug->getOutputLevel(0)), FP_SUBNORMAL);
}

// Each row maps a stored "Meter Type" preference to the coefficients it must produce; 5 expects
// preference 1's values and 0 expects an instant attack with the 0.3 s release of the default
// meter.
TEST_F(PlugTest, MeterTypeFromThePreferences) {
    struct Row {
        int preference;
        double attack, release; // from the meter table at 44.1 kHz
    };
    const Row rows[] = {
        {1, 1.0 - std::pow(0.2, 1.0 / (kRate * 0.005)), 1.0 - std::pow(0.1, 1.0 / (kRate * 1.5))},
        {2, 1.0 - std::pow(0.1, 1.0 / (kRate * 0.3)), 1.0 - std::pow(0.9, 1.0 / (kRate * 0.3))},
        {3, 1.0 - std::pow(0.2, 1.0 / (kRate * 0.01)), 1.0 - std::pow(0.0631, 1.0 / (kRate * 2.8))},
        {5, 1.0 - std::pow(0.2, 1.0 / (kRate * 0.005)), 1.0 - std::pow(0.1, 1.0 / (kRate * 1.5))},
        {0, 1.0, 1.0 - std::pow(0.1, 1.0 / (kRate * 0.3))},
    };
    // Preference 1: attack over 220.5 samples (5 ms), 1 - 0.2^(1/220.5) ≈ 7.272465e-3; release
    // over 66150 samples (1.5 s), 1 - 0.1^(1/66150) ≈ 3.480794e-5.
    EXPECT_NEAR(rows[0].attack, 7.272465e-3, 1e-9);
    EXPECT_NEAR(rows[0].release, 3.480794e-5, 1e-11);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.preference);
        env.setPreference("Meter Type", row.preference);
        plug->applyGlobalPreferences();
        EXPECT_NEAR(plug->meterState().attack(), row.attack, 1e-15);
        EXPECT_NEAR(plug->meterState().release(), row.release, 1e-15);
    }
    // A new rate retunes them at resume.
    env.setPreference("Meter Type", 1);
    plug->applyGlobalPreferences();
    plug->setSampleRate(48000.0f);
    plug->resume();
    EXPECT_NEAR(plug->meterState().attack(), 1.0 - std::pow(0.2, 1.0 / (48000.0 * 0.005)), 1e-15);
}

// Preference 0 clips only above 1.0 in magnitude, and preference 1 only above -0.1 dB; a sample
// equal to the threshold does not clip.
TEST_F(PlugTest, ClipThresholdsFromThePreferences) {
    struct Row {
        int preference;
        double sample;
        bool clips;
    };
    // -0.1 dB rounded to six decimals; the next line checks it against dbToGain.
    const double belowZeroDb = 0.988553;
    EXPECT_NEAR(dbToGain(-0.1), belowZeroDb, 1e-6);
    const Row rows[] = {
        {0, 1.0, false},
        {0, 1.0000001, true},
        {0, -1.0000001, true},
        {1, belowZeroDb, false},
        {1, std::nextafter(belowZeroDb, 1.0), true},
        {1, 0.99, true},
    };
    // Bypassed, so the test sample reaches the clip detector unchanged.
    plug->setBypass(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.preference << " " << row.sample);
        env.setPreference("Clip threshold", row.preference);
        plug->applyGlobalPreferences();
        // The flag is sticky, so each row starts cleared.
        plug->setClipFlag(false);
        // The sample in the middle of a block on the second channel.
        Channels<double> in(2, 17), out(2, 17);
        in.fill(0, 0.5);
        in.fill(1, 0.5);
        // The one test sample sits at frame 9 of 17 on the second channel, away from both block
        // ends and from the first channel.
        in.at(1)[9] = row.sample;
        double* inputs[4] = {in.at(0), in.at(1), nullptr, nullptr};
        double* outputs[2] = {out.at(0), out.at(1)};
        plug->processDoubleReplacing(inputs, outputs, 17);
        EXPECT_EQ(plug->getClipFlag(), row.clips);
    }
    // In single precision 1.0000001 is the next float above 1.
    env.setPreference("Clip threshold", 0);
    plug->applyGlobalPreferences();
    plug->setClipFlag(false);
    // At threshold 1.0, exactly 1.0f does not clip.
    processValue(*plug, 1.0f);
    EXPECT_FALSE(plug->getClipFlag());
    processValue(*plug, 1.0000001f);
    EXPECT_TRUE(plug->getClipFlag());
    // Sticky until cleared or resumed.
    processValue(*plug, 0.1f);
    EXPECT_TRUE(plug->getClipFlag());
    plug->setClipFlag(false);
    EXPECT_FALSE(plug->getClipFlag());
    processValue(*plug, 2.0f);
    // Resume clears the sticky flag and both levels, even after a 2.0 sample.
    plug->resume();
    EXPECT_FALSE(plug->getClipFlag());
    EXPECT_EQ(plug->getOutputLevel(0), 0.0f);
    EXPECT_EQ(plug->getOutputLevel(1), 0.0f);
}

// Each non-finite kind as the first channel's second sample, with meter type 1 at 44.1 kHz.
TEST(OutputMeter, NonFiniteSamplesCountAsClipsAndNeverStickInTheLevel) {
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        OutputMeter meter;
        meter.setBallistics(1, kRate);
        // Although 0.5 and 0.25 share the block with the bad sample, this channel reads 0
        // afterwards.
        const double first[] = {0.5, bad, 0.25, 0.0};
        const double second[] = {0.3, 0.2, 0.1, 0.1};
        const double* channels[] = {first, second};
        meter.measure(channels, 2, 4);
        EXPECT_TRUE(meter.clipped());
        EXPECT_EQ(meter.level(0), 0.0f);
        EXPECT_GT(meter.level(1), 0.0f) << "the other channel is metered as usual";
        // Clearing the flag and measuring one finite sample, through the single-precision
        // overload, shows the level recovers and the flag stays clear.
        meter.setClipped(false);
        const float next[] = {0.5f};
        const float* again[] = {next};
        meter.measure(again, 1, 1);
        EXPECT_TRUE(std::isfinite(meter.level(0)));
        EXPECT_GT(meter.level(0), 0.0f);
        EXPECT_FALSE(meter.clipped());
    }
}

// ---- The throttled update ----

TEST_F(PlugTest, FilterDesignsAreThrottledToOnePerClockTick) {
    // From several starting times, the last beyond what 32 bits of milliseconds times 40 hold.
    for (const std::uint64_t start : {std::uint64_t{1000}, std::uint64_t{54'000'000}, std::uint64_t{1} << 40}) {
        SCOPED_TRACE(start);
        EQ* bell = plug->getEQ(2);
        // A forced update at the start time designs at once and clears the pending flag.
        PlugTestEnvironment::setClock(start);
        plug->setReal("kSCEQFreq", 1000.0f);
        plug->requestEngineUpdate(true);
        ASSERT_FALSE(plug->updatePending());
        ASSERT_FLOAT_EQ(bell->getFrequency(), plug->getReal("kSCEQFreq"));
        const float before = bell->getFrequency();

        // 10 ms later counts as the same clock tick, so the change is only marked pending.
        PlugTestEnvironment::setClock(start + 10);
        plug->setReal("kSCEQFreq", 2000.0f);
        EXPECT_TRUE(plug->updatePending());
        EXPECT_EQ(bell->getFrequency(), before) << "the band keeps its design within the tick";
        plug->idleTick();
        EXPECT_EQ(bell->getFrequency(), before) << "a timer tick within the same clock tick waits too";

        // 25 ms after the start is a new tick, and the idle tick performs the held design.
        PlugTestEnvironment::setClock(start + 25);
        plug->idleTick();
        EXPECT_FALSE(plug->updatePending());
        EXPECT_FLOAT_EQ(bell->getFrequency(), plug->getReal("kSCEQFreq"));

        // A forced update always designs.
        plug->setReal("kSCEQFreq", 500.0f);
        EXPECT_TRUE(plug->updatePending());
        plug->requestEngineUpdate(true);
        EXPECT_FALSE(plug->updatePending());
        EXPECT_FLOAT_EQ(bell->getFrequency(), plug->getReal("kSCEQFreq"));
    }
}

// After a forced design at one clock time, 4095 processed samples are not enough to design a
// change within the same tick, but the 4096th is.
TEST_F(PlugTest, FourThousandNinetySixProcessedSamplesDesignAtOnceAndClearTheCount) {
    EQ* bell = plug->getEQ(2);
    PlugTestEnvironment::setClock(5000);
    plug->requestEngineUpdate(true);
    // Eight blocks: seven of 512 and one of 511.
    processSilence(*plug, 4095);
    EXPECT_EQ(plug->samplesCounted(), 4095u);
    plug->setReal("kSCEQFreq", 3000.0f);
    EXPECT_TRUE(plug->updatePending()) << "4095 samples are not enough";
    EXPECT_NE(bell->getFrequency(), plug->getReal("kSCEQFreq"));
    processSilence(*plug, 1);
    // After the 4096th sample, setting the value again leaves nothing pending: the band carries
    // 3000 Hz and the sample count is back to zero.
    plug->setReal("kSCEQFreq", 3000.0f);
    EXPECT_FALSE(plug->updatePending());
    EXPECT_FLOAT_EQ(bell->getFrequency(), plug->getReal("kSCEQFreq"));
    EXPECT_EQ(plug->samplesCounted(), 0u);
    // A design for a new tick leaves the count running.
    processSilence(*plug, 100);
    // 25 ms later is a new tick, so this change designs at once, and the 100 samples counted since
    // stay counted.
    PlugTestEnvironment::setClock(5025);
    plug->setReal("kSCEQFreq", 400.0f);
    EXPECT_FLOAT_EQ(bell->getFrequency(), plug->getReal("kSCEQFreq"));
    EXPECT_EQ(plug->samplesCounted(), 100u);
}

// On the audio thread even a new clock tick does not design and nothing is reported to the host;
// cheap settings reach the engine at the next block, the band waits for the idle tick.
TEST_F(PlugTest, ChangesOnTheAudioThreadLeaveTheDesignToTheIdleTick) {
    EQ* bell = plug->getEQ(2);
    PlugTestEnvironment::setClock(7000);
    plug->requestEngineUpdate(true);
    const float before = bell->getFrequency();
    PlugTestEnvironment::setClock(8000); // a new tick: off the audio thread this would design now
    {
        tallowmere::AudioThreadScope audio;
        plug->setReal("kSCEQFreq", 5000.0f);
        plug->setReal("kDynThresh", -12.0f);
    }
    EXPECT_EQ(bell->getFrequency(), before);
    EXPECT_EQ(host.count(audioMasterAutomate), 0u);
    processSilence(*plug, 1);
    // The detector's threshold in dB follows -12 after one block, before any design.
    EXPECT_NEAR(plug->engineState().detectors[0].thresholdDb, plug->getReal("kDynThresh"), 1e-6)
        << "the cheap part is in the next block";
    plug->idleTick();
    EXPECT_FLOAT_EQ(bell->getFrequency(), plug->getReal("kSCEQFreq"));
}

// Row 2 stores 700 Hz while the current values keep 1000 Hz, and the band is designed at 1000.
TEST_F(PlugTest, RowSwitchesAutomatedOnTheAudioThreadLeaveReportsAndDesignsToTheIdleTick) {
    EQ* bell = plug->getEQ(2);
    PlugTestEnvironment::setClock(11000);
    plug->setReal("kSCEQFreq", 700.0f);
    plug->storeRow(2);
    plug->setReal("kSCEQFreq", 1000.0f);
    plug->requestEngineUpdate(true);
    PlugTestEnvironment::setClock(12000);
    host.clear();
    {
        tallowmere::AudioThreadScope audio;
        // kABBank's real value is the row index; normalised, row 2 is 2/8 = 0.25.
        plug->setParameter(kABBank, plug->realToNormalised(kABBank, 2.0f));
    }
    EXPECT_EQ(plug->getCurrentRow(), 2);
    EXPECT_FLOAT_EQ(plug->getReal("kSCEQFreq"), 700.0f) << "the values change at once";
    // The band still runs its 1000 Hz design until the idle tick.
    EXPECT_FLOAT_EQ(bell->getFrequency(), 1000.0f);
    EXPECT_TRUE(host.notifications().empty());
    plug->idleTick();
    EXPECT_FLOAT_EQ(bell->getFrequency(), plug->getReal("kSCEQFreq"));
    // The idle tick reports one automation message per parameter, 97 in all.
    EXPECT_EQ(host.count(audioMasterAutomate), static_cast<std::size_t>(kNumParams));
}

// The longest block the host announces sizes the buffers; a later smaller announcement and a
// resume leave them at 6000 frames or more.
TEST_F(PlugTest, BuffersAreSizedForTheHostsLongestBlock) {
    plug->setBlockSize(6000);
    EXPECT_GE(plug->engineState().getBufferFrames(), 6000);
    plug->setBlockSize(64);
    plug->resume();
    EXPECT_GE(plug->engineState().getBufferFrames(), 6000) << "buffers never shrink under a running host";
    // Fed as eleven 512-frame blocks and one of 368 after the smaller announcement.
    processSilence(*plug, 6000);
}

// ---- Curve, make-up gain, look-ahead and latency ----

TEST_F(PlugTest, AutomaticMakeUpGainMatchesTheNewCurve) {
    plug->setReal("kDynThresh", -20.0f);
    plug->setReal("kDynRatio", 0.5f);
    plug->setReal("kDynKnee", 0.0f);
    plug->setReal("kDynAutoLevel", -6.0f);
    plug->setReal("kDynAutoGain", 1.0f);
    const double threshold = plug->getReal("kDynThresh"), level = plug->getReal("kDynAutoLevel");
    // 14 dB over the threshold at half the slope: 7 dB less.
    const double transfer = level - (level - threshold) * plug->getReal("kDynRatio");
    EXPECT_NEAR(transfer, -13.0, 1e-4);
    EXPECT_NEAR(plug->getTransferLevel(level), transfer, 1e-9);
    processSilence(*plug, 1);
    // level - transfer is 7 dB, a factor of about 2.2387; the make-up also becomes the output gain
    // ramp's target.
    EXPECT_NEAR(plug->engineState().makeupGain, dbToGain(level - transfer), 1e-9);
    EXPECT_NEAR(plug->engineState().makeupGain, std::pow(10.0, 7.0 / 20.0), 1e-4);
    EXPECT_NEAR(plug->engineState().rampTarget[kRampOutputGain], plug->engineState().makeupGain, 1e-12);

    // Ratio 0 leaves the level where it is: no make-up.
    plug->setReal("kDynRatio", 0.0f);
    EXPECT_NEAR(plug->getTransferLevel(level), level, 1e-9);
    processSilence(*plug, 1);
    EXPECT_EQ(plug->engineState().makeupGain, 1.0);
    // Turning automatic make-up off also leaves the factor at 1.
    plug->setReal("kDynAutoGain", 0.0f);
    processSilence(*plug, 1);
    EXPECT_EQ(plug->engineState().makeupGain, 1.0);
}

// The effect's time-response curve must match a lone detector given the same shape and time scale,
// read from the parameters as percentages.
TEST_F(PlugTest, TimeResponseFollowsTheTimingSettings) {
    std::vector<double> plain(200), shaped(200), expected(200);
    plug->getTimeResponse(plain.data(), 200);
    plug->setReal("kTDAttackType", 60.0f);
    plug->setReal("kTDReleaseType", 30.0f);
    plug->setReal("kTDTimeScale", 400.0f);
    plug->getTimeResponse(shaped.data(), 200);
    // The same shape on a detector set up by hand.
    auto reference = std::make_unique<DetectorChannel>();
    // Attack type 60 and release type 30 become 0.6 and 0.3; the time scale 400 becomes 4.0.
    reference->setTimingShape(false, plug->getReal("kTDAttackType") / 100.0, plug->getReal("kTDReleaseType") / 100.0,
                              false, 0.0);
    DetectorSettings settings;
    settings.timeScale = plug->getReal("kTDTimeScale") / 100.0;
    reference->updateTiming(settings, kRate);
    reference->getTimeResponse(expected.data(), 200);
    // Exact equality: the effect must compute the curve the same way as the reference.
    EXPECT_EQ(shaped, expected);
    EXPECT_NE(shaped, plain);
    // A null buffer is also passed, and the call must return.
    plug->getTimeResponse(nullptr, 200);
}

// At 96 kHz, 180 ms of look-ahead is 17280 samples, cut to the 8192-sample ring, which is also the
// engine's latency.
TEST_F(PlugTest, LookAheadAt96kHzIsCutToTheRingAndTheLatencyIsReportedOnce) {
    plug->setSampleRate(96000.0f);
    plug->resume();
    plug->setReal("kTDLookahead", 180.0f);
    const int uncut = static_cast<int>(plug->getReal("kTDLookahead") * 96000.0 * 0.001);
    EXPECT_EQ(uncut, 17280);
    processSilence(*plug, 1);
    EXPECT_EQ(plug->engineState().lookaheadSamples, 8192);
    EXPECT_EQ(plug->engineState().getLatency(), 8192);

    host.clear();
    // Reported twice with no change between: the host hears of it once and the record's
    // initialDelay holds 8192.
    plug->updateLatency();
    plug->updateLatency();
    EXPECT_EQ(host.count(audioMasterIOChanged), 1u);
    EXPECT_EQ(plug->getAeffect()->initialDelay, 8192);
    // The idle tick checks too, and stays quiet while nothing changed.
    plug->idleTick();
    EXPECT_EQ(host.count(audioMasterIOChanged), 1u);

    // 10 ms at 48 kHz is 480 samples, although the parameter reads a hair under 10 ms.
    plug->setSampleRate(48000.0f);
    plug->resume();
    plug->setReal("kTDLookahead", 10.0f);
    plug->idleTick();
    EXPECT_EQ(plug->getAeffect()->initialDelay, 480);
    EXPECT_EQ(host.count(audioMasterIOChanged), 2u);
}

// Resuming at a new rate updates initialDelay right away: 10 ms is 480 samples at 48 kHz and 960
// at 96 kHz.
TEST_F(PlugTest, AResumedEffectReportsTheLatencyOfItsNewRateAtOnce) {
    // 10 ms of look-ahead: 480 samples at 48 kHz, 960 at 96 kHz. A host reads the latency right
    // after resuming the effect at a new rate, before any idle tick.
    plug->setReal("kTDLookahead", 10.0f);
    plug->setSampleRate(48000.0f);
    plug->resume();
    EXPECT_EQ(plug->getAeffect()->initialDelay, 480);
    host.clear();
    plug->setSampleRate(96000.0f);
    plug->resume();
    EXPECT_EQ(plug->getAeffect()->initialDelay, 960);
    // Read with the resume, so no change report, then or at the next tick.
    plug->idleTick();
    EXPECT_EQ(host.count(audioMasterIOChanged), 0u);
}

// Switching the split on within the clock tick of a forced design leaves the design pending, and
// the latency reported follows the filters that actually run, not the parameter.
TEST_F(PlugTest, LatencyFollowsTheSplitModeTheFiltersRunWith) {
    PlugTestEnvironment::setClock(9000);
    plug->requestEngineUpdate(true);
    plug->setReal("kSplitEQ", 1.0f); // PL: the linear-phase filter's 1024 samples
    ASSERT_TRUE(plug->updatePending());
    plug->updateLatency();
    EXPECT_EQ(plug->getAeffect()->initialDelay, 0) << "the filters do not run split yet";
    PlugTestEnvironment::setClock(9025);
    plug->idleTick(); // designs now
    plug->idleTick(); // reports
    EXPECT_EQ(plug->getAeffect()->initialDelay, 1024);
}

// Worked limits: with no limit, 180 ms at 48 kHz is 8640, cut to the 8192 ring. The other delays
// sum to 246 + 512 + 1024 = 1782, leaving 4095 - 1782 = 2313 for look-ahead under a 4095 limit. A
// limit of 1000 is below those 1782, so look-ahead drops to 0 and the latency stays 1782, above
// the limit.
TEST_F(PlugTest, ALatencyLimitShortensTheLookAheadAndTheLatencyIsAnsweredAtOnce) {
    // Delays at 48 kHz: look-ahead 48 samples per ms, oversampling 246, the clip limiter's window
    // 512 at its default basis, the linear-phase split 1024. A host limit takes from the
    // look-ahead only.
    struct Case {
        // Label shown in the trace.
        const char* what;
        // Latency limit handed to the effect; 0 means none.
        int limit;
        float lookaheadMs;
        // Turns on oversampling, the clip limiter and the split together.
        bool everyOtherDelay;
        // Expected look-ahead in samples after one block.
        int lookahead;
        // Expected total latency, both asked at once and from the engine.
        int latency;
    };
    const Case cases[] = {
        {"no limit", 0, 180.0f, false, 8192, 8192},
        {"within the limit", 4095, 10.0f, true, 480, 480 + 246 + 512 + 1024},
        {"look-ahead alone", 4095, 180.0f, false, 4095, 4095},
        {"every delay", 4095, 180.0f, true, 4095 - 246 - 512 - 1024, 4095},
        {"less than the other delays", 1000, 180.0f, true, 0, 246 + 512 + 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new effect per case, so no limit or setting carries over.
        auto effect = std::make_unique<PlugProbe>(&RecordingHost::callback);
        effect->setSampleRate(48000.0f);
        effect->resume();
        effect->setLatencyLimit(c.limit);
        // A forced design at a fixed clock time, so the changes that follow fall in the same tick
        // and stay pending.
        PlugTestEnvironment::setClock(5000);
        effect->requestEngineUpdate(true);
        effect->setReal("kTDLookahead", c.lookaheadMs);
        if (c.everyOtherDelay) {
            effect->setReal("kOversample", 1.0f);
            effect->setReal("kCLEnable", 1.0f);
            effect->setReal("kSplitEQ", 1.0f);
        }
        // Asked at once, before any tick: the held-back split design runs first.
        EXPECT_EQ(effect->getLatencyNow(), c.latency);
        processSilence(*effect, 1);
        EXPECT_EQ(effect->engineState().lookaheadSamples, c.lookahead);
        EXPECT_EQ(effect->engineState().getLatency(), c.latency);
    }
}

// Conversion from a bare parameter table to engine settings, checked without an effect.
TEST(EngineSettings, ConversionEdgeCases) {
    ParamTable table(staticParamTable(), kNumParams);

    // The shaper's amounts count only while it is on.
    table.setNormalised(kTransAtt, table.realToNormalised(kTransAtt, 12.0f));
    table.setNormalised(kTransSus, table.realToNormalised(kTransSus, -6.0f));
    // The shaper is off by default, so the 12 dB and -6 dB amounts read as 0.
    EngineSettings s = readEngineSettings(table, kRate);
    EXPECT_FALSE(s.detector.tsEnabled);
    EXPECT_EQ(s.detector.tsAttackDb, 0.0);
    EXPECT_EQ(s.detector.tsSustainDb, 0.0);
    table.setNormalised(kTransOn, 1.0f);
    s = readEngineSettings(table, kRate);
    EXPECT_EQ(s.detector.tsAttackDb, table.getReal(kTransAtt));
    EXPECT_EQ(s.detector.tsSustainDb, table.getReal(kTransSus));

    // Side-chain noise at its lowest setting still counts as on, at 0.25 * 10^-10.
    EXPECT_TRUE(s.scNoiseOn);
    EXPECT_NEAR(s.scNoiseLevel, 0.25e-10, 1e-24);
    EXPECT_FALSE(s.noiseOn);
    EXPECT_EQ(s.noiseLevel, 0.0);

    // Look-ahead: from the given rate, cut to the ring.
    table.setNormalised(kTDLookahead, 1.0f);
    // Normalised 1 is 180 ms: 17280 samples at 96 kHz, cut to 8192, while 180 × 22.05 = 3969 at
    // 22.05 kHz fits the ring.
    EXPECT_EQ(readEngineSettings(table, 96000.0).lookaheadSamples, 8192);
    EXPECT_EQ(readEngineSettings(table, 22050.0).lookaheadSamples, 3969);

    // Percentages as shares; the ceiling curve and the clip limiter's basis and softness
    // normalised; slopes and listen whole numbers.
    table.setNormalised(kDynCeilCurve, 0.25f);
    table.setNormalised(kCLBasis, 0.5f);
    table.setNormalised(kListen, table.realToNormalised(kListen, 6.0f));
    table.setNormalised(kLPFSlope, table.realToNormalised(kLPFSlope, 18.0f));
    s = readEngineSettings(table, kRate);
    EXPECT_EQ(s.ceilingCurve, 0.25);
    EXPECT_EQ(s.clipBasis, 0.5);
    EXPECT_EQ(s.listen, 6);
    EXPECT_EQ(s.lpfSlope, 18);
    // matrix11 at its default reads 0.5, a 50 % share.
    EXPECT_EQ(s.matrix11, 0.5);
    EXPECT_EQ(s.detector.autoReleaseScale, static_cast<double>(table.getReal(kTDARScale)) / 100.0);
    EXPECT_TRUE(s.clipPost);
    EXPECT_TRUE(s.preEQ);
}

// ---- Preferences ----

TEST(PlugPreferences, WithoutStoredValuesEveryPreferenceReadsMinusOne) {
    const GlobalSettings empty;
    const Plug::Preferences p = Plug::readPreferences(empty);
    EXPECT_EQ(p.clipThreshold, 0.988553);
    EXPECT_EQ(p.historyDecimation, 10);
    EXPECT_TRUE(p.historyShowsKey);
    EXPECT_TRUE(p.automateRowChanges);
    EXPECT_EQ(p.meterType, 3);
}

// Logging speeds 0 to 3 give decimations 1, 2, 5 and 10; the out-of-table 4, -1 and -6 give 1, 10
// and 5, as the rows expect.
TEST_F(PlugTest, PreferencesReachTheMetersTheHistoryAndTheRowAutomation) {
    struct Row {
        int loggingSpeed, decimation;
    };
    for (const Row row : {Row{0, 1}, Row{1, 2}, Row{2, 5}, Row{3, 10}, Row{4, 1}, Row{-1, 10}, Row{-6, 5}}) {
        SCOPED_TRACE(row.loggingSpeed);
        env.setPreference("Logging Speed", row.loggingSpeed);
        plug->applyGlobalPreferences();
        processSilence(*plug, 1);
        EXPECT_EQ(plug->engineState().historyDecimation, row.decimation);
    }
    // Both preferences flip together through off, on and off, so each direction of the change is
    // checked.
    for (const int on : {0, 1, 0}) {
        env.setPreference("Graph Display", on);
        env.setPreference("A/B Automation", on);
        plug->applyGlobalPreferences();
        processSilence(*plug, 1);
        EXPECT_EQ(plug->engineState().historyShowsKey, on != 0);
        EXPECT_EQ(plug->rowChangesAutomated(), on != 0);
    }
}

// ---- The editor ----

namespace {

// Set by the factory each time it makes an editor, so the fixture can reach the editor the effect
// made.
RecordingPlugEditor* lastEditor = nullptr;

// Records the pointer it hands to the effect.
AEffEditor* makeRecordingEditor(Plug& effect) { return lastEditor = new RecordingPlugEditor(&effect); }
AEffEditor* makeNoEditor(Plug&) { return nullptr; }
// A factory that throws, to show the effect stays usable without an editor.
AEffEditor* failToMakeEditor(Plug&) { throw std::runtime_error("no window system"); }

class PlugEditorTest : public PlugTest {
protected:
    void SetUp() override {
        // The factory is static and must be set before the base SetUp constructs the effect, which
        // calls it.
        Plug::setEditorFactory(&makeRecordingEditor);
        PlugTest::SetUp();
        editor = lastEditor;
    }
    // Reset so later tests build effects without an editor.
    void TearDown() override { Plug::setEditorFactory(nullptr); }

    RecordingPlugEditor* editor = nullptr;
};

} // namespace

// The editor sees applied preferences and program changes, hears of audio-thread changes only at
// the idle tick, and writes and reads its state inside the chunk.
TEST_F(PlugEditorTest, TheEditorIsMadeAndToldOfProgramsPreferencesAndState) {
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(plug->getEditor(), editor);
    EXPECT_EQ(plug->getAeffect()->flags & effFlagsHasEditor, effFlagsHasEditor);
    EXPECT_GE(editor->preferencesApplied, 1) << "the constructor applies the preferences";
    EXPECT_GE(editor->reads, 1) << "the start-up bank carried no editor state but was read";

    plug->setProgram(3);
    // Programs 16 and -1 are out of range: the current program stays 3.
    plug->setProgram(16);
    plug->setProgram(-1);
    EXPECT_EQ(editor->programsShown().back(), 3);
    const std::size_t shown = editor->programsShown().size();
    EXPECT_EQ(plug->getProgram(), 3);

    // From the audio thread the editor hears of it at the next idle tick.
    {
        tallowmere::AudioThreadScope audio;
        plug->setProgram(5);
    }
    // The audio-thread change has not reached the editor yet.
    EXPECT_EQ(editor->programsShown().size(), shown);
    plug->idleTick();
    ASSERT_EQ(editor->programsShown().size(), shown + 1);
    EXPECT_EQ(editor->programsShown().back(), 5);

    const int applied = editor->preferencesApplied;
    plug->applyGlobalPreferences();
    EXPECT_EQ(editor->preferencesApplied, applied + 1);

    // Its state travels in the chunk.
    editor->pageToWrite = 4;
    void* data = nullptr;
    const VstInt32 size = plug->getChunk(&data, false);
    const std::string chunk(static_cast<const char*>(data), static_cast<std::size_t>(size));
    editor->pageToWrite = 9;
    // setChunk answers the full size as consumed.
    EXPECT_EQ(plug->setChunk(const_cast<char*>(chunk.data()), size, false), size);
    EXPECT_TRUE(editor->readDocument);
    EXPECT_EQ(editor->readPage, 4);
    // A chunk that does not parse still reaches the editor, without a document.
    char garbage[] = "not json";
    plug->setChunk(garbage, sizeof garbage, false);
    EXPECT_FALSE(editor->readDocument);
}

// A factory returning null and one that throws both leave no editor and no editor flag, while
// programs, preferences, chunks and processing still work.
TEST_F(PlugTest, WithoutAnEditorTheEffectStillRuns) {
    for (const Plug::EditorFactory factory : {&makeNoEditor, &failToMakeEditor}) {
        Plug::setEditorFactory(factory);
        auto effect = std::make_unique<PlugProbe>(&RecordingHost::callback);
        EXPECT_EQ(effect->getEditor(), nullptr);
        EXPECT_EQ(effect->getAeffect()->flags & effFlagsHasEditor, 0);
        effect->setProgram(2);
        effect->applyGlobalPreferences();
        void* data = nullptr;
        const VstInt32 size = effect->getChunk(&data, true);
        // The effect's own chunk buffer is passed straight back.
        EXPECT_EQ(effect->setChunk(data, size, true), size);
        processSilence(*effect, 64);
    }
    // Reset so the throwing factory does not reach later tests.
    Plug::setEditorFactory(nullptr);
}

// The entry function makes a Plug and adds it to the shared idle timer's instance count;
// destroying it takes it off again.
TEST_F(PlugTest, CreateEffectInstanceMakesTheProductsEffectTickedByTheIdleTimer) {
    const std::size_t before = PlugBase::registeredInstanceCount();
    std::unique_ptr<AudioEffect> effect(createEffectInstance(&RecordingHost::callback));
    ASSERT_NE(dynamic_cast<Plug*>(effect.get()), nullptr);
    EXPECT_EQ(effect->getAeffect()->numInputs, 4);
    EXPECT_EQ(PlugBase::registeredInstanceCount(), before + 1);
    effect.reset();
    EXPECT_EQ(PlugBase::registeredInstanceCount(), before);
}

// ---- The current program and compare row in the saved state ----

namespace {

// Copies the chunk into a string so later calls on the effect can't change it; a size of zero or
// less, or null data, gives an empty string.
std::string bankChunkOf(Plug& plug) {
    void* data = nullptr;
    const VstInt32 size = plug.getChunk(&data, false);
    return size > 0 && data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : "";
}

// Appends a terminating NUL and passes the length including it, as the preset case below does by
// hand.
bool loadBank(Plug& plug, std::string text) {
    text.push_back('\0');
    return plug.loadChunk(text.data(), text.size(), false);
}

} // namespace

// Each program gets its own trim (p/20, up to 0.75) and each row of program 5 its own threshold
// (0.25 + r/16), so a program or row loaded into the wrong place shows in the values.
TEST_F(PlugTest, ASavedSessionReopensOnItsProgramRowAndValues) {
    // Programs and rows that all differ, then program 5 and row 3 current with one more edit:
    // what a host saves with the project and gives a new instance when the project reopens.
    for (VstInt32 p = 0; p < kNumPrograms; ++p) {
        plug->setProgram(p);
        plug->setParameter(kIpTrim, static_cast<float>(p) / 20.0f);
    }
    plug->setProgram(5);
    for (VstInt32 r = 0; r < 8; ++r) {
        plug->selectRow(r);
        plug->setParameter(kDynThresh, 0.25f + static_cast<float>(r) / 16.0f);
    }
    plug->selectRow(3);
    plug->setParameter(kGain, 0.75f);
    std::vector<float> expected(kNumParams);
    for (VstInt32 i = 0; i < kNumParams; ++i)
        expected[i] = plug->getParameter(i);
    // kABBank reads the current row over 8: row 3 is 0.375.
    EXPECT_FLOAT_EQ(expected[kABBank], 3.0f / 8.0f);
    const std::string chunk = bankChunkOf(*plug);

    auto reopened = std::make_unique<PlugProbe>(&RecordingHost::callback); // too large for a stack
    ASSERT_EQ(reopened->getProgram(), 0);
    // A bank chunk restores the saved program and row, not only the values.
    ASSERT_TRUE(reopened->loadChunk(chunk.data(), chunk.size(), false));
    EXPECT_EQ(reopened->getProgram(), 5);
    EXPECT_EQ(reopened->getCurrentRow(), 3);
    for (VstInt32 i = 0; i < kNumParams; ++i) {
        // 5e-7 allows for the values' round trip through the chunk.
        EXPECT_NEAR(reopened->getParameter(i), expected[i], 5e-7) << paramNameAt(static_cast<std::size_t>(i));
    }
    // The reopened state saves as the same bytes.
    EXPECT_EQ(bankChunkOf(*reopened), chunk);
}

// A bank with three programs and three rows, kGain 0.1 to 0.3 and 0.6 to 0.8, then a settings part
// whose current program and row must be in range and numeric; otherwise both stay 0.
TEST_F(PlugTest, ABankNamesItsCurrentProgramAndRowAsTheProductEditorDoes) {
    auto bank = [](const std::string& settings) {
        return R"({"presets":[{"parameters":{"kGain":0.1}},{"parameters":{"kGain":0.2}},)"
               R"({"parameters":{"kGain":0.3}}],"ab":[{"parameters":{"kGain":0.6}},{"parameters":{"kGain":0.7}},)"
               R"({"parameters":{"kGain":0.8}}])" +
               settings + "}";
    };
    struct Case {
        const char* settings;
        VstInt32 program, row;
        float gain;
    };
    const Case cases[] = {
        {R"(,"settings":{"currentAB":2,"currentPreset":1})", 1, 2, 0.2f}, // program 1's values
        {R"(,"SETTINGS":{"CurrentPreset":2})", 2, 0, 0.3f},               // letter case does not matter
        {R"(,"settings":{"currentAB":1})", 0, 1, 0.1f},
        {"", 0, 0, 0.1f},                                                  // older banks keep program and row
        {R"(,"settings":{"currentAB":8,"currentPreset":16})", 0, 0, 0.1f}, // out of range
        {R"(,"settings":{"currentAB":-1,"currentPreset":-1})", 0, 0, 0.1f},
        {R"(,"settings":{"currentAB":"2","currentPreset":[1]})", 0, 0, 0.1f}, // not numbers
        {R"(,"settings":5)", 0, 0, 0.1f},
    };
    for (const Case& c : cases) {
        auto owned = std::make_unique<PlugProbe>(&RecordingHost::callback); // too large for a stack
        PlugProbe& effect = *owned;
        // Each case loads into a new effect, so program and row start at 0.
        ASSERT_TRUE(loadBank(effect, bank(c.settings))) << c.settings;
        EXPECT_EQ(effect.getProgram(), c.program) << c.settings;
        EXPECT_EQ(effect.getCurrentRow(), c.row) << c.settings;
        EXPECT_FLOAT_EQ(effect.getParameter(kGain), c.gain) << c.settings;
        // kABBank is the row over 8: row 2 reads 0.25.
        EXPECT_FLOAT_EQ(effect.getParameter(kABBank), static_cast<float>(c.row) / 8.0f) << c.settings;
        // The rows keep what the bank holds for them, the current one included.
        for (VstInt32 r : {0, 1, 2}) {
            effect.selectRow(r);
            EXPECT_FLOAT_EQ(effect.getParameter(kGain), 0.6f + 0.1f * static_cast<float>(r)) << c.settings;
        }
    }

    // A preset never changes the current program or row, and a document with nothing else to
    // load changes nothing at all.
    auto owned = std::make_unique<PlugProbe>(&RecordingHost::callback);
    PlugProbe& effect = *owned;
    effect.setProgram(4);
    const float gain = effect.getParameter(kGain);
    const std::string before = bankChunkOf(effect);
    // A preset carrying settings: only its kGain is applied, and the program and row stay.
    std::string preset = R"({"parameters":{"kGain":0.5},"settings":{"currentAB":2,"currentPreset":1}})";
    preset.push_back('\0');
    ASSERT_TRUE(effect.loadChunk(preset.data(), preset.size(), true));
    EXPECT_EQ(effect.getProgram(), 4);
    EXPECT_EQ(effect.getCurrentRow(), 0);
    // With kGain put back, the bank bytes match those from before, so the preset changed nothing
    // else.
    effect.setParameter(kGain, gain);
    EXPECT_EQ(bankChunkOf(effect), before);
    // A bank with only settings is refused and leaves the state as it was.
    EXPECT_FALSE(loadBank(effect, R"({"settings":{"currentAB":2,"currentPreset":1}})"));
    EXPECT_EQ(bankChunkOf(effect), before);
}
