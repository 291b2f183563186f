#pragma once
// What the effect has to tell its VST3 host (the user's edits, restart requests), kept in order
// until a thread may hand it to the host's component handler, and which thread that is.
//
// Three carriers serve it (VST3Wrap decides for the first two):
// - the end of the host's own call into us, on the thread that made it, for what that call set
//   off: the host then reads the new values as soon as its call returns (most hosts take
//   callbacks there). Where another thread of ours is delivering at that moment (it may have
//   taken this call's news already) the call waits for it to end, within kOtherDeliveryWait;
//   that delivery may be waiting inside the host for something the calling thread holds, so past
//   the bound the news is left to the other carriers;
// - the host's run loop, on its UI thread: Linux IRunLoop, a Windows timer of the UI thread;
// - the module's message thread (platform/os/message_thread.h), where neither serves: no run loop
//   is held, or the one held has never fired and a request has waited kSilentRunLoopMs for it (a
//   host that offers its GUI's run loop while no GUI runs). A run loop that has fired once is
//   trusted while we hold it. While the host is inside a call into us the message thread leaves
//   the requests to that call's end, or to the next carrier once the call is over.
//
// One thread at a time holds the right to deliver, so the host's handler never has two threads
// of ours inside it and hears everything in the order it was queued. No lock of ours is held while
// the host is called, and closing never waits for a delivery under way (it may be waiting inside
// the host for a lock the closing thread's host holds); the handler is looked up again before each
// call into the host, so nothing reaches a handler the host has replaced or dropped. The message
// thread holds this object, not the adapter, so a delivery outlives the adapter safely.
#include "core/pending_host_requests.h"
#include "platform/os/message_thread.h"
#include "platform/vst3/shared_host_ptr.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tallowmere::vst3 {

class HostOutbox : public tallowmere::os::MessageThread::Client {
public:
    struct Edit {
        enum Kind { kBegin, kPerform, kEnd } kind;
        Steinberg::Vst::ParamID id;
        Steinberg::Vst::ParamValue value;
    };
    using HandlerHolder = SharedHostPtr<Steinberg::Vst::IComponentHandler>;

    static constexpr std::chrono::milliseconds kSilentRunLoopMs{200};
    // Long enough for any host's answer to a restart (hosts read every value there, a few ms),
    // short enough that a host whose handler waits for the calling thread only stalls briefly.
    static constexpr std::chrono::milliseconds kOtherDeliveryWait{500};

    // Requests go to the handler in `handler` (the effect's one holder of it) at the moment each
    // is delivered; without one they are dropped.
    explicit HostOutbox(std::shared_ptr<HandlerHolder> handler);

    // The host ended our use: what waits is dropped and the handler released, so no call into the
    // host starts afterwards, not even from a delivery under way. Never waits for one.
    void close();

    // Any thread but the audio thread (the edit queue takes a lock).
    void queueEdit(const Edit& edit);
    void queueRestart(Steinberg::int32 flags);
    bool anyWaiting() const;
    // How many requests have been queued so far: a host's call that sees it change has set
    // something off (or something arose meanwhile) that must reach the host before it returns.
    std::uint64_t queuedSoFar() const { return queued.load(); }

    enum class Wait {
        kNo,       // leave it all to a delivery under way on another thread, which takes it
        kForOthers // wait for such a delivery to end first (within kOtherDeliveryWait)
    };
    // Hands everything waiting to the handler on the calling thread, oldest first, and what the
    // host's answers queue meanwhile. On a thread already delivering (the host called us from
    // inside its handler) it leaves everything to that delivery.
    void deliver(Wait wait = Wait::kNo);

    // UI thread: whether a run loop of the host's carries our deliveries now, and that its timer
    // fired (it runs, so it is trusted).
    void setRunLoopHeld(bool held);
    void runLoopFired();
    // The host's outermost call into us on one of its threads begins or ends.
    void hostCallBegins() { hostCallsUnderWay.fetch_add(1); }
    void hostCallEnds() { hostCallsUnderWay.fetch_sub(1); }

    // Message thread.
    void onMessageTick() override;

private:
    enum RunLoop { kNone, kSilent, kTrusted };

    // The right to deliver: false when another thread kept it past `wait`, or this one holds it.
    bool takeDeliveryRight(std::chrono::milliseconds wait);
    void giveDeliveryRight();
    // One delivery while this thread holds the right.
    void deliverHeld();

    const std::shared_ptr<HandlerHolder> handler;

    tallowmere::PendingHostRequests<Edit> edits;
    std::atomic<Steinberg::int32> restartFlags{0};
    std::atomic<std::uint64_t> queued{0};
    std::atomic<int> runLoop{kNone};
    std::atomic<int> hostCallsUnderWay{0};

    std::mutex rightMutex;
    std::condition_variable rightGiven;
    std::thread::id deliverer; // the thread holding the right, none when free; guarded by rightMutex

    // Since when the message thread has seen a request waiting; its own.
    std::optional<std::chrono::steady_clock::time_point> waitingSince;
};

} // namespace tallowmere::vst3
