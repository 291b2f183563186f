// The VST3 adapter over a stand-in effect, driven through the VST3 interfaces as a host does.
#include "adapters/vst3/vst3_wrap.h"
#include "core/param_enum.h"
#include "core/param_info.h"
#include "platform/vst3/event_list.h"
#include "platform/vst3/host_application.h"
#include "platform/vst3/memory_stream.h"
#include "platform/vst3/parameter_changes.h"
#include "platform/vst3/utf16_text.h"
#include "tests/adapters/vst3/support/audio_block.h"
#include "tests/adapters/vst3/support/fake_effect.h"
#include "tests/adapters/vst3/support/recording_handler.h"
#include "tests/adapters/vst3/support/run_loop_host.h"
#include "tools/vst3_host/host_ptr.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;
using tallowmere::vst3::EventList;
using tallowmere::vst3::HostApplication;
using tallowmere::vst3::MemoryStream;
using tallowmere::vst3::ParameterChanges;
using tallowmere::vst3host::HostPtr;

namespace {

// Tests a VST3Wrap built around a FakeEffect by calling it through its component, processor,
// controller, unit and MIDI-mapping interfaces the way a host would. Each test checks what the
// effect received and what the RecordingHandler was called with. The fixture's make() must run
// first: it sets the static FakeEffect::nextOptions, constructs the adapter, takes the new effect
// from FakeEffect::latest, initializes it with a host and installs the handler. Processing tests
// then set bus arrangements or activation, then call setup(), then process(). kProg and kPitc are
// short names for the adapter's program and pitch-bend parameter ids, which lie outside the
// effect's own parameter indices.
constexpr ParamID kProg = VST3Wrap::kProgramParamId;
constexpr ParamID kPitc = VST3Wrap::kPitchBendParamId;

// Converts a UTF-16 host string into a std::string so the test can compare names and texts as
// plain C strings. narrowText is given the size of the 256-byte buffer.
std::string narrow(const TChar* text) {
    char out[256];
    tallowmere::vst3::narrowText(text, out, sizeof out);
    return out;
}

// The fixture owns one host with a run loop and one recording handler for the whole test. The
// adapter and the effect are replaced each time make() runs.
class VST3WrapTest : public ::testing::Test {
protected:
    // nextOptions is static and outlives a test, so it is reset here. Otherwise options from an
    // earlier test would shape the next effect created.
    void SetUp() override { FakeEffect::nextOptions = {}; }
    // Tests that already terminated and dropped the adapter leave wrap null, so terminate is only
    // called on an adapter that is still held.
    void TearDown() override {
        if (wrap)
            wrap->terminate();
    }

    // An effect initialised with `context` (the fixture's host with its run loop when null).
    void make(FakeEffect::Options options = {}, FUnknown* context = nullptr) {
        // Options must be in place before construction. The effect is taken from
        // FakeEffect::latest right after the constructor returns and before initialize, so the
        // constructor is what creates it.
        FakeEffect::nextOptions = options;
        wrap = owned(new VST3Wrap(&createFakeEffect));
        effect = FakeEffect::latest;
        // The cast picks the IHostApplication base of RunLoopHost as the FUnknown to pass. A
        // context given by the test replaces the fixture's host, for example a host with no run
        // loop.
        ASSERT_EQ(wrap->initialize(context ? context : static_cast<IHostApplication*>(host.get())), kResultOk);
        // The handler is installed after initialize, so it records nothing from initialization.
        ASSERT_EQ(wrap->setComponentHandler(handler), kResultOk);
    }

    // ProcessSetup is filled in field order: mode, sample size, maximum block, rate.
    // setProcessing(true) follows setupProcessing, the order hosts use before the first process
    // call.
    void setup(double rate = 48000, int32 maxBlock = 512, int32 sampleSize = kSample32) {
        ProcessSetup s{kRealtime, sampleSize, maxBlock, rate};
        ASSERT_EQ(wrap->setupProcessing(s), kResultOk);
        ASSERT_EQ(wrap->setProcessing(true), kResultOk);
    }

    // EXPECT rather than ASSERT lets the helper still return a value. If the query fails, the
    // zero-initialised info yields an empty name and the name comparison fails too.
    std::string busName(BusDirection dir, int32 index) {
        BusInfo info{};
        EXPECT_EQ(wrap->getBusInfo(kAudio, dir, index, info), kResultOk);
        return narrow(info.name);
    }

    // The host's run loop turns: what the adapter queued for the host goes out.
    void runHostLoop() { host->fire(); }

    // The fixture host offers a run loop. What the adapter queues for the host is sent only when
    // fire() is called, through runHostLoop.
    IPtr<RunLoopHost> host = owned(new RunLoopHost);
    IPtr<RecordingHandler> handler = owned(new RecordingHandler);
    // effect is not owned: it belongs to the adapter and is only valid while wrap holds that
    // adapter.
    HostPtr<VST3Wrap> wrap;
    FakeEffect* effect = nullptr;
};

// ---- Interfaces and buses ----

TEST_F(VST3WrapTest, AnswersItsInterfacesAsOneObject) {
    // Every interface must lead back to one identity object, the IComponent base, so a host can
    // compare pointers obtained through different interfaces. Each answer and identity is released
    // to balance the references the queries added.
    make();
    const TUID* iids[] = {&FUnknown::iid.toTUID(),        &IPluginBase::iid.toTUID(),
                          &IComponent::iid.toTUID(),      &IAudioProcessor::iid.toTUID(),
                          &IEditController::iid.toTUID(), &IUnitInfo::iid.toTUID(),
                          &IMidiMapping::iid.toTUID(),    &iMeterReadings_iid};
    for (const TUID* iid : iids) {
        FUnknown* answer = nullptr;
        ASSERT_EQ(wrap->queryInterface(*iid, reinterpret_cast<void**>(&answer)), kResultOk);
        FUnknown* identity = nullptr;
        answer->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&identity));
        EXPECT_EQ(identity, static_cast<FUnknown*>(static_cast<IComponent*>(wrap.get())));
        identity->release();
        answer->release();
    }
    // The out pointer starts non-null so the test shows that a refused query writes null into it.
    // No interface and no view means the adapter offers no editor.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(wrap->queryInterface(IPlugView::iid, &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(wrap->createView("editor"), nullptr);
}

// The meter values are whatever the fake effect reports. The adapter passes them through
// unchanged: 0.25 and 0.5 for the two outputs, 0.75 for gain reduction, and the clip flag set.
TEST_F(VST3WrapTest, MeterReadingsComeFromTheEffect) {
    make();
    iMeterReadings* meters = nullptr;
    ASSERT_EQ(wrap->queryInterface(iMeterReadings_iid, reinterpret_cast<void**>(&meters)), kResultOk);
    EXPECT_EQ(meters->getOutputLevel(0), 0.25f);
    EXPECT_EQ(meters->getOutputLevel(1), 0.5f);
    EXPECT_EQ(meters->getGainReduction(0), 0.75f);
    EXPECT_EQ(meters->getClipFlag(), 1);
    meters->release();
}

