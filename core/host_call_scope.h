#pragma once
// Whether the calling thread is inside a call its host made into the effect (a value set, a state
// restored, a view opened or closed). Many hosts hold locks of their own around those calls, and a
// request to the host made from inside one (an edit, a latency report, a view size) waits for a
// lock its own thread already holds: the host freezes. So adapters open one scope per host call
// that runs the effect's code, and hold the effect's requests back while inside one. AAX and RTAS
// adapters send them at the host's next idle call on its main thread, where the host holds
// nothing; the VST3 adapter at the end of the outermost scope where the host takes them there
// (adapters/vst3/vst3_wrap.h).
//
// Scopes nest and belong to the thread that opened them.

namespace tallowmere {

class HostCallScope {
public:
    HostCallScope();
    ~HostCallScope();
    HostCallScope(const HostCallScope&) = delete;
    HostCallScope& operator=(const HostCallScope&) = delete;
};

// True while the calling thread is inside a HostCallScope.
bool inHostCall();

} // namespace tallowmere
