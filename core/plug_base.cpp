/*
 * Implements the effect base declared in core/plug_base.h. Values from the host, the editor or the
 * undo history pass through setParameter and storeValue into the parameter table, the current
 * program and the current compare row, and each change then asks for an engine update and an
 * editor echo. On the audio thread these paths set atomic flags (pendingReports, pendingEchoes,
 * pendingUpdate, pendingValuesChanged) and raise idleWork instead of calling the host or taking
 * this file's locks; idleTick, driven by the process-wide IdleTimer, carries that work out later.
 * A static registry with its own mutex decides when the shared timer starts and stops.
 */
#include "core/plug_base.h"

#include "core/audio_thread_scope.h"
#include "core/host_change_scope.h"
#include "core/pin_properties.h"
#include "core/wheel_hook_flag.h"
#include "platform/os/idle_timer.h"
#include "platform/vst2/aeff_editor.h"
#include "platform/vst2/text_copy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using tallowmere::onAudioThread;
using tallowmere::os::IdleTimer;

namespace {

// Period passed to IdleTimer::start each time a new instance registers.
constexpr int kIdleTimerPeriodMs = 10;

// The live instances of the process (in registration order) and the lock that serialises their
// registration with the starting and stopping of the shared timer.
struct InstanceRegistry {
    // Held across each change of the list together with its addClient/removeClient and start/stop,
    // so the emptiness check in unregisterInstance cannot interleave with a start in
    // registerInstance.
    std::mutex mutex;
    // Each instance appears at most once, because registerInstance checks for it before pushing.
    std::vector<PlugBase*> instances;

    // Made after the timer, so it is destroyed before it.
    InstanceRegistry() { IdleTimer::shared(); }
};

// The language makes initialisation of a function-local static thread-safe, so the first call may
// come from any thread.
InstanceRegistry& instanceRegistry() {
    static InstanceRegistry registry;
    return registry;
}

} // namespace

// The flag sets are sized from params.size(), which works because params is declared before them.
// A negative numRows becomes 0, so rowSlot then rejects every row.
PlugBase::PlugBase(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams, VstInt32 uniqueID,
                   const ParamInfo* paramTable, VstInt32 numRows)
    : AudioEffectX(audioMaster, numPrograms, numParams),
      params(paramTable, numParams),
      rowCount(numRows > 0 ? numRows : 0),
      pendingReports(params.size()),
      pendingEchoes(params.size()) {
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(uniqueID);
    canProcessReplacing();
    canDoubleReplacing();
    // emplace_back on a deque leaves earlier elements where they are, so pointers from programSlot
    // and rowSlot stay valid while the bank is built.
    for (VstInt32 p = 0; p < numPrograms; ++p)
        programs.emplace_back(params);
    for (VstInt32 r = 0; r < rowCount; ++r)
        rows.emplace_back(params);
    // Program 0 is current from the start, so storeValue writes into it before the host picks one.
    // With no programs, programSlot(0) is null and nothing is written.
    curProgram = 0;

    // This host delivers wheel turns to the editor itself; a hook of ours would take them twice.
    char vendor[kVstHostVendorStringSize] = {};
    // The buffer is zero-filled first, so a host that fills nothing leaves an empty string and the
    // comparison fails.
    getHostVendorString(vendor, sizeof vendor);
    if (std::strcmp(vendor, "Steinberg") == 0)
        tallowmere::disableWheelHook();
}

PlugBase::~PlugBase() { unregisterInstance(this); }

// ---- Storage ----

ProgramSlot* PlugBase::programSlot(VstInt32 program) {
    // A negative index or one at or past the size yields null; for example, index 16 with 16
    // programs.
    return program >= 0 && program < static_cast<VstInt32>(programs.size()) ? &programs[program] : nullptr;
}

ProgramSlot* PlugBase::rowSlot(VstInt32 row) { return row >= 0 && row < rowCount ? &rows[row] : nullptr; }

