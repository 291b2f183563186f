#pragma once
// The reusable effect base: everything an effect of ours needs that does not depend on its sound.
// It owns the instance parameter table, a bank of programs, the compare rows switched by one
// parameter, the undo/redo history of edit gestures, the notifications it sends its host, the
// process entries that forward blocks to the subclass, and the one idle timer that all
// instances of the process share.
//
// Edits reported to the host. Requests 43, 0, 44 (begin, value, end of a gesture) go out only for
// changes a user makes in the editor: its controls (setParameterAutomated between beginEdit and
// endEdit) and its commands (a program, a compare row, undo, redo). Values the host set, and
// states, reach the host as one request 42 (read every value again) instead: see
// core/host_change_scope.h.
//
// Threads. Hosts call in from their UI thread, the editor from its own, the idle timer ticks on
// a thread of its own (POSIX), and a VST3 host's parameter changes arrive on the audio thread
// before each block. Values (table, programs, rows, indexes) are atomics, so any thread may read
// or write them. On the audio thread (see core/audio_thread_scope.h) nothing locks, allocates or
// calls the host: values change at once, while host notifications, editor echoes and the engine
// update are raised as flags and carried out by the next idle tick. Everywhere else the host is
// told at once and the engine update runs at once, serialised by a lock of this instance.
#include "core/atomic_flag_set.h"
#include "core/au_wrappable_interface.h"
#include "core/param_table.h"
#include "core/program_slot.h"
#include "core/undo_entry.h"
#include "platform/vst2/audio_effect_x.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class PlugBase : public AudioEffectX, public AuWrappableInterface {
public:
    // The product passes its host callback, 16 programs, 97 parameters, 'ZRTq', the built-in
    // parameter table and 8 compare rows. Sets 2 inputs, 2 outputs, the unique id and the
    // replacing and double-replacing flags; every program is "None" with the defaults, so is every
    // row; asks the host's vendor string.
    PlugBase(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams, VstInt32 uniqueID,
             const ParamInfo* paramTable, VstInt32 numRows);
    // A subclass that registered with the idle timer unregisters first thing in its own
    // destructor (a tick must not reach a half-destroyed object); this one unregisters again in
    // case it did not, so no tick ever reaches freed memory.
    ~PlugBase() override;

    // ---- AudioEffect / AudioEffectX operations ----

    // Host request 6 (wants events), then a forced engine update.
    void resume() override;
    // Stores the rate, then an engine update. A rate that is not a positive finite number is
    // ignored: every time constant of the engine divides by it.
    void setSampleRate(float rate) override;
    // The older accumulating entry, treated as replacing.
    void process(float** inputs, float** outputs, VstInt32 frames) override;
    // Run the block through processFloat / processDouble with the thread marked as the audio
    // thread, then add the frames to samplesSinceUpdate. A negative frame count does nothing.
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 frames) override;

    // Stores a normalised value in the table, the current program and the current compare row,
    // updates the engine and echoes (index, value) to the editor. The row selector parameter
    // switches the compare row instead when its value names another row (unless loading).
    // Indexes outside the parameters store nothing but are echoed (the editor's own tags come
    // back to it this way). Non-finite values are ignored.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    // Edit gestures: beginEdit records the parameter's value for undo and sends request 43;
    // endEdit drops that record when the value did not change, forces an engine update and sends
    // request 44. Both answer whether the host answered non-zero. The redo side is kept. On the
    // audio thread they do nothing and answer false (the history takes a lock).
    bool beginEdit(VstInt32 index) override;
    bool endEdit(VstInt32 index) override;

    // Applies program p: every parameter is set and reported to the host (43, 0, 44), the engine
    // is updated and the editor told. Inside a host change (the host chose the program, or a
    // state is loading) nothing is reported; the host gets one request 42. The row selector keeps
    // naming the current compare row. An index outside the bank is ignored.
    void setProgram(VstInt32 program) override;
    void setProgramName(const char* name) override;
    void getProgramName(char* name, std::size_t size) override;
    void getParameterLabel(VstInt32 index, char* label, std::size_t size) override;
    void getParameterDisplay(VstInt32 index, char* text, std::size_t size) override;
    void getParameterName(VstInt32 index, char* text, std::size_t size) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text, std::size_t size) override;
    bool getInputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    // "Brindlex".
    bool getVendorString(char* text, std::size_t size) override;
    // The mouse-wheel convention: index 'stCA' or 'stCa' with value 'Whee' hands opt to the
    // editor's onWheel (1 when it took it); anything else answers 0.
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    VstPlugCategory getPlugCategory() override;

    // ---- AuWrappableInterface ----
    float getDefaultValue(VstInt32 index) override;

    // ---- Operations added by this base, in their table order ----

    // Names keep at most 23 characters; an index outside the bank is ignored.
    virtual void setProgramNameIndexed(const char* name, VstInt32 index);
    // Conversions and texts of the instance table (core/param_table.h).
    virtual float realToNormalised(VstInt32 index, float real);
    virtual float normalisedToReal(VstInt32 index, float normalised);
    virtual float getParameterReal(VstInt32 index);
    virtual void formatCurrentValue(VstInt32 index, char* text, std::size_t size);
    virtual void formatParameterValue(VstInt32 index, float normalised, char* text, std::size_t size);
    virtual VstInt32 getNumSteps(VstInt32 index);
    virtual VstInt32 getStepSize(VstInt32 index);
    // Whether a parameter offers host value information; false here. The AAX and RTAS adapters
    // ask per parameter, hence the index.
    virtual bool providesValueInfo(VstInt32 index);
    // Makes compare row r current and applies it (see setParameter); the row selector then reads
    // r in the table, the current program and row r itself. When automateRowChanges is on each
    // parameter is reported (43, 0, 44), except inside a host change; otherwise the host gets one
    // request 42. An index outside the rows is ignored.
    virtual void selectRow(VstInt32 row);
    // Copies every current value into compare row r; outside the rows nothing happens.
    virtual void storeRow(VstInt32 row);
    virtual VstInt32 getCurrentRow();
    // Sets the current program without applying it; outside the bank nothing happens.
    virtual void setCurrentProgramIndex(VstInt32 index);
    // The parameter that selects the compare row; -1 for none. Other indexes are ignored.
    virtual void setRowSelectorParameter(VstInt32 index);
    // Every 10 ms from the shared idle timer, off the audio thread; nothing here.
    virtual void timerTick();
    // Take back the newest gesture (sending 43, 0, 44), or repeat the newest undone one. Nothing
    // on the audio thread or with an empty stack.
    virtual void undo();
    virtual void redo();
    virtual bool canUndo();
    virtual bool canRedo();
    virtual void clearUndoHistory();
    // Meters and clip flag for the editor and adapters; here -1, -1, false and nothing.
    virtual float getOutputLevel(VstInt32 channel);
    virtual float getGainReduction(VstInt32 channel);
    virtual bool getClipFlag();
    virtual void setClipFlag(bool clipped);
    virtual bool canChangeChannelCount();
    virtual void setAuxParameterIndex(VstInt32 index);

