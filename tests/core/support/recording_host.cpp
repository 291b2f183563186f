/*
 * Routes every effect's host requests to the most recently constructed RecordingHost through a
 * static callback. Each request is logged under a mutex before it is answered, so the log keeps
 * the order in which requests arrived. Readers take copies of the log, so a test can inspect it
 * while effects keep calling.
 */
#include "tests/core/support/recording_host.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Set by each new host; a request that arrives while no host is alive is answered with 0.
std::atomic<RecordingHost*> activeHost{nullptr};

} // namespace

RecordingHost::RecordingHost(std::string vendor) : vendor(std::move(vendor)) { activeHost = this; }

RecordingHost::~RecordingHost() {
    RecordingHost* self = this;
    // Clears the slot only if it still points here, so destroying an older host leaves a newer one
    // in place.
    activeHost.compare_exchange_strong(self, nullptr);
}

VstIntPtr RecordingHost::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
    RecordingHost* host = activeHost;
    return host ? host->record(opcode, index, value, ptr, opt) : 0;
}

VstIntPtr RecordingHost::record(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    std::lock_guard lock(mutex);
    log.push_back({opcode, index, value, opt});
    switch (opcode) {
    case audioMasterGetVendorString:
        if (ptr && !vendor.empty()) {
            // Copies at most one byte fewer than the vendor buffer size. It answers 1 only when
            // both a buffer and a vendor are given.
            std::strncpy(static_cast<char*>(ptr), vendor.c_str(), kVstHostVendorStringSize - 1);
            return 1;
        }
        return 0;
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        return editAnswer;
    default:
        return 0;
    }
}

std::vector<HostCall> RecordingHost::calls() const {
    std::lock_guard lock(mutex);
    return log;
}

std::vector<HostCall> RecordingHost::notifications() const {
    // Takes its copy through calls(), so the filtering runs without holding the lock.
    std::vector<HostCall> result = calls();
    result.erase(std::remove_if(result.begin(), result.end(),
                                [](const HostCall& c) { return c.opcode == audioMasterGetVendorString; }),
                 result.end());
    return result;
}

std::size_t RecordingHost::count(VstInt32 opcode) const {
    std::lock_guard lock(mutex);
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(), [opcode](const HostCall& c) { return c.opcode == opcode; }));
}

void RecordingHost::clear() {
    std::lock_guard lock(mutex);
    log.clear();
}

void RecordingHost::setEditAnswer(VstIntPtr answer) {
    std::lock_guard lock(mutex);
    editAnswer = answer;
}
