// What a process has to tell the host because of one of the host's own calls reaches it after
// that call, at the host's next token idle, once; a value the host set never comes back as a
// control change. The test host holds its lock around every call into the process and its
// callbacks take that lock: a callback from inside one of its calls fails the test with a
// message naming both calls. (The editor's window: tests/adapters/rtas/window.)
#include "adapters/rtas/stovark_controls.h"
#include "core/param_enum.h"
#include "tests/adapters/rtas/support/rtas_rig.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using tallowmere::rtashost::HostProcess;

namespace {

TEST(StovarkDeferredRequests, WhatAHostCallQueuesArrivesAtTheNextIdleOnce) {
    struct Case {
        const char* what;
        std::function<void(HostProcess&)> prepare;
        std::function<void(HostProcess&)> hostCall;
        int clipClearings;
        // Afterwards, whatever the idle delivered.
        std::function<void(HostProcess&)> check;
    };
    const Case cases[] = {
        {"the host clears the clip indicator",
         [](HostProcess& h) {
             h.realTime()->setClipIndicator(1);
             ASSERT_TRUE(rtastest::coreOf(h).getClipFlag());
         },
         [](HostProcess& h) { h.clearClipIndicator(); }, 1,
         [](HostProcess& h) {
             EXPECT_EQ(h.realTime()->GetClipIndicator(), 0);
             EXPECT_FALSE(rtastest::coreOf(h).getClipFlag());
         }},
        {"the host chooses compare row B",
         [](HostProcess& h) {
             // Row B holds a threshold of 0.25; row A, the current one, does not.
             Plug& core = rtastest::coreOf(h);
             const float threshold = core.getParameter(kDynThresh);
             core.setParameter(kDynThresh, 0.25f);
             core.storeRow(1);
             core.setParameter(kDynThresh, threshold);
             // The host's own bypass, which no row of the effect's holds.
             EXPECT_EQ(h.set(1, INT32_MAX), kRTAS_NoErr);
         },
         [](HostProcess& h) {
             const float rowB = rtastest::coreOf(h).realToNormalised(kABBank, 1.0f);
             EXPECT_EQ(h.set(kABBank + 1, controlFromNormalized(rowB)), kRTAS_NoErr);
         },
         0,
         [](HostProcess& h) {
             EXPECT_EQ(rtastest::coreOf(h).getCurrentRow(), 1);
             // The host's controls show the row's values; its own bypass stays as it was.
             EXPECT_EQ(h.value(kDynThresh + 1), controlFromNormalized(0.25f));
             EXPECT_EQ(h.value(1), INT32_MAX);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto process = rtastest::makeProcess("RTST");
        HostProcess& h = *process;
        c.prepare(h);
        h.idle();
        h.requests.clear();
        h.clipClearings = 0;

        c.hostCall(h);
        // Nothing during the call.
        EXPECT_TRUE(h.requests.empty());
        EXPECT_EQ(h.clipClearings, 0);
        for (int i = 0; i < 3; ++i)
            h.idle();
        // Neither control changes nor gestures: every one of these is the host's own doing.
        EXPECT_TRUE(h.requests.empty());
        EXPECT_EQ(h.clipClearings, c.clipClearings);
        c.check(h);
    }
}

} // namespace
