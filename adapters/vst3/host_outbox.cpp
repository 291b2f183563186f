#include "adapters/vst3/host_outbox.h"

#include <utility>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace tallowmere::vst3 {

HostOutbox::HostOutbox(std::shared_ptr<HandlerHolder> handler) : handler(std::move(handler)) {}

void HostOutbox::close() {
    handler->reset();
    edits.clear();
    restartFlags.store(0);
}

void HostOutbox::queueEdit(const Edit& edit) {
    edits.push(edit);
    queued.fetch_add(1);
}

void HostOutbox::queueRestart(int32 flags) {
    restartFlags.fetch_or(flags);
    queued.fetch_add(1);
}

bool HostOutbox::anyWaiting() const { return edits.any() || restartFlags.load() != 0; }

bool HostOutbox::takeDeliveryRight(std::chrono::milliseconds wait) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(rightMutex);
    if (deliverer == self)
        return false;
    if (!rightGiven.wait_for(lock, wait, [this] { return deliverer == std::thread::id(); }))
        return false;
    deliverer = self;
    return true;
}

void HostOutbox::giveDeliveryRight() {
    {
        std::lock_guard lock(rightMutex);
        deliverer = std::thread::id();
    }
    rightGiven.notify_all();
}

void HostOutbox::deliver(Wait wait) {
    // Twice at most: requests queued by a thread that found this one delivering, after its last
    // look, are taken on the way out rather than left for the next carrier. A caller that waits
    // does so even when nothing seems to wait: the delivery under way may hold its news.
    for (int pass = 0; pass < 2; ++pass) {
        const bool waits = pass == 0 && wait == Wait::kForOthers;
        if (!waits && !anyWaiting())
            return;
        if (!takeDeliveryRight(waits ? kOtherDeliveryWait : std::chrono::milliseconds(0)))
            return;
        deliverHeld();
        giveDeliveryRight();
    }
}

void HostOutbox::deliverHeld() {
    // Looked up before each call: an earlier call may be inside the host while the host ends our
    // use or replaces its handler on another thread.
    const auto toHost = [this](auto call) {
        if (const IPtr<IComponentHandler> target = handler->get())
            call(*target);
    };
    // The host may answer with calls into us that queue more; a few rounds take those too, each
    // after the host's call has returned.
    for (int round = 0; round < 4; ++round) {
        const std::vector<Edit> taken = edits.takeAll();
        const int32 flags = restartFlags.exchange(0);
        if (taken.empty() && flags == 0)
            return;
        for (const Edit& edit : taken) {
            switch (edit.kind) {
            case Edit::kBegin:
                toHost([&](IComponentHandler& host) { host.beginEdit(edit.id); });
                break;
            case Edit::kPerform:
                toHost([&](IComponentHandler& host) { host.performEdit(edit.id, edit.value); });
                break;
            case Edit::kEnd:
                toHost([&](IComponentHandler& host) { host.endEdit(edit.id); });
                break;
            }
        }
        if (flags != 0)
            toHost([&](IComponentHandler& host) { host.restartComponent(flags); });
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