// Without MIDI the default layout is a stereo main input, a stereo auxiliary side chain and a
// stereo main output, all active by default, and no event bus. Bus index 2 lies past the two
// inputs, so both the query and the activation are refused.
TEST_F(VST3WrapTest, InitializeBuildsStereoBusesWithSideChain) {
    make();
    ASSERT_EQ(wrap->getBusCount(kAudio, kInput), 2);
    ASSERT_EQ(wrap->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(wrap->getBusCount(kEvent, kInput), 0);
    struct Expected {
        BusDirection dir;
        int32 index;
        const char* name;
        BusType type;
    } expected[] = {{kInput, 0, "Stereo In", kMain}, {kInput, 1, "Sidechain", kAux}, {kOutput, 0, "Stereo Out", kMain}};
    for (const Expected& e : expected) {
        BusInfo info{};
        ASSERT_EQ(wrap->getBusInfo(kAudio, e.dir, e.index, info), kResultOk);
        EXPECT_EQ(narrow(info.name), e.name);
        EXPECT_EQ(info.busType, e.type);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(info.flags, static_cast<uint32>(BusInfo::kDefaultActive));
        SpeakerArrangement arrangement = 0;
        EXPECT_EQ(wrap->getBusArrangement(e.dir, e.index, arrangement), kResultOk);
        EXPECT_EQ(arrangement, SpeakerArr::kStereo);
    }
    BusInfo info{};
    EXPECT_NE(wrap->getBusInfo(kAudio, kInput, 2, info), kResultOk);
    EXPECT_NE(wrap->activateBus(kAudio, kInput, 2, true), kResultOk);
}

// The refused second initialize must leave the first setup in place, shown by the two input buses.
// After terminate the bus count drops to 0 and the adapter can be initialized again with another
// context.
TEST_F(VST3WrapTest, SecondInitializeIsRefusedAndKeepsTheFirstContext) {
    make();
    IPtr<HostApplication> other = owned(new HostApplication("Other"));
    EXPECT_EQ(wrap->initialize(other), kResultFalse);
    EXPECT_EQ(wrap->getBusCount(kAudio, kInput), 2);
    // Terminating ends the host's use: buses gone, and a new initialize is accepted.
    EXPECT_EQ(wrap->terminate(), kResultOk);
    EXPECT_EQ(wrap->getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(wrap->initialize(other), kResultOk);
    EXPECT_EQ(wrap->getBusCount(kAudio, kInput), 2);
}

// Covers accepted bus arrangements, refused ones, and how the side chain's arrangement is chosen
// when the host proposes one and when it does not.
TEST_F(VST3WrapTest, BusArrangements) {
    make();
    SpeakerArrangement mono = SpeakerArr::kMono, stereo = SpeakerArr::kStereo, surround = SpeakerArr::k51;
    auto arrangementOf = [&](BusDirection dir, int32 index) {
        SpeakerArrangement arrangement = 0;
        EXPECT_EQ(wrap->getBusArrangement(dir, index, arrangement), kResultOk);
        return arrangement;
    };
    // Mono in and out rebuilds every bus mono.
    SpeakerArrangement monoIns[] = {mono, mono};
    // Two inputs and one output: the main and side-chain inputs both become mono and the main
    // buses are renamed. The side chain keeps its own name.
    ASSERT_EQ(wrap->setBusArrangements(monoIns, 2, &mono, 1), kResultOk);
    EXPECT_EQ(busName(kInput, 0), "Mono In");
    EXPECT_EQ(busName(kInput, 1), "Sidechain");
    EXPECT_EQ(busName(kOutput, 0), "Mono Out");
    EXPECT_EQ(arrangementOf(kInput, 1), mono);
    // Proposing it again changes nothing, not even a bus's activation.
    ASSERT_EQ(wrap->activateBus(kAudio, kInput, 1, true), kResultOk);
    // Only the main input is proposed here. The side chain stays mono and keeps the activation set
    // just before, since nothing changed.
    ASSERT_EQ(wrap->setBusArrangements(&mono, 1, &mono, 1), kResultOk);
    EXPECT_EQ(busName(kInput, 0), "Mono In");
    EXPECT_EQ(arrangementOf(kInput, 1), mono);
    // The side chain takes the mono or stereo arrangement proposed for it, as the host reads back.
    SpeakerArrangement monoWithStereoKey[] = {mono, stereo};
    // The side chain can differ from the main bus: a mono main with a stereo key is accepted, and
    // so is the reverse.
    ASSERT_EQ(wrap->setBusArrangements(monoWithStereoKey, 2, &mono, 1), kResultOk);
    EXPECT_EQ(arrangementOf(kInput, 0), mono);
    EXPECT_EQ(arrangementOf(kInput, 1), stereo);
    SpeakerArrangement stereoWithMonoKey[] = {stereo, mono};
    ASSERT_EQ(wrap->setBusArrangements(stereoWithMonoKey, 2, &stereo, 1), kResultOk);
    EXPECT_EQ(busName(kInput, 0), "Stereo In");
    EXPECT_EQ(arrangementOf(kInput, 1), mono);
    // Refused: 5.1 anywhere, mixed main buses, no or too many buses, null tables.
    struct Refused {
        SpeakerArrangement in, key;
        int32 numIns;
        SpeakerArrangement out;
        int32 numOuts;
    } refused[] = {{surround, surround, 1, surround, 1}, {mono, mono, 1, stereo, 1},     {stereo, stereo, 0, stereo, 1},
                   {stereo, stereo, 3, stereo, 1},       {stereo, stereo, 1, stereo, 2}, {stereo, stereo, 1, stereo, 0},
                   {stereo, surround, 2, stereo, 1}};
    for (const Refused& r : refused) {
        // The key fills both later slots, so the three-input row offers a third bus of the same
        // kind. Outputs are doubled for the two-output row.
        SpeakerArrangement ins[3] = {r.in, r.key, r.key};
        SpeakerArrangement outs[2] = {r.out, r.out};
        EXPECT_EQ(wrap->setBusArrangements(ins, r.numIns, outs, r.numOuts), kResultFalse);
    }
    // Refusals leave the last accepted layout in place: stereo mains with the mono key set
    // earlier.
    EXPECT_EQ(wrap->setBusArrangements(nullptr, 1, &stereo, 1), kResultFalse);
    EXPECT_EQ(busName(kInput, 0), "Stereo In");
    EXPECT_EQ(arrangementOf(kInput, 1), mono);
    // Without a proposal for it, a rebuilt side chain follows the main bus.
    ASSERT_EQ(wrap->setBusArrangements(&mono, 1, &mono, 1), kResultOk);
    // Each proposal names only the main input, so the rebuilt side chain follows it. Going mono
    // and then stereo leaves a stereo key, and the effect sees 2 main plus 2 key inputs, 4 in all,
    // and 2 outputs.
    ASSERT_EQ(wrap->setBusArrangements(&stereo, 1, &stereo, 1), kResultOk);
    EXPECT_EQ(busName(kOutput, 0), "Stereo Out");
    EXPECT_EQ(arrangementOf(kInput, 1), stereo);
    EXPECT_EQ(effect->getAeffect()->numInputs, 4);
    EXPECT_EQ(effect->getAeffect()->numOutputs, 2);
}

// Hosts may activate the buses first and set the arrangement afterwards: an active bus stays
// active through a new arrangement, so the key still reaches the effect.
TEST_F(VST3WrapTest, ActiveBusesStayActiveThroughANewArrangement) {
    // Both orders are run, each on a fresh adapter, since the adapter is terminated at the end of
    // each pass.
    for (const bool monoFirst : {false, true}) {
        SCOPED_TRACE(monoFirst ? "mono, then stereo" : "stereo, then mono");
        make();
        SpeakerArrangement first = monoFirst ? SpeakerArr::kMono : SpeakerArr::kStereo;
        SpeakerArrangement second = monoFirst ? SpeakerArr::kStereo : SpeakerArr::kMono;
        SpeakerArrangement firstIns[2] = {first, first};
        // The first arrangement is set before activation, so every bus, the side chain included,
        // is active when the second arrangement replaces it.
        ASSERT_EQ(wrap->setBusArrangements(firstIns, 2, &first, 1), kResultOk);
        for (const BusDirection dir : {kInput, kOutput})
            for (int32 bus = 0; bus < wrap->getBusCount(kAudio, dir); ++bus)
                ASSERT_EQ(wrap->activateBus(kAudio, dir, bus, true), kResultOk);
        SpeakerArrangement secondIns[2] = {second, second};
        ASSERT_EQ(wrap->setBusArrangements(secondIns, 2, &second, 1), kResultOk);
        setup();
        // With the second arrangement mono the block has one main channel and a one-channel key,
        // otherwise two of each.
        const int mains = monoFirst ? 2 : 1;
        AudioBlock block(mains, mains, 17, false);
        ASSERT_EQ(wrap->process(block.data()), kResultOk);
        for (int c = 0; c < mains; ++c)
            for (int s = 0; s < 17; ++s)
                ASSERT_NEAR(block.output(c, s), block.input(0, c, s) + 2 * block.input(1, c, s), 1e-6) << c << " " << s;
        wrap->terminate();
    }
}

// A flexibleChannels effect accepts 5.1. The side chain is dropped, leaving one input bus, and the
// effect is told it has 6 inputs and 6 outputs.
TEST_F(VST3WrapTest, AnEffectThatChangesChannelCountsGetsSurroundBuses) {
    FakeEffect::Options options;
    options.flexibleChannels = true;
    make(options);
    const int resumesBefore = effect->resumes;
    SpeakerArrangement surround = SpeakerArr::k51;
    ASSERT_EQ(wrap->setBusArrangements(&surround, 1, &surround, 1), kResultOk);
    EXPECT_EQ(wrap->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(busName(kInput, 0), "Surround In");
    EXPECT_EQ(busName(kOutput, 0), "Surround Out");
    EXPECT_EQ(effect->getAeffect()->numInputs, 6);
    EXPECT_EQ(effect->getAeffect()->numOutputs, 6);
    // One extra resume shows that the new channel counts were applied by restarting the effect
    // once.
    EXPECT_EQ(effect->resumes, resumesBefore + 1);
}

// ---- Parameters ----

TEST_F(VST3WrapTest, ParameterInformation) {
    // The parameter list is the effect's parameters in index order, id equal to index, followed by
    // the program parameter. All are in the root unit, and title, short title and units come from
    // the static table.
    make();
    ASSERT_EQ(wrap->getParameterCount(), kNumParams + 1);
    const ParamInfo* table = staticParamTable();
    for (int32 i = 0; i < kNumParams; ++i) {
        ParameterInfo info{};
        ASSERT_EQ(wrap->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, static_cast<ParamID>(i));
        EXPECT_EQ(narrow(info.title), table[i].name);
        EXPECT_EQ(narrow(info.shortTitle), table[i].name);
        EXPECT_EQ(narrow(info.units), table[i].label);
        // 0x1 is kCanAutomate. Bypass adds kIsBypass (0x10000) so hosts can use it as their bypass
        // switch.
        EXPECT_EQ(info.flags, i == kBypass ? 0x10001 : 0x1) << i;
        EXPECT_FLOAT_EQ(static_cast<float>(info.defaultNormalizedValue), table[i].normalised) << i;
        EXPECT_EQ(info.unitId, kRootUnitId);
    }
    // VST3 step counts: the steps between positions.
    struct Steps {
        VstInt32 index;
        int32 steps;
    } steps[] = {{kBypass, 1}, {kIpTrim, 0},   {kSplitEQ, 2},    {kListen, 8},
                 {kABBank, 7}, {kLPFSlope, 3}, {kDryLPFSlope, 2}};
    for (const Steps& s : steps) {
        ParameterInfo info{};
        wrap->getParameterInfo(s.index, info);
        EXPECT_EQ(info.stepCount, s.steps) << s.index;
    }
    ParameterInfo prog{};
    // The program parameter sits at index kNumParams. It has 16 programs and so 15 steps, and its
    // flags are kCanAutomate plus kIsProgramChange (0x8000).
    ASSERT_EQ(wrap->getParameterInfo(kNumParams, prog), kResultOk);
    EXPECT_EQ(prog.id, kProg);
    EXPECT_EQ(narrow(prog.title), "Program");
    EXPECT_EQ(prog.stepCount, 15);
    EXPECT_EQ(prog.flags, 0x8001);
    EXPECT_EQ(prog.defaultNormalizedValue, 0.0);
    // Indices before the first and past the last are refused. The preset id 12345 shows that a
    // refused call leaves the caller's struct untouched.
    for (int32 refused : {-1, kNumParams + 1, kNumParams + 2}) {
        ParameterInfo info{};
        info.id = 12345;
        EXPECT_EQ(wrap->getParameterInfo(refused, info), kResultFalse);
        EXPECT_EQ(info.id, 12345u);
    }
}

// With MIDI the adapter adds one event input and a pitch-bend parameter after the program
// parameter, which is why the count is kNumParams + 2.
TEST_F(VST3WrapTest, AnEffectTakingMidiGetsAMidiBusAndPitchBend) {
    FakeEffect::Options options;
    options.midi = true;
    make(options);
    ASSERT_EQ(wrap->getBusCount(kEvent, kInput), 1);
    BusInfo bus{};
    ASSERT_EQ(wrap->getBusInfo(kEvent, kInput, 0, bus), kResultOk);
    EXPECT_EQ(narrow(bus.name), "MIDI In");
    EXPECT_EQ(bus.channelCount, 1);
    // Flags 0 means the MIDI bus is not active by default; the host has to activate it.
    EXPECT_EQ(bus.flags, 0u);
    ASSERT_EQ(wrap->getParameterCount(), kNumParams + 2);
    ParameterInfo info{};
    ASSERT_EQ(wrap->getParameterInfo(kNumParams + 1, info), kResultOk);
    EXPECT_EQ(info.id, kPitc);
    EXPECT_EQ(narrow(info.title), "Pitch Bend");
    // The default of 0.5 is the centre of the bend range.
    EXPECT_EQ(info.defaultNormalizedValue, 0.5);
    EXPECT_EQ(info.flags, 1);
    EXPECT_EQ(wrap->getParameterInfo(kNumParams + 2, info), kResultFalse);

    String128 text{};
    // The text shows the bend as a value from -1 to 1: 0.75 becomes 2 × 0.75 − 1 = 0.5, printed
    // with six decimals.
    ASSERT_EQ(wrap->getParamStringByValue(kPitc, 0.75, text), kResultOk);
    EXPECT_EQ(narrow(text), "0.500000");
    // Pitch bend: the 14-bit value as low and high seven bits.
    struct Bend {
        double value;
        unsigned char low, high;
    } bends[] = {{0.0, 0, 0}, {0.5, 0, 64}, {1.0, 0x7F, 0x7F}, {0.25, 0, 32}};
    for (const Bend& b : bends)
        ASSERT_EQ(wrap->setParamNormalized(kPitc, b.value), kResultOk);
    // Each setParamNormalized sends its own MIDI message straight to the effect, with status 0xE0,
    // in the order set.
    ASSERT_EQ(effect->midiCount, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(effect->midi[i].bytes[0], 0xE0);
        EXPECT_EQ(effect->midi[i].bytes[1], bends[i].low);
        EXPECT_EQ(effect->midi[i].bytes[2], bends[i].high);
    }
}

TEST_F(VST3WrapTest, ProgramParameterTextsAndValues) {
    make();
    struct Case {
        double value;
        const char* text;
    } cases[] = {{0.0, "1"}, {1.0 / 15, "2"}, {0.5, "9"}, {14.0 / 15, "15"}, {1.0, "16"}};
    for (const Case& c : cases) {
        String128 text{};
        ASSERT_EQ(wrap->getParamStringByValue(kProg, c.value, text), kResultOk);
        EXPECT_EQ(narrow(text), c.text) << c.value;
    }
    // Every program survives the way to a normalised value and back, as a host steps it.
    for (int32 p = 0; p < kNumPrograms; ++p) {
        // Program p maps to p / 15 and back to exactly p, so a host stepping through the list
        // lands on each program.
        const ParamValue n = wrap->plainParamToNormalized(kProg, p);
        EXPECT_DOUBLE_EQ(n, p / 15.0);
        EXPECT_EQ(wrap->normalizedParamToPlain(kProg, n), p);
    }
    // The effect's program is counted from 0: 7/15 selects program 7, and 1.0 selects the last
    // one, 15.
    ASSERT_EQ(wrap->setParamNormalized(kProg, 7.0 / 15), kResultOk);
    EXPECT_EQ(effect->getProgram(), 7);
    EXPECT_DOUBLE_EQ(wrap->getParamNormalized(kProg), 7.0 / 15);
    ASSERT_EQ(wrap->setParamNormalized(kProg, 1.0), kResultOk);
    EXPECT_EQ(effect->getProgram(), 15);
}

// Hosts take every edit as the user's gesture (automation write, undo step): a program the host
// chose comes back as one request to read the values again, never as edits. It has arrived when
// the host's call returns (see vst3_wrap_host_kinds_test.cpp for hosts that hold a lock there).
TEST_F(VST3WrapTest, AProgramTheHostChoosesComesBackAsOneRestart) {
    make();
    // Program 3 is given its own trim value, then the effect moves to program 0. Choosing program
    // 3 again must bring back 0.125 from the program and not from any edit.
    effect->setProgram(3);
    effect->setParameter(kIpTrim, 0.125f);
    effect->setProgram(0);
    handler->clear();
    // The program change is one request to reload values: on the calling thread, made before the
    // host's call returns, with no begin, perform or end edits.
    ASSERT_EQ(wrap->setParamNormalized(kProg, 3.0 / 15), kResultOk);
    EXPECT_EQ(effect->getProgram(), 3);
    EXPECT_FLOAT_EQ(effect->getParameter(kIpTrim), 0.125f);
    const auto calls = handler->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, HandlerCall::kRestart);
    EXPECT_EQ(calls[0].flags, kParamValuesChanged);
    EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(calls[0].insideHostCall);
    // The controller's state is the component's: nothing to read again.
    handler->clear();
    IPtr<MemoryStream> saved = owned(new MemoryStream);
    ASSERT_EQ(wrap->getState(saved), kResultOk);
    saved->seek(0, IBStream::kIBSeekSet, nullptr);
    // setComponentState is not implemented and makes no handler call, so the host does not reload
    // values after restoring the component.
    EXPECT_EQ(wrap->setComponentState(saved), kNotImplemented);
    EXPECT_TRUE(handler->calls().empty());
    // The editor's own program change is the user's: reported parameter by parameter, in order.
    handler->clear();
    // A program change made by the effect itself counts as the user's. It is reported as a begin,
    // perform and end triple for each parameter, in index order, with the values after the change.
    effect->setProgram(0);
    const auto edits = handler->calls();
    ASSERT_EQ(edits.size(), 3u * kNumParams);
    for (int32 i = 0; i < kNumParams; ++i) {
        EXPECT_EQ(edits[3 * i].kind, HandlerCall::kBegin);
        EXPECT_EQ(edits[3 * i + 1].kind, HandlerCall::kPerform);
        EXPECT_EQ(edits[3 * i + 2].kind, HandlerCall::kEnd);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(edits[3 * i + k].id, static_cast<ParamID>(i));
        EXPECT_FLOAT_EQ(static_cast<float>(edits[3 * i + 1].value), effect->getParameter(i));
    }
}

// Automation of every parameter in blocks, and the idle tick on a thread of its own afterwards:
// nothing comes back to the host as an edit.
TEST_F(VST3WrapTest, AutomationInBlocksIsNeverReportedBack) {
    make();
    setup();
    IPtr<ParameterChanges> changes = owned(new ParameterChanges);
    AudioBlock block(2, 2, 64, false);
    block.data().inputParameterChanges = changes;
    handler->clear();
    // Three passes move every parameter through values of 0, 0.25, 0.5, 0.75 or 1 ((i + pass) % 5
    // / 4), each time from a fresh audio thread.
    for (int pass = 0; pass < 3; ++pass) {
        changes->clear();
        for (int32 i = 0; i < kNumParams; ++i)
            changes->add(static_cast<ParamID>(i), 0, ((i + pass) % 5) / 4.0);
        std::thread audio([&] { wrap->process(block.data()); });
        audio.join();
        // The idle tick runs on yet another thread. The following host read gives any deferred
        // delivery its chance to go out, so zero edits after it means none were queued.
        std::thread idle([&] { effect->idleTick(); });
        idle.join();
        wrap->getParamNormalized(kIpTrim); // the host's next UI call
    }
    EXPECT_EQ(handler->edits().size(), 0u);
    // Nothing reaches the handler from the audio or idle threads either, such as restarts.
    EXPECT_EQ(handler->callsOffThread(std::this_thread::get_id()), 0u);
}

// What the effect asks for on a thread of ours (its idle tick: a latency change; an editor
// thread: a gesture) reaches a host that offers no run loop from the module's own thread, the
// gesture in order, without waiting for the host to call again. (The restart may come before the
// gesture or after it: the module's thread may look between the two.)
TEST_F(VST3WrapTest, WithoutARunLoopRequestsFromOtherThreadsComeFromTheModulesOwnThread) {
    // A plain HostApplication offers no run loop, so requests made on other threads must be sent
    // by the adapter's own thread.
    IPtr<HostApplication> plainHost = owned(new HostApplication("Host without a run loop"));
    make({}, plainHost);
    setup(48000);
    // A lookahead of 10 at 48000 Hz gives the 480 samples of latency checked below, 10 ms. The
    // change becomes a request only on the idle tick.
    ASSERT_EQ(wrap->setParamNormalized(kTDLookahead, normalisedOfReal(kTDLookahead, 10.0f)), kResultOk);
    handler->clear();
    std::thread idle([&] {
        effect->idleTick();
        effect->beginEdit(kGain);
        effect->setParameterAutomated(kGain, 0.25f);
        effect->endEdit(kGain);
    });
    idle.join();
    // Delivery is asynchronous, so the test polls for up to 10 seconds for the four expected
    // calls: one restart and one begin, perform, end gesture.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (handler->calls().size() < 4u && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto calls = handler->calls();
    ASSERT_EQ(calls.size(), 4u);
    const auto edits = handler->edits();
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].kind, HandlerCall::kBegin);
    EXPECT_EQ(edits[1].kind, HandlerCall::kPerform);
    EXPECT_DOUBLE_EQ(edits[1].value, 0.25);
    EXPECT_EQ(edits[2].kind, HandlerCall::kEnd);
    const auto restarts = handler->restartCalls();
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0].flags, kLatencyChanged);
    // All four calls come from one thread, and it is not the test's thread.
    for (const HandlerCall& call : calls) {
        EXPECT_NE(call.thread, std::this_thread::get_id());
        EXPECT_EQ(call.thread, calls[0].thread);
    }
    EXPECT_EQ(wrap->getLatencySamples(), 480u);
    // Nothing is sent twice.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(handler->calls().size(), 4u);
}

