/*
 * Implements the RTAS effect process around a Plug core. Set-up makes one control per parameter
 * plus level and reduction meters, control changes go to the core, and the core's host requests
 * become control edits. Audio goes through fixed pointer tables into processInPieces, and the
 * process also serves chunks, latency and the custom editor view. Edits the core raises are queued
 * in pendingEdits. They are delivered only on the host thread recorded in EffectInit and outside a
 * HostCallScope, either at once, at the next token idle or on a resize; a waiting view-size change
 * goes out with them. The real-time and AudioSuite subclasses differ only in their render entry
 * and meters.
 */
#include "adapters/rtas/stovark_process.h"

#include "adapters/rtas/stovark_controls.h"
#include "adapters/rtas/template_custom_ui.h"
#include "core/block_pieces.h"
#include "core/host_call_scope.h"
#include "core/host_change_scope.h"
#include "core/plug.h"
#include "platform/rtas/rtas_host_library.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr int kInputSlots = 16;
constexpr int kOutputSlots = 8;
constexpr char kChunkName[] = "Plugin Chunk";
constexpr char kSubViewDescription[] = "!NoUIView[('NoID')]";
constexpr int32_t kLevelMeterKind = 1;
constexpr int32_t kReductionMeterKind = 2;
constexpr int16_t kViewSizeTokenKind = 38;

// A reading times 2^31 in a signed 32-bit meter value: truncated toward zero, saturating at the
// limits (a full-scale level or an unreduced gain of 1.0 is the top, not a wrapped value).
int32_t meterValue(float reading) {
    // Worked numbers: 0.5 gives 1073741824; 1.0 gives 2147483648, which saturates to INT32_MAX;
    // NaN gives 0.
    const double v = static_cast<double>(reading) * 2147483648.0;
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The kit's own chunk operations, with nothing thrown past them.
template <class Call>
RTAS_Result kitChunkCall(Call call) {
    try {
        // Any exception from the kit call becomes a generic error instead of leaving the process.
        return call();
    } catch (...) {
        return kRTAS_ErrGeneric;
    }
}

} // namespace

CStovarkProcess::CStovarkProcess() {
    moduleHandle = RTAS_ModuleHandle();
    try {
        // The callback is static; the user field set below is how it finds this object again.
        core = new Plug(&CStovarkProcess::hostCallback);
    } catch (...) {
        core = nullptr; // the process answers without an effect
        return;
    }
    AEffect* effect = core->getAeffect();
    effect->user = static_cast<void*>(this);
    // A chunk is registered only when the effect stores its state as chunks, typed by the effect's
    // unique ID.
    if (effect->flags & effFlagsProgramChunks)
        AddChunk(static_cast<RTAS_OSType>(effect->uniqueID), kChunkName);
    core->setLatencyLimit(kMaxLatency);
}

CStovarkProcess::~CStovarkProcess() {
    // The process owns the custom UI; the view is only a pointer into the host's view tree and is
    // not deleted here.
    delete customUI;
    customUI = nullptr;
    view = nullptr;
    if (core) {
        core->close();
        // Leaves the idle timer first thing, so no host request reaches this object afterwards.
        delete core;
        core = nullptr;
    }
}

void CStovarkProcess::WillBeDestroyed() {
    if (!core)
        return;
    // Returns once no tick of the effect runs: none can reach this object afterwards.
    PlugBase::unregisterInstance(core);
    // With user null, hostCallback finds no process and answers 0 to every later request.
    core->getAeffect()->user = nullptr;
}

// ---- Set-up ----

