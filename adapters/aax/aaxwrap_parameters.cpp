#include "adapters/aax/aaxwrap_parameters.h"

#include "adapters/aax/aaxwrap_context.h"
#include "adapters/aax/aaxwrap_create.h"
#include "adapters/aax/aaxwrap_display_delegate.h"
#include "core/host_call_scope.h"
#include "core/host_change_scope.h"
#include "core/plug.h"
#include "platform/aax/aax_chunk_parser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr uint32_t kSteppedBase = 0x20646420;
constexpr uint32_t kContinuousBase = 0x206C6420;
// Continuous parameters offer the host this many steps.
constexpr int32_t kContinuousSteps = 1000;
constexpr char kChunkName[] = "Plugin Chunk";

} // namespace

void* AAXWrap_Parameters::Create() { return AAXWrap_Create<AAXWrap_Parameters, AAX_IEffectParameters>(); }

AAXWrap_Parameters::AAXWrap_Parameters() {
    core = new Plug(&AAXWrap_Parameters::hostCallback);
    // Until this is set the effect's host requests (it sends some while it is being built) find
    // no adapter and are answered 0.
    core->getAeffect()->user = static_cast<void*>(this);
    softBypass = core->canDo("bypass") == 1;
    receivesEvents = core->canDo("receiveVstEvents") == 1;
}

AAXWrap_Parameters::~AAXWrap_Parameters() {
    core->close();
    // Leaves the idle timer first thing, so no host request reaches this object afterwards.
    delete core;
}

std::string AAXWrap_Parameters::parameterID(VstInt32 index, VstInt32 steps) {
    const uint32_t number = static_cast<uint32_t>(index) + (steps != 0 ? kSteppedBase : kContinuousBase);
    std::string id(4, '\0');
    for (int i = 0; i < 4; ++i)
        id[static_cast<std::size_t>(i)] = static_cast<char>((number >> (8 * i)) & 0xFF);
    return id;
}

AAXWrap_Parameters::ParameterIDText AAXWrap_Parameters::parameterIDOf(int32_t index) const {
    ParameterIDText id{};
    if (GetParameterIDFromIndex(index, id.data(), static_cast<int32_t>(id.size())) != AAX_SUCCESS)
        id[0] = 0;
    return id;
}

// ---- Host requests from the effect ----

VstIntPtr AAXWrap_Parameters::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                           float opt) {
    auto* self = effect ? static_cast<AAXWrap_Parameters*>(effect->user.load()) : nullptr;
    return self ? self->answerHostRequest(opcode, index, opt) : 0;
}

VstIntPtr AAXWrap_Parameters::answerHostRequest(VstInt32 opcode, VstInt32 index, float opt) {
    switch (opcode) {
    case audioMasterIOChanged:
        reportLatency();
        return 0;
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(&timeInfo);
    case audioMasterUpdateDisplay:
        // The effect changed many values itself (a compare row or a state the host chose): the
        // host reads them from the parameters, which take them without a request of their own.
        mirrorCoreValues();
        return 0;
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        break;
    default:
        return 0;
    }
    // Editor-only tags travel through the effect as parameter numbers too; they are no host
    // parameters.
    if (index < 0 || index >= core->getAeffect()->numParams)
        return 0;
    sendEdit({opcode, index, opt});
    return 0;
}

bool AAXWrap_Parameters::mayCallHost() const {
    return hostThread.load() == std::this_thread::get_id() && !tallowmere::inHostCall();
}

void AAXWrap_Parameters::reportLatency() {
    latencyWaiting = true;
    if (mayCallHost())
        deliverPending();
}

void AAXWrap_Parameters::sendEdit(PendingEdit edit) {
    pendingEdits.push(edit);
    if (mayCallHost())
        deliverPending();
}

void AAXWrap_Parameters::deliverPending() {
    for (const PendingEdit& edit : pendingEdits.takeAll()) {
        const ParameterIDText id = parameterIDOf(edit.index);
        if (!id[0])
            continue;
        if (edit.opcode == audioMasterAutomate)
            SetParameterNormalizedValue(id.data(), static_cast<double>(edit.value));
        else if (edit.opcode == audioMasterBeginEdit)
            TouchParameter(id.data());
        else
            ReleaseParameter(id.data());
    }
    // After the edits: the host's answers to them may have changed it.
    if (latencyWaiting.exchange(false)) {
        if (AAX_IController* host = Controller())
            host->SetSignalLatency(core->getAeffect()->initialDelay.load());
    }
}

