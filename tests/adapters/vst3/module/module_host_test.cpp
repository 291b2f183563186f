// The built VST3 module, loaded and driven as a host does: only through its exported factory
// and the VST3 interfaces.
#include "core/param_enum.h"
#include "platform/vst3/memory_stream.h"
#include "platform/vst3/parameter_changes.h"
#include "platform/vst3/utf16_text.h"
#include "tests/adapters/vst3/module/module_session.h"
#include "tests/adapters/vst3/support/audio_block.h"
#include "tests/adapters/vst3/support/run_loop_host.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using tallowmere::vst3::HostApplication;
using tallowmere::vst3::MemoryStream;
using tallowmere::vst3::ParameterChanges;

namespace {

// Indexes of the product's parameters that these tests use.
constexpr ParamID kBypassId = 0;
constexpr ParamID kLPFFreqId = 4;
constexpr ParamID kSCIntExtId = 19;
constexpr ParamID kProgId = 0x70726F67;

std::string narrow(const TChar* text) {
    char out[256];
    tallowmere::vst3::narrowText(text, out, sizeof out);
    return out;
}

// The index of the parameter with this title, -1 when none.
int32 parameterTitled(IEditController* controller, const char* title) {
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        ParameterInfo info{};
        if (controller->getParameterInfo(i, info) == kResultOk && narrow(info.title) == title)
            return i;
    }
    return -1;
}

TEST(ModuleHost, FactoryDescribesTheMakerAndTheEffectClass) {
    IPluginFactory* factory = moduleUnderTest().factory();
    PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Brindlex");
    ASSERT_EQ(factory->countClasses(), 1);
    FUnknownPtr<IPluginFactory2> factory2(factory);
    ASSERT_TRUE(factory2);
    PClassInfo2 c;
    ASSERT_EQ(factory2->getClassInfo2(0, &c), kResultOk);
    EXPECT_STREQ(c.category, "Audio Module Class");
    EXPECT_STREQ(c.name, "Tallowmere");
    EXPECT_STREQ(c.subCategories, "Fx|Dynamics");
    // 0x565345, 'ZRTq', then the first 9 bytes of "Tallowmere".
    const TUID expected = INLINE_UID(0x5653455A, 0x52547154, 0x616C6C6F, 0x776D6572);
    EXPECT_TRUE(FUnknownPrivate::iidEqual(c.cid, expected));
    FUnknownPtr<IPluginFactory3> factory3(factory);
    EXPECT_TRUE(factory3);
}

TEST(ModuleHost, AskingForTheFactoryAgainGivesTheSameOneWithOneMoreReference) {
    using GetFactory = IPluginFactory*(PLUGIN_API*)();
    auto get = reinterpret_cast<GetFactory>(moduleUnderTest().exported("GetPluginFactory"));
    ASSERT_NE(get, nullptr);
    IPluginFactory* again = get();
    EXPECT_EQ(again, moduleUnderTest().factory());
    // Held by the loader and by this second request; addRef answers the new count.
    EXPECT_EQ(again->addRef(), 3u);
    again->release();
    again->release();
}

TEST(ModuleHost, BusesAndArrangements) {
    ModuleSession s;
    const char* names[] = {"Stereo In", "Sidechain"};
    ASSERT_EQ(s.component->getBusCount(kAudio, kInput), 2);
    for (int32 b = 0; b < 2; ++b) {
        BusInfo info{};
        ASSERT_EQ(s.component->getBusInfo(kAudio, kInput, b, info), kResultOk);
        EXPECT_EQ(narrow(info.name), names[b]);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(info.busType, b == 0 ? kMain : kAux);
    }
    BusInfo out{};
    ASSERT_EQ(s.component->getBusInfo(kAudio, kOutput, 0, out), kResultOk);
    EXPECT_EQ(narrow(out.name), "Stereo Out");

    SpeakerArrangement mono = SpeakerArr::kMono;
    SpeakerArrangement monoIns[] = {mono, mono};
    EXPECT_EQ(s.processor->setBusArrangements(monoIns, 2, &mono, 1), kResultOk);
    BusInfo in{};
    s.component->getBusInfo(kAudio, kInput, 0, in);
    EXPECT_EQ(narrow(in.name), "Mono In");
    EXPECT_EQ(in.channelCount, 1);
    SpeakerArrangement surround = SpeakerArr::k51;
    SpeakerArrangement surroundIns[] = {surround, surround};
    EXPECT_EQ(s.processor->setBusArrangements(surroundIns, 2, &surround, 1), kResultFalse);
}

