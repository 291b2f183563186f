#include "adapters/vst3/host_outbox.h"

#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace tallowmere::vst3 {

void HostOutbox::close() {
    handler.reset();
    edits.clear();
    restartFlags.store(0);
}

void HostOutbox::queueEdit(const Edit& edit) { edits.push(edit); }

void HostOutbox::queueRestart(int32 flags) { restartFlags.fetch_or(flags); }

bool HostOutbox::anyWaiting() const { return edits.any() || restartFlags.load() != 0; }

void HostOutbox::deliver() {
    // Twice at most: requests queued by a thread that found this one delivering, after its last
    // look, are taken on the way out rather than left for the next carrier.
    for (int pass = 0; pass < 2; ++pass) {
        if (!anyWaiting() || delivering.exchange(true))
            return;
        deliverHeld(handler.get());
        delivering.store(false);
    }
}

void HostOutbox::deliverHeld(IComponentHandler* target) {
    // The host may answer with calls into us that queue more; a few rounds take those too, each
    // after the host's call has returned.
    for (int round = 0; round < 4; ++round) {
        const std::vector<Edit> taken = edits.takeAll();
        const int32 flags = restartFlags.exchange(0);
        if (taken.empty() && flags == 0)
            return;
        // Without a handler (never given, or closed) there is nobody to tell.
        if (!target)
            continue;
        for (const Edit& edit : taken) {
            switch (edit.kind) {
            case Edit::kBegin:
                target->beginEdit(edit.id);
                break;
            case Edit::kPerform:
                target->performEdit(edit.id, edit.value);
                break;
            case Edit::kEnd:
                target->endEdit(edit.id);
                break;
            }
        }
        if (flags != 0)
            target->restartComponent(flags);
    }
}

void HostOutbox::setRunLoopHeld(bool isHeld) { runLoop.store(isHeld ? kSilent : kNone); }

void HostOutbox::runLoopFired() {
    int silent = kSilent;
    runLoop.compare_exchange_strong(silent, kTrusted);
}

void HostOutbox::onMessageTick() {
    if (!anyWaiting()) {
        waitingSince.reset();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!waitingSince)
        waitingSince = now;
    // The host's call delivers at its end, or leaves the requests to a carrier once it is over.
    if (hostCallsUnderWay.load() > 0)
        return;
    switch (runLoop.load()) {
    case kTrusted:
        return;
    case kSilent:
        if (now - *waitingSince < kSilentRunLoopMs)
            return;
        break;
    default:
        break;
    }
    deliver();
    if (!anyWaiting())
        waitingSince.reset();
}

} // namespace tallowmere::vst3
