#include "tests/adapters/vst3/support/run_loop_host.h"

#ifdef _WIN32
#include <windows.h>
#endif

using namespace Steinberg;

#if SMTG_OS_LINUX
RunLoopHost::RunLoopHost() : HostApplication("Run loop host"), loop(owned(new tallowmere::vst3host::HostRunLoop)) {}

tresult PLUGIN_API RunLoopHost::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
        return loop->queryInterface(iid, obj);
    return HostApplication::queryInterface(iid, obj);
}

void RunLoopHost::fire() { loop->fireAll(); }

std::size_t RunLoopHost::timerCount() const { return loop->timerCount(); }
#else
RunLoopHost::RunLoopHost() : HostApplication("Run loop host") {}

tresult PLUGIN_API RunLoopHost::queryInterface(const TUID iid, void** obj) {
    return HostApplication::queryInterface(iid, obj);
}

void RunLoopHost::fire() {
#ifdef _WIN32
    // The plug-in's timers of this thread fire while the host dispatches its messages: long
    // enough for the slowest of them (20 ms) to come due.
    const DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(1);
    } while (GetTickCount() - start < 60);
#endif
}

std::size_t RunLoopHost::timerCount() const { return 0; }
#endif
