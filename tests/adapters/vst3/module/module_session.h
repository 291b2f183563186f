#pragma once
// One plug-in instance made through the module's factory and set up as a host does: initialized
// with a host context, a component handler installed, buses activated, processing set up.
#include "platform/vst3/host_application.h"
#include "tests/adapters/vst3/support/recording_handler.h"
#include "tools/vst3_host/vst3_module.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <memory>

// The module under test, loaded once per test program.
tallowmere::vst3host::Vst3Module& moduleUnderTest();

struct ModuleSession {
    // `context` is the host context handed to initialize (a plain host application when null).
    explicit ModuleSession(Steinberg::FUnknown* context = nullptr);
    ~ModuleSession();

    // setupProcessing and setProcessing(true), with every audio bus active.
    void start(double rate, Steinberg::int32 maxBlock, Steinberg::int32 sampleSize = Steinberg::Vst::kSample32);
    void stop();

    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<RecordingHandler> handler;
    Steinberg::IPtr<Steinberg::FUnknown> host;
    bool processing = false;
};