TEST(ModuleHost, ParametersWithBypassFirstAndTheProgramLast) {
    ModuleSession s;
    ASSERT_EQ(s.controller->getParameterCount(), 98);
    ParameterInfo bypass{};
    ASSERT_EQ(s.controller->getParameterInfo(0, bypass), kResultOk);
    EXPECT_EQ(bypass.id, kBypassId);
    EXPECT_EQ(narrow(bypass.title), "Bypass");
    EXPECT_EQ(bypass.flags, 0x10001);
    ParameterInfo prog{};
    ASSERT_EQ(s.controller->getParameterInfo(97, prog), kResultOk);
    EXPECT_EQ(prog.id, kProgId);
    EXPECT_EQ(prog.stepCount, 15);
    EXPECT_EQ(prog.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsProgramChange);
    ParameterInfo none{};
    EXPECT_EQ(s.controller->getParameterInfo(98, none), kResultFalse);
    EXPECT_EQ(parameterTitled(s.controller, "LPFFreq"), static_cast<int32>(kLPFFreqId));
}

TEST(ModuleHost, TextWithKReadsAsThousands) {
    ModuleSession s;
    String128 text{};
    tallowmere::vst3::widenText("1.5k", text, 128);
    ParamValue value = -1;
    ASSERT_EQ(s.controller->getParamValueByString(kLPFFreqId, text, value), kResultOk);
    EXPECT_DOUBLE_EQ(value, s.controller->plainParamToNormalized(kLPFFreqId, 1500.0));
    EXPECT_NEAR(s.controller->normalizedParamToPlain(kLPFFreqId, value), 1500.0, 0.01);
}

TEST(ModuleHost, StateRoundTripIntoAFreshInstance) {
    ParamValue saved[97];
    std::vector<char> state;
    {
        ModuleSession s;
        s.controller->setParamNormalized(kLPFFreqId, 0.4);
        s.controller->setParamNormalized(1, 0.8);
        s.controller->setParamNormalized(kBypassId, 1.0);
        IPtr<MemoryStream> stream = owned(new MemoryStream);
        ASSERT_EQ(s.component->getState(stream), kResultOk);
        state = stream->bytes();
        for (ParamID i = 0; i < 97; ++i)
            saved[i] = s.controller->getParamNormalized(i);
    }
    ASSERT_FALSE(state.empty());
    // Once from the stream's start, once from behind other data the host keeps in the stream.
    for (const std::size_t prefix : {std::size_t{0}, std::size_t{37}}) {
        SCOPED_TRACE(prefix);
        ModuleSession fresh;
        std::vector<char> bytes(prefix, 'x');
        bytes.insert(bytes.end(), state.begin(), state.end());
        IPtr<MemoryStream> stream = owned(new MemoryStream(bytes));
        stream->seek(static_cast<int64>(prefix), IBStream::kIBSeekSet, nullptr);
        ASSERT_EQ(fresh.component->setState(stream), kResultOk);
        for (ParamID i = 0; i < 97; ++i)
            EXPECT_NEAR(fresh.controller->getParamNormalized(i), saved[i], 1e-6) << i;
        EXPECT_EQ(fresh.controller->getParamNormalized(kBypassId), 1.0);
    }
}

// A host without a run loop it runs for us (Ardour without its GUI, Carla with the editor
// closed) hears of a latency change without calling again: from the module's own thread, or at
// the end of the call that set it when the module found the change while that call was under way.
TEST(ModuleHost, LookAheadLatencyReachesAHostWithoutARunLoop) {
    IPtr<HostApplication> plainHost = owned(new HostApplication("Host without a run loop"));
    ModuleSession s(static_cast<IHostApplication*>(plainHost.get()));
    s.start(48000, 512);
    const int32 lookahead = parameterTitled(s.controller, "Lookahead");
    ASSERT_GE(lookahead, 0);
    s.handler->clear();
    ASSERT_EQ(s.controller->setParamNormalized(lookahead, s.controller->plainParamToNormalized(lookahead, 10.0)),
              kResultOk);
    ASSERT_TRUE(s.handler->waitForRestart(kLatencyChanged, std::chrono::seconds(10)));
    EXPECT_EQ(s.handler->restarts(kLatencyChanged), 1u);
    EXPECT_EQ(s.processor->getLatencySamples(), 480u);
    EXPECT_EQ(s.handler->edits().size(), 0u);
    for (const HandlerCall& call : s.handler->restartCalls())
        EXPECT_TRUE(call.thread != std::this_thread::get_id() || call.insideHostCall);
}

