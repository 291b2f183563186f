#pragma once
// The interfaces between an AAX host and an effect module in our AAX layer. The host implements
// the describe objects (collection, effect and component descriptors, property maps), the
// controller of each instance, the view container of an editor and the transport; the module
// implements the effect-parameters and effect-GUI objects, which the host makes through the
// create procedures the describe registers and holds with COM-style reference counts.
//
// Every call passes plain values, text buffers and interface pointers only, so host and module
// may be built separately with the same compiler. No exception crosses the boundary.
//
// Threads: describe, parameters, chunks and the GUI come on the host's main thread; the render
// procedure on its real-time thread. The host holds a lock of its own around each of its calls
// into the module: the module's requests to the controller and the view container (values,
// gestures, latency, sizes) come on the host's main thread and never from inside one of those
// calls, or the host waits for itself. They may come from the module's own callbacks there (its
// editor's) or from TimerWakeup, the host's periodic call on that thread, where it holds nothing.
// Questions (the sample rate, the stem formats, the transport during the render, the container's
// kind and window) may be asked from inside the host's calls.
#include "platform/aax/aax_types.h"

class AAX_IEffectParameters;
class AAX_IEffectGUI;
class AAX_IPropertyMap;

// ---- Procedures ----

// The render procedure: one call per block for a range of instances, each a pointer to the
// instance's context (an array of field pointers, one per declared field, in field order).
using AAX_CProcessProc = void (*)(void* const instancesBegin[], const void* instancesEnd);
// A create procedure: a new object with one reference (an AAX_IEffectParameters* for
// procedure 0, an AAX_IEffectGUI* for procedure 1), or null.
using AAX_CCreateProc = void* (*)();

// ---- Reference counting ----

class AAX_IACFUnknown {
public:
    virtual uint32_t AddRef() = 0;
    // The object deletes itself when the last reference goes.
    virtual uint32_t Release() = 0;

protected:
    virtual ~AAX_IACFUnknown() = default;
};

// ---- Describe objects (the host's) ----

class AAX_IPropertyMap {
public:
    virtual AAX_Result AddProperty(AAX_CTypeID property, AAX_CPropertyValue value) = 0;
    // False when the property is not in the map.
    virtual bool GetProperty(AAX_CTypeID property, AAX_CPropertyValue* value) const = 0;

protected:
    virtual ~AAX_IPropertyMap() = default;
};

class AAX_IComponentDescriptor {
public:
    // Forgets every field, procedure and property map added so far.
    virtual AAX_Result Clear() = 0;
    virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddSampleRate(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddClock(AAX_CFieldIndex field) = 0;
    // A block of `bytes` the host keeps per instance; the effect fills it in ResetFieldData.
    virtual AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t bytes) = 0;
    virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, int32_t nodeType, const char* name, uint32_t channelMask) = 0;
    // The field holds one float pointer per meter, in the order of `ids`.
    virtual AAX_Result AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* ids, uint32_t count) = 0;
    // The field holds the index of the key buffer in the audio-input table (0: none connected).
    virtual AAX_Result AddSideChainIn(AAX_CFieldIndex field) = 0;
    // A new empty map owned by the host; null when it cannot make one.
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) = 0;

protected:
    virtual ~AAX_IComponentDescriptor() = default;
};

class AAX_IEffectDescriptor {
public:
    // A component descriptor owned by the host; null when it cannot make one.
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    // Copies what the component descriptor holds now.
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
    virtual AAX_Result AddName(const char* name) = 0;
    virtual AAX_Result AddCategory(uint32_t category) = 0;
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result SetProperties(AAX_IPropertyMap* properties) = 0;
    virtual AAX_Result AddProcPtr(AAX_CCreateProc proc, AAX_CProcPtrID id) = 0;
    virtual AAX_Result AddResourceInfo(AAX_CTypeID type, const char* name) = 0;
    virtual AAX_Result AddMeterDescription(AAX_CTypeID id, const char* name, AAX_IPropertyMap* properties) = 0;

protected:
    virtual ~AAX_IEffectDescriptor() = default;
};

class AAX_ICollection {
public:
    // An effect descriptor owned by the host; null when it cannot make one.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) = 0;
    virtual AAX_Result SetManufacturerName(const char* name) = 0;
    virtual AAX_Result AddPackageName(const char* name) = 0;
    virtual AAX_Result SetPackageVersion(uint32_t version) = 0;

protected:
    virtual ~AAX_ICollection() = default;
};

// ---- Instance services (the host's) ----

class AAX_ITransport {
public:
    virtual AAX_Result GetCurrentTempo(double* bpm) const = 0;
    virtual AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const = 0;
    virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
    // Ticks: 960000 per quarter note.
    virtual AAX_Result GetCurrentTickPosition(int64_t* ticks) const = 0;
    virtual AAX_Result GetCurrentLoopPosition(bool* looping, int64_t* startTicks, int64_t* endTicks) const = 0;
    virtual AAX_Result GetCurrentNativeSampleLocation(int64_t* sample) const = 0;

protected:
    virtual ~AAX_ITransport() = default;
};

// A MIDI node of the transport kind: the way to the transport.
class AAX_IMIDINode {
public:
    // Null when the host has none.
    virtual AAX_ITransport* GetTransport() = 0;

protected:
    virtual ~AAX_IMIDINode() = default;
};

