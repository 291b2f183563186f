#pragma once
// A host's component handler for tests: records every edit and restart request a plug-in sends,
// with the thread it came on (hosts take them on their UI thread only).
#include "platform/vst3/ref_count.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct HandlerCall {
    enum Kind { kBegin, kPerform, kEnd, kRestart } kind;
    Steinberg::Vst::ParamID id = 0;
    Steinberg::Vst::ParamValue value = 0;
    Steinberg::int32 flags = 0;
    std::thread::id thread = std::this_thread::get_id();
};

class RecordingHandler : public Steinberg::Vst::IComponentHandler {
public:
    RecordingHandler() = default;
    virtual ~RecordingHandler() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refCount.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

    std::vector<HandlerCall> calls() const;
    // Calls that came on another thread than `ui`, and edits (begin, perform, end) of any kind.
    std::size_t callsOffThread(std::thread::id ui) const;
    std::size_t edits() const;
    std::size_t restarts(Steinberg::int32 flags) const;
    void clear();
    // Waits until a restart request with all of `flags` arrived (true) or `timeout` passed.
    bool waitForRestart(Steinberg::int32 flags, std::chrono::milliseconds timeout);

private:
    void record(const HandlerCall& call);

    tallowmere::vst3::RefCount refCount;
    mutable std::mutex mutex;
    std::condition_variable arrived;
    std::vector<HandlerCall> log;
};
