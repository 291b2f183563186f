#include "tests/adapters/vst3/support/run_loop_host.h"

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

void RunLoopHost::fire() {}

std::size_t RunLoopHost::timerCount() const { return 0; }
#endif