RTAS_Result CStovarkProcess::EffectInit() {
    if (!core)
        return kRTAS_ErrGeneric;
    // Any controls already present mean set-up has run, so a second call changes nothing.
    if (GetNumControls() > 0)
        return kRTAS_NoErr; // the kit initialises once
    // The only thread on which mayCallHost lets queued edits go out.
    hostThread = std::this_thread::get_id();
    // While this scope lives, requests the core raises during set-up are queued, not delivered.
    tallowmere::HostCallScope hostCall;
    try {
        const VstInt32 count = core->getAeffect()->numParams;
        // Controls are added in parameter order, so parameter i becomes control i + 1, as
        // UpdateControlValueInAlgorithm and answerHostRequest assume.
        for (VstInt32 i = 0; i < count; ++i) {
            char name[64] = "";
            core->dispatcher(effGetParamName, i, sizeof name, name, 0.0f);
            if (core->getNumSteps(i) != 0)
                AddControl(new CPBControlDiscrete(i, core, name));
            else
                AddControl(new CPBControl(i, core, name));
        }
        // The host's bypass is the master bypass; the host keeps its state itself.
        SetMasterBypassControl(1);
        // Control 1, parameter 0, is left out of the saved control state.
        if (CPluginControl* bypass = GetControl(1))
            ExcludeFromControlState(bypass->GetID());

        // One level and one reduction meter per channel the process has.
        const int32_t channels = std::min<int32_t>(GetNumChannels(), 2);
        // meterSources is rebuilt in meter order, all level meters then all reduction meters,
        // because writeMeters matches meter m to entry m. A channel reading -1 gets no meter of
        // that kind.
        meterSources.clear();
        char name[32];
        for (int32_t c = 0; c < channels; ++c) {
            if (core->getOutputLevel(c) == -1.0f)
                continue;
            std::snprintf(name, sizeof name, "Meter %d\n", static_cast<int>(c + 1));
            AddMeter(name, kLevelMeterKind, 0);
            meterSources.push_back({true, c});
        }
        for (int32_t c = 0; c < channels; ++c) {
            if (core->getGainReduction(c) == -1.0f)
                continue;
            std::snprintf(name, sizeof name, "GR %d\n", static_cast<int>(c + 1));
            AddMeter(name, kReductionMeterKind, 1);
            meterSources.push_back({false, c});
        }
        // Channel counts are set only when the core allows them to change; sample rate is set
        // before resume.
        if (core->canChangeChannelCount()) {
            core->setNumInputs(GetNumChannels());
            core->setNumOutputs(GetNumChannels());
        }
        core->setSampleRate(static_cast<float>(GetSampleRate()));
        core->resume();
        return kRTAS_NoErr;
    } catch (...) {
        return kRTAS_ErrGeneric;
    }
}

// ---- Controls ----

RTAS_Result CStovarkProcess::UpdateControlValueInAlgorithm(int32_t index) {
    CPluginControl* control = GetControl(index);
    // Control index - 1 is the parameter; the master bypass never reaches the core.
    if (!core || !control || index == GetMasterBypassControl())
        return kRTAS_NoErr;
    try {
        // A value the host set: the effect never reports it back as an edit.
        tallowmere::HostChangeScope hostChange;
        core->setParameter(index - 1, normalizedFromControl(control->GetValue()));
        return kRTAS_NoErr;
    } catch (...) {
        return kRTAS_ErrGeneric;
    }
}

RTAS_Result CStovarkProcess::SetControlValue(int32_t index, int32_t value) {
    try {
        return CEffectProcess::SetControlValue(index, value);
    } catch (...) {
        return kRTAS_ErrGeneric;
    }
}

RTAS_Result CStovarkProcess::HostSetControlValue(int32_t index, int32_t value) {
    // Edits the core raises while the host sets a value are queued and delivered later.
    tallowmere::HostCallScope hostCall;
    try {
        return CEffectProcess::HostSetControlValue(index, value);
    } catch (...) {
        return kRTAS_ErrGeneric;
    }
}

RTAS_Result CStovarkProcess::GetControlValue(int32_t index, int32_t* value) {
    return CEffectProcess::GetControlValue(index, value);
}

RTAS_Result CStovarkProcess::GetControlDefaultValue(int32_t index, int32_t* value) {
    return CEffectProcess::GetControlDefaultValue(index, value);
}

