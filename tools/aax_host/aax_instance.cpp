/*
 * Makes and runs one effect instance as an AAX host would. create builds the effect-parameters
 * object through the given factory and initialises it with the instance as its controller. It then
 * lays out the render context from the component's declared fields, so that render only has to
 * fill the channel tables, block length and MIDI node before calling the component's process
 * procedure. The GUI methods work on the object made by createGui, which must come first. Calls
 * from the module are recorded under requestMutex, and IntoModule/FromModule scopes mark which way
 * each call crosses.
 */
#include "tools/aax_host/aax_instance.h"

#include "tools/host_calls/module_calls.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace tallowmere::aaxhost {

using hostcalls::FromModule;
using hostcalls::IntoModule;

// Calls the create procedure in this process and ignores the host pointer; a null object counts as
// failure, the same as a missing argument.
AAX_Result directCreate(void*, AAX_CCreateProc create, void** object) {
    if (!object || !create)
        return AAX_ERROR_NULL_OBJECT;
    *object = create();
    return *object ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

// ---- Transport ----

AAX_Result Transport::GetCurrentTempo(double* bpm) const {
    *bpm = tempo;
    return AAX_SUCCESS;
}

AAX_Result Transport::GetCurrentMeter(int32_t* num, int32_t* den) const {
    *num = numerator;
    *den = denominator;
    return AAX_SUCCESS;
}

AAX_Result Transport::IsTransportPlaying(bool* isPlaying) const {
    *isPlaying = playing;
    return AAX_SUCCESS;
}

AAX_Result Transport::GetCurrentTickPosition(int64_t* position) const {
    *position = ticks;
    return AAX_SUCCESS;
}

AAX_Result Transport::GetCurrentLoopPosition(bool* isLooping, int64_t* start, int64_t* end) const {
    *isLooping = looping;
    *start = loopStart;
    *end = loopEnd;
    return AAX_SUCCESS;
}

AAX_Result Transport::GetCurrentNativeSampleLocation(int64_t* position) const {
    *position = sample;
    return AAX_SUCCESS;
}

// ---- ViewContainer ----

AAX_Result ViewContainer::GetModifiers(uint32_t* value) {
    *value = modifiers;
    return AAX_SUCCESS;
}

// Each size the module asks for is kept in order, so a test can check every resize and not only
// the last one.
AAX_Result ViewContainer::SetViewSize(const AAX_Point& size) {
    FromModule call("SetViewSize");
    sizes.push_back(size);
    return AAX_SUCCESS;
}

// A null identifier is recorded as an empty string. The answer follows takesMouseDown, so a test
// can make the host decline the gesture and see how the module reacts.
AAX_Result ViewContainer::HandleParameterMouseDown(AAX_CParamID id, uint32_t) {
    FromModule call("HandleParameterMouseDown");
    mouseDowns.emplace_back(id ? id : "");
    return takesMouseDown ? AAX_SUCCESS : AAX_ERROR_UNIMPLEMENTED;
}

// Drags are not recorded and are always declined.
AAX_Result ViewContainer::HandleParameterMouseDrag(AAX_CParamID, uint32_t) {
    FromModule call("HandleParameterMouseDrag");
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result ViewContainer::HandleParameterMouseUp(AAX_CParamID id, uint32_t) {
    FromModule call("HandleParameterMouseUp");
    mouseUps.emplace_back(id ? id : "");
    return takesMouseUp ? AAX_SUCCESS : AAX_ERROR_UNIMPLEMENTED;
}

// ---- HostInstance ----

std::unique_ptr<HostInstance> HostInstance::create(const EffectDescription& effect, std::size_t component, float rate,
                                                   ObjectFactory factory, std::string& error) {
    // The component index must name a declared component; otherwise nothing is made.
    if (component >= effect.components.size()) {
        error = "no component " + std::to_string(component);
        return nullptr;
    }
    // The effect-parameters procedure is required, while the GUI procedure is optional and only
    // looked up.
    const auto proc = effect.procedures.find(kAAX_ProcPtrID_Create_EffectParameters);
    if (proc == effect.procedures.end()) {
        error = "the effect registered no effect-parameters procedure";
        return nullptr;
    }
    std::unique_ptr<HostInstance> instance(new HostInstance);
    HostInstance& self = *instance;
    self.componentDescription = &effect.components[component];
    // One stem format serves as both input and output and sets channels(); stereo is used when the
    // component gives no output stem property.
    self.stem = self.componentDescription->properties.get(AAX_eProperty_OutputStemFormat, AAX_eStemFormat_Stereo);
    self.sampleRate = rate;
    self.factory = factory;
    if (const auto gui = effect.procedures.find(kAAX_ProcPtrID_Create_EffectGUI); gui != effect.procedures.end())
        self.guiProcedure = gui->second;
    void* object = nullptr;
    AAX_Result made = AAX_ERROR_NULL_OBJECT;
    {
        IntoModule call("the effect-parameters create procedure");
        // The factory gets a null host pointer; any failure or null object ends creation before
        // Initialize.
        made = factory(nullptr, proc->second, &object);
    }
    if (made != AAX_SUCCESS || !object) {
        error = "the effect-parameters object could not be made";
        return nullptr;
    }
    self.effectParameters = static_cast<AAX_IEffectParameters*>(object);
    AAX_Result initialized = AAX_ERROR_NOT_INITIALIZED;
    {
        IntoModule call("Initialize");
        // The instance passes itself as the controller, so the effect's controller calls land in
        // the methods below.
        initialized = self.effectParameters->Initialize(&self);
    }
    if (const AAX_Result r = initialized; r != AAX_SUCCESS) {
        error = "Initialize answered " + std::to_string(r);
        return nullptr;
    }

    // The context: a pointer per field, the private blocks filled by the effect.
    const ComponentDescription& c = *self.componentDescription;
    // The context is sized by the highest field index, not by the field count. For example, fields
    // at 0, 2 and 5 give six slots, and slots 1, 3 and 4 stay null. With no fields, highest stays
    // -1 and the context is empty.
    AAX_CFieldIndex highest = -1;
    for (const FieldDescription& f : c.fields)
        highest = std::max(highest, f.index);
    self.context.assign(static_cast<std::size_t>(highest + 1), nullptr);
    self.privateBlocks.resize(c.fields.size());
    const int32_t n = self.channels();
    // The input table has one more entry than there are channels, for the key. For stereo it has
    // three entries and the key goes at index 2.
    self.inputTable.assign(static_cast<std::size_t>(n + 1), nullptr);
    self.outputTable.assign(static_cast<std::size_t>(n), nullptr);
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
        const FieldDescription& f = c.fields[i];
        // A reference into the context, so each case below writes the field's pointer in place.
        void*& slot = self.context[static_cast<std::size_t>(f.index)];
        switch (f.kind) {
        case FieldKind::audioIn:
            slot = self.inputTable.data();
            break;
        case FieldKind::audioOut:
            slot = self.outputTable.data();
            break;
        case FieldKind::bufferLength:
            slot = &self.bufferLength;
            break;
        case FieldKind::sampleRate:
            slot = &self.sampleRate;
            break;
        case FieldKind::clock:
            slot = &self.clock;
            break;
        case FieldKind::sideChain:
            slot = &self.sideChainIndex;
            break;
        // meterPointers point into meters, so meters must keep its size after this; the effect
        // writes its meter values through these pointers during render.
        case FieldKind::meters:
            self.meters.assign(f.meters.size(), 0.0f);
            self.meterPointers.resize(f.meters.size());
            for (std::size_t m = 0; m < f.meters.size(); ++m)
                self.meterPointers[m] = &self.meters[m];
            slot = self.meterPointers.data();
            break;
        // The slot stays null here; render writes the transport node into it before each block.
        case FieldKind::midiNode:
            break; // set per block
        case FieldKind::privateData: {
            // Negative sizes become empty blocks. The block is filled with a fixed nonzero byte
            // before ResetFieldData, so bytes the effect does not set are not zero.
            self.privateBlocks[i].assign(static_cast<std::size_t>(std::max(f.bytes, 0)), 0xCD);
            slot = self.privateBlocks[i].data();
            IntoModule call("ResetFieldData");
            self.effectParameters->ResetFieldData(f.index, slot, static_cast<uint32_t>(self.privateBlocks[i].size()));
            break;
        }
        }
    }
    return instance;
}

// The GUI is detached from its container and released before the effect parameters. The container
// member is destroyed only after this body, once the GUI has let go of it.
HostInstance::~HostInstance() {
    IntoModule call("the effect's release");
    if (effectGui) {
        effectGui->SetViewContainer(nullptr);
        effectGui->Uninitialize();
        effectGui->Release();
    }
    if (effectParameters) {
        effectParameters->Uninitialize();
        effectParameters->Release();
    }
}

// If the effect fails the call, the count stays 0.
int32_t HostInstance::parameterCount() const {
    IntoModule call("GetNumberOfParameters");
    int32_t count = 0;
    effectParameters->GetNumberOfParameters(&count);
    return count;
}

// Identifiers are read into 64 bytes; an untouched buffer gives an empty string.
std::string HostInstance::idOf(int32_t index) const {
    IntoModule call("GetParameterIDFromIndex");
    char id[64] = "";
    effectParameters->GetParameterIDFromIndex(index, id, sizeof id);
    return id;
}

// Gives -1 when the effect leaves the value unwritten, which a normalised value cannot be.
double HostInstance::value(const std::string& id) const {
    IntoModule call("GetParameterNormalizedValue");
    double v = -1.0;
    effectParameters->GetParameterNormalizedValue(id.c_str(), &v);
    return v;
}

std::string HostInstance::text(const std::string& id, double v, int32_t maxLength) const {
    IntoModule call("GetParameterStringFromValue");
    char buffer[256] = "";
    effectParameters->GetParameterStringFromValue(id.c_str(), v, buffer, sizeof buffer, maxLength);
    return buffer;
}

std::string HostInstance::name(const std::string& id) const {
    IntoModule call("GetParameterName");
    char buffer[256] = "";
    effectParameters->GetParameterName(id.c_str(), buffer, sizeof buffer);
    return buffer;
}

// Tagged as automation, unlike the module's own PostSetValueRequest, which is applied as
// unspecified.
AAX_Result HostInstance::set(const std::string& id, double v) {
    IntoModule call("UpdateParameterNormalizedValue");
    return effectParameters->UpdateParameterNormalizedValue(id.c_str(), v, AAX_eUpdateSource_Automation);
}

// The record is the chunk header followed by the data. For example, a reported size of 100 gives
// kAAX_ChunkHeaderSize + 100 bytes. The chunk ID is written before GetChunk, and either call
// failing gives an empty vector.
std::vector<unsigned char> HostInstance::saveChunk(AAX_CTypeID id) {
    IntoModule call("GetChunkSize and GetChunk");
    uint32_t size = 0;
    if (effectParameters->GetChunkSize(id, &size) != AAX_SUCCESS)
        return {};
    std::vector<unsigned char> record(kAAX_ChunkHeaderSize + size, 0);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
    chunk->fChunkID = id;
    if (effectParameters->GetChunk(id, chunk, static_cast<uint32_t>(record.size())) != AAX_SUCCESS)
        return {};
    return record;
}

// Expects a whole record, header included, such as saveChunk returns.
AAX_Result HostInstance::restoreChunk(AAX_CTypeID id, const std::vector<unsigned char>& record) {
    IntoModule call("SetChunk");
    return effectParameters->SetChunk(id, reinterpret_cast<const AAX_SPlugInChunk*>(record.data()),
                                      static_cast<uint32_t>(record.size()));
}

void HostInstance::render(float* const* inputs, float* const* outputs, float* key, int32_t frames,
                          Transport* transport) {
    // The channel pointers are written again before every block, because callers may pass
    // different buffers each time.
    const int32_t n = channels();
    for (int32_t c = 0; c < n; ++c) {
        inputTable[static_cast<std::size_t>(c)] = inputs[c];
        outputTable[static_cast<std::size_t>(c)] = outputs[c];
    }
    inputTable[static_cast<std::size_t>(n)] = key;
    // With a key connected, the side-chain field holds its index in the input table, for example 2
    // for stereo; without one it holds 0.
    sideChainIndex = key ? n : 0;
    bufferLength = frames;
    // The Transport is passed through its AAX_IMIDINode base; with no transport the node slot is
    // null for this block.
    if (const FieldDescription* node = componentDescription->field(FieldKind::midiNode))
        context[static_cast<std::size_t>(node->index)] = transport ? static_cast<AAX_IMIDINode*>(transport) : nullptr;
    // A single instance: the process procedure gets the start and end of a one-element array of
    // context pointers.
    void* instances[1] = {context.data()};
    {
        // The render runs on the host's audio thread, which holds no lock of the host's.
        IntoModule call("the render procedure", false);
        componentDescription->process(instances, instances + 1);
    }
    // The clock advances after the block, so during render it holds the sample position of the
    // block's first frame.
    clock += frames;
}

std::vector<std::vector<float>> HostInstance::renderAudioSuite(const std::vector<std::vector<float>>& input,
                                                               const std::vector<float>* key, int32_t block) {
    const int32_t n = channels();
    const std::size_t length = input.empty() ? 0 : input[0].size();
    const auto delay = static_cast<std::size_t>(std::max(latency(), 0));
    const std::size_t total = length + delay;
    std::vector<std::vector<float>> in(static_cast<std::size_t>(n), std::vector<float>(total, 0.0f));
    std::vector<std::vector<float>> out(static_cast<std::size_t>(n), std::vector<float>(total, 0.0f));
    std::vector<float> keyed(total, 0.0f);
    for (int32_t c = 0; c < n; ++c)
        std::copy(input[static_cast<std::size_t>(c)].begin(), input[static_cast<std::size_t>(c)].end(),
                  in[static_cast<std::size_t>(c)].begin());
    if (key)
        std::copy(key->begin(), key->end(), keyed.begin());
    // The signals are padded with latency zeros and run in blocks. For example, 1000 samples with
    // latency 64 and block 256 give a total of 1064: four blocks of 256 and one of 40. Removing
    // the first 64 outputs then leaves 1000, in line with the input.
    for (std::size_t done = 0; done < total;) {
        const auto frames = static_cast<int32_t>(std::min<std::size_t>(static_cast<std::size_t>(block), total - done));
        float* ins[2] = {};
        float* outs[2] = {};
        for (int32_t c = 0; c < n; ++c) {
            ins[c] = in[static_cast<std::size_t>(c)].data() + done;
            outs[c] = out[static_cast<std::size_t>(c)].data() + done;
        }
        render(ins, outs, key ? keyed.data() + done : nullptr, frames);
        done += static_cast<std::size_t>(frames);
    }
    for (auto& channel : out)
        channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(delay));
    return out;
}

