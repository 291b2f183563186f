#pragma once
// One plug-in instance made through the module's factory and set up as a host does: initialized
// with a host context, a component handler installed, buses activated, processing set up.
#include "platform/vst3/host_application.h"
#include "tests/adapters/vst3/support/recording_handler.h"
#include "tests/adapters/vst3/support/run_loop_host.h"
#include "tools/vst3_host/host_ptr.h"
#include "tools/vst3_host/vst3_module.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <memory>

// The module under test, loaded once per test program.
tallowmere::vst3host::Vst3Module& moduleUnderTest();

struct ModuleSession {
    // `context` is the host context handed to initialize (when null, a host application with a
    // run loop, `loop`).
    explicit ModuleSession(Steinberg::FUnknown* context = nullptr);
    ~ModuleSession();

    // setupProcessing and setProcessing(true), with every audio bus active.
    void start(double rate, Steinberg::int32 maxBlock, Steinberg::int32 sampleSize = Steinberg::Vst::kSample32);
    void stop();
    // The host's run loop turns (Windows: the UI thread dispatches its messages): what the
    // plug-in queued for the host goes out. Nothing without the session's own host.
    void runHostLoop();

    // Every call through these is the host's call into the plug-in (see host_call_scope.h).
    tallowmere::vst3host::HostPtr<Steinberg::Vst::IComponent> component;
    tallowmere::vst3host::HostPtr<Steinberg::Vst::IAudioProcessor> processor;
    tallowmere::vst3host::HostPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<RecordingHandler> handler;
    Steinberg::IPtr<Steinberg::FUnknown> host;
    Steinberg::IPtr<RunLoopHost> loop; // the session's own host, when no context was given
    bool processing = false;
};
