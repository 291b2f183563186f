// What the effect has to tell the host because of one of the host's own calls (a latency that a
// set value or a restored state changed, a gesture that hiding the editor ended) reaches it after
// that call, at the host's next idle, once; a value the host set never comes back as an edit. The
// test host holds its lock around every call into the module and its callbacks take that lock: a
// request from inside one of its calls fails the test with a message naming both calls.
#include "adapters/aax/aaxwrap_gui.h"
#include "core/param_enum.h"
#include "editor/plug_ed.h"
#include "tests/adapters/aax/support/aax_rig.h"
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace aaxtest;
using tallowmere::aaxhost::HostInstance;

namespace {

constexpr float kRate = 48000.0f;
// A look-ahead of 10 ms delays by 10 ms of samples.
constexpr float kLookaheadMs = 10.0f;
constexpr int32_t kLookaheadLatency = static_cast<int32_t>(kLookaheadMs * kRate / 1000.0f);

using Request = HostInstance::Request;

struct Expected {
    Request::Kind kind;
    int index;
};

// Idles as the host's main loop does until `edits` requests and `latencies` latency reports have
// arrived (or two seconds passed), then for a while longer: what comes, comes once.
void idleUntilDelivered(HostInstance& h, std::size_t edits, std::size_t latencies) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while ((h.requests().size() < edits || h.latencyReports().size() < latencies) &&
           std::chrono::steady_clock::now() < until) {
        h.idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Several ticks of the effect's own idle timer (10 ms), each followed by the host's idle.
    for (int i = 0; i < 8; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        h.idle();
    }
}

// An instance with the product's editor whose starting latency has reached the host.
std::unique_ptr<HostInstance> makeHosted() {
    installProductEditor();
    auto made = makeInstance(1, kRate);
    Plug::setEditorFactory(nullptr);
    // The latency of Initialize arrives at the host's first idle, not from inside the call.
    EXPECT_TRUE(made->latencyReports().empty());
    idleUntilDelivered(*made, 0, 1);
    EXPECT_EQ(made->latencyReports(), std::vector<int32_t>{0});
    made->clearRequests();
    return made;
}

float normalised(HostInstance& h, int index, float real) { return coreOf(h).realToNormalised(index, real); }

PlugEd& editorOf(HostInstance& h) { return dynamic_cast<PlugEd&>(*coreOf(h).getEditor()); }

// The editor opens into windows of the headless window system.
class AaxDeferredRequests : public testing::Test {
protected:
    kittest::HeadlessScope windows;
};

TEST_F(AaxDeferredRequests, WhatAHostCallQueuesArrivesAtTheNextIdleOnce) {
    struct Case {
        const char* what;
        // Whatever the call needs, before it (requests made here are forgotten).
        std::function<void(HostInstance&)> prepare;
        std::function<void(HostInstance&)> hostCall;
        std::vector<Expected> edits;
        std::vector<int32_t> latencies;
        // The value the host reads afterwards for threshold (negative: not checked).
        double threshold;
    };
    // Another instance's state with the look-ahead on and a threshold of 0.25.
    const auto stateWithLookahead = [](AAX_CTypeID chunk) {
        auto other = makeHosted();
        other->set(other->idOf(kTDLookahead), normalised(*other, kTDLookahead, kLookaheadMs));
        other->set(other->idOf(kDynThresh), 0.25);
        return other->saveChunk(chunk);
    };
    std::vector<unsigned char> record;
    int window = 0;
    const Case cases[] = {
        {"automation moves the look-ahead",
         nullptr,
         [](HostInstance& h) { h.set(h.idOf(kTDLookahead), normalised(h, kTDLookahead, kLookaheadMs)); },
         {},
         {kLookaheadLatency},
         -1.0},
        {"the host restores the effect's state",
         [&](HostInstance&) { record = stateWithLookahead(AAXWrap_Parameters::kCoreChunkID); },
         [&](HostInstance& h) { EXPECT_EQ(h.restoreChunk(AAXWrap_Parameters::kCoreChunkID, record), AAX_SUCCESS); },
         {},
         {kLookaheadLatency},
         0.25},
        {"the host restores its controls chunk",
         [&](HostInstance&) { record = stateWithLookahead(kAAX_ControlsChunkID); },
         [&](HostInstance& h) { EXPECT_EQ(h.restoreChunk(kAAX_ControlsChunkID, record), AAX_SUCCESS); },
         {},
         {kLookaheadLatency},
         0.25},
        {"the host chooses compare row B",
         [](HostInstance& h) {
             // Row B holds the look-ahead and a threshold of 0.25; row A, the current one, neither.
             Plug& core = coreOf(h);
             const float threshold = core.getParameter(kDynThresh);
             core.setParameter(kTDLookahead, normalised(h, kTDLookahead, kLookaheadMs));
             core.setParameter(kDynThresh, 0.25f);
             core.storeRow(1);
             core.setParameter(kTDLookahead, 0.0f);
             core.setParameter(kDynThresh, threshold);
             idleUntilDelivered(h, 0, 0);
         },
         [](HostInstance& h) { h.set(h.idOf(kABBank), coreOf(h).realToNormalised(kABBank, 1.0f)); },
         {},
         {kLookaheadLatency},
         0.25},
        {"the host hides the editor while the user holds a knob",
         [&](HostInstance& h) {
             ASSERT_EQ(h.createGui(), AAX_SUCCESS);
             ASSERT_EQ(h.showGui(AAX_eViewContainer_Type_HWND, &window), AAX_SUCCESS);
             // The editor's press on the knob: the host hears it at once, from the editor.
             editorOf(h).beginEdit(kDynThresh);
             ASSERT_EQ(h.requests().size(), 1u);
             EXPECT_EQ(h.requests()[0].kind, Request::touch);
         },
         [](HostInstance& h) { EXPECT_EQ(h.hideGui(), AAX_SUCCESS); },
         {{Request::release, kDynThresh}},
         {},
         -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto instance = makeHosted();
        HostInstance& h = *instance;
        if (c.prepare)
            c.prepare(h);
        h.clearRequests();

        c.hostCall(h);
        // Nothing during the call, nor from another thread after it.
        EXPECT_TRUE(h.requests().empty());
        EXPECT_TRUE(h.latencyReports().empty());

        idleUntilDelivered(h, c.edits.size(), c.latencies.size());
        const std::vector<Request> requests = h.requests();
        EXPECT_EQ(requests.size(), c.edits.size());
        for (std::size_t i = 0; i < std::min(requests.size(), c.edits.size()); ++i) {
            EXPECT_EQ(requests[i].kind, c.edits[i].kind);
            EXPECT_EQ(requests[i].id, h.idOf(c.edits[i].index));
        }
        EXPECT_EQ(h.latencyReports(), c.latencies);
        if (!c.latencies.empty()) {
            EXPECT_EQ(h.latency(), c.latencies.back());
        }
        if (c.threshold >= 0.0) {
            EXPECT_NEAR(h.value(h.idOf(kDynThresh)), c.threshold, 1e-6);
        }
    }
}

TEST_F(AaxDeferredRequests, TheUsersEditsInTheEditorStillReachTheHostAtOnceAsGestures) {
    auto instance = makeHosted();
    HostInstance& h = *instance;
    ASSERT_EQ(h.createGui(), AAX_SUCCESS);
    PlugEd& editor = editorOf(h);
    int window = 0;
    ASSERT_EQ(h.showGui(AAX_eViewContainer_Type_HWND, &window), AAX_SUCCESS);
    // A drag of the look-ahead knob, as the editor's control makes it.
    const float value = normalised(h, kTDLookahead, kLookaheadMs);
    editor.beginEdit(kTDLookahead);
    coreOf(h).setParameterAutomated(kTDLookahead, value);
    editor.endEdit(kTDLookahead);
    const std::vector<Request> requests = h.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, Request::touch);
    EXPECT_EQ(requests[1].kind, Request::setValue);
    EXPECT_EQ(requests[1].value, static_cast<double>(value));
    EXPECT_EQ(requests[2].kind, Request::release);
    for (const Request& r : requests)
        EXPECT_EQ(r.id, h.idOf(kTDLookahead));
    EXPECT_EQ(h.value(h.idOf(kTDLookahead)), static_cast<double>(value));
    // The latency the edit changed follows, once.
    idleUntilDelivered(h, 3, 1);
    EXPECT_EQ(h.latencyReports(), std::vector<int32_t>{kLookaheadLatency});
    EXPECT_EQ(h.requests().size(), 3u);
}

} // namespace
