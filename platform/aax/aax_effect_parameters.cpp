/*
 * Answers the host's parameter and chunk queries over mParameterManager. Lookups by identifier or
 * index reply through AAX_CopyText or answerOf, with distinct codes for unknown identifiers and
 * null outputs. A value change is either sent to the controller as a request or applied by
 * UpdateParameterNormalizedValue, which marks the parameter dirty in mPacketDispatcher and counts
 * the change. The single controls chunk is built by AAX_CChunkDataParser. GetChunkSize measures
 * and keeps the bytes that the next GetChunk writes, while SetChunk and CompareActiveChunk parse a
 * host record or compare it with the current bytes.
 */
#include "platform/aax/aax_effect_parameters.h"

#include "platform/aax/aax_module.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One property of the parameter `id` into `out`: an unknown identifier answers
// AAX_ERROR_INVALID_PARAMETER_ID, a null `out` AAX_ERROR_NULL_OBJECT.
template <class Out, class Read>
AAX_Result answerOf(const AAX_CParameterManager& parameters, AAX_CParamID id, Out* out, Read read) {
    // The identifier is checked before `out`, so an unknown identifier with a null `out` answers
    // AAX_ERROR_INVALID_PARAMETER_ID.
    const AAX_IParameter* p = parameters.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (!out)
        return AAX_ERROR_NULL_OBJECT;
    *out = read(*p);
    return AAX_SUCCESS;
}

} // namespace

// False only for a null buffer or a size below 1; a null text copies as an empty string.
bool AAX_CopyText(const char* text, char* buffer, int32_t size) {
    if (!buffer || size < 1)
        return false;
    const std::size_t length = text ? std::strlen(text) : 0;
    // At most size - 1 bytes are copied so that the terminator always fits; "Gain" into size 4
    // gives "Gai".
    const std::size_t n = length < static_cast<std::size_t>(size) ? length : static_cast<std::size_t>(size) - 1;
    if (n > 0)
        std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return true;
}

AAX_CEffectParameters::AAX_CEffectParameters() { aax_module::objectMade(); }

AAX_CEffectParameters::~AAX_CEffectParameters() { aax_module::objectGone(); }

uint32_t AAX_CEffectParameters::AddRef() { return references.fetch_add(1) + 1; }

