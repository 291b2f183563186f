#pragma once
// The effect-parameters object of the AAX module: it owns one effect (the product's Plug) and
// mirrors its 97 parameters as AAX parameters, plus a master bypass at index 97. It answers the
// effect's host requests (latency, transport, edits), saves and restores the effect's whole
// state as the chunk 'ZRTq' beside the layer's controls chunk 'elck', and hands its own address
// to the render through the instance's private data.
//
// Parameter identifiers: four bytes of i + 0x20646420 for a stepped parameter i, i + 0x206C6420
// for a continuous one, least significant byte first, then a zero byte. The master bypass is
// "MasterBypassID"; a controls chunk from an earlier build, where it was "MasterBypass", restores
// it all the same.
//
// Host requests answered: edits (43, 0, 44) become the host's touch, value and release requests;
// a latency change (13) its signal latency; many values changed by the effect at once (42, a
// compare row or state the host chose) are taken into the parameters, which the host reads, with
// no request; 7 hands out the transport record.
//
// Threads: the host's main thread for everything the host calls, except that the effect's host
// requests also arrive from its idle tick (edits, latency) and the render (transport, audio
// thread). timeInfo is written and read by the audio thread only.
//
// Requests to the host (edits, latency) go out on the host's main thread, the one that called
// Initialize, and never from inside a call of the host's (see core/host_call_scope.h): made there
// outside the host's calls (a user's edit in the editor) they go at once, in order; otherwise they
// wait for the host's next TimerWakeup, its periodic call on that thread. A latency that changed
// several times meanwhile is reported once, as it is then.
#include "core/chunk_handover.h"
#include "core/pending_host_requests.h"
#include "platform/aax/aax_effect_parameters.h"
#include "platform/vst2/aeffect.h"
#include "platform/vst2/vst_records.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class Plug;

class AAXWrap_Parameters : public AAX_CEffectParameters {
public:
    static constexpr const char* kMasterBypassID = "MasterBypassID";
    // The master bypass's identifier in controls chunks that earlier builds saved.
    static constexpr const char* kEarlierMasterBypassID = "MasterBypass";
    static constexpr AAX_CTypeID kCoreChunkID = AAX_FourCC("ZRTq");

    // The create procedure (procedure 0 of the description): a new object, or null.
    static void* Create();

    AAXWrap_Parameters();
    ~AAXWrap_Parameters() override;

    // The effect's host requests (opcodes of AudioMasterOpcode).
    static VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt);
    // The identifier bytes of core parameter index with `steps` (0: continuous).
    static std::string parameterID(VstInt32 index, VstInt32 steps);
    // The identifier the host knows parameter `index` by (the master bypass too), as the host's
    // calls take it; the empty text when there is no such parameter.
    using ParameterIDText = std::array<char, 16>;
    ParameterIDText parameterIDOf(int32_t index) const;

    AAX_Result EffectInit() override;
    AAX_Result GetMasterBypassParameter(char* id, int32_t size) const override;
    AAX_Result GetParameterValueInfo(AAX_CParamID id, int32_t selector, int32_t* value) const override;
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, int32_t source) override;
    // The adapter field (kAAXWrap_Adapter): this object's address; any other field: zeros.
    AAX_Result ResetFieldData(AAX_CFieldIndex field, void* block, uint32_t size) const override;
    AAX_Result GetNumberOfChunks(int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const override;
    AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) override;
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* record, uint32_t recordBytes) override;
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* record, uint32_t recordBytes) override;
    // Delivers the requests held back for the host.
    AAX_Result TimerWakeup() override;

    Plug* getCore() const { return core; }
    // The stem's channel count (1 or 2), known from EffectInit on.
    int32_t getMainChannels() const { return mainChannels; }
    // The render's transport record; the effect reads it through host request 7.
    VstTimeInfo& getTimeInfo() { return timeInfo; }
    bool isMasterBypassed() const { return masterBypassState; }

private:
    // An edit request of the effect's (opcode 43, 0 or 44) for a parameter's identifier.
    struct PendingEdit {
        VstInt32 opcode;
        VstInt32 index;
        float value;
    };

    VstIntPtr answerHostRequest(VstInt32 opcode, VstInt32 index, float opt);
    // The mirrored values again from the effect (after its state was replaced).
    void mirrorCoreValues();
    // The master bypass of a controls chunk that names it only by its earlier identifier.
    void restoreEarlierMasterBypass(const AAX_SPlugInChunk* record, uint32_t recordBytes);
    // Whether a request may go to the host now: on its main thread, outside its calls.
    bool mayCallHost() const;
    // Queues the effect's latency for the host; sends it now when that is allowed.
    void reportLatency();
    void sendEdit(PendingEdit edit);
    // On the host's main thread, outside its calls: what waits, in order.
    void deliverPending();

    Plug* core = nullptr;
    VstTimeInfo timeInfo{};
    bool softBypass = false;
    std::atomic<bool> masterBypassState{false};
    bool receivesEvents = false;
    AAX_IParameter* masterBypass = nullptr;
    int32_t mainChannels = 2;
    // GetChunkSize measures the effect's chunk, GetChunk writes the state of its own time.
    tallowmere::ChunkHandover chunkHandover;

    // The host's main thread and what waits for it.
    std::atomic<std::thread::id> hostThread{};
    std::atomic<bool> latencyWaiting{false};
    tallowmere::PendingHostRequests<PendingEdit> pendingEdits;
};
