#pragma once
// A host context with a run loop, as Linux hosts give one: the plug-in registers timers and file
// descriptors with it, and the test fires them by hand on the thread it calls from (the host's
// UI thread). On other systems it is only the host application.
#include "platform/vst3/ref_count.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsthostapplication.h"

#include <mutex>
#include <vector>

class RunLoopHost : public Steinberg::Vst::IHostApplication
#if SMTG_OS_LINUX
    ,
                    public Steinberg::Linux::IRunLoop
#endif
{
public:
    RunLoopHost() = default;
    virtual ~RunLoopHost() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refCount.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;

#if SMTG_OS_LINUX
    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;
#endif

    // Calls every registered timer once (and every event handler, as if its descriptor were
    // readable) on the calling thread.
    void fire();
    std::size_t timerCount() const;

private:
    tallowmere::vst3::RefCount refCount;
    mutable std::mutex mutex;
#if SMTG_OS_LINUX
    std::vector<Steinberg::IPtr<Steinberg::Linux::ITimerHandler>> timers;
    std::vector<Steinberg::IPtr<Steinberg::Linux::IEventHandler>> events;
#endif
};