protected:
    // Pushes every parameter into the engine; nothing here. Never call it directly: go through
    // requestEngineUpdate, which runs it under this instance's update lock and never on the
    // audio thread.
    virtual void updateEngine(bool force);
    // The subclass's block process: numInputs and numOutputs channel pointers.
    virtual void processDouble(double** inputs, double** outputs, VstInt32 frames) = 0;
    virtual void processFloat(float** inputs, float** outputs, VstInt32 frames) = 0;
    // Called on the audio thread in place of updateEngine: the full update(force) follows from
    // the next idle tick. A subclass may make cheap lock-free changes here; it must not lock,
    // allocate or call the host. Nothing here.
    virtual void updateEngineDeferred(bool force);

public:
    // The one way to update the engine. Off the audio thread: runs updateEngine(force) at once,
    // serialised against other threads by this instance's update lock (which is recursive, so a
    // host answering from inside an update may come back in). On the audio thread: marks the
    // update pending for the next idle tick (forced if any request was) and calls
    // updateEngineDeferred(force).
    void requestEngineUpdate(bool force);

    // What the shared idle timer calls on each instance: first the work handed over from the
    // audio thread (host notifications 43, 0, 44 per flagged parameter with its current value,
    // then the pending engine update, then a pending request 42, then editor echoes), then
    // timerTick(). An instance with nothing handed over costs a flag check and its timerTick.
    // Tests call it by hand. Does nothing on the audio thread.
    void idleTick();

    // The shared 10 ms idle timer of the process. The first registered instance starts it, the
    // last one to leave stops it; an instance is ticked in registration order until
    // unregisterInstance returns, after which no tick of it runs or starts. Safe from any thread;
    // registering twice or unregistering an unknown instance does nothing.
    static void registerInstance(PlugBase* plug);
    static void unregisterInstance(PlugBase* plug);
    static std::size_t registeredInstanceCount();

    VstInt32 getRowCount() const { return rowCount; }

