/*
 * Each IComponentHandler callback appends a Call with its kind, id, value, flags and calling
 * thread to log under mutex and wakes waiters; every callback answers kResultOk. The queries count
 * or copy the log under the same mutex, and waitForRestart blocks on arrived until a matching
 * restart is logged.
 */
#include "tests/adapters/vst3/support/recording_handler.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API RecordingHandler::queryInterface(const TUID iid, void** obj) {
    return tallowmere::vst3::queryInterfaces<IComponentHandler>(this, iid, obj);
}

uint32 PLUGIN_API RecordingHandler::release() { return tallowmere::vst3::releaseReference(this, refCount); }

void RecordingHandler::record(const HandlerCall& call) {
    {
        std::lock_guard lock(mutex);
        log.push_back(call);
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once.
    arrived.notify_all();
}

tresult PLUGIN_API RecordingHandler::beginEdit(ParamID id) {
    record({HandlerCall::kBegin, id, 0, 0, std::this_thread::get_id()});
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::performEdit(ParamID id, ParamValue value) {
    record({HandlerCall::kPerform, id, value, 0, std::this_thread::get_id()});
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::endEdit(ParamID id) {
    record({HandlerCall::kEnd, id, 0, 0, std::this_thread::get_id()});
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::restartComponent(int32 flags) {
    record({HandlerCall::kRestart, 0, 0, flags, std::this_thread::get_id()});
    return kResultOk;
}

std::vector<HandlerCall> RecordingHandler::calls() const {
    std::lock_guard lock(mutex);
    // A copy, so the caller can read it while new calls keep arriving.
    return log;
}

std::size_t RecordingHandler::callsOffThread(std::thread::id ui) const {
    std::lock_guard lock(mutex);
    std::size_t n = 0;
    for (const HandlerCall& call : log)
        n += call.thread != ui ? 1 : 0;
    return n;
}

std::size_t RecordingHandler::edits() const {
    std::lock_guard lock(mutex);
    std::size_t n = 0;
    for (const HandlerCall& call : log)
        n += call.kind != HandlerCall::kRestart ? 1 : 0;
    return n;
}

std::size_t RecordingHandler::restarts(int32 flags) const {
    std::lock_guard lock(mutex);
    std::size_t n = 0;
    for (const HandlerCall& call : log)
        n += call.kind == HandlerCall::kRestart && (call.flags & flags) == flags ? 1 : 0;
    return n;
}

void RecordingHandler::clear() {
    std::lock_guard lock(mutex);
    log.clear();
}

// The predicate scans the whole log, so a restart logged before the wait began satisfies it at
// once; clear() first to wait for a new one.
bool RecordingHandler::waitForRestart(int32 flags, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, timeout, [&] {
        for (const HandlerCall& call : log) {
            if (call.kind == HandlerCall::kRestart && (call.flags & flags) == flags)
                return true;
        }
        return false;
    });
}
