#pragma once
// One effect instance made available to VST3 hosts. A single object is the host's component,
// audio processor and edit controller; it also answers unit information (one unit, one program
// list) and MIDI mapping, and our own meter interface. It drives the effect only through its
// virtual operations and its AEffect record, as a VST 2.4 host would, and answers the effect's
// host requests with the VST3 component handler.
//
// Parameter ids: 0..numParams-1 are the effect's parameters, 'prog' selects a program, 'pitc'
// (present only while the effect takes MIDI) sends pitch bend.
//
// Threads: the host's audio thread calls process(), which applies parameter changes inside the
// effect's audio-thread scope (the effect then defers its costly updates to its idle tick) and
// neither locks nor allocates. Everything else mostly comes on the host's user-interface thread
// (the thread that called initialize(), on which our own run-loop and window callbacks run), but
// hosts also set values, states and programs from other threads of theirs, and the host may call
// us from inside its handler while one of our threads delivers to it.
//
// Calls into the host. Most hosts take the component handler's calls inside their own calls
// (plug-ins call restartComponent from setParamNormalized there) and read what we changed as soon
// as their call returns. So what a host's call sets off (the one restart after a state or program
// the host chose, edits) goes out at the end of that call, on its thread, before it returns, even
// when another thread of ours is delivering at that moment (adapters/vst3/host_outbox.h). Ardour
// (and Mixbus, a build of it), known by the name its host context gives, is the exception: around
// some of its calls it holds a lock that its restartComponent takes again, so a callback there
// would wait for itself for good. In it those requests go out like everything that
// arises outside the host's calls (the idle tick's latency changes, a program chosen in a block,
// edits from another thread): from the host's run loop on its UI thread (Linux IRunLoop, asked of
// the host context, the component handler and, while a view is open, the plug frame; Windows: a
// timer of the UI thread), else from the module's message thread (adapters/vst3/host_outbox.h).
// Reading calls deliver nothing. Edits the user makes in our editor inside our own run-loop and
// window callbacks (no host call under way) go to the host at once. No lock of ours is held while
// the host is called, and ending our use never waits for a delivery under way; nothing reaches
// the host after terminate() or after it replaced its handler.
//
// What the host hears (the effect decides, see core/plug_base.h):
// - Values the host set (setParamNormalized, setState, automation and 'prog' points in process)
//   are never reported back as edits; where the effect changed many values itself (a state, a
//   program or a compare row the host chose) the host gets one restartComponent
//   (kParamValuesChanged) and reads them again.
// - A user's edit in our editor reaches the host as beginEdit / performEdit / endEdit. The editor
//   makes it through the effect: effect.beginEdit(index), effect.setParameterAutomated(index,
//   value) for each move, effect.endEdit(index) (core requests 43, 0, 44), or through one of the
//   effect's commands (setProgram, selectRow, undo, redo), which report each parameter the same
//   way. Made on the UI thread outside a host call they reach the host at once, in order; from
//   any other thread but the audio thread they are queued, in order, as above. Never wrap such edits in a
//   tallowmere::HostChangeScope: that marks a change as the host's own and silences it.
// - Latency changes (the effect's request 13) become restartComponent(kLatencyChanged).
#include "adapters/vst3/host_outbox.h"
#include "adapters/vst3/meter_readings.h"
#include "core/host_call_scope.h"
#include "platform/vst2/aeffect.h"
#include "platform/vst2/vst_records.h"
#include "platform/vst3/single_component_effect.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"

#include "platform/vst3/ui_thread_timer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class AudioEffect;
class PlugBase;

