#pragma once
// The host's side of the calls between a host and a module. A host holds a lock of its own around
// each call it makes into a module, and the module's calls that ask the host to act (an edit, a
// latency report, a control change, a view size) take that lock too. One made from inside a call
// of the host's, on the thread making that call, waits for a lock the thread already holds: the
// host freezes for good.
//
// Test hosts mark every call they make into a module with an IntoModule scope and begin each
// such call of the module's with a FromModule scope. A FromModule on a thread that is inside an
// IntoModule is reported, naming both calls, and goes on without the lock, so a test fails with
// that message instead of hanging. The lock is one timed, non-recursive lock for the whole host:
// a module's call from another thread waits until the host's call is over, and a wait longer than
// kLockWait (a host frozen that long) is reported too.
//
// The host's idle (the periodic call it makes on its main thread, where a module delivers what it
// had to hold back) is not an IntoModule: the host holds nothing there. Questions the host answers
// from its own records (the sample rate, the transport, a window's handle) take no FromModule.
// A call that only reads may be where a module that has no idle of the host's delivers what it
// held back, before it does its own work: a FromModule inside the outermost such call is allowed.
//
// Reports go to the reporter installed (a test suite makes each one a failure of the running
// test); without one they are written to the standard error stream.
#include <chrono>
#include <string>

namespace tallowmere::hostcalls {

inline constexpr std::chrono::seconds kLockWait{5};

using ViolationReporter = void (*)(const std::string& message);
// Null: the standard error stream.
void setViolationReporter(ViolationReporter reporter);

class IntoModule {
public:
    // `call` names the module's operation in reports (a string that outlives the scope). With
    // `locked` the host holds its lock for the call; the render, which runs on the host's audio
    // thread, takes none.
    explicit IntoModule(const char* call, bool locked = true, bool readsOnly = false);
    ~IntoModule();
    IntoModule(const IntoModule&) = delete;
    IntoModule& operator=(const IntoModule&) = delete;

private:
    const char* outer;
    bool outerReadsOnly;
    bool holdsLock;
};

class FromModule {
public:
    // `call` names the host's operation the module called (a string that outlives the scope).
    explicit FromModule(const char* call);
    ~FromModule();
    FromModule(const FromModule&) = delete;
    FromModule& operator=(const FromModule&) = delete;

private:
    bool holdsLock;
};

// Whether the calling thread is inside a call of the host's into a module.
bool insideModuleCall();
// Whether a call of the module's into the host now would come from inside one of the host's calls
// (the start of a lone reading call excepted).
bool callBackWouldReenter();

} // namespace tallowmere::hostcalls
