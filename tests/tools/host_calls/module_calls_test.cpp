// What the test hosts report of a module's calls into them: one made from inside a call of the
// host's into the module (where a host holding its lock would freeze), named with that call; and
// a call from another thread waiting until the host's call is over, as behind a host's lock.
#include "tools/host_calls/module_calls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using tallowmere::hostcalls::FromModule;
using tallowmere::hostcalls::IntoModule;
using tallowmere::hostcalls::Reentry;

namespace {

// Held by keep, since the second test's spawned threads can raise a report while the main thread
// reads or clears the list.
std::mutex reportsMutex;
std::vector<std::string> reports; // guarded by reportsMutex

// The violation reporter installed for every test: it appends each message under the mutex, so the
// tests see the messages in the order they were raised.
void keep(const std::string& message) {
    std::lock_guard lock(reportsMutex);
    reports.push_back(message);
}

// Each test starts with an empty list and this reporter installed. TearDown passes nullptr so
// that, once the test is over, no report is appended to this file's vector.
class ModuleCalls : public testing::Test {
protected:
    void SetUp() override {
        reports.clear();
        tallowmere::hostcalls::setViolationReporter(&keep);
    }
    void TearDown() override { tallowmere::hostcalls::setViolationReporter(nullptr); }
};

// Each case's lambda opens and closes IntoModule and FromModule scopes through their lifetimes;
// reported lists the messages expected, in order, with an empty list meaning none.
TEST_F(ModuleCalls, CallsFromInsideTheHostsCallsAreReportedWithBothNames) {
    struct Case {
        const char* what;
        std::function<void()> calls;
        std::vector<std::string> reported;
    };
    // Appended to every expected message, so each case only has to spell out the two call names.
    const std::string freezes = ": a host holding its lock around that call waits for itself and freezes";
    const Case cases[] = {
        {"a callback outside the host's calls", [] { FromModule edit("PostTouchRequest"); }, {}},
        {"a callback inside a call",
         [] {
             // Lives until the lambda returns, so the FromModule below is made while this call is
             // still open.
             IntoModule call("SetChunk");
             FromModule edit("PostTouchRequest");
         },
         {"the module called the host's PostTouchRequest from inside the host's call SetChunk into it" + freezes}},
        {"a callback inside the render, which holds no lock",
         [] {
             // Even with false as its second argument, a callback inside this call is still
             // reported, as the expected message shows.
             IntoModule call("the render procedure", false);
             FromModule latency("SetSignalLatency");
         },
         {"the module called the host's SetSignalLatency from inside the host's call the render procedure into it" +
          freezes}},
        {"the innermost call is named",
         [] {
             IntoModule outer("SetViewContainer");
             { IntoModule inner("GetParameterIndex"); }
             // Opened after GetParameterIndex has already closed, so AddRef is the innermost open
             // call and the one the report names, rather than the outer SetViewContainer.
             IntoModule inner("AddRef");
             FromModule size("SetViewSize");
         },
         {"the module called the host's SetViewSize from inside the host's call AddRef into it" + freezes}},
        {"the host answering a callback with a call of its own",
         [] {
             // The order is reversed here: the host's call comes inside the module's callback, and
             // that direction is never reported.
             FromModule request("PostSetValueRequest");
             IntoModule call("UpdateParameterNormalizedValue");
         },
         {}},
        {"a callback inside a call of a host that takes them there",
         [] {
             // With Reentry::kTaken, the callback below raises no report, though the host still
             // counts as inside a module call.
             IntoModule call("setParamNormalized", false, Reentry::kTaken);
             EXPECT_TRUE(tallowmere::hostcalls::insideModuleCall());
             FromModule restart("restartComponent");
         },
         {}},
        {"a call that takes callbacks inside one that refuses them",
         [] {
             IntoModule outer("setState");
             // Only this innermost call takes callbacks; the outer setState still refuses them, so
             // the callback is reported and named with getParamNormalized.
             IntoModule inner("getParamNormalized", false, Reentry::kTaken);
             FromModule restart("restartComponent");
         },
         {"the module called the host's restartComponent from inside the host's call getParamNormalized into it" +
          freezes}},
        {"a callback after the host's calls are over",
         [] {
             {
                 IntoModule call("SetViewPort");
                 IntoModule nested("GetViewRect");
             }
             // Both calls closed at the brace above, so nothing is open when the callback is made
             // and nothing is reported.
             FromModule token("dispatchToken");
         },
         {}},
    };
    // Reports are cleared per case so that one case's messages cannot leak into the next. Once
    // each lambda returns, every scope is closed, so insideModuleCall must read false again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        c.calls();
        EXPECT_EQ(reports, c.reported);
        EXPECT_FALSE(tallowmere::hostcalls::insideModuleCall());
    }
}

TEST_F(ModuleCalls, ACallbackFromAnotherThreadWaitsUntilTheHostsCallIsOver) {
    std::atomic<bool> callOver{false};
    std::atomic<bool> callbackSawCallOver{false};
    std::thread module;
    {
        // The thread is started while this call is open on the main thread.
        IntoModule call("SetChunk");
        module = std::thread([&] {
            // The test expects this constructor to block until the main thread's call scope ends;
            // only then does the next line read callOver, which by that time is true.
            FromModule latency("SetSignalLatency");
            callbackSawCallOver = callOver.load();
        });
        // Gives the thread time to reach FromModule while the call is still open. If FromModule
        // went ahead without waiting, the thread would read false.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Set before the scope closes, so any read made after the call ends sees true.
        callOver = true;
    }
    module.join();
    EXPECT_TRUE(callbackSawCallOver);
    // A callback that waits on another thread is not a reentry, so no report is raised.
    EXPECT_TRUE(reports.empty());

    // The render holds no lock: a call of the host's from its main thread meanwhile goes ahead.
    std::atomic<bool> rendering{false};
    std::atomic<bool> stop{false};
    // Keeps the render call open on its own thread until stop is set.
    std::thread audio([&] {
        IntoModule render("the render procedure", false);
        rendering = true;
        while (!stop)
            std::this_thread::yield();
    });
    // Waits until the render is open before the main thread makes its own call.
    while (!rendering)
        std::this_thread::yield();
    { IntoModule call("UpdateParameterNormalizedValue"); }
    // Set only after the main thread's call has returned. If that call waited for the render, the
    // test would hang here instead of failing.
    stop = true;
    audio.join();
    EXPECT_TRUE(reports.empty());
}

} // namespace
