#pragma once
// The effect-parameters base of our AAX layer: reference counting, the parameter manager and
// everything the host asks of parameters by identifier or index, the controls chunk, the change
// counter and the controller. An effect derives from it, creates its parameters in EffectInit
// and replaces what it does differently (value updates, its own chunks, private data).
//
// Threads: the host's main thread, except that the controller may be reached from any thread
// of the effect (it is held atomically and cleared by Uninitialize).
#include "platform/aax/aax_chunk_parser.h"
#include "platform/aax/aax_interfaces.h"
#include "platform/aax/aax_parameter_manager.h"

#include <atomic>
#include <vector>

class AAX_CEffectParameters : public AAX_IEffectParameters {
public:
    AAX_CEffectParameters();
    ~AAX_CEffectParameters() override;
    AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
    AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

    uint32_t AddRef() override;
    uint32_t Release() override;

    // No controller: AAX_ERROR_NOT_INITIALIZED. Otherwise keeps it and answers EffectInit's result.
    AAX_Result Initialize(AAX_IController* controller) override;
    AAX_Result Uninitialize() override;

    AAX_Result GetNumberOfParameters(int32_t* count) const override;
    // Empty text: this base knows no master bypass; a subclass names its own.
    AAX_Result GetMasterBypassParameter(char* id, int32_t size) const override;
    AAX_Result GetParameterIDFromIndex(int32_t index, char* id, int32_t size) const override;
    AAX_Result GetParameterIndex(AAX_CParamID id, int32_t* index) const override;
    AAX_Result GetParameterName(AAX_CParamID id, char* name, int32_t size) const override;
    AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const override;
    AAX_Result GetParameterType(AAX_CParamID id, int32_t* type) const override;
    AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const override;
    AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const override;
    AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const override;
    // Through the host's automation when there is a controller, else straight to
    // UpdateParameterNormalizedValue.
    AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override;
    // Stores the value and marks its packet dirty; one more change.
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, int32_t source) override;
    AAX_Result GetParameterStringFromValue(AAX_CParamID id, double value, char* text, int32_t size,
                                           int32_t maxLength) const override;
    AAX_Result GetParameterValueFromString(AAX_CParamID id, double* value, const char* text) const override;
    AAX_Result TouchParameter(AAX_CParamID id) override;
    AAX_Result ReleaseParameter(AAX_CParamID id) override;
    AAX_Result GetParameterValueInfo(AAX_CParamID id, int32_t selector, int32_t* value) const override;
    // Zeroes the block.
    AAX_Result ResetFieldData(AAX_CFieldIndex field, void* block, uint32_t size) const override;

    // One chunk: the controls chunk.
    AAX_Result GetNumberOfChunks(int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const override;
    AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) override;
    // Writes fSize and the data; the rest of the header is the host's.
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* record, uint32_t recordBytes) override;
    // Checks the whole record first: a short or malformed one changes nothing and answers
    // AAX_ERROR_INCORRECT_CHUNK_SIZE. The values go through UpdateParameterNormalizedValue as the
    // host's (source AAX_eUpdateSource_Chunk); those of unknown identifiers are skipped.
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* record, uint32_t recordBytes) override;
    // Compares a controls chunk with the current values.
    AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* record, uint32_t recordBytes, bool* equal) override;
    AAX_Result GetNumberOfChanges(int32_t* changes) const override;
    AAX_Result TimerWakeup() override { return AAX_SUCCESS; }

    // The effect's set-up once the controller is known.
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

protected:
    AAX_IController* Controller() const { return controller.load(std::memory_order_acquire); }
    // Writes bytes as the data of a record the host sized; AAX_ERROR_INCORRECT_CHUNK_SIZE when
    // they do not fit.
    static AAX_Result WriteChunkData(AAX_SPlugInChunk* record, uint32_t recordBytes, const unsigned char* data,
                                     std::size_t size);

    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;
    std::atomic<int32_t> mNumPlugInChanges{0};

private:
    std::atomic<uint32_t> references{1};
    std::atomic<AAX_IController*> controller{nullptr};
    // The controls chunk measured by the last GetChunkSize, handed out by the next GetChunk.
    std::vector<unsigned char> controlsChunk;
    bool controlsChunkMeasured = false;
};

// Copies text into a host buffer of `size` bytes, always terminated; false when size < 1.
bool AAX_CopyText(const char* text, char* buffer, int32_t size);