// With the host's run loop, once it runs, the requests go out on its next turn, on the UI thread.
TEST_F(VST3WrapTest, RequestsFromOtherThreadsGoOutWithTheHostsRunLoop) {
    // Built by hand rather than with make() so that this host, not the fixture's, is the context,
    // and its timer count can be checked.
    IPtr<RunLoopHost> loopHost = owned(new RunLoopHost);
    FakeEffect::nextOptions = {};
    wrap = owned(new VST3Wrap(&createFakeEffect));
    effect = FakeEffect::latest;
    ASSERT_EQ(wrap->initialize(static_cast<IHostApplication*>(loopHost.get())), kResultOk);
    ASSERT_EQ(wrap->setComponentHandler(handler), kResultOk);
#if SMTG_OS_LINUX
    // On Linux the adapter registers exactly one timer with the host's run loop at initialize.
    ASSERT_EQ(loopHost->timerCount(), 1u);
#endif
    setup(48000);
    // One turn right after setup sends anything queued so far, so clearing the handler next starts
    // from an empty queue.
    loopHost->fire();
    ASSERT_EQ(wrap->setParamNormalized(kTDLookahead, normalisedOfReal(kTDLookahead, 10.0f)), kResultOk);
    handler->clear();
    std::thread idle([&] { effect->idleTick(); });
    idle.join();
    // Not from a thread of ours: the host's loop runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(handler->calls().empty());
    loopHost->fire();
    // The restart goes out during fire(), on the test thread, and outside any host call into the
    // adapter.
    EXPECT_EQ(handler->restarts(kLatencyChanged), 1u);
    EXPECT_EQ(handler->callsOffThread(std::this_thread::get_id()), 0u);
    EXPECT_EQ(handler->callsInsideHostCalls(), 0u);
#if SMTG_OS_LINUX
    // The host's run loop no longer calls us once the host ended our use.
    wrap->terminate();
    // terminate removes the timer. Setting wrap to null keeps TearDown from terminating a second
    // time.
    EXPECT_EQ(loopHost->timerCount(), 0u);
    wrap = nullptr;
#endif
}

