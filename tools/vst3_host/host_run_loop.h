#pragma once
// The run loop a Linux VST3 host offers its plug-ins (Steinberg::Linux::IRunLoop): plug-ins
// register file descriptors and timers, and the host calls them from its UI thread. Here that is
// whichever thread calls iterate(), runUntil() or fireAll(). Handlers may register and unregister
// themselves and others from inside their calls. Linux only: other systems have no such loop.
#include "platform/vst3/ref_count.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"

#if SMTG_OS_LINUX

#include <cstdint>
#include <functional>
#include <vector>

namespace tallowmere::vst3host {

class HostRunLoop : public Steinberg::Linux::IRunLoop {
public:
    HostRunLoop() = default;
    virtual ~HostRunLoop() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refCount.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // Waits at most maxWaitMs for a readable descriptor or a due timer, then calls the handlers
    // that are ready (each due timer once).
    void iterate(int maxWaitMs);
    // Iterates until done() answers true (true) or timeoutMs passed (false).
    bool runUntil(const std::function<bool()>& done, int timeoutMs);
    // Iterates for that long.
    void runFor(int ms);
    // Calls every registered timer once, due or not, and every event handler as if its
    // descriptor were readable: for tests that drive the loop by hand.
    void fireAll();

    std::size_t timerCount() const { return timers.size(); }
    std::size_t eventHandlerCount() const { return events.size(); }

private:
    struct Timer {
        Steinberg::IPtr<Steinberg::Linux::ITimerHandler> handler;
        int64_t interval;
        int64_t due;
    };
    struct Watch {
        Steinberg::IPtr<Steinberg::Linux::IEventHandler> handler;
        int fd;
    };

    void callEventHandlers(const std::vector<Steinberg::IPtr<Steinberg::Linux::IEventHandler>>& ready);
    void callTimers(const std::vector<Steinberg::IPtr<Steinberg::Linux::ITimerHandler>>& due);

    tallowmere::vst3::RefCount refCount;
    std::vector<Timer> timers;
    std::vector<Watch> events;
};

} // namespace tallowmere::vst3host

#endif