// The table is read back after storing, so the program and the row receive whatever the table
// kept, which is also what getParameter reports.
bool PlugBase::storeValue(VstInt32 index, float normalised) {
    if (!params.setNormalised(index, normalised))
        return false;
    const float stored = params.getNormalised(index);
    if (ProgramSlot* program = programSlot(curProgram))
        program->setValue(index, stored);
    if (ProgramSlot* row = rowSlot(currentRow))
        row->setValue(index, stored);
    return true;
}

// The row number is treated as the selector's real value; for example, row 3 becomes the
// normalised value the table gives for 3.0.
float PlugBase::selectorValueForCurrentRow(VstInt32 selector) {
    return params.realToNormalised(selector, static_cast<float>(currentRow.load()));
}

// ---- Engine update and the hand-over from the audio thread ----

void PlugBase::requestEngineUpdate(bool force) {
    // The bits are OR-ed in, so a forced request followed by an unforced one before the next tick
    // still gives a forced update. wakeIdle comes after the flag, so a tick that sees idleWork
    // also sees pendingUpdate.
    if (onAudioThread()) {
        pendingUpdate.fetch_or(force ? kUpdatePending | kUpdateForced : kUpdatePending);
        wakeIdle();
        updateEngineDeferred(force);
        return;
    }
    // Other threads wait here, so two full updates of this instance never overlap.
    std::lock_guard lock(updateMutex);
    updateEngine(force);
}

void PlugBase::updateEngine(bool force) {}

void PlugBase::updateEngineDeferred(bool force) {}

// The value is read when the report is sent, so a parameter flagged several times on the audio
// thread is reported once, with its latest value.
void PlugBase::reportParameter(VstInt32 index) {
    callHost(audioMasterBeginEdit, index);
    callHost(audioMasterAutomate, index, 0, nullptr, params.getNormalised(index));
    callHost(audioMasterEndEdit, index);
}

// fetch_sub returns the depth before the decrement. Only the call that takes it from 1 to 0
// notifies; an inner end (2 to 1) returns early.
void PlugBase::endUnreportedChange() {
    if (unreportedDepth.fetch_sub(1) != 1)
        return;
    // The host may not be called from here, so request 42 is left for collectIdleWork.
    if (onAudioThread()) {
        pendingValuesChanged = true;
        wakeIdle();
    } else {
        callHost(audioMasterUpdateDisplay);
    }
}

void PlugBase::setAndReport(VstInt32 index, float value) {
    if (tallowmere::inHostChange()) {
        // The host's own change: it hears nothing of it as an edit.
        setParameter(index, value);
        return;
    }
    callHost(audioMasterBeginEdit, index);
    setParameter(index, value);
    // The value is read from the table after setParameter, so the host records what was stored;
    // for the row selector, that is the value snapped to its row.
    callHost(audioMasterAutomate, index, 0, nullptr, params.getNormalised(index));
    callHost(audioMasterEndEdit, index);
}

void PlugBase::echoToEditor(VstInt32 index, float value) {
    if (onAudioThread()) {
        // Editor tags never come from the host's audio thread; only parameters are carried over.
        pendingEchoes.set(index);
        wakeIdle();
        return;
    }
    // Off the audio thread the echo goes straight to an open editor, carrying the value
    // setParameter settled on.
    if (editor)
        editor->setParameter(index, value);
}

void PlugBase::idleTick() {
    if (onAudioThread())
        return;
    // Taken down before the work is collected: whatever is raised meanwhile wakes the next tick.
    if (idleWork.load(std::memory_order_relaxed) && idleWork.exchange(false, std::memory_order_acquire))
        collectIdleWork();
    // timerTick runs on every tick, whether or not work was handed over.
    timerTick();
}