class VST3Wrap : public SingleComponentEffect,
                 public Steinberg::Vst::IUnitInfo,
                 public Steinberg::Vst::IMidiMapping,
                 public iMeterReadings {
public:
    // How the module makes its effect: the VST 2.4 convention createEffectInstance(hostCallback).
    using EffectFactory = AudioEffect* (*)(audioMasterCallback audioMaster);

    static constexpr Steinberg::Vst::ParamID kProgramParamId = 0x70726F67;   // 'prog'
    static constexpr Steinberg::Vst::ParamID kPitchBendParamId = 0x70697463; // 'pitc'
    static constexpr Steinberg::int32 kMaxChannels = 8;

    // Makes the effect with hostCallback as its host; throws std::bad_alloc when it cannot be
    // made (or is not one of our effects).
    explicit VST3Wrap(EffectFactory createEffect);
    ~VST3Wrap() override;

    // The host callback the effect calls (opcodes of AudioMasterOpcode).
    static VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt);

    // ---- FUnknown ----
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return SingleComponentEffect::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return SingleComponentEffect::release(); }

    // ---- Component ----
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                              Steinberg::int32 index, Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

    // ---- Processor ----
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // ---- Controller ----
    Steinberg::tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                   Steinberg::Vst::ParameterInfo& info) override;
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                        Steinberg::Vst::ParamValue valueNormalized,
                                                        Steinberg::Vst::String128 string) override;
    Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                                        Steinberg::Vst::ParamValue& valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                                 Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                                 Steinberg::Vst::ParamValue plainValue) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) override;
    // A new view of the effect's editor, whatever view name is asked; null when the effect has
    // no editor.
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

    // ---- IUnitInfo ----
    Steinberg::int32 PLUGIN_API getUnitCount() override { return 1; }
    Steinberg::tresult PLUGIN_API getUnitInfo(Steinberg::int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
    Steinberg::int32 PLUGIN_API getProgramListCount() override { return 1; }
    Steinberg::tresult PLUGIN_API getProgramListInfo(Steinberg::int32 listIndex,
                                                     Steinberg::Vst::ProgramListInfo& info) override;
    Steinberg::tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                                 Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                                 Steinberg::Vst::CString attributeId,
                                                 Steinberg::Vst::String128 attributeValue) override;
    Steinberg::tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID listId,
                                                       Steinberg::int32 programIndex) override;
    Steinberg::tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID listId,
                                                      Steinberg::int32 programIndex, Steinberg::int16 midiPitch,
                                                      Steinberg::Vst::String128 name) override;
    Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override { return 0; }
    Steinberg::tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID unitId) override;
    Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 busIndex, Steinberg::int32 channel,
                                               Steinberg::Vst::UnitID& unitId) override;
    Steinberg::tresult PLUGIN_API setUnitProgramData(Steinberg::int32 listOrUnitId, Steinberg::int32 programIndex,
                                                     Steinberg::IBStream* data) override;

    // ---- IMidiMapping ----
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) override;

    // ---- iMeterReadings ----
    float PLUGIN_API getOutputLevel(Steinberg::int32 channel) override;
    float PLUGIN_API getGainReduction(Steinberg::int32 channel) override;
    Steinberg::TBool PLUGIN_API getClipFlag() override;

    // A restart request for the host: made at once on the UI thread outside a host call, else
    // carried as above. kResultFalse without a component handler.
    Steinberg::tresult restartComponent(Steinberg::int32 flags) override;

    // A host object that may offer a run loop for our deliveries (the open view's plug frame);
    // used while no run loop of the host context or the component handler serves. UI thread.
    void offerViewRunLoop(Steinberg::FUnknown* plugFrame);
    // The view that offered its plug frame's run loop is closing. UI thread.
    void withdrawViewRunLoop();

    // How often the host's run loop lets us deliver what waits for the UI thread.
    static constexpr int kDeliveryPeriodMs = 20;

    // Whether a host of this name holds a lock around its calls into a plug-in that its
    // restartComponent takes again (Ardour and its Mixbus build).
    static bool hostLocksAroundItsCalls(const char* hostName);

