/*
 * Loads the module once per test program and makes each session's plug-in from the factory's first
 * class, reached as component, processor and controller. A session follows a host's order.
 * Construction initializes the plug-in with a host context and installs the recording handler.
 * start activates the buses and turns processing on, and stop undoes that only after a start.
 * Destruction stops, detaches the handler, terminates, then waits for the module to release the
 * handler. runHostLoop turns only the session's own run-loop host.
 */
#include "tests/adapters/vst3/module/module_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;
using tallowmere::vst3host::Vst3Module;

// The function-local static loads the bundle on the first call only; a failed load records a test
// failure and then aborts the whole program, since no session can be built without the module.
Vst3Module& moduleUnderTest() {
    static std::unique_ptr<Vst3Module> module = [] {
        std::string error;
        auto loaded = Vst3Module::load(TALLOWMERE_VST3_BUNDLE, error);
        if (!loaded) {
            ADD_FAILURE() << "cannot load " << TALLOWMERE_VST3_BUNDLE << ": " << error;
            std::abort();
        }
        return loaded;
    }();
    return *module;
}

ModuleSession::ModuleSession(FUnknown* context) : handler(owned(new RecordingHandler)) {
    if (context) {
        host = context;
    } else {
        // With no context given, the session's own RunLoopHost serves as host, passed as its
        // IHostApplication interface.
        loop = owned(new RunLoopHost);
        host = static_cast<IHostApplication*>(loop.get());
    }
    IPluginFactory* factory = moduleUnderTest().factory();
    PClassInfo info;
    EXPECT_EQ(factory->getClassInfo(0, &info), kResultOk);
    IComponent* made = nullptr;
    EXPECT_EQ(factory->createInstance(info.cid, IComponent::iid, reinterpret_cast<void**>(&made)), kResultOk);
    // createInstance hands back a reference already counted, so owned adopts it without adding
    // another.
    component = owned(made);
    EXPECT_EQ(component->initialize(host), kResultOk);
    processor = FUnknownPtr<IAudioProcessor>(component);
    controller = FUnknownPtr<IEditController>(component);
    EXPECT_TRUE(processor && controller);
    EXPECT_EQ(controller->setComponentHandler(handler), kResultOk);
}

ModuleSession::~ModuleSession() {
    // Stopping first means an instance that is still processing is deactivated before terminate.
    stop();
    controller->setComponentHandler(nullptr);
    component->terminate();
    // Ending our use does not wait for a delivery inside the host: like a host, the session keeps
    // what the handler's answers use (the test's own objects too) until the module holds no
    // reference to the handler, the session's own being the last.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every millisecond for up to ten seconds; a count of 1 means only the session's own
    // IPtr still holds the handler.
    while (handler->references() > 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(handler->references(), 1u);
}

void ModuleSession::start(double rate, int32 maxBlock, int32 sampleSize) {
    // Buses are activated before setupProcessing and setActive, the order the rest of start
    // depends on.
    for (BusDirection dir : {kInput, kOutput})
        for (int32 b = 0; b < component->getBusCount(kAudio, dir); ++b)
            component->activateBus(kAudio, dir, b, true);
    // Fields in order: process mode, symbolic sample size, maximum samples per block, sample rate.
    ProcessSetup setup{kRealtime, sampleSize, maxBlock, rate};
    EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(component->setActive(true), kResultOk);
    EXPECT_EQ(processor->setProcessing(true), kResultOk);
    processing = true;
}

void ModuleSession::stop() {
    // The flag lets the destructor call stop after an explicit stop without repeating the calls.
    if (!processing)
        return;
    processor->setProcessing(false);
    component->setActive(false);
    processing = false;
}

void ModuleSession::runHostLoop() {
    if (loop)
        loop->fire();
}
