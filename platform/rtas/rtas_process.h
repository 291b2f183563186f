#pragma once
// Processes of our RTAS layer: one object per plug-in instance. CDSPProcess keeps the controls
// (index 1 upwards), the meter records, the chunks and the host connection; CEffectProcess adds
// the stem format and the view glue; CEffectProcessRTAS the real-time render, bypass, side chain,
// clip indicator and latency; CEffectProcessAS the offline (AudioSuite) render over connections.
// A module's process derives from CEffectProcess virtually, beside one of the two kinds.
//
// Everything a host calls is virtual: a host reaches a module's processes through their tables.
// Threads: render and meters on the host's audio thread, everything else from its dispatch.
#include "platform/rtas/rtas_controls.h"
#include "platform/rtas/rtas_types.h"
#include "platform/rtas/rtas_views.h"

#include <atomic>
#include <memory>
#include <vector>

class CEffectProcess;

// The host's side of a process: what the kit tells it.
class IProcessHost {
public:
    virtual ~IProcessHost() = default;
    // The process changed a control's value (an edit in its own window).
    virtual void ControlValueChanged(CEffectProcess& process, int32_t index, int32_t value) = 0;
    // An edit gesture on a control begins or ends.
    virtual void ControlTouched(CEffectProcess& process, int32_t index) = 0;
    virtual void ControlReleased(CEffectProcess& process, int32_t index) = 0;
    // The process cleared its clip indicator.
    virtual void ClipIndicatorCleared(CEffectProcess& process) = 0;
};

// What the host gives a process when it attaches it.
struct RTAS_ProcessEnvironment {
    int32_t sampleRate = 48000;
    int32_t hostReference = 0;
    IProcessHost* host = nullptr; // not owned; may be null
};

// The control-state chunk: every control's identifier and value, little-endian: version (1),
// count, then per control its identifier and its value (32-bit each).
inline constexpr RTAS_OSType kRTAS_ControlsChunkID = RTAS_FourCC("Ctrl");

class CProcess {
public:
    CProcess() = default;
    virtual ~CProcess() = default;
    // How a host ends a process: WillBeDestroyed while the whole object still exists (a module
    // stops what may call into it from other threads), then the deletion.
    virtual void Destroy() {
        WillBeDestroyed();
        delete this;
    }
    virtual void WillBeDestroyed() {}
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;
};

class CDSPProcess : public virtual CProcess {
public:
    struct MeterRecord {
        char name[32];
        int32_t kind;
        int32_t flag;
    };

    // ---- Controls: index 1 is the first added ----
    // Takes ownership; null is ignored.
    virtual void AddControl(CPluginControl* control);
    virtual int32_t GetNumControls() const { return static_cast<int32_t>(controls.size()); }
    // Null for an index the process does not hold.
    virtual CPluginControl* GetControl(int32_t index) const;
    // The process's own change (an edit in its window): stores the value, tells the host, then
    // the algorithm (UpdateControlValueInAlgorithm).
    virtual RTAS_Result SetControlValue(int32_t index, int32_t value);
    // The host's change (automation, a control surface): stores the value and tells the algorithm.
    virtual RTAS_Result HostSetControlValue(int32_t index, int32_t value);
    virtual RTAS_Result GetControlValue(int32_t index, int32_t* value);
    virtual RTAS_Result GetControlDefaultValue(int32_t index, int32_t* value);
    // The host changed control `index`; nothing here.
    virtual RTAS_Result UpdateControlValueInAlgorithm(int32_t index) { return kRTAS_NoErr; }
    virtual void TouchControl(int32_t index);
    virtual void ReleaseControl(int32_t index);
    virtual void SetMasterBypassControl(int32_t index) { masterBypassControl = index; }
    virtual int32_t GetMasterBypassControl() const { return masterBypassControl; }
    // Controls the control-state chunk leaves out (the master bypass: the host keeps it itself).
    virtual void ExcludeFromControlState(RTAS_OSType id) { excluded.push_back(id); }

