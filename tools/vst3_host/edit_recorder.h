#pragma once
// A host's component handler that keeps everything the effect told it, in order and with the
// thread it came on (hosts take these calls on their UI thread only), and answers the questions
// a test host asks of it: whole gestures, how many began, the last value sent, restart requests.
// Every call is checked as a call of the module's into the host (tools/host_calls): one from inside
// a call the host is making into the effect is noted, and reported (test programs fail the running
// test) where that host would wait for its own lock. Safe to call from any thread.
#include "platform/vst3/ref_count.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tallowmere::vst3host {

class EditRecorder : public Steinberg::Vst::IComponentHandler {
public:
    struct Call {
        enum Kind { kBegin, kPerform, kEnd, kRestart } kind;
        Steinberg::Vst::ParamID id = 0;
        Steinberg::Vst::ParamValue value = 0;
        Steinberg::int32 flags = 0; // restart requests only
        std::thread::id thread = std::this_thread::get_id();
        bool insideHostCall = false; // made inside a call of the host into the effect, before it returned
    };
    using Edit = Call;

    EditRecorder() = default;
    virtual ~EditRecorder() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refCount.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

    // How many references to this handler are held (once the plug-in holds none, it cannot call
    // again).
    Steinberg::uint32 references() {
        addRef();
        return release();
    }

    // Every call, restart requests included.
    std::vector<Call> calls() const;
    // The edits only (begin, perform, end).
    std::vector<Call> edits() const;
    // The restart requests only.
    std::vector<Call> restartCalls() const;
    // Calls that came on another thread than `ui`.
    std::size_t callsOffThread(std::thread::id ui) const;
    // Calls that came from inside a call of the host into the effect.
    std::size_t callsInsideHostCalls() const;
    // Restart requests with all of `flags` (every one for 0).
    std::size_t restarts(Steinberg::int32 flags = 0) const;
    void clear();
    // Waits until a restart request with all of `flags` arrived (true) or `timeout` passed.
    bool waitForRestart(Steinberg::int32 flags, std::chrono::milliseconds timeout);

    // Called inside every restart request (under the host's lock, where the host holds one) with its
    // flags, as hosts read values or the latency again there.
    void answerRestartsWith(std::function<void(Steinberg::int32 flags)> answer);

    // True when the edits of `id` form whole gestures: begin, performs, end, and at least one.
    bool wholeGesturesOf(Steinberg::Vst::ParamID id) const;
    // How many gestures of `id` began.
    int gesturesBegunOf(Steinberg::Vst::ParamID id) const;
    // The value of the last perform of `id`; -1 when there was none.
    Steinberg::Vst::ParamValue lastValueOf(Steinberg::Vst::ParamID id) const;

private:
    void record(const Call& call);
    std::size_t restartsLocked(Steinberg::int32 flags) const;

    tallowmere::vst3::RefCount refCount;
    mutable std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Call> log;
    std::function<void(Steinberg::int32 flags)> restartAnswer; // guarded by mutex
};

} // namespace tallowmere::vst3host
