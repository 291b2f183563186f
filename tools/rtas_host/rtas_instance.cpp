/*
 * Wraps one effect process made from an RTAS effect type so a test host can drive it. create()
 * makes the process and attaches it with this object as its host, and the destructor destroys it.
 * Every call from the host into the process runs inside an IntoModule marker scoped to that call.
 * The process's callbacks into the host run inside FromModule markers and are appended to requests
 * or counted in clipClearings. render() feeds real-time blocks and keeps the meter readings of the
 * last one, while renderAudioSuite() pads the signal by the reported latency and then drops that
 * many leading samples.
 */
#include "tools/rtas_host/rtas_instance.h"

#include "tools/host_calls/module_calls.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tallowmere::rtashost {

using hostcalls::FromModule;
using hostcalls::IntoModule;

// On any failure the returned null drops host, whose destructor destroys a process that was
// already made, so a failed Attach leaves no process behind.
std::unique_ptr<HostProcess> HostProcess::create(CEffectType& type, int32_t rate, std::string& error) {
    std::unique_ptr<HostProcess> host(new HostProcess);
    IntoModule call("the type's creator and Attach");
    host->effectProcess = type.CreateProcess();
    if (!host->effectProcess) {
        error = "the type made no process";
        return nullptr;
    }
    RTAS_ProcessEnvironment environment;
    environment.sampleRate = rate;
    environment.hostReference = 0x1234;
    // The process gets this object as its IProcessHost, so the callbacks at the end of this file
    // land on this instance.
    environment.host = host.get();
    if (const RTAS_Result result = host->effectProcess->Attach(environment); result != kRTAS_NoErr) {
        error = "attaching the process answered " + std::to_string(result);
        return nullptr;
    }
    return host;
}

HostProcess::~HostProcess() {
    IntoModule call("Destroy");
    if (effectProcess)
        effectProcess->Destroy();
}

CPluginControl& HostProcess::control(int32_t index) const {
    CPluginControl* c = nullptr;
    {
        // The marker covers the lookup alone, so it has ended before the throw below and before
        // text() opens a marker of its own.
        IntoModule call("GetControl");
        c = effectProcess->GetControl(index);
    }
    if (!c)
        throw std::out_of_range("no control " + std::to_string(index));
    return *c;
}

int32_t HostProcess::value(int32_t index) const {
    IntoModule call("GetControlValue");
    int32_t v = 0;
    effectProcess->GetControlValue(index, &v);
    return v;
}

RTAS_Result HostProcess::set(int32_t index, int32_t v) {
    IntoModule call("HostSetControlValue");
    return effectProcess->HostSetControlValue(index, v);
}

std::string HostProcess::text(int32_t index, int32_t v, int32_t maxLength) const {
    // The buffer has one byte more than maxLength: with the default 63 it is 64 bytes, room for 63
    // characters and a terminator.
    std::vector<char> buffer(static_cast<std::size_t>(maxLength) + 1, '\x7F');
    // The control is looked up before this method's marker exists, so the two markers never nest,
    // and an unknown index throws before GetValueString runs.
    CPluginControl& c = control(index);
    IntoModule call("GetValueString");
    c.GetValueString(buffer.data(), maxLength, v);
    return std::string(buffer.data());
}

std::vector<unsigned char> HostProcess::saveChunk(RTAS_OSType id) {
    IntoModule call("GetChunkSize and GetChunk");
    uint32_t size = 0;
    // A failing size query or a size below the chunk header gives an empty record, so an empty
    // result means there is no chunk.
    if (effectProcess->GetChunkSize(id, &size) != kRTAS_NoErr || size < kRTAS_ChunkHeaderSize)
        return {};
    std::vector<unsigned char> record(size);
    if (effectProcess->GetChunk(id, reinterpret_cast<SFicPlugInChunk*>(record.data()), size) != kRTAS_NoErr)
        return {};
    return record;
}