// ---- GUI ----

AAX_Result HostInstance::createGui() {
    // Calling it again after success does nothing and answers success.
    if (effectGui)
        return AAX_SUCCESS;
    IntoModule call("the GUI create procedure and Initialize");
    void* object = nullptr;
    // Without a GUI procedure, or when the factory fails, effectGui stays null and the show, hide,
    // draw and highlight methods refuse with a null-object error.
    if (!guiProcedure || factory(nullptr, guiProcedure, &object) != AAX_SUCCESS || !object)
        return AAX_ERROR_NULL_OBJECT;
    effectGui = static_cast<AAX_IEffectGUI*>(object);
    return effectGui->Initialize(this);
}

AAX_Result HostInstance::showGui(int32_t type, void* window) {
    if (!effectGui)
        return AAX_ERROR_NULL_OBJECT;
    // The new container is made first and stays alive while the GUI switches to it; the old one is
    // destroyed only when it is replaced below. It is kept whatever SetViewContainer answers.
    auto next = std::make_unique<ViewContainer>(type, window);
    AAX_Result result = AAX_SUCCESS;
    {
        IntoModule call("SetViewContainer");
        result = effectGui->SetViewContainer(next.get());
    }
    viewContainer = std::move(next); // after the GUI let go of the old one
    return result;
}

