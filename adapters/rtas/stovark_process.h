#pragma once
// The RTAS processes: one effect (the product's Plug) per process. CStovarkProcess builds the
// controls from the effect's parameters, declares the meters, hands the effect's state to the
// host as the chunk 'ZRTq' ("Plugin Chunk"), answers latency and opens the effect's editor
// through the custom UI; CStovarkProcessRTAS renders in real time with bypass and side chain,
// CStovarkProcessAS renders AudioSuite passes.
//
// Latency: the host takes at most 4095 samples, so the effect's look-ahead is shortened to keep
// the whole latency within that, and every answer is the latency of the settings at the time of
// the question.
//
// No exception leaves an operation the host calls. Threads: render and meters on the host's
// audio thread; everything else from the host's dispatch (its user-interface thread for views).
//
// What goes to the host (control changes, gestures, the view-size token) goes on the host's main
// thread, the one that attached the process, and never from inside a call of the host's (see
// core/host_call_scope.h): made there outside the host's calls (a user's edit in the editor) it
// goes at once, in order; otherwise it waits for the host's next token idle. The view's size is
// sent once, whatever it changed to meanwhile.
#include "adapters/rtas/itemplate_process.h"
#include "core/chunk_handover.h"
#include "core/pending_host_requests.h"
#include "platform/rtas/rtas_process.h"
#include "platform/vst2/aeffect.h"

#include <atomic>
#include <thread>
#include <vector>

class ITemplateCustomUI;
class Plug;

class CStovarkProcess : private ITemplateProcess, public virtual CEffectProcess {
public:
    static constexpr RTAS_OSType kCoreChunkID = RTAS_FourCC("ZRTq");
    static constexpr int32_t kMaxLatency = 4095;

    CStovarkProcess();
    ~CStovarkProcess() override;

    // The effect's host requests (opcodes of AudioMasterOpcode): edit gestures and automation
    // become control changes; many values changed by the effect at once (42) are taken into the
    // controls without a change of the host's; everything else answers 0.
    static VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt);

    // ---- Kit operations ----
    // The effect leaves the shared idle timer and stops calling back before any part of this
    // object goes.
    void WillBeDestroyed() override;
    RTAS_Result EffectInit() override;
    RTAS_Result UpdateControlValueInAlgorithm(int32_t index) override;
    RTAS_Result SetControlValue(int32_t index, int32_t value) override;
    RTAS_Result HostSetControlValue(int32_t index, int32_t value) override;
    RTAS_Result GetControlValue(int32_t index, int32_t* value) override;
    RTAS_Result GetControlDefaultValue(int32_t index, int32_t* value) override;
    RTAS_Result DoTokenIdle() override;
    RTAS_Result GetViewRect(RTAS_Rect* rect) override;
    RTAS_Result SetViewPort(void* port) override;
    CPlugInView* CreatePlugInView() override;
    RTAS_Result GetValueInfo(int32_t index, int32_t value, int32_t selector, int32_t* answer) override;
    RTAS_Result GetChunkSize(RTAS_OSType id, uint32_t* size) override;
    RTAS_Result GetChunk(RTAS_OSType id, SFicPlugInChunk* record, uint32_t capacity) override;
    RTAS_Result SetChunk(RTAS_OSType id, const SFicPlugInChunk* record, uint32_t recordBytes) override;
    RTAS_Result UpdateControlGraphic(int32_t index, int32_t value) override;
    RTAS_Result SetControlHighlightInfo(int32_t index, int16_t on, int16_t colour) override;
    RTAS_Result GetControlIndexFromPoint(int32_t point, int32_t* index) override;
    // The latency of the current settings, at most kMaxLatency; 0 while bypassed.
    RTAS_Result GetDelaySamplesLong(int32_t* samples) override;

    Plug* getCore() const { return core; }
    ITemplateProcess& templateProcess() { return *this; }
    ITemplateCustomUI* getCustomUI() const { return customUI; }
    CPlugInView* getView() const { return view; }

protected:
    // Bypass state of the kit's real-time process; false for AudioSuite.
    virtual bool isBypassedNow() { return false; }
    // Runs the effect over `frames` in pieces of its block size.
    void processInPieces(float** inputs, float** outputs, int32_t frames);
    // One value per declared meter, at most `count`.
    void writeMeters(int32_t* values, uint8_t* clips, int32_t count, bool live);

private:
    // ---- ITemplateProcess ----
    int16_t setControlValue(int32_t index, int32_t value) override;
    int16_t getControlValue(int32_t index, int32_t* value) override;
    int16_t getControlDefaultValue(int32_t index, int32_t* value) override;
    void setCustomUI(ITemplateCustomUI* ui) override;
    void touchControl(int32_t index) override;
    void releaseControl(int32_t index) override;
    void doTokenIdle() override;
    void* getModuleHandle() override { return moduleHandle; }
    int16_t beginResourceAccess() override;
    void endResourceAccess(int16_t previous) override;
    void resizeView() override;
    AEffEditor* getEditor() override;

    // A request of the effect's (opcode 43, 0 or 44) for a control.
    struct PendingEdit {
        VstInt32 opcode;
        int32_t control;
        int32_t value;
    };

    VstIntPtr answerHostRequest(VstInt32 opcode, VstInt32 index, float opt);
    void makeCustomUI();
    // Whether the host may be called now: on its main thread, outside its calls.
    bool mayCallHost() const;
    void sendEdit(PendingEdit edit);
    void sendViewSizeToken();
    // On the host's main thread, outside its calls: what waits, in order.
    void deliverPending();

    void* viewPort = nullptr;
    ITemplateCustomUI* customUI = nullptr;
    RTAS_Rect viewRect;
    CPlugInView* view = nullptr; // the kit's view tree owns it
    Plug* core = nullptr;
    void* moduleHandle = nullptr;

    // What each declared meter shows: a level or a gain reduction, of one channel.
    struct MeterSource {
        bool level;
        int32_t channel;
    };
    std::vector<MeterSource> meterSources;
    // GetChunkSize measures the effect's chunk, GetChunk writes the state of its own time.
    tallowmere::ChunkHandover chunkHandover;

    // The host's main thread and what waits for it.
    std::atomic<std::thread::id> hostThread{};
    tallowmere::PendingHostRequests<PendingEdit> pendingEdits;
    std::atomic<bool> viewSizeWaiting{false};
};

class CStovarkProcessRTAS : public CStovarkProcess, public CEffectProcessRTAS {
public:
    CStovarkProcessRTAS() = default;

    RTAS_Result RenderAudio(float** inputs, float** outputs, int32_t frames) override;
    // Level (times 2^31, saturating; -1 with clip 1 while the effect's clip flag is set), then
    // gain reduction, per channel in the order the meters were declared.
    void getMeters(int32_t* values, uint8_t* clips, int32_t count) override;
    void setClipIndicator(uint8_t clipped) override;
    void resetClipIndicator() override;

protected:
    bool isBypassedNow() override { return IsBypassed(); }
};

class CStovarkProcessAS : public CStovarkProcess, public CEffectProcessAS {
public:
    CStovarkProcessAS() = default;

    int32_t ProcessAudio() override;
    // 0 for each declared meter.
    void getMeters(int32_t* values, uint8_t* clips, int32_t count) override;
    // The effect starts the pass from rest.
    RTAS_Result onTypeNotification(uint8_t flag) override;
};