#if SMTG_OS_LINUX
// Some hosts offer their run loop through the component handler rather than the host context.
class HandlerWithRunLoop : public RecordingHandler {
public:
    // Only the Linux run-loop query goes to the handler's own loop. Every other interface is
    // answered by the recording handler.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
            return loop->queryInterface(iid, obj);
        return RecordingHandler::queryInterface(iid, obj);
    }
    IPtr<tallowmere::vst3host::HostRunLoop> loop = owned(new tallowmere::vst3host::HostRunLoop);
};

// The context has no run loop, so the adapter looks for one on the component handler instead, and
// finds it when make() installs that handler.
TEST_F(VST3WrapTest, TheComponentHandlersRunLoopServesWhenTheContextOffersNone) {
    IPtr<HandlerWithRunLoop> loopHandler = owned(new HandlerWithRunLoop);
    handler = loopHandler;
    IPtr<HostApplication> plainHost = owned(new HostApplication("Host without a run loop in its context"));
    make({}, plainHost);
    ASSERT_EQ(loopHandler->loop->timerCount(), 1u);
    // The first turn clears anything pending from setup, so the gesture below is the only thing
    // queued.
    loopHandler->loop->fireAll();
    std::thread editor([&] {
        effect->beginEdit(kGain);
        effect->setParameterAutomated(kGain, 0.25f);
        effect->endEdit(kGain);
    });
    editor.join();
    // Neither a reading call nor a thread of ours delivers: the run loop does.
    EXPECT_DOUBLE_EQ(wrap->getParamNormalized(kGain), 0.25);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(handler->calls().empty());
    // The gesture arrives complete, begin, perform and end, when this loop turns on the test
    // thread.
    loopHandler->loop->fireAll();
    EXPECT_TRUE(handler->wholeGesturesOf(kGain));
    EXPECT_EQ(handler->callsOffThread(std::this_thread::get_id()), 0u);
    wrap->terminate();
    // As with the host's loop, terminate removes the timer the adapter registered.
    EXPECT_EQ(loopHandler->loop->timerCount(), 0u);
    wrap = nullptr;
}
#endif

