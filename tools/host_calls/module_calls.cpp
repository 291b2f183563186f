#include "tools/host_calls/module_calls.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace tallowmere::hostcalls {
namespace {

std::atomic<ViolationReporter> reporter{nullptr};

// The innermost call into a module this thread is inside, and how many are open.
thread_local const char* currentCall = nullptr;
thread_local int callDepth = 0;
thread_local int refusingDepth = 0; // of those, the ones that refuse callbacks

void report(const std::string& message) {
    if (const ViolationReporter r = reporter.load())
        r(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

// The host's lock: timed and not recursive, made of a mutex and a condition (whose waits
// ThreadSanitizer follows, unlike the clock waits of std::timed_mutex). The host's own calls nest
// on the thread holding it (a module's request the host answers with a call into the module);
// holds counts them.
class HostLock {
public:
    // Takes the lock for this thread (again, when it holds it already); false, with the report
    // made, when another thread kept it past kLockWait.
    bool take(const char* call) {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock guard(mutex);
        if (holds > 0 && owner == self) {
            ++holds;
            return true;
        }
        if (!released.wait_for(guard, kLockWait, [this] { return holds == 0; })) {
            guard.unlock();
            report(std::string(call) + " waited more than " + std::to_string(kLockWait.count()) +
                   " s for the host's lock, which another thread held all that time");
            return false;
        }
        owner = self;
        holds = 1;
        return true;
    }

    void release() {
        {
            std::lock_guard guard(mutex);
            if (--holds > 0)
                return;
        }
        released.notify_one();
    }

private:
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id owner; // while holds > 0
    int holds = 0;
};

HostLock& hostLock() {
    static HostLock lock;
    return lock;
}

} // namespace

void setViolationReporter(ViolationReporter given) { reporter.store(given); }

IntoModule::IntoModule(const char* call, bool locked, Reentry reentry)
    : outer(currentCall),
      refuses(reentry == Reentry::kRefused),
      holdsLock(locked && hostLock().take(call)) {
    currentCall = call;
    ++callDepth;
    refusingDepth += refuses ? 1 : 0;
}

IntoModule::~IntoModule() {
    --callDepth;
    refusingDepth -= refuses ? 1 : 0;
    currentCall = outer;
    if (holdsLock)
        hostLock().release();
}

FromModule::FromModule(const char* call) : holdsLock(false) {
    if (callBackWouldReenter()) {
        // The lock is this thread's own (or, for the render, a lock the host never takes there):
        // waiting for it would never end.
        report(std::string("the module called the host's ") + call + " from inside the host's call " + currentCall +
               " into it: a host holding its lock around that call waits for itself and freezes");
        return;
    }
    // Inside a call that takes callbacks the thread may hold the lock already: the take nests.
    holdsLock = hostLock().take(call);
}

FromModule::~FromModule() {
    if (holdsLock)
        hostLock().release();
}

bool insideModuleCall() { return callDepth > 0; }

bool callBackWouldReenter() { return refusingDepth > 0; }

} // namespace tallowmere::hostcalls