// The host reads every value into its own copy inside restartComponent, as hosts do when told the
// values changed; it holds the plug-in while it reads.
void keepCopyOnRestart(ModuleSession& s, std::vector<double>& copy) {
    IPtr<IEditController> controller = s.controller;
    s.handler->answerRestartsWith([&copy, controller](int32 flags) {
        if (flags & kParamValuesChanged)
            for (std::size_t i = 0; i < copy.size(); ++i)
                copy[i] = controller->getParamNormalized(static_cast<ParamID>(i));
    });
}

// A host that reads its own copy of every value as soon as its calls return, as hosts built on
// JUCE do: it sets every parameter and then the program, saves, changes a value and restores.
// Its copy, kept up to date by what it reads inside restartComponent, matches the module's at
// every step.
TEST(ModuleHost, AHostReadingAtOnceKeepsItsCopyOfEveryValueThroughProgramsAndStates) {
    constexpr int32 kParams = 97;
    // The host's copy outlives the session: a late callback still finds it.
    std::vector<double> copy(kParams, 0.0);
    IPtr<HostApplication> host = owned(new HostApplication("Plugin Host (JUCE)"));
    ModuleSession s(static_cast<IHostApplication*>(host.get()));
    s.start(48000, 512);
    keepCopyOnRestart(s, copy);
    const auto copyMatches = [&](const char* when) {
        for (int32 i = 0; i < kParams; ++i)
            EXPECT_EQ(copy[i], s.controller->getParamNormalized(static_cast<ParamID>(i)))
                << when << ", parameter " << i;
    };
    for (int repeat = 0; repeat < 8; ++repeat) {
        SCOPED_TRACE(repeat);
        // Every parameter, then the program: the program brings every value of its own.
        for (int32 i = 1; i < kParams; ++i) {
            const double value = ((i * 37 + repeat * 11) % 101) / 100.0;
            s.controller->setParamNormalized(static_cast<ParamID>(i), value);
            copy[i] = s.controller->getParamNormalized(static_cast<ParamID>(i));
        }
        s.controller->setParamNormalized(kProgId, ((repeat * 5) % 16) / 15.0);
        copyMatches("after the program");
        const std::vector<double> saved = copy;
        IPtr<MemoryStream> state = owned(new MemoryStream);
        ASSERT_EQ(s.component->getState(state), kResultOk);
        s.controller->setParamNormalized(1, 0.77);
        copy[1] = 0.77;
        state->seek(0, IBStream::kIBSeekSet, nullptr);
        ASSERT_EQ(s.component->setState(state), kResultOk);
        copyMatches("after the restore");
        for (int32 i = 0; i < kParams; ++i)
            EXPECT_EQ(copy[i], saved[i]) << "parameter " << i << " not restored";
    }
    EXPECT_EQ(s.handler->edits().size(), 0u);
}

// The real values of a factory program by parameter index: the preset's own, else the defaults.
std::vector<double> factoryProgramValues(int program) {
    struct Row {
        const char* name;
        double real;
    };
#define TALLOWMERE_ROW(name, display, label, real, min, max, type) {#name, real},
    static const Row rows[] = {TALLOWMERE_PARAMETERS(TALLOWMERE_ROW, TALLOWMERE_ROW)};
#undef TALLOWMERE_ROW
    std::vector<double> values;
    for (const Row& row : rows)
        values.push_back(row.real);
    std::ifstream file(TALLOWMERE_FACTORY_BANK_JSON);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    cJSON* bank = cJSON_Parse(text.c_str());
    const cJSON* preset = cJSON_GetArrayItem(cJSON_GetObjectItem(bank, "presets"), program);
    const cJSON* named = cJSON_GetObjectItem(preset, "parameters");
    for (std::size_t i = 0; i < values.size(); ++i)
        if (const cJSON* value = cJSON_GetObjectItem(named, rows[i].name); cJSON_IsNumber(value))
            values[i] = value->valuedouble;
    cJSON_Delete(bank);
    return values;
}