TEST_F(VST3WrapTest, ParameterValuesReachTheEffectFromTheController) {
    make();
    // The controller's normalised value goes straight to the effect and reads back the same. For
    // the trim, 0.75 shows as 12 and a plain value of -12 maps to 0.25.
    ASSERT_EQ(wrap->setParamNormalized(kIpTrim, 0.75), kResultOk);
    EXPECT_FLOAT_EQ(effect->getParameter(kIpTrim), 0.75f);
    EXPECT_DOUBLE_EQ(wrap->getParamNormalized(kIpTrim), 0.75);
    EXPECT_FLOAT_EQ(static_cast<float>(wrap->normalizedParamToPlain(kIpTrim, 0.75)), 12.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(wrap->plainParamToNormalized(kIpTrim, -12.0)), 0.25f);
    // Not a number, and ids the adapter does not know, are refused and change nothing.
    EXPECT_EQ(wrap->setParamNormalized(kIpTrim, std::nan("")), kResultFalse);
    EXPECT_EQ(wrap->setParamNormalized(kNumParams + 5, 0.5), kResultFalse);
    EXPECT_EQ(wrap->setParamNormalized(kPitc, 0.5), kResultFalse); // no MIDI: no pitch bend
    EXPECT_FLOAT_EQ(effect->getParameter(kIpTrim), 0.75f);
    EXPECT_EQ(effect->midiCount, 0);
    String128 text{};
    EXPECT_EQ(wrap->getParamStringByValue(kNumParams + 5, 0.5, text), kResultFalse);
}

TEST_F(VST3WrapTest, TextToValue) {
    make();
    struct Case {
        VstInt32 index;
        const char* text;
        float real;
    } cases[] = {
        {kLPFFreq, "1.5k", 1500.0f},    {kLPFFreq, "2k5", 2500.0f},
        {kLPFFreq, "10 kHz", 10000.0f}, {kLPFFreq, "440 Hz", 440.0f},
        {kIpTrim, " -12.5 dB", -12.5f}, {kIpTrim, "+3", 3.0f},
        {kIpTrim, "abc", 0.0f},         {kIpTrim, "", 0.0f},
        {kIpTrim, "1e1", 10.0f},        {kIpTrim, "inf", 0.0f},
        {kIpTrim, "0x10", 0.0f},        {kIpTrim, ".5", 0.5f},
    };
    for (const Case& c : cases) {
        String128 text{};
        tallowmere::vst3::widenText(c.text, text, 128);
        ParamValue value = -1;
        ASSERT_EQ(wrap->getParamValueByString(c.index, text, value), kResultOk) << c.text;
        // The result is the normalised form of the real value, so it is compared through
        // normalisedOfReal rather than as a number in its own unit.
        EXPECT_FLOAT_EQ(static_cast<float>(value), normalisedOfReal(c.index, c.real)) << c.text;
    }
    // The program parameter reads program numbers as the host shows them... as plain values.
    String128 text{};
    tallowmere::vst3::widenText("3", text, 128);
    ParamValue value = -1;
    ASSERT_EQ(wrap->getParamValueByString(kProg, text, value), kResultOk);
    // "3" gives 3/15, the same value plainParamToNormalized gives for program 3.
    EXPECT_DOUBLE_EQ(value, 3.0 / 15);
}

TEST_F(VST3WrapTest, ValueToTextIsTheEffectsDisplay) {
    make();
    // The adapter's text for each value must equal the effect's own formatting of the same value
    // as a float, checked at both ends of the range and in between.
    for (VstInt32 index : {kBypass, kIpTrim, kLPFFreq, kLPFSlope, kListen}) {
        for (double v : {0.0, 0.3, 1.0}) {
            char expected[128] = "";
            effect->formatParameterValue(index, static_cast<float>(v), expected, sizeof expected);
            String128 text{};
            ASSERT_EQ(wrap->getParamStringByValue(index, v, text), kResultOk);
            EXPECT_EQ(narrow(text), expected);
        }
    }
}

// ---- Host requests from the effect ----

TEST_F(VST3WrapTest, EffectRequestsReachTheComponentHandler) {
    make();
    handler->clear();
    // Automation from the effect becomes a perform edit. Begin and end become the host's begin and
    // end edit, in the order the effect made them.
    effect->setParameterAutomated(kIpTrim, 0.25f);
    effect->beginEdit(kGain);
    effect->endEdit(kGain);
    // Editor tags and other numbers outside the parameters never reach the host as edits.
    effect->setParameterAutomated(510, 0.5f);
    effect->beginEdit(510);
    effect->endEdit(510);
    EXPECT_EQ(VST3Wrap::hostCallback(effect->getAeffect(), audioMasterAutomate, -1, 0, nullptr, 0.5f), 0);
    EXPECT_EQ(VST3Wrap::hostCallback(effect->getAeffect(), audioMasterAutomate, kNumParams, 0, nullptr, 0.5f), 0);
    const auto calls = handler->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, HandlerCall::kPerform);
    EXPECT_EQ(calls[0].id, static_cast<ParamID>(kIpTrim));
    EXPECT_DOUBLE_EQ(calls[0].value, 0.25);
    EXPECT_EQ(calls[1].kind, HandlerCall::kBegin);
    EXPECT_EQ(calls[1].id, static_cast<ParamID>(kGain));
    EXPECT_EQ(calls[2].kind, HandlerCall::kEnd);
    // Requests the adapter does not serve answer 0.
    EXPECT_EQ(VST3Wrap::hostCallback(effect->getAeffect(), audioMasterGetVendorString, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(VST3Wrap::hostCallback(effect->getAeffect(), audioMasterWantMidi, 0, 1, nullptr, 0), 0);
    EXPECT_EQ(VST3Wrap::hostCallback(nullptr, audioMasterGetTime, 0, 0, nullptr, 0), 0);
}

TEST_F(VST3WrapTest, LatencyChangesReachTheHostFromTheIdleTick) {
    make();
    setup(48000);
    EXPECT_EQ(wrap->getLatencySamples(), 0u);
    ASSERT_EQ(wrap->setParamNormalized(kTDLookahead, normalisedOfReal(kTDLookahead, 10.0f)), kResultOk);
    handler->clear();
    // With no run-loop involvement the call comes from the test's thread, so the restart arrives
    // before idleTick returns. The latency read back is the new 480 samples.
    effect->idleTick();
    const auto calls = handler->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, HandlerCall::kRestart);
    EXPECT_EQ(calls[0].flags, kLatencyChanged);
    EXPECT_EQ(wrap->getLatencySamples(), 480u);
    // Without a handler the request is dropped.
    wrap->setComponentHandler(nullptr);
    EXPECT_EQ(wrap->restartComponent(kLatencyChanged), kResultFalse);
}

TEST_F(VST3WrapTest, TransportRecordFollowsTheProcessContext) {
    make();
    setup();
    // The time record handed out before any block is all zeros, and the pointer stays the same
    // afterwards, so the effect can keep it.
    const auto* time = reinterpret_cast<const VstTimeInfo*>(
        VST3Wrap::hostCallback(effect->getAeffect(), audioMasterGetTime, 0, 0, nullptr, 0));
    ASSERT_NE(time, nullptr);
    VstTimeInfo zero{};
    EXPECT_EQ(std::memcmp(time, &zero, sizeof zero), 0);

    ProcessContext context{};
    context.state = ProcessContext::kPlaying | ProcessContext::kRecording | ProcessContext::kTempoValid |
                    ProcessContext::kTimeSigValid | ProcessContext::kProjectTimeMusicValid |
                    ProcessContext::kContTimeValid;
    context.sampleRate = 48000;
    context.projectTimeSamples = 96000;
    context.projectTimeMusic = 4.0;
    context.tempo = 120;
    context.timeSigNumerator = 3;
    context.timeSigDenominator = 4;
    // Fields whose valid flag is missing are not copied. barStartPos stays 0 until the second
    // block sets kBarPositionValid.
    context.barPositionMusic = 3.0; // not flagged valid: not taken
    AudioBlock block(2, 2, 16, false);
    block.data().processContext = &context;
    effect->askTimeInBlock = true;
    // askTimeInBlock makes the effect request the time during processing, and the record it gets
    // is the one filled from this block's context.
    wrap->process(block.data());
    EXPECT_EQ(effect->timeSeenInBlock, time);
    EXPECT_EQ(time->sampleRate, 48000);
    EXPECT_EQ(time->samplePos, 96000);
    EXPECT_EQ(time->ppqPos, 4.0);
    EXPECT_EQ(time->tempo, 120);
    EXPECT_EQ(time->timeSigNumerator, 3);
    EXPECT_EQ(time->timeSigDenominator, 4);
    EXPECT_EQ(time->barStartPos, 0.0);
    // Each VST3 valid flag turns on its VST2 counterpart: playing, recording, tempo, time
    // signature and musical position (ppq).
    EXPECT_EQ(time->flags,
              kVstTransportPlaying | kVstTransportRecording | kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid);
    // Every refresh rewrites the flags; values without a source keep theirs.
    context.state = ProcessContext::kCycleActive | ProcessContext::kCycleValid | ProcessContext::kClockValid |
                    ProcessContext::kSystemTimeValid | ProcessContext::kBarPositionValid;
    context.cycleStartMusic = 8;
    context.cycleEndMusic = 16;
    context.samplesToNextClock = 7;
    context.systemTime = 5000;
    wrap->process(block.data());
    EXPECT_EQ(time->flags,
              kVstTransportCycleActive | kVstCyclePosValid | kVstClockValid | kVstNanosValid | kVstBarsValid);
    EXPECT_EQ(time->cycleStartPos, 8);
    EXPECT_EQ(time->cycleEndPos, 16);
    EXPECT_EQ(time->samplesToNextClock, 7);
    EXPECT_EQ(time->nanoSeconds, 5000);
    EXPECT_EQ(time->barStartPos, 3.0);
    // The tempo keeps 120 from the first block, because no valid tempo came with this one.
    EXPECT_EQ(time->tempo, 120);
}