protected:
    // Program p or compare row r; null outside the bank or the rows.
    ProgramSlot* programSlot(VstInt32 program);
    ProgramSlot* rowSlot(VstInt32 row);

    // Stores n into the table, the current program and the current compare row; false (nothing
    // stored) for an index outside the parameters or a non-finite value.
    bool storeValue(VstInt32 index, float normalised);

    ParamTable params; // the instance table
    std::atomic<VstInt32> currentRow{0};
    const VstInt32 rowCount;
    // Clock tick of the last full engine update; kept by the subclass's update.
    std::atomic<std::int64_t> lastUpdateTick{0};
    // Set while programs, rows or stored state are being applied: a change of the row selector
    // then neither switches rows nor reaches the editor.
    std::atomic<bool> loading{false};
    std::atomic<VstInt32> rowSelector{-1};
    // Report every parameter to the host when a compare row is selected.
    std::atomic<bool> automateRowChanges{true};
    // Grown by every processed block; read and cleared by the subclass's update.
    std::atomic<std::uint32_t> samplesSinceUpdate{0};
    std::atomic<VstInt32> auxParamIndex{-1};

private:
    static void idleTimerProc(void* context);
    void collectIdleWork();
    // Request 43, 0 with the parameter's current value, 44.
    void reportParameter(VstInt32 index);
    // Request 43, setParameter, request 0 with the value it stored, 44: a change the host records
    // as one gesture of its own.
    void setAndReport(VstInt32 index, float value);
    // The editor echo of a change, or on the audio thread its flag.
    void echoToEditor(VstInt32 index, float value);
    // Applies `source` (a program or row) on the audio thread: values now, the rest flagged.
    void applyOnAudioThread(const ProgramSlot& source, bool report);
    // The row selector's normalised value for the current row.
    float selectorValueForCurrentRow(VstInt32 selector);
    // Takes the newest entry off `from`, puts the current value on `to` and applies it.
    void replayHistory(std::vector<UndoEntry>& from, std::vector<UndoEntry>& to);

protected:
    // Brackets a change of many values that the host is not told of one by one; the end of the
    // outermost one asks the host to read every value again (request 42; from the idle tick when
    // it ends on the audio thread).
    void beginUnreportedChange() { unreportedDepth.fetch_add(1); }
    void endUnreportedChange();

private:
    std::atomic<int> unreportedDepth{0};
    std::atomic<bool> pendingValuesChanged{false};

    std::deque<ProgramSlot> programs;
    std::deque<ProgramSlot> rows;

    std::mutex historyMutex;
    std::vector<UndoEntry> undoStack; // guarded by historyMutex
    std::vector<UndoEntry> redoStack; // guarded by historyMutex

    std::recursive_mutex updateMutex;

    // Raised after anything below is: the idle tick looks no further while it is down.
    std::atomic<bool> idleWork{false};
    void wakeIdle() { idleWork.store(true, std::memory_order_release); }
    // Handed over from the audio thread to the idle tick.
    tallowmere::AtomicFlagSet pendingReports;
    tallowmere::AtomicFlagSet pendingEchoes;
    static constexpr int kUpdatePending = 1;
    static constexpr int kUpdateForced = 2;
    std::atomic<int> pendingUpdate{0};
};