int16_t CStovarkProcess::setControlValue(int32_t index, int32_t value) { return SetControlValue(index, value); }
int16_t CStovarkProcess::getControlValue(int32_t index, int32_t* value) { return GetControlValue(index, value); }
int16_t CStovarkProcess::getControlDefaultValue(int32_t index, int32_t* value) {
    return GetControlDefaultValue(index, value);
}
void CStovarkProcess::touchControl(int32_t index) { TouchControl(index); }
void CStovarkProcess::releaseControl(int32_t index) { ReleaseControl(index); }

VstIntPtr CStovarkProcess::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                        float opt) {
    // Null before the constructor sets user and after WillBeDestroyed clears it; then the request
    // is answered 0.
    auto* self = effect ? static_cast<CStovarkProcess*>(effect->user.load()) : nullptr;
    if (!self)
        return 0;
    try {
        return self->answerHostRequest(opcode, index, opt);
    } catch (...) {
        return 0;
    }
}

VstIntPtr CStovarkProcess::answerHostRequest(VstInt32 opcode, VstInt32 index, float opt) {
    if (opcode == audioMasterUpdateDisplay) {
        // The effect changed many values itself (a compare row the host chose): the controls show
        // them, without a change of the host's own. The master bypass stays the host's.
        for (int32_t k = 1; k <= GetNumControls(); ++k) {
            // Each control except the master bypass takes the core's current value; control k
            // reads parameter k - 1.
            if (k != GetMasterBypassControl())
                GetControl(k)->SetValue(controlFromNormalized(core->getParameter(k - 1)));
        }
        return 0;
    }
    if (opcode != audioMasterBeginEdit && opcode != audioMasterEndEdit && opcode != audioMasterAutomate)
        return 0;
    // Editor-only tags travel through the effect as parameter numbers too: they name no control.
    const int32_t control = index + 1;
    // Negative indices and indices with no control are ignored.
    if (index < 0 || !GetControl(control))
        return 0;
    // Only automate carries a value, converted from normalised: opt 0.5 gives control value 0.
    // Begin and end edits carry 0.
    sendEdit({opcode, control, opcode == audioMasterAutomate ? controlFromNormalized(opt) : 0});
    return 0;
}

bool CStovarkProcess::mayCallHost() const {
    // False on any other thread, before EffectInit has recorded one, or inside a host call.
    return hostThread.load() == std::this_thread::get_id() && !tallowmere::inHostCall();
}

void CStovarkProcess::sendEdit(PendingEdit edit) {
    // Always queued first, so edits keep their order even when delivered at once.
    pendingEdits.push(edit);
    if (mayCallHost())
        deliverPending();
}

void CStovarkProcess::deliverPending() {
    // takeAll empties the queue and delivers in arrival order; values go through SetControlValue,
    // not HostSetControlValue.
    for (const PendingEdit& edit : pendingEdits.takeAll()) {
        if (edit.opcode == audioMasterBeginEdit)
            touchControl(edit.control);
        else if (edit.opcode == audioMasterEndEdit)
            releaseControl(edit.control);
        else
            setControlValue(edit.control, edit.value);
    }
    // The exchange clears the flag, so one waiting resize sends exactly one token.
    if (viewSizeWaiting.exchange(false))
        sendViewSizeToken();
}

RTAS_Result CStovarkProcess::GetValueInfo(int32_t index, int32_t value, int32_t selector, int32_t* answer) {
    // Only selector 1 is answered, and only for a control whose parameter gives value info.
    if (selector != 1 || !answer || !core || !GetControl(index) || !core->providesValueInfo(index - 1))
        return kRTAS_ErrUnsupported;
    *answer = value >= 0 ? 1 : 0;
    return kRTAS_NoErr;
}

// ---- Latency ----

RTAS_Result CStovarkProcess::GetDelaySamplesLong(int32_t* samples) {
    if (!samples)
        return kRTAS_ErrGeneric;
    *samples = 0;
    // Bypassed, the outputs are the inputs.
    if (!core || isBypassedNow())
        return kRTAS_NoErr;
    try {
        *samples = std::clamp<int32_t>(core->getLatencyNow(), 0, kMaxLatency);
        return kRTAS_NoErr;
    } catch (...) {
        return kRTAS_ErrGeneric;
    }
}