void PlugBase::collectIdleWork() {
    pendingReports.drain([this](std::int32_t index) { reportParameter(index); });
    // exchange(0) takes both bits at once. Pending 3 (pending and forced) asks for a forced
    // update, 1 for an unforced one, and 0 skips the update.
    if (const int pending = pendingUpdate.exchange(0))
        requestEngineUpdate((pending & kUpdateForced) != 0);
    if (pendingValuesChanged.exchange(false))
        callHost(audioMasterUpdateDisplay);
    // Echoes read the current value, so several changes of one parameter between ticks reach the
    // editor once, with the last value.
    pendingEchoes.drain([this](std::int32_t index) {
        if (editor)
            editor->setParameter(index, params.getNormalised(index));
    });
}

// Values are stored directly rather than through setParameter, so the selector cannot switch rows
// and nothing is echoed value by value. Instead, every echo, and every report when report is set,
// is flagged at once.
void PlugBase::applyOnAudioThread(const ProgramSlot& source, bool report) {
    const VstInt32 selector = rowSelector;
    for (VstInt32 i = 0; i < params.size(); ++i)
        storeValue(i, i == selector ? selectorValueForCurrentRow(selector) : source.getValue(i));
    if (report)
        pendingReports.setAll();
    pendingEchoes.setAll();
    wakeIdle();
    requestEngineUpdate(true);
}

// ---- Host entries ----

void PlugBase::resume() {
    wantEvents();
    requestEngineUpdate(true);
}

void PlugBase::setSampleRate(float rate) {
    // Written as a negated test so that NaN, which fails every comparison, is rejected as well.
    if (!(std::isfinite(rate) && rate > 0.0f))
        return;
    AudioEffectX::setSampleRate(rate);
    requestEngineUpdate(false);
}

void PlugBase::process(float** inputs, float** outputs, VstInt32 frames) { processReplacing(inputs, outputs, frames); }

void PlugBase::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
    // A negative count is not passed to the subclass, and its cast to unsigned would otherwise add
    // a huge number to samplesSinceUpdate.
    if (frames < 0)
        return;
    // The scope covers processFloat, so setParameter calls reached from the block take the flag
    // paths.
    tallowmere::AudioThreadScope audioThread;
    processFloat(inputs, outputs, frames);
    samplesSinceUpdate.fetch_add(static_cast<std::uint32_t>(frames), std::memory_order_relaxed);
}

void PlugBase::processDoubleReplacing(double** inputs, double** outputs, VstInt32 frames) {
    if (frames < 0)
        return;
    tallowmere::AudioThreadScope audioThread;
    processDouble(inputs, outputs, frames);
    samplesSinceUpdate.fetch_add(static_cast<std::uint32_t>(frames), std::memory_order_relaxed);
}

void PlugBase::setParameter(VstInt32 index, float value) {
    // NaN and infinities are dropped before anything else, including the row switch.
    if (!std::isfinite(value))
        return;
    const VstInt32 selector = rowSelector;
    // A selector of -1 means none; the index check keeps a -1 index from matching it.
    if (selector >= 0 && index == selector) {
        value = std::clamp(value, 0.0f, 1.0f);
        // The clamped value is converted to a real and truncated toward zero. For example, if the
        // table maps 0.45 to 3.6, the row is 3.
        const auto row = static_cast<VstInt32>(params.normalisedToReal(index, value));
        // selectRow applies the whole row, selector included, so nothing more is stored here. When
        // loading, or when the row is already current, the value falls through and is only
        // snapped.
        if (row != getCurrentRow() && !loading) {
            selectRow(row);
            return;
        }
        // The selector holds the exact value of the row it names, whatever part of the row's
        // range the host sent: a project saved and reopened must find the value it stored.
        value = params.realToNormalised(index, static_cast<float>(row));
    }
    // For an index outside the table, storeValue fails, no update is asked for, and the raw value
    // is echoed. Otherwise the echo carries the stored value.
    if (storeValue(index, value)) {
        requestEngineUpdate(false);
        value = params.getNormalised(index);
    }
    if (!(loading && index == selector))
        echoToEditor(index, value);
}

