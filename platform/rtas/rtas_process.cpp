/*
 * Implements the process classes: the 1-based control list, meter records, the chunk registry, the
 * control-state chunk, the host connection, and the state specific to real-time and AudioSuite
 * processes. A control change updates the control, tells the host only when the process made the
 * change, then calls UpdateControlValueInAlgorithm. controlState writes the control-state chunk
 * data and applyControlState reads it. GetChunkSize, GetChunk and SetChunk wrap that data in a
 * record after a kRTAS_ChunkHeaderSize header. A clip-indicator reset reaches the host later, at
 * TokenIdle, through an atomic flag.
 */
#include "platform/rtas/rtas_process.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Written as the first word of the control-state data; applyControlState refuses data with any
// other value.
constexpr uint32_t kControlStateVersion = 1;

// Little-endian, low byte first: 0x01020304 is written as 04 03 02 01, whatever the machine's byte
// order.
void putWord(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

uint32_t getWord(const unsigned char* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

} // namespace

// ---- Controls ----

void CDSPProcess::AddControl(CPluginControl* control) {
    if (control)
        controls.emplace_back(control);
}

CPluginControl* CDSPProcess::GetControl(int32_t index) const {
    // Index 1 maps to controls[0]; index 0 and any index above the count give null.
    return index >= 1 && index <= GetNumControls() ? controls[static_cast<std::size_t>(index - 1)].get() : nullptr;
}

RTAS_Result CDSPProcess::SetControlValue(int32_t index, int32_t value) {
    CPluginControl* control = GetControl(index);
    if (!control)
        return kRTAS_ErrNoSuchItem;
    control->SetValue(value);
    // host() is null when the environment has no host, and then only the algorithm is told.
    if (IProcessHost* h = host())
        h->ControlValueChanged(static_cast<CEffectProcess&>(*this), index, value);
    // The value is already stored even when the algorithm reports an error.
    return UpdateControlValueInAlgorithm(index);
}

// No host notification here, because the host made this change.
RTAS_Result CDSPProcess::HostSetControlValue(int32_t index, int32_t value) {
    CPluginControl* control = GetControl(index);
    if (!control)
        return kRTAS_ErrNoSuchItem;
    control->SetValue(value);
    return UpdateControlValueInAlgorithm(index);
}

RTAS_Result CDSPProcess::GetControlValue(int32_t index, int32_t* value) {
    CPluginControl* control = GetControl(index);
    if (!control || !value)
        return kRTAS_ErrNoSuchItem;
    *value = control->GetValue();
    return kRTAS_NoErr;
}

RTAS_Result CDSPProcess::GetControlDefaultValue(int32_t index, int32_t* value) {
    CPluginControl* control = GetControl(index);
    if (!control || !value)
        return kRTAS_ErrNoSuchItem;
    *value = control->GetDefaultValue();
    return kRTAS_NoErr;
}

void CDSPProcess::TouchControl(int32_t index) {
    // The notification is dropped when there is no host or no control at that index.
    if (IProcessHost* h = host(); h && GetControl(index))
        h->ControlTouched(static_cast<CEffectProcess&>(*this), index);
}

void CDSPProcess::ReleaseControl(int32_t index) {
    if (IProcessHost* h = host(); h && GetControl(index))
        h->ControlReleased(static_cast<CEffectProcess&>(*this), index);
}

// ---- Meters ----

void CDSPProcess::AddMeter(const char* name, int32_t kind, int32_t flag) {
    MeterRecord record{};
    // snprintf cuts the name to 31 characters plus the terminator; a null name becomes empty.
    std::snprintf(record.name, sizeof record.name, "%s", name ? name : "");
    record.kind = kind;
    record.flag = flag;
    meters.push_back(record);
}

const CDSPProcess::MeterRecord* CDSPProcess::GetMeter(int32_t index) const {
    return index >= 0 && index < GetNumMeters() ? &meters[static_cast<std::size_t>(index)] : nullptr;
}

// ---- Chunks ----

void CDSPProcess::AddChunk(RTAS_OSType id, const char* name) {
    Chunk chunk{};
    chunk.id = id;
    std::snprintf(chunk.name, sizeof chunk.name, "%s", name ? name : "");
    chunks.push_back(chunk);
}

RTAS_OSType CDSPProcess::GetChunkID(int32_t index) const {
    // Index 0 is reserved for the control-state chunk, so registered chunk k sits at index k+1.
    // With two registered chunks the count is 3 and indices 1 and 2 are valid; any other index
    // gives 0.
    if (index == 0)
        return kRTAS_ControlsChunkID;
    return index >= 1 && index < GetNumChunks() ? chunks[static_cast<std::size_t>(index - 1)].id : 0;
}

void CDSPProcess::FillChunkHeader(SFicPlugInChunk& header, RTAS_OSType id) const {
    header.fVersion = 1;
    header.fManufacturerID = 0;
    header.fProductID = 0;
    header.fPlugInID = 0;
    header.fChunkID = id;
    std::memset(header.fName, 0, sizeof header.fName);
    const char* name = id == kRTAS_ControlsChunkID ? "Controls" : "";
    // The last registered chunk with this identifier supplies the name, even over the "Controls"
    // default.
    for (const Chunk& c : chunks) {
        if (c.id == id)
            name = c.name;
    }
    std::snprintf(header.fName, sizeof header.fName, "%s", name);
}

bool CDSPProcess::IsWholeRecord(const SFicPlugInChunk* record, uint32_t recordBytes) {
    if (!record || recordBytes < kRTAS_ChunkHeaderSize)
        return false;
    int32_t declared = 0;
    std::memcpy(&declared, &record->fSize, sizeof declared);
    // The size field must be at least a header and must equal the bytes handed over. For example,
    // 80 bytes with fSize 72 are refused.
    return declared >= static_cast<int32_t>(kRTAS_ChunkHeaderSize) && static_cast<uint32_t>(declared) == recordBytes;
}

std::vector<unsigned char> CDSPProcess::controlState() const {
    std::vector<unsigned char> out;
    putWord(out, kControlStateVersion);
    std::vector<const CPluginControl*> saved;
    // Excluded identifiers are skipped, so the count covers only saved controls. Three controls
    // with one excluded give 8 + 2 × 8 = 24 bytes.
    for (const auto& c : controls) {
        if (std::find(excluded.begin(), excluded.end(), c->GetID()) == excluded.end())
            saved.push_back(c.get());
    }
    putWord(out, static_cast<uint32_t>(saved.size()));
    for (const CPluginControl* c : saved) {
        putWord(out, c->GetID());
        // The cast keeps the bit pattern, and applyControlState casts back, so negative values
        // round-trip.
        putWord(out, static_cast<uint32_t>(c->GetValue()));
    }
    return out;
}

bool CDSPProcess::applyControlState(const unsigned char* data, std::size_t size) {
    if (size < 8 || getWord(data) != kControlStateVersion)
        return false;
    const uint32_t count = getWord(data + 4);
    // The first test bounds count, so 8 * count cannot exceed the data. The second demands an
    // exact length with no trailing bytes: 24 bytes need a count of 2.
    if (count > (size - 8) / 8 || size != 8 + 8 * static_cast<std::size_t>(count))
        return false;
    // Every identifier must name a control before any value is applied.
    std::vector<std::pair<int32_t, int32_t>> values;
    for (uint32_t i = 0; i < count; ++i) {
        const RTAS_OSType id = getWord(data + 8 + 8 * i);
        const auto value = static_cast<int32_t>(getWord(data + 12 + 8 * i));
        int32_t index = 0;
        // Searches every control, so with duplicate identifiers the last one matches.
        for (int32_t k = 1; k <= GetNumControls(); ++k) {
            if (GetControl(k)->GetID() == id)
                index = k;
        }
        // An unknown identifier refuses the whole chunk before anything has changed.
        if (index == 0)
            return false;
        values.emplace_back(index, value);
    }
    // Second pass: the values are applied without host notification, as host changes are, and the
    // algorithm's results are ignored.
    for (const auto& [index, value] : values) {
        GetControl(index)->SetValue(value);
        UpdateControlValueInAlgorithm(index);
    }
    return true;
}

RTAS_Result CDSPProcess::GetChunkSize(RTAS_OSType id, uint32_t* size) {
    if (!size)
        return kRTAS_ErrGeneric;
    *size = 0;
    // The size is already 0, so a caller that ignores the error reads 0 for an unknown chunk.
    if (id != kRTAS_ControlsChunkID)
        return kRTAS_ErrNoSuchItem;
    *size = static_cast<uint32_t>(kRTAS_ChunkHeaderSize + controlState().size());
    return kRTAS_NoErr;
}

RTAS_Result CDSPProcess::GetChunk(RTAS_OSType id, SFicPlugInChunk* record, uint32_t capacity) {
    if (id != kRTAS_ControlsChunkID)
        return kRTAS_ErrNoSuchItem;
    const std::vector<unsigned char> data = controlState();
    const auto total = static_cast<uint32_t>(kRTAS_ChunkHeaderSize + data.size());
    // A null or too-small record gets kRTAS_ErrBadChunk and nothing is written.
    if (!record || capacity < total)
        return kRTAS_ErrBadChunk;
    FillChunkHeader(*record, id);
    // Set after FillChunkHeader, which leaves fSize alone.
    record->fSize = static_cast<int32_t>(total);
    std::memcpy(reinterpret_cast<unsigned char*>(record) + kRTAS_ChunkHeaderSize, data.data(), data.size());
    return kRTAS_NoErr;
}

RTAS_Result CDSPProcess::SetChunk(RTAS_OSType id, const SFicPlugInChunk* record, uint32_t recordBytes) {
    if (id != kRTAS_ControlsChunkID)
        return kRTAS_ErrNoSuchItem;
    if (!IsWholeRecord(record, recordBytes))
        return kRTAS_ErrBadChunk;
    const auto* data = reinterpret_cast<const unsigned char*>(record) + kRTAS_ChunkHeaderSize;
    // IsWholeRecord guaranteed recordBytes is at least the header, so the subtraction cannot wrap.
    return applyControlState(data, recordBytes - kRTAS_ChunkHeaderSize) ? kRTAS_NoErr : kRTAS_ErrBadChunk;
}

// ---- Host connection ----

RTAS_Result CDSPProcess::Attach(const RTAS_ProcessEnvironment& given) {
    // Stored before EffectInit so that EffectInit can read the sample rate and host. It stays
    // stored even when EffectInit fails.
    environment = given;
    try {
        return EffectInit();
    } catch (const CDAEError& e) {
        return e.GetErrorCode();
    } catch (...) {
        return kRTAS_ErrGeneric;
    }
}

// Returns the count before the increment. EndResourceAccess restores exactly that count, so nested
// pairs unwind in order.
int16_t CDSPProcess::BeginResourceAccess() { return resourceUses++; }

void CDSPProcess::EndResourceAccess(int16_t previous) { resourceUses = previous; }

// ---- CEffectProcess ----

void CEffectProcess::SetStemFormats(RTAS_StemFormat input, RTAS_StemFormat output) {
    // The channel count is the smaller of the two formats, compared as numbers.
    channels = static_cast<int16_t>(std::min(input, output));
}

CPlugInView* CEffectProcess::GetPlugInView() {
    if (!viewMade) {
        // Set before the call, so CreatePlugInView runs at most once, even when it returns null or
        // throws.
        viewMade = true;
        ownView.reset(CreatePlugInView());
    }
    return ownView.get();
}

RTAS_Result CEffectProcess::GetViewRect(RTAS_Rect* rect) {
    if (rect)
        *rect = RTAS_Rect{};
    return kRTAS_NoErr;
}

RTAS_Result CEffectProcess::SetViewPort(void* newPort) {
    port = newPort;
    return kRTAS_NoErr;
}

RTAS_Result CEffectProcess::GetControlIndexFromPoint(int32_t point, int32_t* index) {
    if (index)
        *index = 0;
    return kRTAS_NoErr;
}

// ---- CEffectProcessRTAS ----

RTAS_Result CEffectProcess::GetDelaySamplesLong(int32_t* samples) {
    if (samples)
        *samples = 0;
    return kRTAS_NoErr;
}

void CEffectProcessRTAS::resetClipIndicator() {
    // The indicator clears at once for the audio thread; only the host's notice waits.
    clipIndicator.store(0, std::memory_order_relaxed);
    clipClearingWaiting.store(true);
}

void CEffectProcessRTAS::TokenIdle() {
    // exchange tests and clears the flag in one step, so each reset is announced once even if a
    // reset arrives during TokenIdle. The base TokenIdle then runs DoTokenIdle.
    if (clipClearingWaiting.exchange(false)) {
        if (IProcessHost* h = host())
            h->ClipIndicatorCleared(*this);
    }
    CEffectProcess::TokenIdle();
}

// ---- CEffectProcessAS ----

void CEffectProcessAS::SetInputConnection(int32_t index, float* buffer, int32_t count) {
    // Out-of-range indices are ignored; a null buffer is stored with count 0.
    if (index >= 0 && index < kMaxConnections)
        inputs[index] = Connection{buffer, buffer ? count : 0};
}

void CEffectProcessAS::SetOutputConnection(int32_t index, float* buffer, int32_t count) {
    if (index >= 0 && index < kMaxConnections)
        outputs[index] = Connection{buffer, buffer ? count : 0};
}

CEffectProcessAS::Connection* CEffectProcessAS::GetInputConnection(int32_t index) {
    // A slot whose buffer is null counts as unconnected and gives null.
    return index >= 0 && index < kMaxConnections && inputs[index].buffer ? &inputs[index] : nullptr;
}

CEffectProcessAS::Connection* CEffectProcessAS::GetOutputConnection(int32_t index) {
    return index >= 0 && index < kMaxConnections && outputs[index].buffer ? &outputs[index] : nullptr;
}