// ---- Processing ----

TEST_F(VST3WrapTest, SampleSizes) {
    make();
    // Both float sizes are accepted when the effect does double precision, and any other value is
    // refused. The adapter reports no tail.
    EXPECT_EQ(wrap->canProcessSampleSize(kSample32), kResultOk);
    EXPECT_EQ(wrap->canProcessSampleSize(kSample64), kResultOk);
    EXPECT_EQ(wrap->canProcessSampleSize(7), kResultFalse);
    EXPECT_EQ(wrap->getTailSamples(), kNoTail);
    wrap->terminate();
    FakeEffect::Options singleOnly;
    singleOnly.doublePrecision = false;
    // A fresh adapter over a single-precision effect refuses 64-bit processing.
    make(singleOnly);
    EXPECT_EQ(wrap->canProcessSampleSize(kSample64), kResultFalse);
}

TEST_F(VST3WrapTest, SetupHandsRateAndBlockSizeToTheEffectThenRestartsIt) {
    make();
    const int resumes = effect->resumes;
    const int suspends = effect->suspends;
    // The effect gets the rate and the maximum block size. Setup suspends it once and resumes it,
    // and the following setProcessing(true) resumes it a second time.
    setup(96000, 333);
    EXPECT_EQ(effect->getSampleRate(), 96000.0f);
    EXPECT_EQ(effect->blockSizeSeen, 333);
    EXPECT_EQ(effect->suspends, suspends + 1);
    EXPECT_EQ(effect->resumes, resumes + 2); // setupProcessing, then setProcessing(true)
    // Switching processing off suspends the effect again.
    wrap->setProcessing(false);
    EXPECT_EQ(effect->suspends, suspends + 2);
}

// Hosts may switch processing on and off from their audio thread. The effect restarts there,
// but its filter designs (already made for this set-up) wait for its idle tick.
TEST_F(VST3WrapTest, SwitchingProcessingLeavesEngineUpdatesToTheIdleTick) {
    make();
    setup();
    const int resumes = effect->resumes;
    const int updates = effect->engineUpdates;
    // Off and on again costs one resume but no engine update. The update happens only when the
    // idle tick runs.
    ASSERT_EQ(wrap->setProcessing(false), kResultOk);
    ASSERT_EQ(wrap->setProcessing(true), kResultOk);
    EXPECT_EQ(effect->resumes, resumes + 1);
    EXPECT_EQ(effect->engineUpdates, updates);
    effect->idleTick();
    EXPECT_EQ(effect->engineUpdates, updates + 1);
}

// How the side chain reaches the effect, for every bus layout and both sample sizes.
TEST_F(VST3WrapTest, ChannelWiring) {
    // The layouts cover every side-chain case: key active, inactive, active without buffers,
    // absent, one-channel, and a mono main with a stereo or a mono key.
    struct Layout {
        const char* name;
        int mains, keys; // keys < 0: no side-chain bus
        bool activate, nullKeyPointers;
        // Input slots 2 and 3 (stereo) or 1 and 3 (mono): which key channel they hold, -1 none.
        int slotA, slotB;
    } layouts[] = {
        {"stereo with key", 2, 2, true, false, 0, 1},
        {"stereo, key bus inactive", 2, 2, false, false, -1, -1},
        {"stereo, key bus without buffers", 2, 2, true, true, -1, -1},
        {"stereo, no key bus", 2, -1, false, false, -1, -1},
        {"stereo, one-channel key", 2, 1, true, false, 0, -1},
        {"mono with stereo key", 1, 2, true, false, 0, 1},
        {"mono with mono key", 1, 1, true, false, 0, -1},
    };
    // Two sample sizes, seven layouts and four block lengths give 56 runs, each on a fresh adapter
    // that is terminated at its end. The lengths stay within the 512-sample maximum.
    for (const bool isDouble : {false, true}) {
        for (const Layout& l : layouts) {
            for (const int frames : {1, 17, 64, 511}) {
                SCOPED_TRACE(std::string(l.name) + (isDouble ? " 64-bit " : " 32-bit ") + std::to_string(frames));
                make();
                SpeakerArrangement arrangement = l.mains == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
                // The one-channel key layout proposes a mono side chain. Every other layout
                // proposes stereo, including the one whose block has no key bus.
                SpeakerArrangement ins[2] = {arrangement, l.keys == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo};
                ASSERT_EQ(wrap->setBusArrangements(ins, 2, &arrangement, 1), kResultOk);
                wrap->activateBus(kAudio, kInput, 1, l.activate);
                setup(48000, 512, isDouble ? kSample64 : kSample32);
                AudioBlock block(l.mains, l.keys, frames, isDouble);
                if (l.nullKeyPointers)
                    block.clearChannelPointers(1);
                ASSERT_EQ(wrap->process(block.data()), kResultOk);
                const FakeEffect::Block seen = effect->lastBlock();
                ASSERT_EQ(seen.frames, frames);
                EXPECT_EQ(seen.isDouble, isDouble);
                // The effect records whether it ran on the audio thread; that is the thread
                // calling process here.
                EXPECT_TRUE(seen.onAudioThread);
                for (int c = 0; c < l.mains; ++c) {
                    EXPECT_EQ(seen.inputs[c], block.inputChannel(0, c));
                    EXPECT_EQ(seen.outputs[c], block.outputChannel(c));
                }
                // A mono main leaves the effect's second output slot null.
                if (l.mains == 1) {
                    EXPECT_EQ(seen.outputs[1], nullptr);
                }
                // The effect's key slots are 2 and 3 for a stereo main, or 1 and 3 for a mono
                // main, where slot 2 stays null. For example, "stereo, one-channel key" puts key
                // channel 0 in slot 2 and leaves slot 3 null.
                const int slotA = l.mains == 1 ? 1 : 2;
                EXPECT_EQ(seen.inputs[slotA], l.slotA < 0 ? nullptr : block.inputChannel(1, l.slotA));
                EXPECT_EQ(seen.inputs[3], l.slotB < 0 ? nullptr : block.inputChannel(1, l.slotB));
                if (l.mains == 1) {
                    EXPECT_EQ(seen.inputs[2], nullptr);
                }
                // The stand-in adds twice the key channel of each main channel it was given.
                for (int c = 0; c < l.mains; ++c) {
                    // A stereo main channel c takes its key from slotA (c = 0) or slotB (c = 1). A
                    // mono main depends on slotA alone, so an unkeyed channel must come out as its
                    // input unchanged.
                    const bool keyed = l.mains == 2 ? (c == 0 ? l.slotA >= 0 : l.slotB >= 0) : l.slotA >= 0;
                    for (int s = 0; s < frames; ++s) {
                        const double expected = block.input(0, c, s) + (keyed ? 2 * block.input(1, c, s) : 0.0);
                        ASSERT_NEAR(block.output(c, s), expected, 1e-6) << c << " " << s;
                    }
                }
                wrap->terminate();
            }
        }
    }
}

