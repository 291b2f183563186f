#pragma once
// What the effect has to tell its VST3 host (the user's edits, restart requests), kept in order
// until a thread may hand it to the host's component handler, and which thread that is.
//
// Three carriers serve it (VST3Wrap decides for the first two):
// - the end of the host's own call into us, on the thread that made it, for what that call set
//   off: the host then reads the new values as soon as its call returns (most hosts take
//   callbacks there);
// - the host's run loop, on its UI thread: Linux IRunLoop, a Windows timer of the UI thread;
// - the module's message thread (platform/os/message_thread.h), where neither serves: no run loop
//   is held, or the one held has never fired and a request has waited kSilentRunLoopMs for it (a
//   host that offers its GUI's run loop while no GUI runs). A run loop that has fired once is
//   trusted while we hold it. While the host is inside a call into us the message thread leaves
//   the requests to that call's end, or to the next carrier once the call is over.
//
// No lock of ours is held while the host is called, and closing never waits for a delivery
// under way (it may be waiting inside the host for a lock the closing thread's host holds). The
// message thread holds this object, not the adapter, so a delivery outlives the adapter safely.
#include "core/pending_host_requests.h"
#include "platform/os/message_thread.h"
#include "platform/vst3/shared_host_ptr.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <atomic>
#include <chrono>
#include <optional>

namespace tallowmere::vst3 {

class HostOutbox : public tallowmere::os::MessageThread::Client {
public:
    struct Edit {
        enum Kind { kBegin, kPerform, kEnd } kind;
        Steinberg::Vst::ParamID id;
        Steinberg::Vst::ParamValue value;
    };

    static constexpr std::chrono::milliseconds kSilentRunLoopMs{200};

    // Where requests go (null: nowhere; they are dropped).
    void setHandler(Steinberg::Vst::IComponentHandler* given) { handler.reset(given); }
    // The host ended our use: what waits is dropped, the handler released, and no delivery that
    // starts afterwards reaches the host. Never waits for one under way.
    void close();

    // Any thread but the audio thread (the edit queue takes a lock).
    void queueEdit(const Edit& edit);
    void queueRestart(Steinberg::int32 flags);
    bool anyWaiting() const;

    // Hands everything waiting to the handler on the calling thread, oldest first, and what the
    // host's answers queue meanwhile. Nothing once closed, nor while another thread delivers: that
    // one takes what this call would have.
    void deliver();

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

    // One delivery while this thread holds the right to deliver.
    void deliverHeld(Steinberg::Vst::IComponentHandler* target);

    SharedHostPtr<Steinberg::Vst::IComponentHandler> handler;

    tallowmere::PendingHostRequests<Edit> edits;
    std::atomic<Steinberg::int32> restartFlags{0};
    std::atomic<bool> delivering{false};
    std::atomic<int> runLoop{kNone};
    std::atomic<int> hostCallsUnderWay{0};
    // Since when the message thread has seen a request waiting; its own.
    std::optional<std::chrono::steady_clock::time_point> waitingSince;
};

} // namespace tallowmere::vst3