float PlugBase::getParameter(VstInt32 index) { return params.getNormalised(index); }

bool PlugBase::beginEdit(VstInt32 index) {
    if (onAudioThread())
        return false;
    if (params.contains(index)) {
        std::lock_guard lock(historyMutex);
        // The value before the gesture. endEdit compares the newest entry for the same index
        // against the value at the gesture's end.
        undoStack.push_back({index, params.getNormalised(index)});
    }
    return AudioEffectX::beginEdit(index);
}

bool PlugBase::endEdit(VstInt32 index) {
    if (onAudioThread())
        return false;
    if (params.contains(index)) {
        // A gesture that ends where it began leaves no history.
        std::lock_guard lock(historyMutex);
        // The search runs from the newest end. std::next(newest).base() is the forward iterator to
        // the same element; for example, rbegin() maps to end() - 1.
        auto newest = std::find_if(undoStack.rbegin(), undoStack.rend(),
                                   [index](const UndoEntry& e) { return e.paramIndex == index; });
        if (newest != undoStack.rend() && newest->value == params.getNormalised(index))
            undoStack.erase(std::next(newest).base());
    }
    // Forced even when the gesture left no history.
    requestEngineUpdate(true);
    return AudioEffectX::endEdit(index);
}

void PlugBase::setProgram(VstInt32 program) {
    ProgramSlot* source = programSlot(program);
    if (!source)
        return;
    // curProgram switches before any value is applied, so storeValue writes the applied values
    // back into this same program.
    curProgram = program;
    // A program the host chose is not reported parameter by parameter: one request 42 instead.
    const bool report = !tallowmere::inHostChange();
    // The bracket is opened before the thread test, and each branch closes the bracket it opened.
    if (!report)
        beginUnreportedChange();
    if (onAudioThread()) {
        applyOnAudioThread(*source, report);
        if (!report)
            endUnreportedChange();
        return;
    }
    // While loading, setParameter neither switches rows on the selector nor echoes it.
    loading = true;
    // A program holds the selector value of the row that was current when it was stored; applied
    // as it stands, the host would be told of a row that is not current, and its echo of that
    // value would switch rows and overwrite the program just loaded.
    const VstInt32 selector = rowSelector;
    for (VstInt32 i = 0; i < params.size(); ++i)
        setAndReport(i, i == selector ? selectorValueForCurrentRow(selector) : source->getValue(i));
    requestEngineUpdate(true);
    // Every table value goes to the editor once more. This pass also delivers the selector, whose
    // echo setParameter withheld while loading.
    if (editor) {
        for (VstInt32 i = 0; i < params.size(); ++i)
            editor->setParameter(i, params.getNormalised(i));
    }
    loading = false;
    if (!report)
        endUnreportedChange();
}

void PlugBase::setProgramName(const char* name) { setProgramNameIndexed(name, curProgram); }

void PlugBase::getProgramName(char* name, std::size_t size) {
    if (ProgramSlot* program = programSlot(curProgram))
        program->getName(name, size);
}

void PlugBase::getParameterLabel(VstInt32 index, char* label, std::size_t size) { params.getLabel(index, label, size); }

void PlugBase::getParameterDisplay(VstInt32 index, char* text, std::size_t size) {
    formatCurrentValue(index, text, size);
}

void PlugBase::getParameterName(VstInt32 index, char* text, std::size_t size) { params.getName(index, text, size); }

bool PlugBase::getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text, std::size_t size) {
    ProgramSlot* program = programSlot(index);
    if (!program)
        return false;
    program->getName(text, size);
    return true;
}

bool PlugBase::getInputProperties(VstInt32 index, VstPinProperties* properties) {
    // describeInputPin fills the pin first; only a pin it accepts is adjusted for the host's
    // vendor string.
    if (!describeInputPin(index, cEffect.numInputs, cEffect.numOutputs, properties))
        return false;
    char vendor[kVstHostVendorStringSize] = {};
    getHostVendorString(vendor, sizeof vendor);
    adjustInputPinForHost(*properties, vendor);
    return true;
}