    // ---- Meters ----
    virtual void AddMeter(const char* name, int32_t kind, int32_t flag);
    virtual int32_t GetNumMeters() const { return static_cast<int32_t>(meters.size()); }
    virtual const MeterRecord* GetMeter(int32_t index) const;

    // ---- Chunks: the control-state chunk and those the process registers ----
    virtual void AddChunk(RTAS_OSType id, const char* name);
    virtual int32_t GetNumChunks() const { return static_cast<int32_t>(chunks.size()) + 1; }
    // Index 0 is the control-state chunk.
    virtual RTAS_OSType GetChunkID(int32_t index) const;
    // The whole record's size, header included.
    virtual RTAS_Result GetChunkSize(RTAS_OSType id, uint32_t* size);
    // Writes the record into `record` of `capacity` bytes: kRTAS_ErrBadChunk when it does not fit.
    virtual RTAS_Result GetChunk(RTAS_OSType id, SFicPlugInChunk* record, uint32_t capacity);
    // Reads the record of `recordBytes` bytes; a record whose size field disagrees with them, or
    // whose data is not a whole chunk, is refused (kRTAS_ErrBadChunk) and changes nothing.
    virtual RTAS_Result SetChunk(RTAS_OSType id, const SFicPlugInChunk* record, uint32_t recordBytes);

    // ---- Host connection ----
    // Stores the environment, then EffectInit; an exception from it answers kRTAS_ErrGeneric.
    virtual RTAS_Result Attach(const RTAS_ProcessEnvironment& environment);
    virtual RTAS_Result EffectInit() { return kRTAS_NoErr; }
    virtual int32_t GetSampleRate() const { return environment.sampleRate; }
    virtual int32_t GetHostReference() const { return environment.hostReference; }
    // The plug-in's resource file made current (use-counted); the previous one.
    virtual int16_t BeginResourceAccess();
    virtual void EndResourceAccess(int16_t previous);
    // The host's idle call, made on its main thread holding nothing: the kit's token handling,
    // which ends in DoTokenIdle. Notifications the kit held back for the host go out here.
    virtual void TokenIdle() { DoTokenIdle(); }
    virtual RTAS_Result DoTokenIdle() { return kRTAS_NoErr; }

protected:
    IProcessHost* host() const { return environment.host; }
    // The header fields of a chunk record other than fSize.
    void FillChunkHeader(SFicPlugInChunk& header, RTAS_OSType id) const;
    // Whether `record` of `recordBytes` bytes is whole: its size field counts exactly the bytes
    // handed over, header included. The data's size then is fSize - 56.
    static bool IsWholeRecord(const SFicPlugInChunk* record, uint32_t recordBytes);

private:
    std::vector<unsigned char> controlState() const;
    bool applyControlState(const unsigned char* data, std::size_t size);

    std::vector<std::unique_ptr<CPluginControl>> controls;
    std::vector<RTAS_OSType> excluded;
    std::vector<MeterRecord> meters;
    struct Chunk {
        RTAS_OSType id;
        char name[32];
    };
    std::vector<Chunk> chunks;
    int32_t masterBypassControl = 0;
    RTAS_ProcessEnvironment environment;
    int16_t resourceUses = 0;
};

class CEffectProcessRTAS;
class CEffectProcessAS;

class CEffectProcess : public CDSPProcess {
public:
    CEffectProcess() = default;

    // The process as its kind (null when it is not of that kind), without a cast across modules.
    virtual CEffectProcessRTAS* AsRTAS() { return nullptr; }
    virtual CEffectProcessAS* AsAS() { return nullptr; }

    virtual void SetStemFormats(RTAS_StemFormat input, RTAS_StemFormat output);
    // Channels of the stem (inputs and outputs alike).
    virtual int16_t GetNumChannels() const { return channels; }

