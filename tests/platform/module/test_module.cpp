// A DLL that uses the OS services the way the plug-in does, for the Win32 services test: the test
// loads it, looks up resources on its module and lets go of it while its timer runs.
#include "platform/os/idle_timer.h"
#include "platform/os/resources.h"

#include <atomic>

using namespace tallowmere::os;

namespace {

std::atomic<int>* gTicks = nullptr;
std::atomic<bool>* gRelease = nullptr;

// Leaves the timer (which stops it, being the only client) once the test says so.
void tick(void*) {
    gTicks->fetch_add(1);
    if (gRelease->load())
        IdleTimer::shared().removeClient(&tick, nullptr);
}

} // namespace

extern "C" {

__declspec(dllexport) long long moduleResourceSize(const char* name, const char* type) {
    const Resource r = findResource(name, type);
    return r ? static_cast<long long>(r.size) : -1;
}

// The flags live in the test's own memory: once the test has let go of the module it must not call
// into it again.
__declspec(dllexport) bool startHeldTimer(std::atomic<int>* ticks, std::atomic<bool>* release) {
    gTicks = ticks;
    gRelease = release;
    IdleTimer::shared().addClient(&tick, nullptr);
    return IdleTimer::shared().start(5);
}

} // extern "C"