bool PlugBase::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
    return describeOutputPin(index, cEffect.numOutputs, properties);
}

bool PlugBase::getVendorString(char* text, std::size_t size) {
    copyText(text, size, "Brindlex");
    return true;
}

VstIntPtr PlugBase::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    const bool wheel =
        (index == fourCharCode("stCA") || index == fourCharCode("stCa")) && value == fourCharCode("Whee");
    return wheel && editor && editor->onWheel(opt) ? 1 : 0;
}

VstPlugCategory PlugBase::getPlugCategory() { return kPlugCategEffect; }

float PlugBase::getDefaultValue(VstInt32 index) { return params.getDefaultNormalised(index); }

// ---- Operations of this base ----

void PlugBase::setProgramNameIndexed(const char* name, VstInt32 index) {
    if (ProgramSlot* program = programSlot(index))
        program->setName(name);
}

float PlugBase::realToNormalised(VstInt32 index, float real) { return params.realToNormalised(index, real); }

float PlugBase::normalisedToReal(VstInt32 index, float normalised) {
    return params.normalisedToReal(index, normalised);
}

float PlugBase::getParameterReal(VstInt32 index) { return params.getReal(index); }

// An index outside the table leaves text untouched. formatParameterValue is virtual, so a
// subclass's formatting also applies to the current value.
void PlugBase::formatCurrentValue(VstInt32 index, char* text, std::size_t size) {
    if (params.contains(index))
        formatParameterValue(index, params.getNormalised(index), text, size);
}

void PlugBase::formatParameterValue(VstInt32 index, float normalised, char* text, std::size_t size) {
    params.formatValue(index, normalised, text, size);
}

VstInt32 PlugBase::getNumSteps(VstInt32 index) { return params.getNumSteps(index); }

VstInt32 PlugBase::getStepSize(VstInt32 index) { return params.getStepSize(index); }

bool PlugBase::providesValueInfo(VstInt32 index) { return false; }

void PlugBase::selectRow(VstInt32 row) {
    ProgramSlot* source = rowSlot(row);
    if (!source)
        return;
    // currentRow changes first, so each applied value passes through storeValue into this row, and
    // setParameter's selector check sees the row as current.
    currentRow = row;
    // The row's own selector value is whatever was current when it was stored; the selector must
    // read the row it selects, or the host is told of another row and its echo switches back.
    const VstInt32 selector = rowSelector;
    if (params.contains(selector))
        source->setValue(selector, selectorValueForCurrentRow(selector));
    // Without row automation, or for a row the host chose, the host hears one request 42.
    const bool report = automateRowChanges && !tallowmere::inHostChange();
    if (!report)
        beginUnreportedChange();
    if (onAudioThread()) {
        applyOnAudioThread(*source, report);
        if (!report)
            endUnreportedChange();
        return;
    }
    loading = true;
    // With report off, values go through setParameter alone and are not reported one by one.
    // loading keeps the selector from re-entering selectRow.
    for (VstInt32 i = 0; i < params.size(); ++i) {
        if (report)
            setAndReport(i, source->getValue(i));
        else
            setParameter(i, source->getValue(i));
    }
    requestEngineUpdate(true);
    // The editor gets the row's values, including the selector value set for the current row
    // above.
    if (editor) {
        for (VstInt32 i = 0; i < params.size(); ++i)
            editor->setParameter(i, source->getValue(i));
    }
    loading = false;
    if (!report)
        endUnreportedChange();
}

// Copies the table rather than the current row, so row r takes whatever is in effect now, even
// when another row is current.
void PlugBase::storeRow(VstInt32 row) {
    if (ProgramSlot* target = rowSlot(row)) {
        for (VstInt32 i = 0; i < params.size(); ++i)
            target->setValue(i, params.getNormalised(i));
    }
}

VstInt32 PlugBase::getCurrentRow() { return currentRow; }