RTAS_Result HostProcess::restoreChunk(RTAS_OSType id, const std::vector<unsigned char>& record) {
    // A copy of exactly the record's bytes: a reader that goes past them is caught by the
    // sanitizers.
    std::unique_ptr<unsigned char[]> copy(new unsigned char[std::max<std::size_t>(record.size(), 1)]);
    // At least one byte is allocated so that an empty record still has an array, while SetChunk
    // still gets the record's own size, e.g. 0.
    std::memcpy(copy.get(), record.data(), record.size());
    IntoModule call("SetChunk");
    return effectProcess->SetChunk(id, reinterpret_cast<const SFicPlugInChunk*>(copy.get()),
                                   static_cast<uint32_t>(record.size()));
}

void HostProcess::render(const std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs,
                         const std::vector<float>* key, int32_t block) {
    CEffectProcessRTAS* rt = realTime();
    if (!rt)
        throw std::logic_error("not a real-time process");
    const int32_t n = channels();
    const std::size_t length = inputs.at(0).size();
    outputs.assign(static_cast<std::size_t>(n), std::vector<float>(length));
    {
        IntoModule call("SetSideChainConnected and GetNumMeters");
        rt->SetSideChainConnected(key != nullptr);
        // Meters and clips are resized to the process's meter count and zeroed on every render.
        meters.assign(static_cast<std::size_t>(effectProcess->GetNumMeters()), 0);
    }
    clips.assign(meters.size(), 0);
    std::vector<float> in(length);
    // block must be above zero for done to advance. 1000 samples in blocks of 256 run as blocks of
    // 256, 256, 256 and 232 frames.
    for (std::size_t done = 0; done < length; done += static_cast<std::size_t>(block)) {
        const auto frames = static_cast<int32_t>(std::min<std::size_t>(static_cast<std::size_t>(block), length - done));
        float* ins[3] = {};
        float* outs[2] = {};
        for (int32_t c = 0; c < n; ++c) {
            // Each pointer is offset by done, so every block reads and writes its own span, and
            // slots past the channels stay null.
            ins[c] = const_cast<float*>(inputs[static_cast<std::size_t>(c)].data()) + done;
            outs[c] = outputs[static_cast<std::size_t>(c)].data() + done;
        }
        // The side chain takes the slot after the last channel, ins[n], which matches what
        // SetSideChainConnected told the process above.
        if (key)
            ins[n] = const_cast<float*>(key->data()) + done;
        // The render and the meters come on the host's audio thread, which holds no lock of the host's.
        IntoModule call("RenderAudio and getMeters", false);
        // The marker above lives in the loop body, so each block is one marked call that ends
        // before the next block begins.
        rt->RenderAudio(ins, outs, frames);
        // getMeters overwrites meters and clips on each block, so after the loop they hold the
        // last block's readings.
        rt->getMeters(meters.data(), clips.data(), static_cast<int32_t>(meters.size()));
    }
}

int32_t HostProcess::latency() const {
    IntoModule call("GetDelaySamplesLong");
    int32_t samples = -1;
    effectProcess->GetDelaySamplesLong(&samples);
    return samples;
}

