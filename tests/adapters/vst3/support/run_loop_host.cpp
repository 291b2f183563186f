#include "tests/adapters/vst3/support/run_loop_host.h"

#include "platform/vst3/utf16_text.h"

#include <algorithm>

using namespace Steinberg;

tresult PLUGIN_API RunLoopHost::queryInterface(const TUID iid, void** obj) {
#if SMTG_OS_LINUX
    return tallowmere::vst3::queryInterfaces<Vst::IHostApplication, Linux::IRunLoop>(this, iid, obj);
#else
    return tallowmere::vst3::queryInterfaces<Vst::IHostApplication>(this, iid, obj);
#endif
}

uint32 PLUGIN_API RunLoopHost::release() { return tallowmere::vst3::releaseReference(this, refCount); }

tresult PLUGIN_API RunLoopHost::getName(Vst::String128 name) {
    tallowmere::vst3::widenText("Run loop host", name, 128);
    return kResultOk;
}

tresult PLUGIN_API RunLoopHost::createInstance(TUID, TUID, void** obj) {
    if (obj)
        *obj = nullptr;
    return kResultFalse;
}

#if SMTG_OS_LINUX
tresult PLUGIN_API RunLoopHost::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor) {
    if (!handler)
        return kInvalidArgument;
    std::lock_guard lock(mutex);
    events.emplace_back(handler);
    return kResultOk;
}

tresult PLUGIN_API RunLoopHost::unregisterEventHandler(Linux::IEventHandler* handler) {
    std::lock_guard lock(mutex);
    events.erase(std::remove(events.begin(), events.end(), handler), events.end());
    return kResultOk;
}

tresult PLUGIN_API RunLoopHost::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval) {
    if (!handler)
        return kInvalidArgument;
    std::lock_guard lock(mutex);
    timers.emplace_back(handler);
    return kResultOk;
}

tresult PLUGIN_API RunLoopHost::unregisterTimer(Linux::ITimerHandler* handler) {
    std::lock_guard lock(mutex);
    timers.erase(std::remove(timers.begin(), timers.end(), handler), timers.end());
    return kResultOk;
}

void RunLoopHost::fire() {
    std::vector<IPtr<Linux::ITimerHandler>> nowTimers;
    std::vector<IPtr<Linux::IEventHandler>> nowEvents;
    {
        std::lock_guard lock(mutex);
        nowTimers = timers;
        nowEvents = events;
    }
    for (auto& timer : nowTimers)
        timer->onTimer();
    for (auto& handler : nowEvents)
        handler->onFDIsSet(0);
}

std::size_t RunLoopHost::timerCount() const {
    std::lock_guard lock(mutex);
    return timers.size();
}
#else
void RunLoopHost::fire() {}

std::size_t RunLoopHost::timerCount() const { return 0; }
#endif