// ---- Render ----

void CStovarkProcess::processInPieces(float** inputs, float** outputs, int32_t frames) {
    ::processInPieces(inputs, kInputSlots, outputs, kOutputSlots, frames, core->getBlockSize(),
                      [this](float** in, float** out, int32_t count) { core->processReplacing(in, out, count); });
}

void CStovarkProcess::writeMeters(int32_t* values, uint8_t* clips, int32_t count, bool live) {
    if (!values || !clips || !core)
        return;
    // The clip flag is read once per pass and covers the whole effect, not one channel.
    const bool clipped = live && core->getClipFlag();
    // Only the first n entries are written; slots beyond the meters the process made are left as
    // the host gave them.
    const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(meterSources.size()));
    for (int32_t m = 0; m < n; ++m) {
        const MeterSource& source = meterSources[static_cast<std::size_t>(m)];
        values[m] = 0;
        clips[m] = 0;
        // Not live (AudioSuite), every meter stays 0 with no clip.
        if (!live)
            continue;
        const float reading =
            source.level ? core->getOutputLevel(source.channel) : core->getGainReduction(source.channel);
        // A reading of -1 leaves the meter at 0.
        if (reading != -1.0f)
            values[m] = meterValue(reading);
        // A clip shows on every level meter as value -1 with clip set; reduction meters are
        // unaffected.
        if (source.level && clipped) {
            values[m] = -1;
            clips[m] = 1;
        }
    }
}

RTAS_Result CStovarkProcessRTAS::RenderAudio(float** inputs, float** outputs, int32_t frames) {
    Plug* effect = getCore();
    // Zero frames is accepted and passed on; only negative counts fail.
    if (!effect || !inputs || !outputs || frames < 0)
        return kRTAS_ErrGeneric;
    const int32_t n = std::min<int32_t>(GetNumChannels(), 2);
    float* coreInputs[kInputSlots] = {};
    float* coreOutputs[kOutputSlots] = {};
    for (int32_t c = 0; c < n; ++c) {
        coreInputs[c] = inputs[c];
        coreOutputs[c] = outputs[c];
        if (!inputs[c] || !outputs[c])
            return kRTAS_ErrGeneric;
    }
    if (IsSideChainConnected()) {
        // One key serves every side-chain channel of the effect.
        float* key = inputs[GetSideChainInputIndex()];
        coreInputs[n] = key;
        if (n == 2)
            coreInputs[3] = key;
    }
    // Bypassed, each output is copied from its input unless it is the same buffer, and the core
    // does not run.
    if (IsBypassed()) {
        for (int32_t c = 0; c < n; ++c) {
            if (outputs[c] != inputs[c])
                std::memmove(outputs[c], inputs[c], static_cast<std::size_t>(frames) * sizeof(float));
        }
        return kRTAS_NoErr;
    }
    try {
        processInPieces(coreInputs, coreOutputs, frames);
        return kRTAS_NoErr;
    } catch (...) {
        return kRTAS_ErrGeneric;
    }
}

void CStovarkProcessRTAS::getMeters(int32_t* values, uint8_t* clips, int32_t count) {
    if (Plug* effect = getCore())
        clipIndicator.store(effect->getClipFlag() ? 1 : 0, std::memory_order_relaxed);
    writeMeters(values, clips, count, true);
}

void CStovarkProcessRTAS::setClipIndicator(uint8_t clipped) {
    // The kit's indicator is set first, then the core's flag follows it.
    CEffectProcessRTAS::setClipIndicator(clipped);
    if (Plug* effect = getCore())
        effect->setClipFlag(clipped != 0);
}

void CStovarkProcessRTAS::resetClipIndicator() {
    try {
        // The effect's clip flag is sticky: it is cleared with the host's indicator, first, so
        // that meters read in between cannot copy the old flag back into the cleared indicator.
        if (Plug* effect = getCore())
            effect->setClipFlag(false);
        CEffectProcessRTAS::resetClipIndicator();
    } catch (...) {
    }
}