AAX_Result HostInstance::hideGui() {
    if (!effectGui)
        return AAX_ERROR_NULL_OBJECT;
    AAX_Result result = AAX_SUCCESS;
    {
        IntoModule call("SetViewContainer");
        result = effectGui->SetViewContainer(nullptr);
    }
    // The container is destroyed only after the GUI has been handed null.
    viewContainer.reset();
    return result;
}

AAX_Result HostInstance::drawGui(AAX_Rect area) {
    if (!effectGui)
        return AAX_ERROR_NULL_OBJECT;
    IntoModule call("Draw");
    return effectGui->Draw(&area);
}

AAX_Result HostInstance::highlightGui(const std::string& id, bool highlighted, int32_t colour) {
    if (!effectGui)
        return AAX_ERROR_NULL_OBJECT;
    IntoModule call("SetControlHighlightInfo");
    return effectGui->SetControlHighlightInfo(id.c_str(), highlighted, colour);
}

// The effect is woken first, and the GUI only once createGui has made it.
void HostInstance::idle() {
    // No lock and no call marked: this is where the effect may call the host.
    effectParameters->TimerWakeup();
    if (effectGui)
        effectGui->TimerWakeup();
}

// ---- AAX_IController ----

AAX_Result HostInstance::GetSampleRate(float* rate) const {
    *rate = sampleRate;
    return AAX_SUCCESS;
}