void PlugBase::setCurrentProgramIndex(VstInt32 index) {
    if (programSlot(index))
        curProgram = index;
}

// -1 clears the selector. An index outside the table leaves the previous selector in place.
void PlugBase::setRowSelectorParameter(VstInt32 index) {
    if (index == -1 || params.contains(index))
        rowSelector = index;
}

void PlugBase::timerTick() {}

void PlugBase::replayHistory(std::vector<UndoEntry>& from, std::vector<UndoEntry>& to) {
    if (onAudioThread())
        return;
    // setAndReport calls the host directly rather than beginEdit, so a replay adds no undo entry
    // of its own.
    UndoEntry entry;
    {
        std::lock_guard lock(historyMutex);
        // An empty stack returns with nothing moved and the host not called.
        if (from.empty())
            return;
        entry = from.back();
        from.pop_back();
        // The opposite stack receives the value from before the replay. For example, undoing a
        // gesture from 0.2 to 0.7 pushes 0.7 onto redo and sets 0.2, and redo then restores 0.7.
        to.push_back({entry.paramIndex, params.getNormalised(entry.paramIndex)});
    }
    // The host is called outside the lock: it may answer with edits of its own.
    setAndReport(entry.paramIndex, entry.value);
}

void PlugBase::undo() { replayHistory(undoStack, redoStack); }

void PlugBase::redo() { replayHistory(redoStack, undoStack); }

bool PlugBase::canUndo() {
    std::lock_guard lock(historyMutex);
    return !undoStack.empty();
}

bool PlugBase::canRedo() {
    std::lock_guard lock(historyMutex);
    return !redoStack.empty();
}

void PlugBase::clearUndoHistory() {
    std::lock_guard lock(historyMutex);
    undoStack.clear();
    redoStack.clear();
}

float PlugBase::getOutputLevel(VstInt32 channel) { return -1.0f; }

float PlugBase::getGainReduction(VstInt32 channel) { return -1.0f; }

bool PlugBase::getClipFlag() { return false; }

void PlugBase::setClipFlag(bool clipped) {}

bool PlugBase::canChangeChannelCount() { return false; }

void PlugBase::setAuxParameterIndex(VstInt32 index) { auxParamIndex = index; }

// ---- The shared idle timer ----

void PlugBase::idleTimerProc(void* context) { static_cast<PlugBase*>(context)->idleTick(); }

void PlugBase::registerInstance(PlugBase* plug) {
    if (!plug)
        return;
    InstanceRegistry& registry = instanceRegistry();
    std::lock_guard lock(registry.mutex);
    // A duplicate returns before addClient, so an instance never holds two timer clients.
    if (std::find(registry.instances.begin(), registry.instances.end(), plug) != registry.instances.end())
        return;
    registry.instances.push_back(plug);
    IdleTimer& timer = IdleTimer::shared();
    timer.addClient(&PlugBase::idleTimerProc, plug);
    timer.start(kIdleTimerPeriodMs);
}

void PlugBase::unregisterInstance(PlugBase* plug) {
    InstanceRegistry& registry = instanceRegistry();
    std::lock_guard lock(registry.mutex);
    // A null or unregistered pointer is not found. The base destructor's call after a subclass
    // already unregistered therefore does nothing.
    auto it = std::find(registry.instances.begin(), registry.instances.end(), plug);
    if (it == registry.instances.end())
        return;
    registry.instances.erase(it);
    IdleTimer& timer = IdleTimer::shared();
    // Returns once no tick of this instance runs; none starts afterwards.
    timer.removeClient(&PlugBase::idleTimerProc, plug);
    // Other users of the shared timer keep it running.
    if (registry.instances.empty() && timer.clientCount() == 0)
        timer.stop();
}

// Read under the lock, but the count may change as soon as it is returned.
std::size_t PlugBase::registeredInstanceCount() {
    InstanceRegistry& registry = instanceRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.instances.size();
}