int32_t CStovarkProcessAS::ProcessAudio() {
    Plug* effect = getCore();
    Connection* first = GetInputConnection(0);
    if (!effect || !first || !GetOutputConnection(0))
        return 0;
    const int32_t n = std::min<int32_t>(GetNumChannels(), 2);
    float* coreInputs[kInputSlots] = {};
    float* coreOutputs[kOutputSlots] = {};
    // An output connection's count is the room its buffer has: the pass never writes past it.
    int32_t frames = first->count;
    for (int32_t c = 0; c < n; ++c) {
        Connection* in = GetInputConnection(c);
        Connection* out = GetOutputConnection(c);
        if (!in || !out)
            return 0;
        coreInputs[c] = in->buffer;
        coreOutputs[c] = out->buffer;
        frames = std::min({frames, in->count, out->count});
    }
    if (frames <= 0)
        return 0;
    try {
        processInPieces(coreInputs, coreOutputs, frames);
    } catch (...) {
        return 0;
    }
    // After the pass every input connection is left with 0 frames and every output with frames,
    // across all kMaxConnections slots, not only the channels used.
    for (int32_t c = 0; c < kMaxConnections; ++c) {
        if (Connection* in = GetInputConnection(c))
            in->count = 0;
        if (Connection* out = GetOutputConnection(c))
            out->count = frames;
    }
    return frames;
}

void CStovarkProcessAS::getMeters(int32_t* values, uint8_t* clips, int32_t count) {
    // AudioSuite meters always read 0 with no clip.
    writeMeters(values, clips, count, false);
}

RTAS_Result CStovarkProcessAS::onTypeNotification(uint8_t flag) {
    Plug* effect = getCore();
    if (!effect)
        return kRTAS_NoErr;
    try {
        // Any type notification, whatever its flag, resumes the core.
        effect->resume();
        return kRTAS_NoErr;
    } catch (...) {
        return kRTAS_ErrGeneric;
    }
}

// ---- Chunks ----

RTAS_Result CStovarkProcess::GetChunkSize(RTAS_OSType id, uint32_t* size) {
    // Other chunk IDs, or no core, go to the kit's own chunk handling.
    if (!core || id != kCoreChunkID)
        return kitChunkCall([&] { return CEffectProcess::GetChunkSize(id, size); });
    if (!size)
        return kRTAS_ErrGeneric;
    *size = 0;
    try {
        const std::optional<std::size_t> bytes = chunkHandover.measure(*core);
        if (!bytes)
            return kRTAS_ErrGeneric;
        *size = static_cast<uint32_t>(*bytes + kRTAS_ChunkHeaderSize);
        return kRTAS_NoErr;
    } catch (...) {
        return kRTAS_ErrGeneric;
    }
}

RTAS_Result CStovarkProcess::GetChunk(RTAS_OSType id, SFicPlugInChunk* record, uint32_t capacity) {
    if (!core || id != kCoreChunkID)
        return kitChunkCall([&] { return CEffectProcess::GetChunk(id, record, capacity); });
    // The capacity must at least hold the header.
    if (!record || capacity < kRTAS_ChunkHeaderSize)
        return kRTAS_ErrBadChunk;
    try {
        // The state of now, in exactly the bytes GetChunkSize answered.
        auto* data = reinterpret_cast<unsigned char*>(record) + kRTAS_ChunkHeaderSize;
        // The data goes after the header, into the capacity less the header.
        const std::optional<std::size_t> written = chunkHandover.write(*core, data, capacity - kRTAS_ChunkHeaderSize);
        if (!written)
            return kRTAS_ErrBadChunk;
        FillChunkHeader(*record, id);
        // fSize counts the header as well as the bytes written.
        record->fSize = static_cast<int32_t>(*written + kRTAS_ChunkHeaderSize);
        return kRTAS_NoErr;
    } catch (...) {
        return kRTAS_ErrGeneric;
    }
}

