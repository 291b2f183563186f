#pragma once
// A host context with a run loop, as Linux hosts give one: the plug-in registers timers and file
// descriptors with it, and the test fires them by hand on the thread it calls from (the host's
// UI thread). On other systems it is only the host application, whose UI thread runs the
// plug-in's timers when the test fires it.
#include "platform/vst3/host_application.h"
#include "tools/vst3_host/host_run_loop.h"

#include <cstddef>
#include <functional>
#include <string>

class RunLoopHost : public tallowmere::vst3::HostApplication {
public:
    explicit RunLoopHost(std::string name = "Run loop host");

    // The host application, and on Linux its run loop too.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;

    // Calls every registered timer once (and every event handler, as if its descriptor were
    // readable) on the calling thread; on Windows dispatches the thread's messages for a few
    // timer periods, so the plug-in's thread timers run.
    void fire();
    std::size_t timerCount() const;
    // The host's UI thread runs its loop (Windows: dispatches its messages) on the calling thread
    // until done() answers true (true) or timeoutMs passed (false).
    bool runUntil(const std::function<bool()>& done, int timeoutMs);
#if SMTG_OS_LINUX
    Steinberg::Linux::IRunLoop* runLoop() const { return loop.get(); }

private:
    Steinberg::IPtr<tallowmere::vst3host::HostRunLoop> loop;
#endif
};