// A host may hand over more samples than the maximum it set up; the effect is prepared for that
// maximum only, so it gets the block in pieces no longer than that, each at its place.
TEST_F(VST3WrapTest, BlocksLongerThanTheMaximumArriveInPieces) {
    for (const bool isDouble : {false, true}) {
        SCOPED_TRACE(isDouble ? "64-bit" : "32-bit");
        make();
        wrap->activateBus(kAudio, kInput, 1, true);
        // With a maximum of 64, 145 frames become 64 + 64 + 17, that is three effect blocks, and
        // the last one starts 128 samples into every channel.
        setup(48000, 64, isDouble ? kSample64 : kSample32);
        const int frames = 2 * 64 + 17;
        AudioBlock block(2, 2, frames, isDouble);
        const int blocks = effect->blockCount();
        ASSERT_EQ(wrap->process(block.data()), kResultOk);
        EXPECT_EQ(effect->blockCount(), blocks + 3);
        const FakeEffect::Block seen = effect->lastBlock();
        EXPECT_EQ(seen.frames, 17);
        const std::size_t sampleBytes = isDouble ? sizeof(double) : sizeof(float);
        // The offset is in bytes: 128 samples times 4 or 8 bytes, depending on the sample size.
        const auto at = [&](void* channel) { return static_cast<char*>(channel) + 2 * 64 * sampleBytes; };
        EXPECT_EQ(seen.inputs[0], at(block.inputChannel(0, 0)));
        EXPECT_EQ(seen.inputs[3], at(block.inputChannel(1, 1)));
        EXPECT_EQ(seen.outputs[1], at(block.outputChannel(1)));
        // Each piece lands in its place, so input plus twice the key holds over the whole 145
        // frames.
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < frames; ++s)
                ASSERT_NEAR(block.output(c, s), block.input(0, c, s) + 2 * block.input(1, c, s), 1e-6) << c << " " << s;
        wrap->terminate();
    }
}

TEST_F(VST3WrapTest, SixChannelsReachTheEffectInItsOrder) {
    FakeEffect::Options options;
    options.flexibleChannels = true;
    make(options);
    SpeakerArrangement surround = SpeakerArr::k51;
    ASSERT_EQ(wrap->setBusArrangements(&surround, 1, &surround, 1), kResultOk);
    setup();
    // A key count of -1 gives a block with a single six-channel main bus and no side chain.
    AudioBlock block(6, -1, 8, false);
    ASSERT_EQ(wrap->process(block.data()), kResultOk);
    const FakeEffect::Block seen = effect->lastBlock();
    // Effect input k receives host channel order[k]. Effect outputs 0 and 1 come from host
    // channels 0 and 2, so channels are reordered, not passed in host order.
    const int order[] = {0, 2, 1, 4};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(seen.inputs[k], block.inputChannel(0, order[k]));
    EXPECT_EQ(seen.outputs[0], block.outputChannel(0));
    EXPECT_EQ(seen.outputs[1], block.outputChannel(2));
}

TEST_F(VST3WrapTest, TheLastPointOfEachQueueApplies) {
    make();
    setup();
    IPtr<ParameterChanges> changes = owned(new ParameterChanges);
    // Points are added out of order. The one at the latest sample offset, 0.9 at 100, wins over
    // the one added last, 0.4 at 50.
    changes->add(kIpTrim, 0, 0.1);
    changes->add(kIpTrim, 100, 0.9);
    changes->add(kIpTrim, 50, 0.4);
    changes->add(kGain, 3, 0.6);
    AudioBlock block(2, 2, 128, false);
    block.data().inputParameterChanges = changes;
    ASSERT_EQ(wrap->process(block.data()), kResultOk);
    EXPECT_FLOAT_EQ(effect->getParameter(kIpTrim), 0.9f);
    EXPECT_FLOAT_EQ(effect->getParameter(kGain), 0.6f);
    // A program point selects the program, off the audio thread: at the host's next UI call.
    changes->clear();
    // The queue's last program point is 1.0, at offset 9, so program 15 is the one applied.
    changes->add(kProg, 0, 0.2);
    changes->add(kProg, 9, 1.0);
    handler->clear();
    ASSERT_EQ(wrap->process(block.data()), kResultOk);
    // process only records the program: the effect still has program 0 and the handler has no
    // calls. The next host call, getParamNormalized, selects program 15.
    EXPECT_EQ(effect->getProgram(), 0);
    EXPECT_TRUE(handler->calls().empty());
    EXPECT_DOUBLE_EQ(wrap->getParamNormalized(kProg), 1.0);
    EXPECT_EQ(effect->getProgram(), 15);
    // After the host's loop turns, the program change is one values-changed restart, with no
    // edits.
    runHostLoop();
    EXPECT_EQ(handler->edits().size(), 0u);
    EXPECT_EQ(handler->restarts(kParamValuesChanged), 1u);
}

// Hosts that hear "values changed" send the values they read back to the processor with their
// next block. When the user chose another program meanwhile, that block carries the new program
// and the old program's values: the chosen program must keep its own.
TEST_F(VST3WrapTest, AProgramChosenBesideTheOldProgramsValuesKeepsItsOwn) {
    make();
    setup();
    // Programs 2 and 3 get different trims, so the test can tell whose values won.
    effect->setProgram(2);
    effect->setParameter(kIpTrim, 0.75f);
    effect->setProgram(3);
    effect->setParameter(kIpTrim, 0.125f);
    ASSERT_EQ(wrap->setParamNormalized(kProg, 2.0 / 15), kResultOk);
    runHostLoop(); // the host hears of program 2 and queues its values for the processor...
    ASSERT_EQ(wrap->setParamNormalized(kProg, 3.0 / 15), kResultOk); // ...but the user moves on first
    IPtr<ParameterChanges> changes = owned(new ParameterChanges);
    changes->add(kIpTrim, 0, 0.75);
    // The block carries program 2's trim next to program 3. Program 3 must stay selected and keep
    // 0.125, both on the effect and stored in the program, as the switch away and back shows.
    changes->add(kProg, 0, 3.0 / 15);
    AudioBlock block(2, 2, 64, false);
    block.data().inputParameterChanges = changes;
    ASSERT_EQ(wrap->process(block.data()), kResultOk);
    EXPECT_DOUBLE_EQ(wrap->getParamNormalized(kProg), 3.0 / 15);
    EXPECT_FLOAT_EQ(effect->getParameter(kIpTrim), 0.125f);
    effect->setProgram(0);
    effect->setProgram(3);
    EXPECT_FLOAT_EQ(effect->getParameter(kIpTrim), 0.125f);
    // Blocks without a program change apply their points as ever.
    changes->clear();
    // Once no program point is in the block, the trim point applies as usual.
    changes->add(kIpTrim, 0, 0.5);
    ASSERT_EQ(wrap->process(block.data()), kResultOk);
    EXPECT_FLOAT_EQ(effect->getParameter(kIpTrim), 0.5f);
}