RTAS_Result CStovarkProcess::SetChunk(RTAS_OSType id, const SFicPlugInChunk* record, uint32_t recordBytes) {
    // The scope covers both branches, so edits raised while the kit or the core loads are queued.
    tallowmere::HostCallScope hostCall;
    if (!core || id != kCoreChunkID)
        return kitChunkCall([&] { return CEffectProcess::SetChunk(id, record, recordBytes); });
    // The size field must count exactly the bytes handed over before anything is read.
    if (!IsWholeRecord(record, recordBytes))
        return kRTAS_ErrBadChunk;
    try {
        tallowmere::HostChangeScope hostChange;
        // The byte count passed excludes the header. On success every control, master bypass
        // included, is refreshed from the core, unlike the audioMasterUpdateDisplay path.
        if (!core->loadChunk(reinterpret_cast<const unsigned char*>(record) + kRTAS_ChunkHeaderSize,
                             recordBytes - kRTAS_ChunkHeaderSize, false))
            return kRTAS_ErrBadChunk;
        // The host's controls show the restored values.
        for (int32_t k = 1; k <= GetNumControls(); ++k)
            GetControl(k)->SetValue(controlFromNormalized(core->getParameter(k - 1)));
        return kRTAS_NoErr;
    } catch (...) {
        return kRTAS_ErrGeneric;
    }
}

// ---- Views ----

void CStovarkProcess::makeCustomUI() {
    // Made once, on first need, through createCustomUI.
    if (!customUI)
        customUI = createCustomUI(this);
}

RTAS_Result CStovarkProcess::DoTokenIdle() {
    try {
        // Queued edits and a waiting view-size token go out first, then the UI gets its idle.
        if (mayCallHost())
            deliverPending();
        if (customUI)
            customUI->idle();
        return kRTAS_NoErr;
    } catch (...) {
        return kRTAS_ErrGeneric;
    }
}

// The interface's idle goes through the kit's TokenIdle.
void CStovarkProcess::doTokenIdle() { TokenIdle(); }

RTAS_Result CStovarkProcess::GetViewRect(RTAS_Rect* rect) {
    try {
        makeCustomUI();
        // The rect is read fresh from the UI each time; on failure the caller still receives the
        // last known viewRect.
        customUI->getRect(&viewRect.left, &viewRect.top, &viewRect.right, &viewRect.bottom);
        if (rect)
            *rect = viewRect;
        return kRTAS_NoErr;
    } catch (...) {
        if (rect)
            *rect = viewRect;
        return kRTAS_ErrGeneric;
    }
}

CPlugInView* CStovarkProcess::CreatePlugInView() {
    std::unique_ptr<CNoResourceView> root;
    try {
        // The size is read only when the UI is new; otherwise the stored viewRect is used.
        if (!customUI) {
            makeCustomUI();
            customUI->getRect(&viewRect.left, &viewRect.top, &viewRect.right, &viewRect.bottom);
        }
        root = std::make_unique<CNoResourceView>();
        RTAS_Rect bounds;
        // Only right and bottom come from viewRect; left and top keep RTAS_Rect's initial values.
        bounds.right = viewRect.right;
        bounds.bottom = viewRect.bottom;
        root->SetBounds(bounds);
        // The sub-view is made from its description through the "NoUIView" kind the group
        // registered; only a CStovarkView is given the UI.
        view = root->AddView(kSubViewDescription, 0, 0, viewRect.right, viewRect.bottom);
        if (auto* own = dynamic_cast<CStovarkView*>(view))
            own->setCustomUI(customUI);
        // Ownership of the root passes to the caller; view stays a pointer into it.
        return root.release();
    } catch (...) {
        // On failure everything is undone, the custom UI included, so the next call starts from
        // nothing.
        view = nullptr;
        root.reset();
        delete customUI;
        customUI = nullptr;
        return nullptr;
    }
}

