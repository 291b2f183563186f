#pragma once
// One process as an RTAS host runs it: made from an effect type of a module's group, attached at
// a rate, its controls driven by value, normalised value and text, its chunks saved and restored
// as whole records, real-time blocks rendered with meters, AudioSuite passes rendered and lined
// up with their input, and its view opened in a port of the host's. The host records the control
// changes, gestures and clip-indicator clearings the process sent it.
//
// The host holds its lock around every call it makes into the process (tools/host_calls): the
// process's control changes, gestures, notifications and view-size tokens must not come from
// inside one of them. They come from the process's own callbacks (its editor's) or from the
// host's idle, its token idle call, which the host makes holding nothing.
#include "platform/rtas/rtas_group.h"
#include "platform/rtas/rtas_process.h"
#include "tools/rtas_host/rtas_module.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tallowmere::rtashost {

class HostProcess : public IProcessHost {
public:
    // A process of `type`, attached at `rate`; null with `error` saying why.
    static std::unique_ptr<HostProcess> create(CEffectType& type, int32_t rate, std::string& error);
    ~HostProcess() override;
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    CEffectProcess& process() const { return *effectProcess; }
    CEffectProcessRTAS* realTime() const { return effectProcess->AsRTAS(); }
    CEffectProcessAS* audioSuite() const { return effectProcess->AsAS(); }
    int32_t channels() const { return effectProcess->GetNumChannels(); }

    // ---- Controls (index 1 upwards) ----
    int32_t controlCount() const { return effectProcess->GetNumControls(); }
    CPluginControl& control(int32_t index) const;
    int32_t value(int32_t index) const;
    RTAS_Result set(int32_t index, int32_t value);
    std::string text(int32_t index, int32_t value, int32_t maxLength = 63) const;

    // ---- Chunks: whole records ----
    std::vector<unsigned char> saveChunk(RTAS_OSType id);
    RTAS_Result restoreChunk(RTAS_OSType id, const std::vector<unsigned char>& record);

    // ---- Real-time render ----
    // `inputs` and `outputs` hold channels() buffers of `length` samples; `key` (null: none
    // connected) is the side chain. Rendered in blocks of `block`; meters holds the values of the
    // last block.
    void render(const std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs,
                const std::vector<float>* key, int32_t block);
    std::vector<int32_t> meters;
    std::vector<uint8_t> clips;
    int32_t latency() const;

    // ---- AudioSuite ----
    // Whole signals in passes of `block`: the reported latency is made up (the process gets that
    // many samples of silence more and the first ones out are dropped), so the result lines up
    // with the input.
    std::vector<std::vector<float>> renderAudioSuite(const std::vector<std::vector<float>>& input, int32_t block);

    // ---- Clip indicator ----
    // The host's request to clear it.
    void clearClipIndicator();

    // ---- View ----
    HostPort port;
    RTAS_Rect viewRect();
    CPlugInView* plugInView();
    // The port (null: the view closes).
    RTAS_Result setViewPort(void* given);

    // The host's idle on its main thread: the process's token idle.
    void idle();

    // ---- IProcessHost ----
    void ControlValueChanged(CEffectProcess& p, int32_t index, int32_t value) override;
    void ControlTouched(CEffectProcess& p, int32_t index) override;
    void ControlReleased(CEffectProcess& p, int32_t index) override;
    void ClipIndicatorCleared(CEffectProcess& p) override;

    struct Request {
        enum Kind { change, touch, release } kind;
        int32_t index;
        int32_t value;
    };
    std::vector<Request> requests;
    int32_t clipClearings = 0;

private:
    HostProcess() = default;
    CEffectProcess* effectProcess = nullptr;
};

} // namespace tallowmere::rtashost