AAX_Result AAXWrap_Parameters::TimerWakeup() {
    if (mayCallHost())
        deliverPending();
    return AAX_CEffectParameters::TimerWakeup();
}

// ---- Set-up ----

AAX_Result AAXWrap_Parameters::EffectInit() {
    hostThread = std::this_thread::get_id();
    tallowmere::HostCallScope hostCall;
    AAX_IController* host = Controller();
    float rate = 0.0f;
    AAX_EStemFormat stem = AAX_eStemFormat_Stereo;
    host->GetSampleRate(&rate);
    host->GetOutputStemFormat(&stem);
    // The render's tables hold a stereo pair at most.
    const int32_t channels = AAX_StemChannelCount(stem);
    mainChannels = channels == 1 ? 1 : 2;
    if (core->canChangeChannelCount()) {
        core->setNumInputs(mainChannels);
        core->setNumOutputs(mainChannels);
    }
    core->setSampleRate(rate);
    core->resume();

    mParameterManager.RemoveAllParameters();
    masterBypass = nullptr;
    const VstInt32 count = core->getAeffect()->numParams;
    for (VstInt32 i = 0; i < count; ++i) {
        char name[64] = "";
        core->getParameterName(i, name, sizeof name);
        const VstInt32 steps = core->getNumSteps(i);
        const std::string id = parameterID(i, steps);
        auto* p =
            new AAX_CParameter<float>(id.c_str(), name, core->getParameter(i), AAX_CLinearTaperDelegate<float>(0, 1),
                                      AAXWrap_DisplayDelegate<float>(core, i), true);
        if (steps != 0) {
            p->SetNumberOfSteps(steps == 1 ? 2 : steps);
            p->SetType(AAX_eParameterType_Discrete);
        } else {
            p->SetNumberOfSteps(kContinuousSteps);
        }
        mParameterManager.AddParameter(p);
    }
    auto* bypass = new AAX_CParameter<bool>(kMasterBypassID, "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                                            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    if (mParameterManager.AddParameter(bypass))
        masterBypass = bypass;

    // The latency of the settings the effect starts with, at the host's first idle.
    reportLatency();
    return AAX_SUCCESS;
}

// ---- Parameters ----

AAX_Result AAXWrap_Parameters::GetMasterBypassParameter(char* id, int32_t size) const {
    return AAX_CopyText(kMasterBypassID, id, size) ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAXWrap_Parameters::GetParameterValueInfo(AAX_CParamID id, int32_t selector, int32_t* value) const {
    if (value)
        *value = 0;
    const int32_t index = mParameterManager.GetParameterIndex(id);
    if (!value || selector != 1 || index < 0 || index >= core->getAeffect()->numParams ||
        !core->providesValueInfo(index))
        return AAX_ERROR_UNIMPLEMENTED;
    *value = core->getParameter(index) != 0.0f ? 1 : 0;
    return AAX_SUCCESS;
}

AAX_Result AAXWrap_Parameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value, int32_t source) {
    tallowmere::HostCallScope hostCall;
    // The host's value (automation, a chunk, or its answer to the effect's own request): the
    // effect never reports it back, not even a compare row it selects.
    tallowmere::HostChangeScope hostChange;
    AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    p->UpdateNormalizedValue(value);
    const AAX_Result result = mPacketDispatcher.SetDirty(id);
    if (p == masterBypass) {
        masterBypassState = p->GetValueAsBool();
        if (softBypass) {
            core->setBypass(masterBypassState);
            // The effect's own Bypass follows without a report; its parameter shows it.
            mirrorCoreValues();
        }
    } else if (std::isfinite(value)) {
        core->setParameter(mParameterManager.GetParameterIndex(id), static_cast<float>(p->GetNormalizedValue()));
    }
    ++mNumPlugInChanges;
    // A setting that changes the latency reaches the host at its next idle, not only once the
    // effect's idle tick noticed.
    core->updateLatency();
    return result;
}

AAX_Result AAXWrap_Parameters::ResetFieldData(AAX_CFieldIndex field, void* block, uint32_t size) const {
    if (!block)
        return AAX_SUCCESS;
    std::memset(block, 0, size);
    if (field == kAAXWrap_Adapter && size >= sizeof(AAXWrap_Parameters*)) {
        const AAXWrap_Parameters* self = this;
        std::memcpy(block, &self, sizeof self);
    }
    return AAX_SUCCESS;
}

void AAXWrap_Parameters::mirrorCoreValues() {
    const VstInt32 count = core->getAeffect()->numParams;
    for (VstInt32 i = 0; i < count; ++i) {
        if (AAX_IParameter* p = mParameterManager.GetParameter(i); p && p != masterBypass)
            p->UpdateNormalizedValue(core->getParameter(i));
    }
}

// ---- Chunks ----

AAX_Result AAXWrap_Parameters::GetNumberOfChunks(int32_t* count) const {
    if (!count)
        return AAX_ERROR_NULL_OBJECT;
    *count = 2;
    return AAX_SUCCESS;
}

AAX_Result AAXWrap_Parameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const {
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    if (index == 1) {
        *id = kCoreChunkID;
        return AAX_SUCCESS;
    }
    return AAX_CEffectParameters::GetChunkIDFromIndex(index, id);
}

AAX_Result AAXWrap_Parameters::GetChunkSize(AAX_CTypeID id, uint32_t* size) {
    if (id != kCoreChunkID)
        return AAX_CEffectParameters::GetChunkSize(id, size);
    if (!size)
        return AAX_ERROR_NULL_OBJECT;
    const std::optional<std::size_t> bytes = chunkHandover.measure(*core);
    *size = bytes ? static_cast<uint32_t>(*bytes) : 0;
    return bytes ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAXWrap_Parameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* record, uint32_t recordBytes) {
    if (id != kCoreChunkID)
        return AAX_CEffectParameters::GetChunk(id, record, recordBytes);
    if (!record)
        return AAX_ERROR_NULL_OBJECT;
    if (recordBytes < kAAX_ChunkHeaderSize)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    // The state of now, in exactly the bytes GetChunkSize answered.
    auto* data = reinterpret_cast<unsigned char*>(record) + kAAX_ChunkHeaderSize;
    const std::optional<std::size_t> written = chunkHandover.write(*core, data, recordBytes - kAAX_ChunkHeaderSize);
    if (!written)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    const auto declared = static_cast<int32_t>(*written);
    std::memcpy(&record->fSize, &declared, sizeof declared);
    std::memcpy(record->fName, kChunkName, sizeof kChunkName);
    return AAX_SUCCESS;
}

AAX_Result AAXWrap_Parameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* record, uint32_t recordBytes) {
    tallowmere::HostCallScope hostCall;
    if (id == kAAX_ControlsChunkID) {
        const AAX_Result result = AAX_CEffectParameters::SetChunk(id, record, recordBytes);
        if (result == AAX_SUCCESS)
            restoreEarlierMasterBypass(record, recordBytes);
        return result;
    }
    if (id != kCoreChunkID)
        return AAX_CEffectParameters::SetChunk(id, record, recordBytes);
    std::size_t size = 0;
    const unsigned char* data = AAX_ChunkData(record, recordBytes, &size);
    if (!data)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    // A chunk the effect cannot read is the effect's matter: it keeps its state.
    core->loadChunk(data, size, false);
    mirrorCoreValues();
    core->updateLatency();
    return AAX_SUCCESS;
}

void AAXWrap_Parameters::restoreEarlierMasterBypass(const AAX_SPlugInChunk* record, uint32_t recordBytes) {
    std::size_t size = 0;
    const unsigned char* data = AAX_ChunkData(record, recordBytes, &size);
    std::vector<AAX_CChunkDataParser::Entry> entries;
    if (!AAX_CChunkDataParser::Parse(data, size, entries))
        return;
    const AAX_CChunkDataParser::Entry* earlier = nullptr;
    for (const AAX_CChunkDataParser::Entry& e : entries) {
        if (e.id == kMasterBypassID)
            return; // the layer restored it already
        if (e.id == kEarlierMasterBypassID)
            earlier = &e;
    }
    // The host's stored value: taken as it is, not sent back to it as the effect's own request.
    if (earlier && std::isfinite(earlier->value))
        UpdateParameterNormalizedValue(kMasterBypassID, std::clamp(earlier->value, 0.0, 1.0), AAX_eUpdateSource_Chunk);
}