std::vector<std::vector<float>> HostProcess::renderAudioSuite(const std::vector<std::vector<float>>& input,
                                                              int32_t block) {
    CEffectProcessAS* as = audioSuite();
    if (!as)
        throw std::logic_error("not an AudioSuite process");
    const int32_t n = channels();
    const std::size_t length = input.at(0).size();
    // latency() returns -1 when the process writes nothing. That value, or any other negative one,
    // clamps to 0, which means no padding and no trimming.
    const auto delay = static_cast<std::size_t>(std::max(latency(), 0));
    // The input with `delay` samples of silence after it; the first `delay` outputs are dropped.
    std::vector<std::vector<float>> padded(static_cast<std::size_t>(n), std::vector<float>(length + delay));
    for (int32_t c = 0; c < n; ++c)
        std::copy(input.at(static_cast<std::size_t>(c)).begin(), input.at(static_cast<std::size_t>(c)).end(),
                  padded[static_cast<std::size_t>(c)].begin());
    std::vector<std::vector<float>> rendered(static_cast<std::size_t>(n), std::vector<float>(length + delay));
    {
        IntoModule call("the AudioSuite type's notification");
        as->onTypeNotification(1);
    }
    // The passes run on a thread of the host's that holds no lock of its.
    IntoModule call("ProcessAudio", false);
    // done advances by what each pass reports, so after a shorter pass the next one starts where
    // it stopped. 1000 samples with latency 64 and block 512 give full passes of 512, 512 and 40.
    for (std::size_t done = 0; done < length + delay;) {
        const auto frames =
            static_cast<int32_t>(std::min<std::size_t>(static_cast<std::size_t>(block), length + delay - done));
        for (int32_t c = 0; c < n; ++c) {
            as->SetInputConnection(c, padded[static_cast<std::size_t>(c)].data() + done, frames);
            as->SetOutputConnection(c, rendered[static_cast<std::size_t>(c)].data() + done, frames);
        }
        const int32_t processed = as->ProcessAudio();
        // A pass of zero or fewer frames would leave done unchanged forever, so it throws instead.
        if (processed <= 0)
            throw std::runtime_error("the AudioSuite pass processed nothing");
        done += static_cast<std::size_t>(processed);
    }
    // The connections are cleared so the process keeps no pointers into padded and rendered, which
    // are destroyed on return. This still runs inside the ProcessAudio marker.
    for (int32_t c = 0; c < n; ++c) {
        as->SetInputConnection(c, nullptr, 0);
        as->SetOutputConnection(c, nullptr, 0);
    }
    std::vector<std::vector<float>> output(static_cast<std::size_t>(n));
    // Dropping the first delay samples of each channel leaves length samples, lined up with the
    // input.
    for (int32_t c = 0; c < n; ++c)
        output[static_cast<std::size_t>(c)].assign(rendered[static_cast<std::size_t>(c)].begin() +
                                                       static_cast<std::ptrdiff_t>(delay),
                                                   rendered[static_cast<std::size_t>(c)].end());
    return output;
}

void HostProcess::clearClipIndicator() {
    CEffectProcessRTAS* rt = realTime();
    if (!rt)
        throw std::logic_error("not a real-time process");
    IntoModule call("resetClipIndicator");
    rt->resetClipIndicator();
}

RTAS_Rect HostProcess::viewRect() {
    IntoModule call("GetViewRect");
    RTAS_Rect rect;
    effectProcess->GetViewRect(&rect);
    return rect;
}

CPlugInView* HostProcess::plugInView() {
    IntoModule call("GetPlugInView");
    return effectProcess->GetPlugInView();
}

RTAS_Result HostProcess::setViewPort(void* given) {
    IntoModule call("SetViewPort");
    return effectProcess->SetViewPort(given);
}

void HostProcess::idle() {
    // No lock and no call marked: this is where the process may call the host.
    effectProcess->TokenIdle();
}

void HostProcess::ControlValueChanged(CEffectProcess&, int32_t index, int32_t v) {
    FromModule call("ControlValueChanged");
    // Requests are appended in arrival order, so changes, touches and releases read back as one
    // sequence. Touches and releases carry the value 0.
    requests.push_back({Request::change, index, v});
}

void HostProcess::ControlTouched(CEffectProcess&, int32_t index) {
    FromModule call("ControlTouched");
    requests.push_back({Request::touch, index, 0});
}

void HostProcess::ControlReleased(CEffectProcess&, int32_t index) {
    FromModule call("ControlReleased");
    requests.push_back({Request::release, index, 0});
}

void HostProcess::ClipIndicatorCleared(CEffectProcess&) {
    FromModule call("ClipIndicatorCleared");
    ++clipClearings;
}

} // namespace tallowmere::rtashost