// Ardour without its GUI (a scripted session): it holds its lock around loading a preset, which
// its restartComponent takes too, and offers a run loop no main loop runs. Each factory program it
// loads reaches it soon afterwards with no further call of its own, and the values it reads there
// are the program's.
TEST(ModuleHost, ArdourWithoutItsGuiHearsOfEachFactoryProgramItLoads) {
    constexpr int32 kParams = 97;
    // The host's copy outlives the session: a late callback (a latency change) still finds it.
    std::vector<double> copy(kParams, -1.0);
    IPtr<RunLoopHost> ardour = owned(new RunLoopHost("Ardour"));
    ModuleSession s(static_cast<IHostApplication*>(ardour.get()));
    s.controller.lockedAroundCalls();
    s.start(48000, 512);
    keepCopyOnRestart(s, copy);
    for (int program = 0; program < 16; ++program) {
        SCOPED_TRACE(program);
        const std::size_t before = s.handler->restarts(kParamValuesChanged);
        ASSERT_EQ(s.controller->setParamNormalized(kProgId, program / 15.0), kResultOk);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (s.handler->restarts(kParamValuesChanged) == before && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(s.handler->restarts(kParamValuesChanged), before + 1);
        const std::vector<double> expected = factoryProgramValues(program);
        for (int32 i = 0; i < kParams; ++i)
            EXPECT_NEAR(copy[i], s.controller->plainParamToNormalized(static_cast<ParamID>(i), expected[i]), 1e-6)
                << "parameter " << i;
    }
    EXPECT_EQ(s.handler->callsInsideHostCalls(), 0u);
    EXPECT_EQ(s.handler->edits().size(), 0u);
}

// A host with a run loop: the latency change goes out on one of its turns (or at the end of the
// call that set it, when the module found it meanwhile), on its UI thread.
TEST(ModuleHost, LookAheadLatencyReachesTheHostThroughItsRunLoop) {
    ModuleSession s;
#if SMTG_OS_LINUX
    ASSERT_GE(s.loop->timerCount(), 1u);
#endif
    s.start(48000, 512);
    const int32 lookahead = parameterTitled(s.controller, "Lookahead");
    ASSERT_GE(lookahead, 0);
    s.handler->clear();
    ASSERT_EQ(s.controller->setParamNormalized(lookahead, s.controller->plainParamToNormalized(lookahead, 10.0)),
              kResultOk);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (s.handler->restarts(kLatencyChanged) == 0 && std::chrono::steady_clock::now() < end) {
        s.runHostLoop();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(s.handler->restarts(kLatencyChanged), 1u);
    EXPECT_EQ(s.handler->callsOffThread(std::this_thread::get_id()), 0u);
    EXPECT_EQ(s.processor->getLatencySamples(), 480u);
}

// Runs one block through a session and answers every output sample.
std::vector<double> render(ModuleSession& s, bool isDouble, double keyLevel, int frames) {
    AudioBlock block(2, 2, frames, isDouble);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i) {
            block.setInput(0, c, i, 0.25 * std::sin(0.05 * i + c));
            block.setInput(1, c, i, keyLevel * std::sin(0.11 * i));
        }
    EXPECT_EQ(s.processor->process(block.data()), kResultOk);
    std::vector<double> out;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            out.push_back(block.output(c, i));
    return out;
}

TEST(ModuleHost, ProcessesBothSampleSizesWithSideChain) {
    constexpr int kFrames = 2048;
    std::vector<double> results[2][2]; // [double][loud key]
    for (const bool isDouble : {false, true}) {
        ModuleSession s;
        ASSERT_EQ(s.processor->canProcessSampleSize(isDouble ? kSample64 : kSample32), kResultOk);
        // External key, a low threshold and a firm ratio: the key decides the gain.
        s.controller->setParamNormalized(kSCIntExtId, 1.0);
        const int32 threshold = parameterTitled(s.controller, "Threshold");
        const int32 ratio = parameterTitled(s.controller, "Ratio");
        ASSERT_GE(threshold, 0);
        ASSERT_GE(ratio, 0);
        s.controller->setParamNormalized(threshold, s.controller->plainParamToNormalized(threshold, -40.0));
        s.controller->setParamNormalized(ratio, 1.0);
        s.start(48000, kFrames, isDouble ? kSample64 : kSample32);
        for (const bool loud : {false, true}) {
            std::vector<double> out;
            for (int b = 0; b < 4; ++b)
                out = render(s, isDouble, loud ? 0.9 : 0.0, kFrames);
            for (double x : out)
                ASSERT_TRUE(std::isfinite(x) && x != AudioBlock::kGuard);
            results[isDouble][loud] = out;
        }
    }
    // Both precisions compute the same signal.
    for (int loud = 0; loud < 2; ++loud)
        for (std::size_t i = 0; i < results[0][loud].size(); ++i)
            ASSERT_NEAR(results[0][loud][i], results[1][loud][i], 1e-4) << loud << " " << i;
    // The key reaches the effect.
    double difference = 0;
    for (std::size_t i = 0; i < results[1][0].size(); ++i)
        difference = std::max(difference, std::fabs(results[1][0][i] - results[1][1][i]));
    EXPECT_GT(difference, 1e-3);
}

// The external key through the module's side-chain bus: used only when the bus gives a key
// channel for each main channel. A -10 dBFS RMS sine on both main channels, 10 dB over a -20 dB
// threshold at 4:1, comes out at -20 + 10 / 4 = -17.5 dBFS from the internal key (and at -10
// from a key read as silence). A -2 dBFS key on both key channels is 18 dB over: -10 - 13.5 =
// -23.5. (The default detector mix takes half of each key channel: one key channel and a silent
// one would read -8 dBFS, 12 dB over, and give -19.)
TEST(ModuleHost, TheExternalKeyIsUsedOnlyWithEveryKeyChannel) {
    constexpr int kFrames = 480;
    constexpr int kBlocks = 300; // 3 s; the last second is measured
    const double mainAmp = std::sqrt(2.0) * std::pow(10.0, -10.0 / 20.0);
    const double keyAmp = std::sqrt(2.0) * std::pow(10.0, -2.0 / 20.0);
    struct Layout {
        const char* name;
        int keyChannels;
        bool active, nullPointers;
        double expectedDb;
    } layouts[] = {
        {"side chain inactive", 2, false, false, -17.5},
        {"side chain without buffers", 2, true, true, -17.5},
        {"mono side chain on a stereo instance", 1, true, false, -17.5},
        {"stereo side chain", 2, true, false, -23.5},
    };
    for (const bool isDouble : {false, true}) {
        for (const Layout& l : layouts) {
            SCOPED_TRACE(std::string(l.name) + (isDouble ? " 64-bit" : " 32-bit"));
            ModuleSession s;
            SpeakerArrangement stereo = SpeakerArr::kStereo;
            SpeakerArrangement ins[2] = {stereo, l.keyChannels == 1 ? SpeakerArr::kMono : stereo};
            ASSERT_EQ(s.processor->setBusArrangements(ins, 2, &stereo, 1), kResultOk);
            const auto set = [&](const char* title, double plain) {
                const int32 id = parameterTitled(s.controller, title);
                ASSERT_GE(id, 0) << title;
                s.controller->setParamNormalized(id, s.controller->plainParamToNormalized(id, plain));
            };
            set("Threshold", -20.0);
            set("Ratio", 0.75);
            set("RMS", 100.0);
            s.controller->setParamNormalized(kSCIntExtId, 1.0);
            s.start(48000, kFrames, isDouble ? kSample64 : kSample32);
            if (!l.active) {
                s.processor->setProcessing(false);
                ASSERT_EQ(s.component->activateBus(kAudio, kInput, 1, false), kResultOk);
                s.processor->setProcessing(true);
            }
            double sum[2] = {};
            for (int b = 0; b < kBlocks; ++b) {
                AudioBlock block(2, l.keyChannels, kFrames, isDouble);
                for (int i = 0; i < kFrames; ++i) {
                    const double t = static_cast<double>(b * kFrames + i) / 48000.0;
                    for (int c = 0; c < 2; ++c)
                        block.setInput(0, c, i, mainAmp * std::sin(2 * std::numbers::pi * 1000.0 * t));
                    for (int c = 0; c < l.keyChannels; ++c)
                        block.setInput(1, c, i, keyAmp * std::sin(2 * std::numbers::pi * 200.0 * t));
                }
                if (l.nullPointers)
                    block.clearChannelPointers(1);
                ASSERT_EQ(s.processor->process(block.data()), kResultOk);
                if (b >= 2 * kBlocks / 3)
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < kFrames; ++i)
                            sum[c] += block.output(c, i) * block.output(c, i);
            }
            for (int c = 0; c < 2; ++c)
                EXPECT_NEAR(10.0 * std::log10(sum[c] / (kBlocks / 3 * kFrames)), l.expectedDb, 0.05) << c;
        }
    }
}

} // namespace
