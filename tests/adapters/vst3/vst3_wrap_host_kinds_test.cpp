// When the host hears what the adapter has to tell it, host by host. Most hosts take callbacks
// inside their own calls and read what changed as soon as a call returns: they must hear of it
// before. Ardour holds a lock around its calls that its restartComponent takes again: it must
// hear of it afterwards, from its run loop while one runs, else from the module's own thread,
// whether or not it ever calls again.
#include "adapters/vst3/vst3_wrap.h"
#include "core/param_enum.h"
#include "platform/vst3/host_application.h"
#include "platform/vst3/memory_stream.h"
#include "platform/vst3/parameter_changes.h"
#include "tests/adapters/vst3/support/audio_block.h"
#include "tests/adapters/vst3/support/fake_effect.h"
#include "tests/adapters/vst3/support/held_answer.h"
#include "tests/adapters/vst3/support/recording_handler.h"
#include "tests/adapters/vst3/support/run_loop_host.h"
#include "tools/vst3_host/host_ptr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using tallowmere::vst3::HostApplication;
using tallowmere::vst3::MemoryStream;
using tallowmere::vst3::ParameterChanges;
using tallowmere::vst3host::HostPtr;

namespace {

constexpr ParamID kProg = VST3Wrap::kProgramParamId;

// Sanitizers and wine slow every thread down several times over.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(_WIN32)
constexpr int kSlowdown = 4;
#else
constexpr int kSlowdown = 1;
#endif
// A host with no run loop of ours to run hears of a change this soon, with no call of its own.
constexpr std::chrono::milliseconds kArrivesWithin{300 * kSlowdown};

// One instance in a host of the given name, set up at 48 kHz, its effect ticked by the shared idle
// timer as the product's is.
struct Session {
    Session(IPtr<FUnknown> context, const IPtr<RecordingHandler>& handler, bool lockedAroundCalls)
        : context(context),
          handler(handler),
          heldByHost(handler->references()) {
        FakeEffect::nextOptions = {};
        FakeEffect::nextOptions.registered = true;
        wrap = owned(new VST3Wrap(&createFakeEffect));
        if (lockedAroundCalls)
            wrap.lockedAroundCalls();
        effect = FakeEffect::latest;
        EXPECT_EQ(wrap->initialize(context), kResultOk);
        EXPECT_EQ(wrap->setComponentHandler(handler), kResultOk);
        ProcessSetup setup{kRealtime, kSample32, 512, 48000};
        EXPECT_EQ(wrap->setupProcessing(setup), kResultOk);
        EXPECT_EQ(wrap->setProcessing(true), kResultOk);
        // Program 5 and row 3 hold an input trim of their own; the session starts on program 0.
        effect->setProgram(5);
        effect->setParameter(kIpTrim, 0.125f);
        effect->setProgram(0);
        effect->setParameter(kABBank, 3.0f / 7);
        effect->setParameter(kIpTrim, 0.625f);
        effect->setParameter(kABBank, 0.0f);
        // A state that holds program 2 with another input trim.
        effect->setProgram(2);
        effect->setParameter(kIpTrim, 0.375f);
        saved = owned(new MemoryStream);
        EXPECT_EQ(wrap->getState(saved), kResultOk);
        effect->setProgram(0);
    }
    // Ending our use does not wait for a delivery inside the host: like a host, the session keeps
    // what the handler's answers use (declared before it) until the module holds no reference to
    // the handler.
    ~Session() {
        wrap->setProcessing(false);
        wrap->terminate();
        const auto end = std::chrono::steady_clock::now() + 10 * kArrivesWithin;
        while (handler->references() > heldByHost && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(handler->references(), heldByHost);
    }

    IPtr<FUnknown> context;
    IPtr<RecordingHandler> handler;
    const uint32 heldByHost; // references to the handler that are not the module's
    HostPtr<VST3Wrap> wrap;
    FakeEffect* effect = nullptr;
    IPtr<MemoryStream> saved;
};

// A host change and what the host must read once it has heard of it.
struct Change {
    const char* name;
    int32 flags; // of the restart it leads to
    std::function<void(Session&)> make;
    std::function<void(Session&)> check;
};

std::vector<Change> changes() {
    return {
        {"the host loads a program", kParamValuesChanged,
         [](Session& s) { s.wrap->setParamNormalized(kProg, 5.0 / 15); },
         [](Session& s) {
             EXPECT_DOUBLE_EQ(s.wrap->getParamNormalized(kProg), 5.0 / 15);
             EXPECT_DOUBLE_EQ(s.wrap->getParamNormalized(kIpTrim), 0.125);
         }},
        {"the host restores a state", kParamValuesChanged,
         [](Session& s) {
             s.saved->seek(0, IBStream::kIBSeekSet, nullptr);
             s.wrap->setState(s.saved);
         },
         [](Session& s) {
             EXPECT_DOUBLE_EQ(s.wrap->getParamNormalized(kProg), 2.0 / 15);
             EXPECT_DOUBLE_EQ(s.wrap->getParamNormalized(kIpTrim), 0.375);
         }},
        {"the host sets look-ahead to 10 ms", kLatencyChanged,
         [](Session& s) { s.wrap->setParamNormalized(kTDLookahead, normalisedOfReal(kTDLookahead, 10.0f)); },
         [](Session& s) { EXPECT_EQ(s.wrap->getLatencySamples(), 480u); }},
        {"the host automates look-ahead in a block", kLatencyChanged,
         [](Session& s) {
             IPtr<ParameterChanges> points = owned(new ParameterChanges);
             points->add(kTDLookahead, 0, normalisedOfReal(kTDLookahead, 20.0f));
             AudioBlock block(2, 2, 64, false);
             block.data().inputParameterChanges = points;
             // On the host's audio thread, which holds the host's lock while it processes.
             std::thread audio([&] { s.wrap->process(block.data()); });
             audio.join();
         },
         [](Session& s) { EXPECT_EQ(s.wrap->getLatencySamples(), 960u); }},
    };
}

// Hosts built on JUCE, and most others: what their call set off has reached them when it returns,
// on the thread that made it, and what they read inside the callback is already the new state.
TEST(VST3WrapHostKinds, AHostThatTakesCallbacksInItsCallsHearsBeforeTheCallReturns) {
    IPtr<RecordingHandler> handler = owned(new RecordingHandler);
    double trimReadInRestart = -1;
    Session s(owned(new HostApplication("Plugin Host (JUCE)")), handler, false);
    handler->answerRestartsWith([&](int32) { trimReadInRestart = s.wrap->getParamNormalized(kIpTrim); });
    struct Case {
        const char* name;
        std::function<void()> call;
        double trim; // read by the host inside the restart
    } cases[] = {
        {"the host loads a program", [&] { s.wrap->setParamNormalized(kProg, 5.0 / 15); }, 0.125},
        {"the host restores a state",
         [&] {
             s.saved->seek(0, IBStream::kIBSeekSet, nullptr);
             s.wrap->setState(s.saved);
         },
         0.375},
        {"the host chooses a compare row", [&] { s.wrap->setParamNormalized(kABBank, 3.0 / 7); }, 0.625},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handler->clear();
        trimReadInRestart = -1;
        c.call();
        const auto restarts = handler->restartCalls();
        ASSERT_EQ(restarts.size(), 1u);
        EXPECT_TRUE(restarts[0].insideHostCall);
        EXPECT_EQ(restarts[0].thread, std::this_thread::get_id());
        EXPECT_TRUE(restarts[0].flags & kParamValuesChanged);
        EXPECT_DOUBLE_EQ(trimReadInRestart, c.trim);
        EXPECT_TRUE(handler->edits().empty());
    }
    // A call the host makes on another of its threads is answered there, before it returns.
    handler->clear();
    std::thread worker([&] {
        s.wrap->setParamNormalized(kProg, 5.0 / 15);
        const auto restarts = handler->restartCalls();
        ASSERT_EQ(restarts.size(), 1u);
        EXPECT_TRUE(restarts[0].insideHostCall);
        EXPECT_EQ(restarts[0].thread, std::this_thread::get_id());
        EXPECT_DOUBLE_EQ(trimReadInRestart, 0.125);
    });
    worker.join();
}

// A call that only reads sets nothing off and delivers nothing, not even what waits for the host's
// run loop (a host reads values while it draws, often inside its own locks).
TEST(VST3WrapHostKinds, ReadingCallsDeliverNothingOfWhatWaits) {
    IPtr<RunLoopHost> host = owned(new RunLoopHost("Plugin Host (JUCE)"));
    IPtr<RecordingHandler> handler = owned(new RecordingHandler);
    Session s(static_cast<IHostApplication*>(host.get()), handler, false);
    // The loop runs, so it carries what waits; the module's own thread leaves it alone.
    host->fire();
    handler->clear();
    // An edit made off the UI thread waits for the host's loop.
    std::thread worker([&] {
        s.effect->beginEdit(kIpTrim);
        s.effect->setParameterAutomated(kIpTrim, 0.25f);
        s.effect->endEdit(kIpTrim);
    });
    worker.join();
    IPtr<MemoryStream> stream = owned(new MemoryStream);
    ParameterInfo info{};
    String128 text{};
    s.wrap->getParamNormalized(kIpTrim);
    s.wrap->getLatencySamples();
    s.wrap->getParameterInfo(kIpTrim, info);
    s.wrap->getParamStringByValue(kIpTrim, 0.5, text);
    s.wrap->getState(stream);
    EXPECT_TRUE(handler->calls().empty());
    // The loop's next turn brings the gesture.
    ASSERT_TRUE(host->runUntil([&] { return handler->edits().size() == 3; }, 10000));
    EXPECT_TRUE(handler->wholeGesturesOf(kIpTrim));
    EXPECT_EQ(handler->lastValueOf(kIpTrim), 0.25);
}

// A host that takes callbacks in its calls, offers no run loop, and answers each latency change
// slowly (it reads every value again, 3 ms): the module's own thread is often inside that answer
// when the host's UI thread chooses a program. Each choice is heard before its call returns, with
// the new program's values, however the two threads meet.
TEST(VST3WrapHostKinds, EachProgramIsHeardBeforeItsCallReturnsWhileOurThreadIsInsideTheHost) {
    constexpr int kChoices = 2000;
    IPtr<RecordingHandler> handler = owned(new RecordingHandler);
    std::atomic<double> programRead{-1.0};
    std::atomic<int> slowAnswers{0};
    Session s(owned(new HostApplication("Plugin Host (JUCE)")), handler, false);
    handler->answerRestartsWith([&, wrap = IPtr<VST3Wrap>(s.wrap)](int32 flags) {
        if (flags & kLatencyChanged) {
            ++slowAnswers;
            for (int32 i = 0; i < kNumParams; ++i)
                wrap->getParamNormalized(static_cast<ParamID>(i));
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        if (flags & kParamValuesChanged)
            programRead = wrap->getParamNormalized(kProg);
    });
    int late = 0;
    int stale = 0;
    for (int n = 0; n < kChoices; ++n) {
        s.wrap->setParamNormalized(kTDLookahead, normalisedOfReal(kTDLookahead, n % 2 ? 10.0f : 0.0f));
        std::this_thread::sleep_for(std::chrono::milliseconds(n % 7));
        const double program = (n % 16) / 15.0; // never the one before
        const std::size_t heard = handler->restarts(kParamValuesChanged);
        s.wrap->setParamNormalized(kProg, program);
        late += handler->restarts(kParamValuesChanged) == heard ? 1 : 0;
        stale += programRead.load() != program ? 1 : 0;
    }
    EXPECT_EQ(late, 0) << "of " << kChoices << " program choices";
    EXPECT_EQ(stale, 0) << "of " << kChoices << " program choices";
    // The race was there to be met: the module's thread answered latency changes all along.
    EXPECT_GT(slowAnswers.load(), kChoices / 10);
}

// How an Ardour holding its lock around its calls may offer us a run loop.
enum class ArdourRunLoop {
    kRuns,               // with its GUI: the loop runs on the UI thread
    kOfferedNeverRun,    // without its GUI: offered, but no main loop runs it
    kNone,               // a host offering none
    kPlugFrameOnlyClosed // offered only through an editor's plug frame, and the editor closed
};

struct ArdourKind {
    const char* name;
    ArdourRunLoop loop;
};

class VST3WrapArdour : public testing::TestWithParam<ArdourKind> {};

// After each change, with no further call of the host's, the restart arrives within the bound,
// once, outside the host's calls (a callback inside one fails the test; one that deadlocks fails
// it after the host lock's wait), and the host then reads the new state.
TEST_P(VST3WrapArdour, HearsOfEachChangeSoonOnceAndOutsideItsCalls) {
    const ArdourKind kind = GetParam();
    for (const Change& change : changes()) {
        SCOPED_TRACE(change.name);
        IPtr<RunLoopHost> loopHost;
        IPtr<FUnknown> context;
        if (kind.loop == ArdourRunLoop::kRuns || kind.loop == ArdourRunLoop::kOfferedNeverRun) {
            loopHost = owned(new RunLoopHost("Ardour"));
            context = static_cast<IHostApplication*>(loopHost.get());
        } else {
            context = owned(new HostApplication("Ardour"));
        }
        IPtr<RecordingHandler> handler = owned(new RecordingHandler);
        Session s(context, handler, true);
        // Ardour reads every parameter again inside restartComponent, under its lock; it keeps the
        // plug-in while it does.
        handler->answerRestartsWith([wrap = IPtr<VST3Wrap>(s.wrap)](int32) {
            for (int32 i = 0; i < kNumParams; ++i)
                wrap->getParamNormalized(static_cast<ParamID>(i));
        });
#if SMTG_OS_LINUX
        if (kind.loop == ArdourRunLoop::kPlugFrameOnlyClosed) {
            // An editor opened and closed: its plug frame's run loop is no longer ours to use.
            IPtr<tallowmere::vst3host::HostRunLoop> frameLoop = owned(new tallowmere::vst3host::HostRunLoop);
            s.wrap->offerViewRunLoop(frameLoop);
            EXPECT_EQ(frameLoop->timerCount(), 1u);
            frameLoop->fireAll();
            s.wrap->withdrawViewRunLoop();
            EXPECT_EQ(frameLoop->timerCount(), 0u);
        }
#endif
        // A loop that runs has turned before.
        if (kind.loop == ArdourRunLoop::kRuns)
            loopHost->fire();
        handler->clear();
        change.make(s);
        const auto made = std::chrono::steady_clock::now();
        // The host's call has returned; from here on it only waits (running its loop, if it runs one).
        const auto heard = [&] { return handler->restarts(change.flags) > 0; };
        if (kind.loop == ArdourRunLoop::kRuns)
            loopHost->runUntil(heard, static_cast<int>(10 * kArrivesWithin.count()));
        else
            handler->waitForRestart(change.flags, 10 * kArrivesWithin);
        const auto took = std::chrono::steady_clock::now() - made;
        ASSERT_TRUE(heard());
        EXPECT_LE(took, kArrivesWithin);
        // Nothing more comes while the host goes on waiting.
        if (kind.loop == ArdourRunLoop::kRuns)
            loopHost->runUntil([] { return false; }, 100);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(handler->restarts(change.flags), 1u);
        EXPECT_TRUE(handler->edits().empty());
        EXPECT_EQ(handler->callsInsideHostCalls(), 0u);
        const std::thread::id ui = std::this_thread::get_id();
        for (const HandlerCall& call : handler->calls())
            EXPECT_EQ(call.thread == ui, kind.loop == ArdourRunLoop::kRuns);
        change.check(s);
    }
}

INSTANTIATE_TEST_SUITE_P(RunLoops, VST3WrapArdour,
                         testing::Values(ArdourKind{"RunLoopRuns", ArdourRunLoop::kRuns},
                                         ArdourKind{"RunLoopOfferedNeverRun", ArdourRunLoop::kOfferedNeverRun},
                                         ArdourKind{"NoRunLoop", ArdourRunLoop::kNone},
                                         ArdourKind{"PlugFrameOnlyEditorClosed", ArdourRunLoop::kPlugFrameOnlyClosed}),
                         [](const testing::TestParamInfo<ArdourKind>& kind) { return kind.param.name; });

TEST(VST3WrapHostKinds, ArdourAndMixbusAreKnownByTheirNames) {
    struct Case {
        const char* name;
        bool locks;
    } cases[] = {{"Ardour", true},       {"ardour", true},  {"Mixbus", true}, {"Mixbus32C", true},
                 {"Plugin Host", false}, {"REAPER", false}, {"", false},      {nullptr, false}};
    for (const Case& c : cases)
        EXPECT_EQ(VST3Wrap::hostLocksAroundItsCalls(c.name), c.locks) << (c.name ? c.name : "(none)");
}

// Ending our use never waits for a delivery that is inside the host, and nothing reaches the host
// after it: not what the effect queues afterwards, not even from that delivery once it returns.
TEST(VST3WrapHostKinds, AfterTerminateNothingReachesTheHostAndTerminateNeverWaits) {
    IPtr<RecordingHandler> handler = owned(new RecordingHandler);
    HeldAnswer answer;
    std::atomic<bool> first{true};
    Session s(owned(new HostApplication("Ardour")), handler, false);
    // Held by the test and by its session; the rest are the module's.
    constexpr uint32 kHeldByTest = 2;
    // The host's restartComponent waits for its lock, which its UI thread holds while it ends our
    // use.
    handler->answerRestartsWith([&](int32) {
        if (first.exchange(false))
            answer.hold();
    });
    handler->clear();
    s.wrap->setParamNormalized(kProg, 3.0 / 15);
    ASSERT_TRUE(answer.waitUntilInside(10 * kArrivesWithin));
    s.wrap->setProcessing(false);
    s.wrap->setActive(false);
    EXPECT_EQ(s.wrap->terminate(), kResultOk);
    EXPECT_FALSE(answer.hasReturned());
    // The effect goes on changing and reporting: on the UI thread and on another.
    s.effect->setProgram(4);
    std::thread worker([&] {
        s.effect->beginEdit(kIpTrim);
        s.effect->setParameterAutomated(kIpTrim, 0.25f);
        s.effect->endEdit(kIpTrim);
    });
    worker.join();
    answer.letGo();
    // Once the module holds no reference to the handler, it cannot call it again.
    const auto end = std::chrono::steady_clock::now() + 10 * kArrivesWithin;
    while (handler->references() > kHeldByTest && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(handler->references(), kHeldByTest);
    EXPECT_FALSE(answer.timedOut());
    // The restart that was inside the host is all it heard.
    const auto calls = handler->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, HandlerCall::kRestart);
    EXPECT_TRUE(calls[0].flags & kParamValuesChanged);
}

} // namespace
