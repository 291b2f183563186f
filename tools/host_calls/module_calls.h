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
// Not every host refuses such calls: most VST3 hosts take a plug-in's callbacks inside their own
// calls on their UI thread (plug-ins call restartComponent from setParamNormalized, and the host
// reads the new values when its call returns). A call made with Reentry::kTaken lets them through;
// the host takes no lock around it.
//
// The host's idle (the periodic call it makes on its main thread, where a module delivers what it
// had to hold back) is not an IntoModule: the host holds nothing there. Questions the host answers
// from its own records (the sample rate, the transport, a window's handle) take no FromModule.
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

// How a host meets a module's call that comes from inside one of its own calls, on that thread.
enum class Reentry {
    kRefused, // the host holds its lock there and takes it again: reported
    kTaken,   // the host is built for it
};

class IntoModule {
public:
    // `call` names the module's operation in reports (a string that outlives the scope). With
    // `locked` the host holds its lock for the call; the render, which runs on the host's audio
    // thread, takes none.
    explicit IntoModule(const char* call, bool locked = true, Reentry reentry = Reentry::kRefused);
    ~IntoModule();
    IntoModule(const IntoModule&) = delete;
    IntoModule& operator=(const IntoModule&) = delete;

private:
    const char* outer;
    bool refuses;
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

// Whether the calling thread is inside a call of the host's into a module: a callback now comes
// before that call returns.
bool insideModuleCall();
// Whether a call of the module's into the host now would come from inside one of the host's calls
// that refuses it.
bool callBackWouldReenter();

} // namespace tallowmere::hostcalls
