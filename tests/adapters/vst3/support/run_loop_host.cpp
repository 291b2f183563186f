/*
 * On Linux the host owns a HostRunLoop, answers IRunLoop queries with it and forwards firing,
 * counting and running to it, leaving other queries to HostApplication. Elsewhere no run loop is
 * offered: on Windows fire and runUntil pump the calling thread's message queue so thread timers
 * run, and on other systems fire does nothing and runUntil checks done once.
 */
#include "tests/adapters/vst3/support/run_loop_host.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace Steinberg;

#if SMTG_OS_LINUX
RunLoopHost::RunLoopHost(std::string name)
    : HostApplication(std::move(name)),
      loop(owned(new tallowmere::vst3host::HostRunLoop)) {}

tresult PLUGIN_API RunLoopHost::queryInterface(const TUID iid, void** obj) {
    // The loop object answers this query itself, so the plug-in gets the loop's interface rather
    // than the host's.
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
        return loop->queryInterface(iid, obj);
    return HostApplication::queryInterface(iid, obj);
}

void RunLoopHost::fire() { loop->fireAll(); }

std::size_t RunLoopHost::timerCount() const { return loop->timerCount(); }

bool RunLoopHost::runUntil(const std::function<bool()>& done, int timeoutMs) { return loop->runUntil(done, timeoutMs); }
#else
RunLoopHost::RunLoopHost(std::string name) : HostApplication(std::move(name)) {}

tresult PLUGIN_API RunLoopHost::queryInterface(const TUID iid, void** obj) {
    return HostApplication::queryInterface(iid, obj);
}

void RunLoopHost::fire() {
#ifdef _WIN32
    // The plug-in's timers of this thread fire while the host dispatches its messages: long
    // enough for the slowest of them (20 ms) to come due.
    const DWORD start = GetTickCount();
    // 60 ms covers three periods of the slowest 20 ms timer; Sleep(1) keeps the loop from spinning
    // between messages.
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

// No run loop here, so no timers are counted.
std::size_t RunLoopHost::timerCount() const { return 0; }

bool RunLoopHost::runUntil(const std::function<bool()>& done, int timeoutMs) {
#ifdef _WIN32
    const DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction of tick counts keeps the elapsed time right across a wrap of
        // GetTickCount.
        if (GetTickCount() - start >= static_cast<DWORD>(timeoutMs))
            return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(1);
    }
    return true;
#else
    // Without a message loop to run, done is asked once and nothing is waited for.
    return done();
#endif
}
#endif