uint32_t AAX_CEffectParameters::Release() {
    // fetch_sub returns the count before the decrement, so `left` is the count after this release;
    // it is returned from the local because the members are gone once the object deletes itself.
    const uint32_t left = references.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* newController) {
    // A null controller is refused without storing anything or running EffectInit.
    if (!newController)
        return AAX_ERROR_NOT_INITIALIZED;
    // Stored before EffectInit runs, so the controller is in place during initialisation.
    controller.store(newController, std::memory_order_release);
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize() {
    controller.store(nullptr, std::memory_order_release);
    return AAX_SUCCESS;
}

// ---- Parameters ----

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* count) const {
    if (!count)
        return AAX_ERROR_NULL_OBJECT;
    *count = mParameterManager.NumParameters();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(char* id, int32_t size) const {
    // An empty identifier is reported, meaning no master bypass parameter; it fails only when the
    // buffer is unusable.
    return AAX_CopyText("", id, size) ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t index, char* id, int32_t size) const {
    const AAX_IParameter* p = mParameterManager.GetParameter(index);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_INDEX;
    return AAX_CopyText(p->Identifier(), id, size) ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectParameters::GetParameterIndex(AAX_CParamID id, int32_t* index) const {
    if (!index)
        return AAX_ERROR_NULL_OBJECT;
    *index = mParameterManager.GetParameterIndex(id);
    // The index is written even when it is negative and the call fails.
    return *index < 0 ? AAX_ERROR_INVALID_PARAMETER_ID : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, char* name, int32_t size) const {
    const AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    return AAX_CopyText(p->Name().c_str(), name, size) ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const {
    return answerOf(mParameterManager, id, steps, [](const AAX_IParameter& p) { return p.GetNumberOfSteps(); });
}

AAX_Result AAX_CEffectParameters::GetParameterType(AAX_CParamID id, int32_t* type) const {
    return answerOf(mParameterManager, id, type,
                    [](const AAX_IParameter& p) { return static_cast<int32_t>(p.GetType()); });
}

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const {
    return answerOf(mParameterManager, id, automatable, [](const AAX_IParameter& p) { return p.Automatable(); });
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const {
    return answerOf(mParameterManager, id, value,
                    [](const AAX_IParameter& p) { return p.GetNormalizedDefaultValue(); });
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) const {
    return answerOf(mParameterManager, id, value, [](const AAX_IParameter& p) { return p.GetNormalizedValue(); });
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double value) {
    const AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // A NaN or infinite value gets the same code as an unknown identifier.
    if (!std::isfinite(value))
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // Clamped into 0..1, so 1.3 becomes 1.0 and -0.2 becomes 0.0.
    value = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    // With a controller and an automatable parameter, the change only goes to the host as a
    // request; otherwise it is applied here at once.
    if (AAX_IController* host = Controller(); host && p->Automatable())
        return host->PostSetValueRequest(p->Identifier(), value);
    return UpdateParameterNormalizedValue(p->Identifier(), value, AAX_eUpdateSource_Unspecified);
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value, int32_t source) {
    AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // No clamping here, so callers clamp first. The change count rises even when SetDirty returns
    // an error, and that error is what the caller gets back.
    p->UpdateNormalizedValue(value);
    const AAX_Result result = mPacketDispatcher.SetDirty(id);
    ++mNumPlugInChanges;
    return result;
}

AAX_Result AAX_CEffectParameters::GetParameterStringFromValue(AAX_CParamID id, double value, char* text, int32_t size,
                                                              int32_t maxLength) const {
    const AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    AAX_CString string;
    // A non-finite value and a failed formatting both answer AAX_ERROR_UNIMPLEMENTED.
    if (!std::isfinite(value) || !p->GetValueString(value, maxLength, &string))
        return AAX_ERROR_UNIMPLEMENTED;
    return AAX_CopyText(string.c_str(), text, size) ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectParameters::GetParameterValueFromString(AAX_CParamID id, double* value, const char* text) const {
    const AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (!value || !text)
        return AAX_ERROR_NULL_OBJECT;
    return p->GetNormalizedValueFromString(text, value) ? AAX_SUCCESS : AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id) {
    const AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    AAX_IController* host = Controller();
    // With no controller the touch succeeds and nothing is sent; ReleaseParameter below behaves
    // the same way.
    return host ? host->PostTouchRequest(p->Identifier()) : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id) {
    const AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    AAX_IController* host = Controller();
    return host ? host->PostReleaseRequest(p->Identifier()) : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueInfo(AAX_CParamID id, int32_t selector, int32_t* value) const {
    // No value info is supported; `value` is zeroed so the caller never reads stale data.
    if (value)
        *value = 0;
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex field, void* block, uint32_t size) const {
    // A field is reset by zeroing all `size` bytes of its block.
    if (block && size > 0)
        std::memset(block, 0, size);
    return AAX_SUCCESS;
}

// ---- Chunks ----

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* count) const {
    if (!count)
        return AAX_ERROR_NULL_OBJECT;
    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const {
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    *id = index == 0 ? kAAX_ControlsChunkID : 0;
    return index == 0 ? AAX_SUCCESS : AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID id, uint32_t* size) {
    if (!size)
        return AAX_ERROR_NULL_OBJECT;
    *size = 0;
    if (id != kAAX_ControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    // The bytes are kept and marked as measured, so the following GetChunk writes exactly the size
    // reported here even if values change in between.
    controlsChunk = AAX_CChunkDataParser::Build(mParameterManager);
    controlsChunkMeasured = true;
    *size = static_cast<uint32_t>(controlsChunk.size());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::WriteChunkData(AAX_SPlugInChunk* record, uint32_t recordBytes,
                                                 const unsigned char* data, std::size_t size) {
    if (!record)
        return AAX_ERROR_NULL_OBJECT;
    // The data must fit after the header and in the int32 fSize; a record of header plus 50 bytes
    // with 60 to write answers AAX_ERROR_INCORRECT_CHUNK_SIZE.
    if (recordBytes < kAAX_ChunkHeaderSize || size > recordBytes - kAAX_ChunkHeaderSize || size > INT32_MAX)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    const auto declared = static_cast<int32_t>(size);
    std::memcpy(&record->fSize, &declared, sizeof declared);
    if (size > 0)
        std::memcpy(reinterpret_cast<unsigned char*>(record) + kAAX_ChunkHeaderSize, data, size);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* record, uint32_t recordBytes) {
    if (id != kAAX_ControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    // The bytes measured for the host; measured now when it did not ask first.
    if (!controlsChunkMeasured)
        controlsChunk = AAX_CChunkDataParser::Build(mParameterManager);
    // Cleared so a later GetChunk with no new measurement builds fresh bytes.
    controlsChunkMeasured = false;
    return WriteChunkData(record, recordBytes, controlsChunk.data(), controlsChunk.size());
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* record, uint32_t recordBytes) {
    if (id != kAAX_ControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    std::size_t size = 0;
    const unsigned char* data = AAX_ChunkData(record, recordBytes, &size);
    std::vector<AAX_CChunkDataParser::Entry> entries;
    // A record too small for its declared size and a malformed chunk both answer
    // AAX_ERROR_INCORRECT_CHUNK_SIZE, and no value is changed.
    if (!data || !AAX_CChunkDataParser::Parse(data, size, entries))
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    // The host's values: taken as they are, not sent back to it as the effect's own requests.
    for (const AAX_CChunkDataParser::Entry& e : entries) {
        // Unknown identifiers and non-finite values are skipped; entries are applied in order, so
        // when an identifier repeats, the last value wins.
        if (mParameterManager.GetParameterByID(e.id.c_str()) && std::isfinite(e.value))
            UpdateParameterNormalizedValue(e.id.c_str(), std::clamp(e.value, 0.0, 1.0), AAX_eUpdateSource_Chunk);
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk* record, uint32_t recordBytes,
                                                     bool* equal) {
    if (!equal)
        return AAX_ERROR_NULL_OBJECT;
    *equal = false;
    std::size_t size = 0;
    const unsigned char* data = AAX_ChunkData(record, recordBytes, &size);
    if (!data)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    // A chunk of another ID is not an error; it just compares unequal.
    if (record->fChunkID != kAAX_ControlsChunkID)
        return AAX_SUCCESS;
    const std::vector<unsigned char> now = AAX_CChunkDataParser::Build(mParameterManager);
    *equal = now.size() == size && (size == 0 || std::memcmp(now.data(), data, size) == 0);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges(int32_t* changes) const {
    if (!changes)
        return AAX_ERROR_NULL_OBJECT;
    *changes = mNumPlugInChanges.load();
    return AAX_SUCCESS;
}
