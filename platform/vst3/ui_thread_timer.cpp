/*
 * Runs a callback periodically on the host's UI thread, with one of three platform branches chosen
 * at compile time. On Linux, start() asks the given host object for an IRunLoop and registers a
 * reference-counted handler as its timer; watch() can add a second handler for one file
 * descriptor. Both handlers hang off a heap-allocated Platform that stop() unregisters and
 * detaches. On Windows, a thread timer's id keys a process-wide map, and the timer procedure
 * fetches the callback from it under a mutex. Other platforms never start, and start() always
 * calls stop() first, so each timer object holds at most one Platform.
 */
#include "platform/vst3/ui_thread_timer.h"

#include "platform/vst3/ref_count.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"

#include <memory>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <map>
#include <mutex>
#endif

namespace tallowmere::vst3 {

#if SMTG_OS_LINUX

namespace {

// What the host's run loop holds. The host may keep its reference after we unregister, so the
// callback is dropped on stop rather than the object deleted under it.
class RunLoopHandler : public Steinberg::Linux::ITimerHandler, public Steinberg::Linux::IEventHandler {
public:
    explicit RunLoopHandler(UiThreadTimer::Callback call) : call(std::move(call)) {}
    virtual ~RunLoopHandler() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
        return queryInterfaces<Steinberg::Linux::ITimerHandler, Steinberg::Linux::IEventHandler>(this, iid, obj);
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return refCount.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return releaseReference(this, refCount); }

    void PLUGIN_API onTimer() override { run(); }
    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor) override { run(); }

    // Called after unregistering or after a failed registration: any later onTimer or onFDIsSet
    // then finds an empty callback and does nothing, while the object itself lives until the
    // host's last release().
    void detach() { call = nullptr; }

private:
    void run() {
        // A copy: the callback may stop the timer that called it.
        if (UiThreadTimer::Callback now = call)
            now();
    }

    RefCount refCount;
    UiThreadTimer::Callback call;
};

} // namespace

// runLoop and timer are set together by start(); events stays null until a successful watch().
struct UiThreadTimer::Platform {
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> runLoop;
    Steinberg::IPtr<RunLoopHandler> timer;
    Steinberg::IPtr<RunLoopHandler> events;
};

bool UiThreadTimer::start(Steinberg::FUnknown* source, int periodMs, Callback tick) {
    stop();
    if (!source || !tick)
        return false;
    Steinberg::Linux::IRunLoop* found = nullptr;
    // A successful queryInterface hands over one reference, which owned() below adopts without
    // adding another.
    if (source->queryInterface(Steinberg::Linux::IRunLoop::iid, reinterpret_cast<void**>(&found)) !=
            Steinberg::kResultOk ||
        !found)
        return false;
    auto made = std::make_unique<Platform>();
    made->runLoop = Steinberg::owned(found);
    made->timer = Steinberg::owned(new RunLoopHandler(std::move(tick)));
    // Periods below 1 ms are raised to 1, so 0 or -5 both register 1 ms.
    const auto period = static_cast<Steinberg::Linux::TimerInterval>(periodMs < 1 ? 1 : periodMs);
    // On failure `made` is destroyed at return, dropping our references; detaching covers a host
    // that kept one anyway.
    if (made->runLoop->registerTimer(made->timer, period) != Steinberg::kResultOk) {
        made->timer->detach();
        return false;
    }
    // platform is set only once registration succeeded, so a failed start leaves the object
    // stopped.
    platform = made.release();
    running = true;
    return true;
}

bool UiThreadTimer::watch(int fd, Callback ready) {
    // Needs a started timer and no earlier watch: a second call returns false and keeps the first
    // descriptor.
    if (!platform || platform->events || !ready)
        return false;
    Steinberg::IPtr<RunLoopHandler> handler = Steinberg::owned(new RunLoopHandler(std::move(ready)));
    if (platform->runLoop->registerEventHandler(handler, fd) != Steinberg::kResultOk) {
        handler->detach();
        return false;
    }
    platform->events = handler;
    return true;
}

void UiThreadTimer::stop() {
    // platform is cleared and running is false before any host call, so a stop() re-entered from a
    // callback finds nothing to do; the Platform is deleted on return.
    std::unique_ptr<Platform> ending(std::exchange(platform, nullptr));
    running = false;
    if (!ending)
        return;
    // The descriptor handler is unregistered and detached before the timer.
    if (ending->events) {
        ending->runLoop->unregisterEventHandler(ending->events);
        ending->events->detach();
    }
    ending->runLoop->unregisterTimer(ending->timer);
    ending->timer->detach();
}

#elif defined(_WIN32)

namespace {

// Thread timers call a plain procedure with their id; this finds the callback again.
std::mutex timersMutex;
// A function-local static, built on first use; it holds one entry per running timer.
std::map<UINT_PTR, UiThreadTimer::Callback>& timers() {
    static std::map<UINT_PTR, UiThreadTimer::Callback> map;
    return map;
}

// The callback is copied under the lock and called after unlocking, so it may call stop(), which
// takes the same lock to erase its entry.
void CALLBACK timerProc(HWND, UINT, UINT_PTR id, DWORD) {
    UiThreadTimer::Callback call;
    {
        std::lock_guard lock(timersMutex);
        auto it = timers().find(id);
        if (it == timers().end())
            return;
        call = it->second;
    }
    call();
}

} // namespace

struct UiThreadTimer::Platform {
    UINT_PTR id = 0;
};

bool UiThreadTimer::start(Steinberg::FUnknown*, int periodMs, Callback tick) {
    stop();
    if (!tick)
        return false;
    std::lock_guard lock(timersMutex);
    // A null window gives a thread timer with a fresh id; SetTimer returns 0 on failure. Periods
    // below 1 become 1.
    const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(periodMs < 1 ? 1 : periodMs), &timerProc);
    if (!id)
        return false;
    timers()[id] = std::move(tick);
    platform = new Platform{id};
    running = true;
    return true;
}

bool UiThreadTimer::watch(int, Callback) { return false; }

void UiThreadTimer::stop() {
    std::unique_ptr<Platform> ending(std::exchange(platform, nullptr));
    running = false;
    if (!ending)
        return;
    // KillTimer comes before the erase; a timer message already queued then finds no entry and
    // returns early.
    KillTimer(nullptr, ending->id);
    std::lock_guard lock(timersMutex);
    timers().erase(ending->id);
}

#else

struct UiThreadTimer::Platform {};

bool UiThreadTimer::start(Steinberg::FUnknown*, int, Callback) { return false; }

bool UiThreadTimer::watch(int, Callback) { return false; }

// Only the flag: no branch here ever creates a Platform.
void UiThreadTimer::stop() { running = false; }

#endif

} // namespace tallowmere::vst3