// The host's side of one instance.
class AAX_IController {
public:
    virtual AAX_Result GetSampleRate(float* rate) const = 0;
    virtual AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const = 0;
    virtual AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const = 0;
    // The effect's latency in samples; the host compensates it.
    virtual AAX_Result SetSignalLatency(int32_t samples) = 0;
    virtual AAX_Result GetSignalLatency(int32_t* samples) const = 0;
    // The instance's effect-parameters object with one more reference (null when none).
    virtual AAX_Result GetEffectParameters(AAX_IEffectParameters** parameters) = 0;
    // Automation: the effect asks the host to set a value (the host answers with the effect's
    // UpdateParameterNormalizedValue) and marks the edit gestures.
    virtual AAX_Result PostSetValueRequest(AAX_CParamID id, double normalised) = 0;
    virtual AAX_Result PostTouchRequest(AAX_CParamID id) = 0;
    virtual AAX_Result PostReleaseRequest(AAX_CParamID id) = 0;

protected:
    virtual ~AAX_IController() = default;
};

// The host's window an editor opens into.
class AAX_IViewContainer {
public:
    virtual int32_t GetType() = 0; // AAX_EViewContainer_Type
    virtual void* GetPtr() = 0;    // the native window
    virtual AAX_Result GetModifiers(uint32_t* modifiers) = 0;
    virtual AAX_Result SetViewSize(const AAX_Point& size) = 0;
    // AAX_SUCCESS when the host took the click on that parameter's control.
    virtual AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers) = 0;
    virtual AAX_Result HandleParameterMouseDrag(AAX_CParamID id, uint32_t modifiers) = 0;
    virtual AAX_Result HandleParameterMouseUp(AAX_CParamID id, uint32_t modifiers) = 0;

protected:
    virtual ~AAX_IViewContainer() = default;
};

// ---- Module objects ----

enum AAX_EUpdateSource : int32_t {
    AAX_eUpdateSource_Unspecified = 0,
    AAX_eUpdateSource_Automation = 1,
    AAX_eUpdateSource_Chunk = 2,
};

// Text results are written into the caller's buffer of `size` bytes, always terminated.
class AAX_IEffectParameters : public AAX_IACFUnknown {
public:
    // The host's controller for this instance (kept until Uninitialize); the effect sets itself up.
    virtual AAX_Result Initialize(AAX_IController* controller) = 0;
    virtual AAX_Result Uninitialize() = 0;

    virtual AAX_Result GetNumberOfParameters(int32_t* count) const = 0;
    virtual AAX_Result GetMasterBypassParameter(char* id, int32_t size) const = 0;
    virtual AAX_Result GetParameterIDFromIndex(int32_t index, char* id, int32_t size) const = 0;
    virtual AAX_Result GetParameterIndex(AAX_CParamID id, int32_t* index) const = 0;
    virtual AAX_Result GetParameterName(AAX_CParamID id, char* name, int32_t size) const = 0;
    virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const = 0;
    virtual AAX_Result GetParameterType(AAX_CParamID id, int32_t* type) const = 0;
    virtual AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const = 0;
    virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const = 0;
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const = 0;
    // The effect's own change: goes through the host's automation (PostSetValueRequest).
    virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) = 0;
    // The host's change: the value the effect takes.
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, int32_t source) = 0;
    // The text of `value` for that parameter; maxLength is the length the host would like.
    virtual AAX_Result GetParameterStringFromValue(AAX_CParamID id, double value, char* text, int32_t size,
                                                   int32_t maxLength) const = 0;
    virtual AAX_Result GetParameterValueFromString(AAX_CParamID id, double* value, const char* text) const = 0;
    virtual AAX_Result TouchParameter(AAX_CParamID id) = 0;
    virtual AAX_Result ReleaseParameter(AAX_CParamID id) = 0;
    virtual AAX_Result GetParameterValueInfo(AAX_CParamID id, int32_t selector, int32_t* value) const = 0;
    // The host hands each private-data field of the instance's context for the effect to fill.
    virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* block, uint32_t size) const = 0;

    virtual AAX_Result GetNumberOfChunks(int32_t* count) const = 0;
    virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const = 0;
    // The data size of the chunk; the host then gives GetChunk a record of the header plus that.
    virtual AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) = 0;
    virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* record, uint32_t recordBytes) = 0;
    virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* record, uint32_t recordBytes) = 0;
    virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* record, uint32_t recordBytes, bool* equal) = 0;
    // Changes the effect made since it was created (the host's "modified" mark).
    virtual AAX_Result GetNumberOfChanges(int32_t* changes) const = 0;
    virtual AAX_Result TimerWakeup() = 0;
};

class AAX_IEffectGUI : public AAX_IACFUnknown {
public:
    virtual AAX_Result Initialize(AAX_IController* controller) = 0;
    virtual AAX_Result Uninitialize() = 0;
    virtual AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) = 0;
    // Null: the host hides the editor.
    virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
    virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
    virtual AAX_Result Draw(AAX_Rect* rect) = 0;
    virtual AAX_Result TimerWakeup() = 0;
    virtual AAX_Result ParameterUpdated(AAX_CParamID id) = 0;
    virtual AAX_Result GetCustomLabel(AAX_CTypeID selector, char* text, int32_t size) const = 0;
    virtual AAX_Result SetControlHighlightInfo(AAX_CParamID id, bool highlighted, int32_t colour) = 0;
};