AAX_Result HostInstance::GetInputStemFormat(AAX_EStemFormat* format) const {
    *format = stem;
    return AAX_SUCCESS;
}

AAX_Result HostInstance::GetOutputStemFormat(AAX_EStemFormat* format) const {
    *format = stem;
    return AAX_SUCCESS;
}

// Each report is appended under the lock, and the atomic then makes the newest one visible to
// latency() and waitForLatency without taking the lock.
AAX_Result HostInstance::SetSignalLatency(int32_t samples) {
    FromModule call("SetSignalLatency");
    {
        std::lock_guard lock(requestMutex);
        latencies.push_back(samples);
    }
    reportedLatency = samples;
    return AAX_SUCCESS;
}

AAX_Result HostInstance::GetSignalLatency(int32_t* samples) const {
    *samples = reportedLatency.load();
    return AAX_SUCCESS;
}

// The pointer is written even when it is null. On success a reference is added for the caller, who
// must release it.
AAX_Result HostInstance::GetEffectParameters(AAX_IEffectParameters** given) {
    if (!given)
        return AAX_ERROR_NULL_OBJECT;
    *given = effectParameters;
    if (!effectParameters)
        return AAX_ERROR_NULL_OBJECT;
    IntoModule call("AddRef");
    effectParameters->AddRef();
    return AAX_SUCCESS;
}

