/*
 * Implements the recording component handler. Each edit or restart call becomes a Call passed
 * through record(), which stamps whether it came inside a host call, runs any restart answer,
 * appends the call to a mutex-guarded log and wakes waiters. The query methods read copies or
 * counts of that log. waitForRestart() blocks on the condition variable until a matching restart
 * is logged.
 */
#include "tools/vst3_host/edit_recorder.h"

#include "tools/host_calls/module_calls.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace tallowmere::vst3host {

namespace {

const char* nameOf(EditRecorder::Call::Kind kind) {
    switch (kind) {
    case EditRecorder::Call::kBegin:
        return "beginEdit";
    case EditRecorder::Call::kPerform:
        return "performEdit";
    case EditRecorder::Call::kEnd:
        return "endEdit";
    case EditRecorder::Call::kRestart:
        return "restartComponent";
    }
    return "?";
}

} // namespace

tresult PLUGIN_API EditRecorder::queryInterface(const TUID iid, void** obj) {
    return tallowmere::vst3::queryInterfaces<IComponentHandler>(this, iid, obj);
}

uint32 PLUGIN_API EditRecorder::release() { return tallowmere::vst3::releaseReference(this, refCount); }

void EditRecorder::record(const Call& made) {
    Call call = made;
    // This is read before this call's own FromModule marker is made, so it reflects whatever host
    // call was already in progress.
    call.insideHostCall = hostcalls::insideModuleCall();
    const hostcalls::FromModule fromModule(nameOf(call.kind));
    // Answered before the request counts as arrived: a test that waits for it finds the answer made.
    if (call.kind == Call::kRestart) {
        // The answer is copied under the lock and run outside it, so an answer that calls back
        // into this recorder does not block on the same non-recursive mutex.
        std::function<void(int32)> answer;
        {
            std::lock_guard lock(mutex);
            answer = restartAnswer;
        }
        if (answer)
            answer(call.flags);
    }
    {
        std::lock_guard lock(mutex);
        log.push_back(call);
    }
    // Waiters are woken only after the call is in the log and the lock has been released.
    arrived.notify_all();
}

void EditRecorder::answerRestartsWith(std::function<void(Steinberg::int32 flags)> answer) {
    std::lock_guard lock(mutex);
    restartAnswer = std::move(answer);
}

tresult PLUGIN_API EditRecorder::beginEdit(ParamID id) {
    record({Call::kBegin, id, 0.0, 0, std::this_thread::get_id()});
    return kResultOk;
}

tresult PLUGIN_API EditRecorder::performEdit(ParamID id, ParamValue value) {
    record({Call::kPerform, id, value, 0, std::this_thread::get_id()});
    return kResultOk;
}

tresult PLUGIN_API EditRecorder::endEdit(ParamID id) {
    record({Call::kEnd, id, 0.0, 0, std::this_thread::get_id()});
    return kResultOk;
}

tresult PLUGIN_API EditRecorder::restartComponent(int32 flags) {
    record({Call::kRestart, 0, 0.0, flags, std::this_thread::get_id()});
    return kResultOk;
}

std::vector<EditRecorder::Call> EditRecorder::calls() const {
    std::lock_guard lock(mutex);
    return log;
}

std::vector<EditRecorder::Call> EditRecorder::edits() const {
    std::vector<Call> list = calls();
    std::erase_if(list, [](const Call& c) { return c.kind == Call::kRestart; });
    return list;
}

std::size_t EditRecorder::callsOffThread(std::thread::id ui) const {
    std::lock_guard lock(mutex);
    std::size_t n = 0;
    for (const Call& call : log)
        n += call.thread != ui ? 1 : 0;
    return n;
}

std::size_t EditRecorder::callsInsideHostCalls() const {
    std::lock_guard lock(mutex);
    std::size_t n = 0;
    for (const Call& call : log)
        n += call.insideHostCall ? 1 : 0;
    return n;
}

std::vector<EditRecorder::Call> EditRecorder::restartCalls() const {
    std::vector<Call> list = calls();
    std::erase_if(list, [](const Call& c) { return c.kind != Call::kRestart; });
    return list;
}

// Callers must hold mutex. A call matches when it has every bit of flags: with flags 0b101, a
// restart of 0b111 counts and one of 0b001 does not. Flags of 0 match every restart.
std::size_t EditRecorder::restartsLocked(int32 flags) const {
    std::size_t n = 0;
    for (const Call& call : log)
        n += call.kind == Call::kRestart && (call.flags & flags) == flags ? 1 : 0;
    return n;
}

std::size_t EditRecorder::restarts(int32 flags) const {
    std::lock_guard lock(mutex);
    return restartsLocked(flags);
}

void EditRecorder::clear() {
    std::lock_guard lock(mutex);
    log.clear();
}

bool EditRecorder::waitForRestart(int32 flags, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    // The predicate is checked under the lock before waiting and after each wake, so a restart
    // logged before the wait makes it return true at once.
    return arrived.wait_for(lock, timeout, [&] { return restartsLocked(flags) > 0; });
}

// Walks the edits of id as begin, performs, end. A perform outside a gesture, a nested begin or an
// unmatched end fails at once. The sequence begin, perform, end, begin ends open and gives false,
// and begin, end alone gives false because no perform happened.
bool EditRecorder::wholeGesturesOf(ParamID id) const {
    bool open = false;
    int performs = 0;
    for (const Call& e : edits()) {
        if (e.id != id)
            continue;
        if (e.kind == Call::kBegin) {
            if (open)
                return false;
            open = true;
        } else if (e.kind == Call::kEnd) {
            if (!open)
                return false;
            open = false;
        } else {
            if (!open)
                return false;
            ++performs;
        }
    }
    return !open && performs > 0;
}

int EditRecorder::gesturesBegunOf(ParamID id) const {
    int begun = 0;
    for (const Call& e : edits())
        begun += e.id == id && e.kind == Call::kBegin;
    return begun;
}

ParamValue EditRecorder::lastValueOf(ParamID id) const {
    // Later performs overwrite earlier ones, so the value of the last one remains.
    ParamValue value = -1.0;
    for (const Call& e : edits())
        if (e.id == id && e.kind == Call::kPerform)
            value = e.value;
    return value;
}

} // namespace tallowmere::vst3host
