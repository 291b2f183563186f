// The adapter under the threads a host and the effect bring: the host's audio thread processing
// with parameter changes, its user-interface thread changing parameters and programs, saving and
// restoring state and swapping the component handler, and the effect's idle timer sending edits
// and latency changes back to the host through the adapter.
#include "adapters/vst3/vst3_wrap.h"
#include "core/param_enum.h"
#include "platform/vst3/host_application.h"
#include "platform/vst3/memory_stream.h"
#include "platform/vst3/parameter_changes.h"
#include "tests/adapters/vst3/support/audio_block.h"
#include "tests/adapters/vst3/support/fake_effect.h"
#include "tests/adapters/vst3/support/recording_handler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

TEST(VST3WrapConcurrency, AudioUserInterfaceAndIdleThreadsTogether) {
    FakeEffect::nextOptions = {};
    FakeEffect::nextOptions.registered = true; // ticked by the shared idle timer
    IPtr<VST3Wrap> wrap = owned(new VST3Wrap(&createFakeEffect));
    IPtr<tallowmere::vst3::HostApplication> host = owned(new tallowmere::vst3::HostApplication("host"));
    ASSERT_EQ(wrap->initialize(host), kResultOk);
    IPtr<RecordingHandler> handler = owned(new RecordingHandler);
    wrap->setComponentHandler(handler);
    wrap->activateBus(kAudio, kInput, 1, true);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000};
    wrap->setupProcessing(setup);
    wrap->setProcessing(true);

    std::atomic<bool> stop{false};
    std::atomic<bool> nonFinite{false};
    std::thread audio([&] {
        // Made before the loop: the audio thread allocates nothing while it runs.
        IPtr<tallowmere::vst3::ParameterChanges> changes = owned(new tallowmere::vst3::ParameterChanges);
        AudioBlock block(2, 2, 256, false);
        block.data().inputParameterChanges = changes;
        for (int n = 0; !stop; ++n) {
            changes->clear();
            changes->add(static_cast<ParamID>(n % kNumParams), 0, (n % 7) / 6.0);
            changes->add(kTDLookahead, 0, (n % 3) / 2.0);
            wrap->process(block.data());
            for (int c = 0; c < 2; ++c)
                if (!std::isfinite(block.output(c, 255)))
                    nonFinite = true;
        }
    });

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
        wrap->setParamNormalized(static_cast<ParamID>((n * 13) % kNumParams), (n % 5) / 4.0);
        if (n % 10 == 0)
            wrap->setParamNormalized(VST3Wrap::kProgramParamId, (n % 16) / 15.0);
        if (n % 25 == 0) {
            IPtr<tallowmere::vst3::MemoryStream> stream = owned(new tallowmere::vst3::MemoryStream);
            wrap->getState(stream);
            stream->seek(0, IBStream::kIBSeekSet, nullptr);
            wrap->setState(stream);
        }
        if (n % 40 == 0) {
            // The host drops its handler and installs another while the idle tick may be using it.
            wrap->setComponentHandler(nullptr);
            handler = owned(new RecordingHandler);
            wrap->setComponentHandler(handler);
        }
        wrap->getLatencySamples();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    audio.join();
    EXPECT_FALSE(nonFinite);
    wrap->setProcessing(false);
    wrap->terminate();
}

// Ardour reads every parameter inside restartComponent. Without a run loop that runs, it is
// called there from the module's own thread, while its UI thread goes on setting values,
// programs and states.
TEST(VST3WrapConcurrency, TheDeliveringThreadReadsParametersWhileTheUiThreadSetsThem) {
    FakeEffect::nextOptions = {};
    FakeEffect::nextOptions.registered = true;
    IPtr<VST3Wrap> wrap = owned(new VST3Wrap(&createFakeEffect));
    IPtr<tallowmere::vst3::HostApplication> host = owned(new tallowmere::vst3::HostApplication("Ardour"));
    ASSERT_EQ(wrap->initialize(host), kResultOk);
    IPtr<RecordingHandler> handler = owned(new RecordingHandler);
    std::atomic<int> answered{0};
    // Like a host, it keeps the plug-in while its callback reads it, whatever its UI thread does.
    handler->answerRestartsWith([&answered, wrap](int32) {
        double sum = 0;
        for (int32 i = 0; i < kNumParams; ++i)
            sum += wrap->getParamNormalized(static_cast<ParamID>(i));
        sum += wrap->getParamNormalized(VST3Wrap::kProgramParamId);
        sum += wrap->getLatencySamples();
        if (std::isfinite(sum))
            ++answered;
    });
    wrap->setComponentHandler(handler);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000};
    wrap->setupProcessing(setup);

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
        wrap->setParamNormalized(static_cast<ParamID>((n * 7) % kNumParams), (n % 9) / 8.0);
        if (n % 3 == 0)
            wrap->setParamNormalized(VST3Wrap::kProgramParamId, (n % 16) / 15.0);
        if (n % 20 == 0) {
            IPtr<tallowmere::vst3::MemoryStream> stream = owned(new tallowmere::vst3::MemoryStream);
            wrap->getState(stream);
            stream->seek(0, IBStream::kIBSeekSet, nullptr);
            wrap->setState(stream);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_TRUE(handler->waitForRestart(kParamValuesChanged, std::chrono::seconds(10)));
    EXPECT_GT(answered.load(), 0);
    for (const HandlerCall& call : handler->calls())
        EXPECT_NE(call.thread, std::this_thread::get_id());
    wrap->terminate();
    // Ending our use does not wait for a delivery inside the host: like a host, the test keeps
    // what its callback uses until the module holds no reference to its handler.
    const auto released = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (handler->references() > 1 && std::chrono::steady_clock::now() < released)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(handler->references(), 1u);
}

} // namespace
