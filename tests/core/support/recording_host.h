#pragma once
// A host for effect tests: a host callback that records every request an effect sends, answers
// edit gestures with a chosen value and the vendor-string request with a chosen vendor. One
// recorder is the host of every effect while it lives (the callback is a plain function, and an
// effect asks its host from inside its constructor, before any adapter could say whose it is).
// Requests may come from several threads at once.
#include "platform/vst2/aeffect.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

struct HostCall {
    VstInt32 opcode = 0;
    VstInt32 index = 0;
    VstIntPtr value = 0;
    float opt = 0.0f;
};

class RecordingHost {
public:
    explicit RecordingHost(std::string vendor = "");
    ~RecordingHost();
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    std::vector<HostCall> calls() const;
    // Requests other than the vendor-string one (which effects send on their own).
    std::vector<HostCall> notifications() const;
    std::size_t count(VstInt32 opcode) const;
    void clear();
    // The answer to requests 43 and 44 (1 unless set).
    void setEditAnswer(VstIntPtr answer);

private:
    VstIntPtr record(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    mutable std::mutex mutex;
    std::vector<HostCall> log;
    std::string vendor;
    VstIntPtr editAnswer = 1;
};