// The request is recorded, and the lock is released before the host applies the value at once
// through the effect. This keeps the lock out of the call into the module.
AAX_Result HostInstance::PostSetValueRequest(AAX_CParamID id, double normalised) {
    FromModule request("PostSetValueRequest");
    {
        std::lock_guard lock(requestMutex);
        received.push_back({Request::setValue, id ? id : "", normalised});
    }
    IntoModule call("UpdateParameterNormalizedValue");
    return effectParameters->UpdateParameterNormalizedValue(id, normalised, AAX_eUpdateSource_Unspecified);
}

// Touch and release are only recorded; nothing is forwarded to the effect.
AAX_Result HostInstance::PostTouchRequest(AAX_CParamID id) {
    FromModule call("PostTouchRequest");
    std::lock_guard lock(requestMutex);
    received.push_back({Request::touch, id ? id : "", 0.0});
    return AAX_SUCCESS;
}

AAX_Result HostInstance::PostReleaseRequest(AAX_CParamID id) {
    FromModule call("PostReleaseRequest");
    std::lock_guard lock(requestMutex);
    received.push_back({Request::release, id ? id : "", 0.0});
    return AAX_SUCCESS;
}

// Idles once before the first check, then sleeps 5 ms between rounds. The timeout is checked after
// each idle, so a 100 ms timeout allows about twenty rounds before it answers false.
bool HostInstance::waitForLatency(int32_t samples, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (idle(); reportedLatency.load() != samples; idle()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Gives a copy taken under the lock, so callers can read it while the module keeps posting.
std::vector<HostInstance::Request> HostInstance::requests() const {
    std::lock_guard lock(requestMutex);
    return received;
}

std::vector<int32_t> HostInstance::latencyReports() const {
    std::lock_guard lock(requestMutex);
    return latencies;
}

// The latency last reported is kept, so latency() and waitForLatency still see it after clearing.
void HostInstance::clearRequests() {
    std::lock_guard lock(requestMutex);
    received.clear();
    latencies.clear();
}

} // namespace tallowmere::aaxhost