    // ---- Views ----
    // The process's view tree, made by CreatePlugInView at the first call and owned by the kit.
    virtual CPlugInView* GetPlugInView();
    virtual CPlugInView* CreatePlugInView() { return nullptr; }
    // The kit's own view of the process (null before GetPlugInView).
    virtual CPlugInView* GetOwnView() const { return ownView.get(); }
    virtual RTAS_Result GetViewRect(RTAS_Rect* rect);
    // Stores the port; null closes the view.
    virtual RTAS_Result SetViewPort(void* port);
    virtual void* GetViewPort() const { return port; }
    virtual RTAS_Result UpdateControlGraphic(int32_t index, int32_t value) { return kRTAS_NoErr; }
    virtual RTAS_Result SetControlHighlightInfo(int32_t index, int16_t on, int16_t colour) { return kRTAS_NoErr; }
    // point: x in the high 16 bits, y in the low ones.
    virtual RTAS_Result GetControlIndexFromPoint(int32_t point, int32_t* index);
    virtual RTAS_Result GetValueInfo(int32_t index, int32_t value, int32_t selector, int32_t* answer) {
        return kRTAS_ErrUnsupported;
    }
    // Latency in samples: what a real-time host delays other tracks by, and what an AudioSuite
    // host drops from the start of a pass.
    virtual RTAS_Result GetDelaySamplesLong(int32_t* samples);

private:
    int16_t channels = 2;
    std::unique_ptr<CPlugInView> ownView;
    bool viewMade = false;
    void* port = nullptr;
};

class CEffectProcessRTAS : public virtual CEffectProcess {
public:
    CEffectProcessRTAS* AsRTAS() override { return this; }
    // inputs: the stem's channels, then the key when one is connected; outputs: the stem's.
    virtual RTAS_Result RenderAudio(float** inputs, float** outputs, int32_t frames) { return kRTAS_NoErr; }
    // One value and one clip byte per meter record, at most `count` of each.
    virtual void getMeters(int32_t* values, uint8_t* clips, int32_t count) {}
    virtual void setClipIndicator(uint8_t clipped) { clipIndicator.store(clipped, std::memory_order_relaxed); }
    // The host's request to clear the indicator: the state cleared; the host is told at its next
    // token idle, not from inside its own request.
    virtual void resetClipIndicator();
    void TokenIdle() override;
    virtual uint8_t GetClipIndicator() const { return clipIndicator.load(std::memory_order_relaxed); }

    virtual void SetBypass(bool on) { bypassed.store(on, std::memory_order_relaxed); }
    virtual bool IsBypassed() const { return bypassed.load(std::memory_order_relaxed); }
    virtual void SetSideChainConnected(bool connected) { sideChain.store(connected, std::memory_order_relaxed); }
    virtual bool IsSideChainConnected() const { return sideChain.load(std::memory_order_relaxed); }
    // Index of the key among the inputs: the channel count.
    virtual int32_t GetSideChainInputIndex() const { return GetNumChannels(); }

protected:
    // Set from the host's dispatch, read by the render on the audio thread.
    std::atomic<uint8_t> clipIndicator{0};
    std::atomic<bool> clipClearingWaiting{false};
    std::atomic<bool> bypassed{false};
    std::atomic<bool> sideChain{false};
};

class CEffectProcessAS : public virtual CEffectProcess {
public:
    static constexpr int32_t kMaxConnections = 48;
    struct Connection {
        float* buffer = nullptr;
        int32_t count = 0;
    };

    CEffectProcessAS* AsAS() override { return this; }

    // Null buffer: no connection.
    virtual void SetInputConnection(int32_t index, float* buffer, int32_t count);
    virtual void SetOutputConnection(int32_t index, float* buffer, int32_t count);
    virtual Connection* GetInputConnection(int32_t index);
    virtual Connection* GetOutputConnection(int32_t index);
    // Renders the connected buffers; the frames processed.
    virtual int32_t ProcessAudio() { return 0; }
    virtual void getMeters(int32_t* values, uint8_t* clips, int32_t count) {}
    // The AudioSuite type's notification of a coming pass.
    virtual RTAS_Result onTypeNotification(uint8_t flag) { return kRTAS_NoErr; }

private:
    Connection inputs[kMaxConnections];
    Connection outputs[kMaxConnections];
};