RTAS_Result CStovarkProcess::SetViewPort(void* port) {
    // Opening may resize the view, closing ends a gesture the user still holds: the host hears
    // of both at its next token idle.
    tallowmere::HostCallScope hostCall;
    try {
        viewPort = port;
        CEffectProcess::SetViewPort(port);
        // A null port closes the UI and sets the view's state to 0; the UI object is kept for the
        // next port.
        if (!port) {
            if (customUI)
                customUI->close();
            if (view)
                view->SetState(0);
            return kRTAS_NoErr;
        }
        if (!customUI)
            return kRTAS_NoErr;
        int16_t vertical = 0;
        int16_t horizontal = 0;
        RTAS_PortOrigin(port, &vertical, &horizontal);
        // A port scrolled up and left shows the editor from its top.
        const int32_t y = vertical <= 0 && horizontal <= 0 ? -vertical : 0;
        customUI->open(RTAS_PortNativeWindow(port), y);
        if (view)
            view->SetState(1);
        // The whole editor rect is drawn once the UI is open.
        customUI->draw(viewRect.left, viewRect.top, viewRect.right, viewRect.bottom);
        return kRTAS_NoErr;
    } catch (...) {
        return kRTAS_ErrGeneric;
    }
}

void CStovarkProcess::resizeView() {
    // Through its argument GetViewRect refreshes viewRect, which both views then take as their
    // bounds.
    GetViewRect(&viewRect);
    if (view)
        view->SetBounds(viewRect);
    if (CPlugInView* own = GetOwnView())
        own->SetBounds(viewRect);
    // The token waits for deliverPending; off the host thread or inside a host call it goes out at
    // the next DoTokenIdle.
    viewSizeWaiting = true;
    if (mayCallHost())
        deliverPending();
}

void CStovarkProcess::sendViewSizeToken() {
    // Built fresh on every send, with the host reference in both reference fields and kind 38,
    // then dispatched at once.
    RTAS_ViewSizeToken token{};
    token.hostReference = GetHostReference();
    token.selector = RTAS_FourCC("SETV");
    token.operation = RTAS_FourCC("WNRS");
    token.maker = RTAS_FourCC("DGDN");
    token.target = RTAS_FourCC("Proc");
    token.hostReferenceAgain = GetHostReference();
    token.kind = kViewSizeTokenKind;
    RTAS_DispatchToken(&token);
}

RTAS_Result CStovarkProcess::UpdateControlGraphic(int32_t index, int32_t value) {
    return customUI ? static_cast<RTAS_Result>(customUI->updateControlGraphic(index, value)) : kRTAS_NoErr;
}

RTAS_Result CStovarkProcess::SetControlHighlightInfo(int32_t index, int16_t on, int16_t colour) {
    try {
        if (customUI)
            customUI->setControlHighlight(index, on, colour);
    } catch (...) {
    }
    return kRTAS_NoErr;
}

RTAS_Result CStovarkProcess::GetControlIndexFromPoint(int32_t point, int32_t* index) {
    if (!index)
        return kRTAS_ErrGeneric;
    *index = 0;
    try {
        if (customUI) {
            // The point packs x in the high 16 bits and y in the low 16, both signed: 0x0010FFFE
            // gives x 16, y -2. Without a UI, or on failure, the index is 0.
            const auto x = static_cast<int16_t>(static_cast<uint32_t>(point) >> 16);
            const auto y = static_cast<int16_t>(static_cast<uint32_t>(point) & 0xFFFF);
            customUI->getControlIndexFromPoint(x, y, index);
        }
    } catch (...) {
        *index = 0;
    }
    return kRTAS_NoErr;
}

// ---- ITemplateProcess ----

void CStovarkProcess::setCustomUI(ITemplateCustomUI* ui) {
    // Passing the current UI keeps it; any other pointer deletes the old UI, and the process owns
    // the new one.
    if (ui != customUI)
        delete customUI;
    customUI = ui;
}

int16_t CStovarkProcess::beginResourceAccess() { return BeginResourceAccess(); }
void CStovarkProcess::endResourceAccess(int16_t previous) { EndResourceAccess(previous); }

// Null when the process has no core.
AEffEditor* CStovarkProcess::getEditor() { return core ? core->getEditor() : nullptr; }