TEST_F(VST3WrapTest, CallsWithoutAudioStillApplyParameters) {
    make();
    setup();
    IPtr<ParameterChanges> changes = owned(new ParameterChanges);
    const int blocks = effect->blockCount();
    struct Case {
        const char* name;
        int numInputs, numOutputs, mains, frames;
        float value;
    } cases[] = {{"no buses at all", 0, 0, 2, 64, 0.2f},
                 {"zero frames", 2, 1, 2, 0, 0.3f},
                 {"zero channels", 2, 1, 0, 64, 0.4f},
                 {"main buses disagree", 2, 1, -1, 64, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        changes->clear();
        changes->add(kGain, 0, c.value);
        AudioBlock block(2, 2, 64, false);
        ProcessData& data = block.data();
        data.numInputs = c.numInputs;
        data.numOutputs = c.numOutputs;
        data.numSamples = c.frames;
        // mains 0 empties both main buses. A negative mains value gives the output one channel
        // against the input's two.
        if (c.mains == 0) {
            data.inputs[0].numChannels = 0;
            data.outputs[0].numChannels = 0;
        } else if (c.mains < 0) {
            data.outputs[0].numChannels = 1;
        }
        data.inputParameterChanges = changes;
        ASSERT_EQ(wrap->process(data), kResultOk);
        EXPECT_FLOAT_EQ(effect->getParameter(kGain), c.value);
        EXPECT_EQ(effect->blockCount(), blocks);
        // The first output sample still holds the block's guard value, so no audio was written.
        EXPECT_EQ(block.output(0, 0), AudioBlock::kGuard);
    }
    // A negative frame count is refused whole.
    changes->clear();
    changes->add(kGain, 0, 0.9);
    AudioBlock block(2, 2, 64, false);
    // A frame count of -1 is refused as an invalid argument before parameters apply, so the gain
    // keeps 0.5 from the last case.
    block.data().numSamples = -1;
    block.data().inputParameterChanges = changes;
    EXPECT_EQ(wrap->process(block.data()), kInvalidArgument);
    EXPECT_FLOAT_EQ(effect->getParameter(kGain), 0.5f);
}

TEST_F(VST3WrapTest, NotesBecomeMidiEventsOfTheirOwn) {
    make();
    setup();
    IPtr<EventList> events = owned(new EventList);
    Event on{};
    on.type = Event::kNoteOnEvent;
    on.sampleOffset = 12;
    on.noteOn.pitch = 60;
    on.noteOn.velocity = 0.5f;
    Event off{};
    off.type = Event::kNoteOffEvent;
    off.noteOff.pitch = 61;
    off.noteOff.velocity = 1.0f;
    Event other{};
    other.type = Event::kDataEvent;
    // Same as the note on, but with a NaN velocity.
    Event badVelocity = on;
    badVelocity.noteOn.velocity = std::nanf("");
    events->addEvent(on);
    events->addEvent(other);
    events->addEvent(off);
    events->addEvent(badVelocity);
    AudioBlock block(2, 2, 32, false);
    block.data().inputEvents = events;
    // The data event is skipped. The three notes keep their order, with the NaN velocity sent as
    // velocity 0.
    ASSERT_EQ(wrap->process(block.data()), kResultOk);
    ASSERT_EQ(effect->midiCount, 3);
    // Velocity is scaled by 127 and rounded down: 0.5 gives 63.5, sent as 63, and 1.0 gives 127.
    // Status 0x90 is note on and 0x80 is note off, both on the first channel.
    const unsigned char expected[3][3] = {{0x90, 60, 63}, {0x80, 61, 127}, {0x90, 60, 0}};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(effect->midi[i].bytes[b], expected[i][b]) << i << " " << b;
}

// ---- State ----

TEST_F(VST3WrapTest, StateRoundTripIntoAFreshInstance) {
    make();
    wrap->setParamNormalized(kIpTrim, 0.8);
    wrap->setParamNormalized(kLPFFreq, 0.3);
    wrap->setParamNormalized(kProg, 5.0 / 15);
    wrap->setParamNormalized(kBypass, 1.0);
    // Saved into a stream that already holds other data, restored from where that data ends.
    IPtr<MemoryStream> stream = owned(new MemoryStream);
    const char header[] = "host data before the plug-in's state";
    stream->write(const_cast<char*>(header), sizeof header, nullptr);
    ASSERT_EQ(wrap->getState(stream), kResultOk);
    const auto saved = stream->bytes();

    HostPtr<VST3Wrap> fresh = owned(new VST3Wrap(&createFakeEffect));
    FakeEffect* restored = FakeEffect::latest;
    // The fresh adapter gets no handler. It only has to be initialized before setState.
    ASSERT_EQ(fresh->initialize(static_cast<IHostApplication*>(host.get())), kResultOk);
    stream->seek(sizeof header, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(fresh->setState(stream), kResultOk);
    // Every parameter and the selected program match the saved instance exactly.
    for (int32 i = 0; i < kNumParams; ++i)
        EXPECT_EQ(fresh->getParamNormalized(i), wrap->getParamNormalized(i)) << i;
    EXPECT_EQ(restored->getProgram(), effect->getProgram());
    // The controller's state is the same bytes.
    IPtr<MemoryStream> again = owned(new MemoryStream);
    // The controller's getState, called through the IEditController base, writes exactly the
    // component's bytes, those that followed the header.
    ASSERT_EQ(static_cast<IEditController*>(fresh.get())->getState(again), kResultOk);
    EXPECT_EQ(again->bytes(), std::vector<char>(saved.begin() + sizeof header, saved.end()));
    fresh->terminate();
}

// A stream whose operations can be made to fail.
class FaultyStream : public MemoryStream {
public:
    using MemoryStream::MemoryStream;
    // Each flag makes its operation fail. readLimit caps how many bytes one read returns, so
    // readers must loop.
    bool failTell = false, failSeek = false, failRead = false;
    int32 readLimit = 1 << 30;
    tresult PLUGIN_API tell(int64* pos) override { return failTell ? kResultFalse : MemoryStream::tell(pos); }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override {
        return failSeek ? kResultFalse : MemoryStream::seek(pos, mode, result);
    }
    tresult PLUGIN_API read(void* buffer, int32 n, int32* got) override {
        // A failing read returns an error code rather than kResultFalse.
        if (failRead)
            return kInternalError;
        return MemoryStream::read(buffer, n < readLimit ? n : readLimit, got);
    }
};

TEST_F(VST3WrapTest, StateThatCannotBeReadIsRefusedAndChangesNothing) {
    make();
    IPtr<MemoryStream> good = owned(new MemoryStream);
    // The saved state holds a trim of 0.9. The effect is then set to 0.1, so any partial restore
    // would show in the trim.
    wrap->setParamNormalized(kIpTrim, 0.9);
    ASSERT_EQ(wrap->getState(good), kResultOk);
    wrap->setParamNormalized(kIpTrim, 0.1);
    struct Case {
        const char* name;
        bool tell, seek, read;
        bool empty;
    } cases[] = {{"empty stream", false, false, false, true},
                 {"tell fails", true, false, false, false},
                 {"seek fails", false, true, false, false},
                 {"read fails", false, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case but the empty one holds a valid state. Only the injected fault is what makes
        // it unreadable.
        IPtr<FaultyStream> stream = owned(new FaultyStream(c.empty ? std::vector<char>() : good->bytes()));
        stream->failTell = c.tell;
        stream->failSeek = c.seek;
        stream->failRead = c.read;
        EXPECT_EQ(wrap->setState(stream), kResultFalse);
        // Each refusal leaves the trim at 0.1.
        EXPECT_FLOAT_EQ(effect->getParameter(kIpTrim), 0.1f);
    }
    // A stream positioned at its end holds nothing to read.
    good->seek(0, IBStream::kIBSeekEnd, nullptr);
    EXPECT_EQ(wrap->setState(good), kResultFalse);
    EXPECT_EQ(wrap->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(wrap->getState(nullptr), kInvalidArgument);
    // Reads that deliver a few bytes at a time are put together.
    IPtr<FaultyStream> slow = owned(new FaultyStream(good->bytes()));
    // With reads of at most 7 bytes, the adapter loops until it has the whole state, which then
    // restores 0.9.
    slow->readLimit = 7;
    EXPECT_EQ(wrap->setState(slow), kResultOk);
    EXPECT_FLOAT_EQ(effect->getParameter(kIpTrim), 0.9f);
}

// ---- Units and MIDI mapping ----

TEST_F(VST3WrapTest, OneUnitWithOneProgramList) {
    make();
    // Only the root unit exists, linked to program list 0. The list holds all kNumPrograms names,
    // and its index is 0-based while names count from 1 ("Fake 4" for index 3).
    EXPECT_EQ(wrap->getUnitCount(), 1);
    UnitInfo unit{};
    ASSERT_EQ(wrap->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.id, kRootUnitId);
    EXPECT_EQ(unit.parentUnitId, kNoParentUnitId);
    EXPECT_EQ(narrow(unit.name), "Unit");
    EXPECT_EQ(unit.programListId, 0);
    EXPECT_EQ(wrap->getProgramListCount(), 1);
    ProgramListInfo list{};
    ASSERT_EQ(wrap->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(list.id, 0);
    EXPECT_EQ(narrow(list.name), "Presets");
    EXPECT_EQ(list.programCount, kNumPrograms);
    String128 name{};
    ASSERT_EQ(wrap->getProgramName(0, 3, name), kResultOk);
    EXPECT_EQ(narrow(name), "Fake 4");
    // Program indices past the last and below 0 are refused.
    EXPECT_EQ(wrap->getProgramName(0, kNumPrograms, name), kResultFalse);
    EXPECT_EQ(wrap->getProgramName(0, -1, name), kResultFalse);
    EXPECT_EQ(wrap->getSelectedUnit(), kRootUnitId);
    EXPECT_EQ(wrap->selectUnit(0), kResultOk);
    // Only unit 0 can be selected, and no bus is linked to a unit.
    EXPECT_EQ(wrap->selectUnit(1), kResultFalse);
    UnitID byBus = 0;
    EXPECT_EQ(wrap->getUnitByBus(kAudio, kInput, 0, 0, byBus), kResultFalse);
    EXPECT_EQ(wrap->hasProgramPitchNames(0, 0), kResultFalse);
    // Program data is accepted with a null stream, reporting success.
    EXPECT_EQ(wrap->setUnitProgramData(0, 0, nullptr), kResultOk);
}

TEST_F(VST3WrapTest, PitchBendControllerMapsToThePitchParameter) {
    // The MIDI pitch-bend controller maps to kPitc even though this effect takes no MIDI. Other
    // controllers, such as 7, have no mapping.
    make();
    ParamID id = 0;
    EXPECT_EQ(wrap->getMidiControllerAssignment(0, 0, kPitchBend, id), kResultOk);
    EXPECT_EQ(id, kPitc);
    EXPECT_EQ(wrap->getMidiControllerAssignment(0, 0, 7, id), kResultFalse);
}

} // namespace
