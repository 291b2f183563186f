#pragma once
// One effect instance as an AAX host runs it: the host's controller, the instance's render
// context built from the component's declared fields, the transport, and the GUI in a view
// container of the host's. The host applies every automation request at once (it answers
// PostSetValueRequest with UpdateParameterNormalizedValue) and records the requests, edit
// gestures and latency reports it received.
//
// The host holds its lock around every call it makes into the module (tools/host_calls): the
// module's requests, latency reports and view sizes must not come from inside one of them. They
// come from the module's own callbacks (its editor's) or from the host's idle, TimerWakeup of the
// effect and its GUI, which the host calls holding nothing.
#include "tools/aax_host/aax_description.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tallowmere::aaxhost {

// How the host makes module objects: the module's ACFGetClassFactory, or directCreate in
// process.
using ObjectFactory = AAX_Result (*)(void* host, AAX_CCreateProc create, void** object);
AAX_Result directCreate(void* host, AAX_CCreateProc create, void** object);

class Transport : public AAX_ITransport, public AAX_IMIDINode {
public:
    AAX_Result GetCurrentTempo(double* bpm) const override;
    AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const override;
    AAX_Result IsTransportPlaying(bool* isPlaying) const override;
    AAX_Result GetCurrentTickPosition(int64_t* position) const override;
    AAX_Result GetCurrentLoopPosition(bool* isLooping, int64_t* start, int64_t* end) const override;
    AAX_Result GetCurrentNativeSampleLocation(int64_t* sample) const override;
    AAX_ITransport* GetTransport() override { return this; }

    double tempo = 120.0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    bool playing = false;
    bool looping = false;
    int64_t ticks = 0;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    int64_t sample = 0;
};

class ViewContainer : public AAX_IViewContainer {
public:
    ViewContainer(int32_t type, void* window) : type(type), window(window) {}
    int32_t GetType() override { return type; }
    void* GetPtr() override { return window; }
    AAX_Result GetModifiers(uint32_t* value) override;
    AAX_Result SetViewSize(const AAX_Point& size) override;
    AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers) override;
    AAX_Result HandleParameterMouseDrag(AAX_CParamID id, uint32_t modifiers) override;
    AAX_Result HandleParameterMouseUp(AAX_CParamID id, uint32_t modifiers) override;

    int32_t type;
    void* window;
    uint32_t modifiers = 0;
    bool takesMouseDown = true;
    bool takesMouseUp = true;
    std::vector<std::string> mouseDowns;
    std::vector<std::string> mouseUps;
    std::vector<AAX_Point> sizes;
};

class HostInstance : public AAX_IController {
public:
    // An instance of component `component` of the effect (its stem format is the instance's),
    // set up at `rate`; null with `error` saying why when it cannot be made or initialised.
    static std::unique_ptr<HostInstance> create(const EffectDescription& effect, std::size_t component, float rate,
                                                ObjectFactory factory, std::string& error);
    ~HostInstance() override;
    HostInstance(const HostInstance&) = delete;
    HostInstance& operator=(const HostInstance&) = delete;

    AAX_IEffectParameters& parameters() const { return *effectParameters; }
    const ComponentDescription& component() const { return *componentDescription; }
    int32_t channels() const { return AAX_StemChannelCount(stem); }

    // ---- Parameters, by index or identifier ----
    int32_t parameterCount() const;
    std::string idOf(int32_t index) const;
    double value(const std::string& id) const;
    std::string text(const std::string& id, double value, int32_t maxLength = 0) const;
    std::string name(const std::string& id) const;
    // The host's own change (automation playback, a control surface).
    AAX_Result set(const std::string& id, double value);

    // ---- Chunks: whole records, header and data ----
    std::vector<unsigned char> saveChunk(AAX_CTypeID id);
    AAX_Result restoreChunk(AAX_CTypeID id, const std::vector<unsigned char>& record);

    // ---- Render ----
    // One block through the component's render procedure: `inputs` and `outputs` hold
    // channels() pointers; a key buffer (null: none connected) goes into the input table at
    // index channels(). transport null: the context holds no transport node.
    void render(float* const* inputs, float* const* outputs, float* key, int32_t frames,
                Transport* transport = nullptr);
    // Whole signals in blocks of `block`, as AudioSuite does: the reported latency is made up
    // (the effect gets that many samples of silence more, and the first ones out are dropped),
    // so the result lines up with the input.
    std::vector<std::vector<float>> renderAudioSuite(const std::vector<std::vector<float>>& input,
                                                     const std::vector<float>* key, int32_t block);
    // The meter values of the last block, in the order the component declares its meters.
    std::vector<float> meters;
    int64_t clock = 0;

    // ---- GUI ----
    // Creates and initialises the GUI object; its result.
    AAX_Result createGui();
    AAX_IEffectGUI* gui() const { return effectGui; }
    // Shows the editor in a container of that kind and window (the GUI keeps the container).
    AAX_Result showGui(int32_t type, void* window);
    AAX_Result hideGui();
    ViewContainer* container() const { return viewContainer.get(); }
    AAX_Result drawGui(AAX_Rect area);
    AAX_Result highlightGui(const std::string& id, bool highlighted, int32_t colour);

    // The host's idle on its main thread: TimerWakeup of the effect, then of its GUI.
    void idle();

    // ---- AAX_IController ----
    AAX_Result GetSampleRate(float* rate) const override;
    AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const override;
    AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const override;
    AAX_Result SetSignalLatency(int32_t samples) override;
    AAX_Result GetSignalLatency(int32_t* samples) const override;
    AAX_Result GetEffectParameters(AAX_IEffectParameters** parameters) override;
    AAX_Result PostSetValueRequest(AAX_CParamID id, double normalised) override;
    AAX_Result PostTouchRequest(AAX_CParamID id) override;
    AAX_Result PostReleaseRequest(AAX_CParamID id) override;

    int32_t latency() const { return reportedLatency.load(); }
    // Idles (up to `timeout`) until the effect has reported that latency; true when it has.
    bool waitForLatency(int32_t samples, std::chrono::milliseconds timeout);

    struct Request {
        enum Kind { setValue, touch, release } kind;
        std::string id;
        double value;
    };
    std::vector<Request> requests() const;
    // Every latency the effect reported, in order.
    std::vector<int32_t> latencyReports() const;
    // Forgets the requests and latency reports received so far.
    void clearRequests();

private:
    HostInstance() = default;

    const ComponentDescription* componentDescription = nullptr;
    AAX_EStemFormat stem = AAX_eStemFormat_Stereo;
    float sampleRate = 48000.0f;
    AAX_IEffectParameters* effectParameters = nullptr;
    AAX_IEffectGUI* effectGui = nullptr;
    std::unique_ptr<ViewContainer> viewContainer;
    ObjectFactory factory = nullptr;
    AAX_CCreateProc guiProcedure = nullptr;

    // The render context: one pointer per field, and what they point at.
    std::vector<void*> context;
    std::vector<std::vector<unsigned char>> privateBlocks;
    std::vector<float*> inputTable;
    std::vector<float*> outputTable;
    std::vector<float*> meterPointers;
    int32_t bufferLength = 0;
    int32_t sideChainIndex = 0;

    std::atomic<int32_t> reportedLatency{-1};
    mutable std::mutex requestMutex;
    std::vector<Request> received;  // guarded by requestMutex
    std::vector<int32_t> latencies; // guarded by requestMutex
};

} // namespace tallowmere::aaxhost