private:
    // Marks a host call, on any of the host's threads but the audio thread, as one
    // (tallowmere::HostCallScope): nothing reaches the host while one is under way. At the end of
    // the outermost one that may have changed something, what waits goes out on that thread
    // (except in a host that holds its lock there), after any delivery under way on another
    // thread when the call set something off.
    class HostCall {
    public:
        enum Kind { kChanges, kReads };
        explicit HostCall(VST3Wrap& wrap, Kind kind = kChanges);
        ~HostCall();
        HostCall(const HostCall&) = delete;
        HostCall& operator=(const HostCall&) = delete;

    private:
        VST3Wrap& wrap;
        Kind kind;
        bool outermost = false;
        std::uint64_t queuedBefore = 0; // the outbox's count of requests when the call began
        std::optional<tallowmere::HostCallScope> hostCall;
    };
    using PendingEdit = tallowmere::vst3::HostOutbox::Edit;

    bool onUiThread() const { return uiThread.load() == std::this_thread::get_id(); }
    // On the UI thread, with no host call under way.
    bool mayCallHostNow() const;
    // Queues an edit of the effect's for the host; sends it now when that is allowed.
    void sendEdit(PendingEdit edit);
    // When calling the host is allowed: a program that came as a 'prog' point, then queued edits
    // and restarts.
    void deliverPending();
    // The host's run loop turned on the UI thread.
    void onRunLoopTurn();
    // Starts the delivery timer on the run loop `source` offers, unless one runs already.
    bool offerRunLoop(Steinberg::FUnknown* source);
    // A program that came as a 'prog' point, applied off the audio thread as the host's change.
    void applyPendingProgram();
    static void idleProc(void* context);

    bool isCoreParameter(Steinberg::Vst::ParamID id) const {
        return id < static_cast<Steinberg::Vst::ParamID>(numParams);
    }
    bool isPitchBend(Steinberg::Vst::ParamID id) const { return midiInput && id == kPitchBendParamId; }
    // Whether the effect takes a side chain: it has more inputs than outputs.
    bool hasSideChain() const;
    // The program of a normalised 'prog' value, and back.
    Steinberg::int32 programOf(Steinberg::Vst::ParamValue normalized) const;
    Steinberg::Vst::ParamValue normalizedOfProgram(Steinberg::int32 program) const;
    // New audio buses: main input and output of one arrangement, and a side chain of `key`
    // (0: none).
    void rebuildAudioBuses(Steinberg::Vst::SpeakerArrangement arrangement, const char* inName, const char* outName,
                           Steinberg::Vst::SpeakerArrangement key);
    void applyParameterChanges(Steinberg::Vst::IParameterChanges* changes);
    void sendEvents(Steinberg::Vst::IEventList* events);
    void refreshTimeInfo(const Steinberg::Vst::ProcessContext& context);
    template <class Sample>
    void processAudio(Steinberg::Vst::ProcessData& data, Sample** (*buffersOf)(Steinberg::Vst::AudioBusBuffers&));
    // The effect's answers to host requests of its edits and I/O changes.
    VstIntPtr answerHostRequest(VstInt32 opcode, VstInt32 index, float opt);

    PlugBase* core = nullptr;
    Steinberg::int32 numPrograms = 0;
    Steinberg::int32 numParams = 0;
    bool midiInput = false;
    // Whether the side-chain bus is active; read by process(), set by the host while it is not
    // processing.
    std::atomic<bool> sideChainActive{false};
    // The host's transport for the effect's time requests; written on the audio thread only.
    VstTimeInfo timeInfo{};

    // The host's UI thread (the one that initialized us) and what waits for the host.
    std::atomic<std::thread::id> uiThread{};
    // The host holds a lock around its calls that its callbacks take again; set by initialize.
    std::atomic<bool> hostLocksAroundCalls{false};
    bool deliveryFromView = false; // the timer runs on the open view's plug frame; UI thread only
    // Shared with the message thread, which may still hold it while the host ends our use; it
    // delivers to the handler the base holds.
    const std::shared_ptr<tallowmere::vst3::HostOutbox> outbox =
        std::make_shared<tallowmere::vst3::HostOutbox>(sharedComponentHandler());
    // A program chosen by a 'prog' point in process; -1 none.
    std::atomic<Steinberg::int32> pendingProgram{-1};
    tallowmere::vst3::UiThreadTimer deliveryTimer;
};
