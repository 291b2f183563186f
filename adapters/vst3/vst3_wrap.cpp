#include "adapters/vst3/vst3_wrap.h"
#include "adapters/vst3/vst3_wrap_editor_view.h"

#include "core/audio_thread_scope.h"
#include "core/block_pieces.h"
#include "core/host_change_scope.h"
#include "core/plug_base.h"
#include "core/wheel_hook_flag.h"
#include "platform/os/idle_timer.h"
#include "platform/os/message_thread.h"
#include "platform/vst3/number_text.h"
#include "platform/vst3/utf16_text.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;
using tallowmere::HostChangeScope;
using tallowmere::onAudioThread;
using tallowmere::vst3::answerInterface;
using tallowmere::vst3::narrowText;
using tallowmere::vst3::widenText;

namespace {

constexpr std::size_t kTextSize = 128; // String128

// A MIDI data byte from a 0..1 velocity (whole part of velocity * 127); NaN reads 0.
unsigned char velocityByte(float velocity) {
    if (!(velocity > 0.0f))
        return 0;
    return velocity >= 1.0f ? 127 : static_cast<unsigned char>(velocity * 127.0f);
}

// One event alone in a list, as the effect takes its events.
void sendMidi(PlugBase& core, VstMidiEvent& midi) {
    VstEvent* one[1] = {&midi};
    VstEvents events;
    events.numEvents = 1;
    events.events = one;
    core.processEvents(&events);
}

// The name the host context gives; empty when it gives none.
std::string hostNameOf(FUnknown* context) {
    IHostApplication* application = nullptr;
    if (!context ||
        context->queryInterface(IHostApplication::iid, reinterpret_cast<void**>(&application)) != kResultOk ||
        !application)
        return {};
    String128 name = {};
    const bool named = application->getName(name) == kResultOk;
    application->release();
    if (!named)
        return {};
    name[127] = 0;
    char text[kTextSize] = "";
    narrowText(name, text, sizeof text);
    return text;
}

} // namespace

VST3Wrap::VST3Wrap(EffectFactory createEffect) {
    AudioEffect* effect = createEffect ? createEffect(&VST3Wrap::hostCallback) : nullptr;
    core = dynamic_cast<PlugBase*>(effect);
    if (!core) {
        delete effect;
        throw std::bad_alloc();
    }
    // Until this is set the effect's host requests (it sends some while it is being built) find
    // no adapter and are answered 0.
    AEffect* record = core->getAeffect();
    record->user = static_cast<void*>(this);
    numPrograms = record->numPrograms;
    numParams = record->numParams;
    // VST3 hosts hand wheel turns to the view; a hook of the editor's own would take them twice.
    tallowmere::disableWheelHook();
    // A program chosen in a block is applied by the next idle tick if no UI call comes first.
    tallowmere::os::IdleTimer::shared().addClient(&VST3Wrap::idleProc, this);
}

VST3Wrap::~VST3Wrap() {
    tallowmere::os::IdleTimer::shared().removeClient(&VST3Wrap::idleProc, this);
    deliveryTimer.stop();
    outbox->close();
    tallowmere::os::MessageThread::shared().remove(outbox.get());
    // While the handler is still held: the effect's idle tick stops calling back here.
    delete core;
}

void VST3Wrap::idleProc(void* context) { static_cast<VST3Wrap*>(context)->applyPendingProgram(); }

bool VST3Wrap::hostLocksAroundItsCalls(const char* hostName) {
    std::string name = hostName ? hostName : "";
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.find("ardour") != std::string::npos || name.find("mixbus") != std::string::npos;
}

// ---- Calls into the host ----

VST3Wrap::HostCall::HostCall(VST3Wrap& wrap, Kind kind) : wrap(wrap), kind(kind) {
    // The audio thread's calls (process) only move atomics and raise flags.
    if (onAudioThread())
        return;
    outermost = !tallowmere::inHostCall();
    hostCall.emplace();
    if (!outermost)
        return;
    wrap.outbox->hostCallBegins();
    queuedBefore = wrap.outbox->queuedSoFar();
    // A program chosen in a block is in place before the host's call reads anything.
    wrap.applyPendingProgram();
}

VST3Wrap::HostCall::~HostCall() {
    hostCall.reset();
    if (!outermost)
        return;
    // What the call set off reaches the host before it returns, on the thread that made it, so
    // the host reads the new values as soon as it likes; a host holding its lock here hears of it
    // from a carrier afterwards.
    if (kind == kChanges && !wrap.hostLocksAroundCalls.load()) {
        wrap.applyPendingProgram();
        const bool setOff = wrap.outbox->queuedSoFar() != queuedBefore;
        wrap.outbox->deliver(setOff ? tallowmere::vst3::HostOutbox::Wait::kForOthers
                                    : tallowmere::vst3::HostOutbox::Wait::kNo);
    }
    wrap.outbox->hostCallEnds();
}

bool VST3Wrap::mayCallHostNow() const { return onUiThread() && !tallowmere::inHostCall() && !onAudioThread(); }

tresult VST3Wrap::restartComponent(int32 flags) {
    if (!componentHandler())
        return kResultFalse;
    outbox->queueRestart(flags);
    if (mayCallHostNow())
        deliverPending();
    return kResultOk;
}

void VST3Wrap::sendEdit(PendingEdit edit) {
    // The effect never reports from the audio thread; a queue that locks must not start to.
    if (onAudioThread())
        return;
    outbox->queueEdit(edit);
    if (mayCallHostNow())
        deliverPending();
}

void VST3Wrap::applyPendingProgram() {
    if (pendingProgram.load(std::memory_order_relaxed) < 0)
        return;
    const int32 program = pendingProgram.exchange(-1);
    if (program < 0)
        return;
    // The host's choice: no edits back, one request to read every value again.
    HostChangeScope hostsChoice;
    core->setProgram(program);
}

void VST3Wrap::deliverPending() {
    if (!mayCallHostNow())
        return;
    applyPendingProgram();
    outbox->deliver();
}

void VST3Wrap::onRunLoopTurn() {
    outbox->runLoopFired();
    deliverPending();
}

bool VST3Wrap::offerRunLoop(FUnknown* source) {
    if (deliveryTimer.isRunning())
        return true;
    const bool started = deliveryTimer.start(source, kDeliveryPeriodMs, [this] { onRunLoopTurn(); });
    outbox->setRunLoopHeld(started);
    return started;
}

void VST3Wrap::offerViewRunLoop(FUnknown* plugFrame) {
    if (!deliveryTimer.isRunning() && offerRunLoop(plugFrame))
        deliveryFromView = true;
}

void VST3Wrap::withdrawViewRunLoop() {
    if (!deliveryFromView)
        return;
    // The plug frame's run loop may end with the view; what waits goes out on a run loop offered
    // later, else from the message thread.
    deliveryTimer.stop();
    outbox->setRunLoopHeld(false);
    deliveryFromView = false;
    offerRunLoop(componentHandler().get());
}

// ---- Host requests from the effect ----

VstIntPtr VST3Wrap::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt) {
    auto* self = effect ? static_cast<VST3Wrap*>(effect->user.load()) : nullptr;
    return self ? self->answerHostRequest(opcode, index, opt) : 0;
}

VstIntPtr VST3Wrap::answerHostRequest(VstInt32 opcode, VstInt32 index, float opt) {
    switch (opcode) {
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(&timeInfo);
    case audioMasterIOChanged:
        restartComponent(kLatencyChanged);
        return 0;
    case audioMasterUpdateDisplay:
        restartComponent(kParamValuesChanged);
        return 0;
    default:
        break;
    }
    // Editor-only tags travel through the effect as parameter numbers too; they are no host
    // parameters and must not reach the host as edits.
    if (index < 0 || index >= numParams)
        return 0;
    const auto id = static_cast<ParamID>(index);
    switch (opcode) {
    case audioMasterAutomate:
        sendEdit({PendingEdit::kPerform, id, static_cast<ParamValue>(opt)});
        break;
    case audioMasterBeginEdit:
        sendEdit({PendingEdit::kBegin, id, 0.0});
        break;
    case audioMasterEndEdit:
        sendEdit({PendingEdit::kEnd, id, 0.0});
        break;
    default:
        break;
    }
    return 0;
}

// ---- FUnknown ----

tresult PLUGIN_API VST3Wrap::queryInterface(const TUID iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    if (answerInterface<IUnitInfo>(this, iid, obj) || answerInterface<IMidiMapping>(this, iid, obj))
        return kResultOk;
    if (FUnknownPrivate::iidEqual(iid, iMeterReadings_iid)) {
        iMeterReadings* meters = this;
        meters->addRef();
        *obj = meters;
        return kResultOk;
    }
    return SingleComponentEffect::queryInterface(iid, obj);
}

// ---- Component ----

bool VST3Wrap::hasSideChain() const {
    const AEffect* record = core->getAeffect();
    return record->numInputs > record->numOutputs;
}

void VST3Wrap::rebuildAudioBuses(SpeakerArrangement arrangement, const char* inName, const char* outName,
                                 SpeakerArrangement key) {
    // A bus the host has activated stays active through a new arrangement (hosts need not
    // activate it again, and many set the arrangement after activating); new buses start inactive.
    const auto wasActive = [](const tallowmere::vst3::BusList& list, int32 index) {
        const tallowmere::vst3::Bus* bus = list.at(index);
        return bus && bus->active;
    };
    const bool inActive = wasActive(audioInputs, 0);
    const bool keyActive = key != 0 && wasActive(audioInputs, 1);
    const bool outActive = wasActive(audioOutputs, 0);
    removeAudioBuses();
    audioInputs.addAudio(inName, arrangement, kMain, BusInfo::kDefaultActive);
    audioInputs.at(0)->active = inActive;
    if (key != 0) {
        audioInputs.addAudio("Sidechain", key, kAux, BusInfo::kDefaultActive);
        audioInputs.at(1)->active = keyActive;
    }
    audioOutputs.addAudio(outName, arrangement, kMain, BusInfo::kDefaultActive);
    audioOutputs.at(0)->active = outActive;
    sideChainActive = keyActive;
}

tresult PLUGIN_API VST3Wrap::initialize(FUnknown* context) {
    if (SingleComponentEffect::initialize(context) != kResultOk)
        return kResultFalse;
    // Hosts initialize on their UI thread: the one thread on which we call them.
    uiThread = std::this_thread::get_id();
    HostCall call(*this);
    hostLocksAroundCalls = hostLocksAroundItsCalls(hostNameOf(context).c_str());
    // Hosts offer their run loop through the context, or else through the component handler
    // or the plug frame of a view (asked when those come).
    offerRunLoop(context);
    rebuildAudioBuses(SpeakerArr::kStereo, "Stereo In", "Stereo Out", hasSideChain() ? SpeakerArr::kStereo : 0);
    midiInput = core->canDo("receiveVstMidiEvent") == 1;
    removeEventBuses();
    if (midiInput)
        eventInputs.addEvent("MIDI In", 1, kMain, 0);
    // Last: the message thread may call the host from now on, and the host then reads us.
    tallowmere::os::MessageThread::shared().add(outbox);
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::terminate() {
    sideChainActive = false;
    deliveryTimer.stop();
    deliveryFromView = false;
    // No delivery starts after this; one under way (it may wait inside the host) is not waited for.
    outbox->setRunLoopHeld(false);
    outbox->close();
    tallowmere::os::MessageThread::shared().remove(outbox.get());
    return SingleComponentEffect::terminate();
}

tresult PLUGIN_API VST3Wrap::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
    HostCall call(*this);
    const tresult result = SingleComponentEffect::activateBus(type, dir, index, state);
    if (result == kResultOk && type == kAudio && dir == kInput) {
        const tallowmere::vst3::Bus* bus = audioInputs.at(index);
        if (bus && bus->type == kAux)
            sideChainActive = state != 0;
    }
    return result;
}

tresult PLUGIN_API VST3Wrap::setState(IBStream* state) {
    if (!state)
        return kInvalidArgument;
    HostCall call(*this);
    HostChangeScope restoring;
    // The state is everything from where the host's stream stands to its end (hosts hand over
    // streams that hold other data before ours).
    int64 start = 0;
    int64 end = 0;
    if (state->tell(&start) != kResultOk || state->seek(0, IBStream::kIBSeekEnd, &end) != kResultOk ||
        state->seek(start, IBStream::kIBSeekSet, nullptr) != kResultOk)
        return kResultFalse;
    const int64 size = end - start;
    if (size <= 0 || size >= INT32_MAX)
        return kResultFalse;
    // The effect reads no further than the bytes it is given: no terminator is needed.
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[static_cast<std::size_t>(size)]);
    if (!bytes)
        return kOutOfMemory;
    int64 done = 0;
    while (done < size) {
        const auto wanted = static_cast<int32>(size - done);
        int32 got = 0;
        if (state->read(bytes.get() + done, wanted, &got) != kResultOk || got <= 0 || got > wanted)
            return kResultFalse;
        done += got;
    }
    // A chunk the effect cannot read is the effect's matter; it keeps its state.
    core->setChunk(bytes.get(), static_cast<VstInt32>(size), false);
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::getState(IBStream* state) {
    if (!state)
        return kInvalidArgument;
    HostCall call(*this, HostCall::kReads);
    void* data = nullptr;
    const VstInt32 size = core->getChunk(&data, false);
    if (size <= 0 || !data)
        return kResultFalse;
    auto* bytes = static_cast<char*>(data);
    VstInt32 done = 0;
    while (done < size) {
        int32 written = 0;
        if (state->write(bytes + done, size - done, &written) != kResultOk || written <= 0)
            return kResultFalse;
        done += written;
    }
    return kResultOk;
}

// ---- Processor ----

tresult PLUGIN_API VST3Wrap::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                                int32 numOuts) {
    HostCall call(*this);
    if (!inputs || !outputs || numIns < 1 || numIns > 2 || numOuts != 1 || audioInputs.empty())
        return kResultFalse;
    const SpeakerArrangement in = inputs[0];
    const SpeakerArrangement out = outputs[0];
    const bool flexible = core->canChangeChannelCount();
    if (in == out && (in == SpeakerArr::kMono || in == SpeakerArr::kStereo)) {
        // The side chain takes a mono or stereo arrangement the host proposes (the effect reads
        // one or two key channels either way); without a proposal it follows the main bus.
        const bool keyProposed = numIns == 2 && hasSideChain();
        const SpeakerArrangement key = keyProposed ? inputs[1] : in;
        if (keyProposed && key != SpeakerArr::kMono && key != SpeakerArr::kStereo)
            return kResultFalse;
        if (audioInputs.at(0)->arrangement == in) {
            tallowmere::vst3::Bus* keyBus = audioInputs.at(1);
            if (keyProposed && keyBus && keyBus->arrangement != key)
                audioInputs.setArrangement(1, key);
            return kResultOk;
        }
        const bool mono = in == SpeakerArr::kMono;
        rebuildAudioBuses(in, mono ? "Mono In" : "Stereo In", mono ? "Mono Out" : "Stereo Out",
                          hasSideChain() ? key : 0);
        if (mono && flexible) {
            core->setNumInputs(1);
            core->setNumOutputs(1);
        }
        return kResultOk;
    }
    if (!flexible || in != out)
        return kResultFalse;
    const int32 speakers = SpeakerArr::getChannelCount(in);
    if (speakers < 1 || speakers > kMaxChannels)
        return kResultFalse;
    if (audioInputs.at(0)->arrangement != in) {
        rebuildAudioBuses(in, "Surround In", "Surround Out", 0);
        core->setNumInputs(speakers);
        core->setNumOutputs(speakers);
        core->resume();
    }
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::canProcessSampleSize(int32 symbolicSampleSize) {
    if (symbolicSampleSize == kSample32)
        return kResultOk;
    if (symbolicSampleSize == kSample64)
        return (core->getAeffect()->flags & effFlagsCanDoubleReplacing) != 0 ? kResultOk : kResultFalse;
    return kResultFalse;
}

uint32 PLUGIN_API VST3Wrap::getLatencySamples() {
    HostCall call(*this, HostCall::kReads);
    const VstInt32 delay = core->getAeffect()->initialDelay;
    return delay > 0 ? static_cast<uint32>(delay) : 0;
}

tresult PLUGIN_API VST3Wrap::setupProcessing(ProcessSetup& setup) {
    HostCall call(*this);
    SingleComponentEffect::setupProcessing(setup);
    core->setSampleRate(static_cast<float>(setup.sampleRate));
    core->setBlockSize(setup.maxSamplesPerBlock);
    core->suspend();
    core->resume();
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::setProcessing(TBool state) {
    // Hosts may call this on their audio thread. The restart counts as audio-thread work, so the
    // effect leaves its engine update (the filter designs, already made for this set-up by
    // setupProcessing) to its idle tick.
    tallowmere::AudioThreadScope audioThread;
    if (state)
        core->resume();
    else
        core->suspend();
    return kResultOk;
}

uint32 PLUGIN_API VST3Wrap::getTailSamples() { return kNoTail; }

void VST3Wrap::applyParameterChanges(IParameterChanges* changes) {
    // The value each parameter ends the block with; the block is not split at the points.
    const auto lastPointOf = [](IParamValueQueue* queue, ParamValue& value) {
        int32 offset = 0;
        const int32 points = queue ? queue->getPointCount() : 0;
        return points > 0 && queue->getPoint(points - 1, offset, value) == kResultOk && std::isfinite(value);
    };
    const int32 queues = changes->getParameterCount();
    // A program chosen in the block brings every value of its own. Points the host queued beside
    // it were meant for the program it replaces (hosts send back the values of the previous
    // program when they hear it changed): taken now, they would be written into the chosen one.
    bool programChosen = false;
    for (int32 q = 0; q < queues && !programChosen; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        ParamValue value = 0.0;
        if (queue && queue->getParameterId() == kProgramParamId && lastPointOf(queue, value)) {
            // Too much work for the audio thread: the next idle tick or UI call.
            pendingProgram = programOf(value);
            programChosen = true;
        }
    }
    if (programChosen)
        return;
    for (int32 q = 0; q < queues; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        ParamValue value = 0.0;
        if (!lastPointOf(queue, value))
            continue;
        const ParamID id = queue->getParameterId();
        if (id != kProgramParamId)
            core->setParameter(static_cast<VstInt32>(id), static_cast<float>(value));
    }
}

void VST3Wrap::refreshTimeInfo(const ProcessContext& context) {
    const uint32 state = context.state;
    VstInt32 flags = static_cast<VstInt32>(
        state & (ProcessContext::kPlaying | ProcessContext::kCycleActive | ProcessContext::kRecording));
    timeInfo.sampleRate = context.sampleRate;
    timeInfo.samplePos = static_cast<double>(context.projectTimeSamples);
    if (state & ProcessContext::kSystemTimeValid) {
        timeInfo.nanoSeconds = static_cast<double>(context.systemTime);
        flags |= kVstNanosValid;
    }
    if (state & ProcessContext::kProjectTimeMusicValid) {
        timeInfo.ppqPos = context.projectTimeMusic;
        flags |= kVstPpqPosValid;
    }
    if (state & ProcessContext::kBarPositionValid) {
        timeInfo.barStartPos = context.barPositionMusic;
        flags |= kVstBarsValid;
    }
    if (state & ProcessContext::kCycleValid) {
        timeInfo.cycleStartPos = context.cycleStartMusic;
        timeInfo.cycleEndPos = context.cycleEndMusic;
        flags |= kVstCyclePosValid;
    }
    if (state & ProcessContext::kTempoValid) {
        timeInfo.tempo = context.tempo;
        flags |= kVstTempoValid;
    }
    if (state & ProcessContext::kTimeSigValid) {
        timeInfo.timeSigNumerator = context.timeSigNumerator;
        timeInfo.timeSigDenominator = context.timeSigDenominator;
        flags |= kVstTimeSigValid;
    }
    if (state & ProcessContext::kClockValid) {
        timeInfo.samplesToNextClock = context.samplesToNextClock;
        flags |= kVstClockValid;
    }
    timeInfo.flags = flags;
}

void VST3Wrap::sendEvents(IEventList* events) {
    const int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i) {
        Event e{};
        if (events->getEvent(i, e) != kResultOk)
            continue;
        VstMidiEvent midi;
        if (e.type == Event::kNoteOnEvent) {
            midi.midiData[0] = 0x90;
            midi.midiData[1] = static_cast<unsigned char>(e.noteOn.pitch & 0x7F);
            midi.midiData[2] = velocityByte(e.noteOn.velocity);
        } else if (e.type == Event::kNoteOffEvent) {
            midi.midiData[0] = 0x80;
            midi.midiData[1] = static_cast<unsigned char>(e.noteOff.pitch & 0x7F);
            midi.midiData[2] = velocityByte(e.noteOff.velocity);
        } else {
            continue;
        }
        sendMidi(*core, midi);
    }
}

template <class Sample>
void VST3Wrap::processAudio(ProcessData& data, Sample** (*buffersOf)(AudioBusBuffers&)) {
    // Main channels first, then the side-chain (key) channels from the main channel count on; a
    // null last output tells the effect the block is mono.
    Sample* inputs[kMaxChannels] = {};
    Sample* outputs[kMaxChannels] = {};
    const int32 n = data.inputs[0].numChannels;
    Sample** in = buffersOf(data.inputs[0]);
    Sample** out = buffersOf(data.outputs[0]);
    if (!in || !out)
        return;
    // Six channels come from the host in the order L R C LFE Ls Rs; the effect takes them in the
    // order of its own surround processing.
    static constexpr int kSixChannelOrder[6] = {0, 2, 1, 4, 5, 3};
    for (int32 c = 0; c < n; ++c) {
        const int32 host = n == 6 ? kSixChannelOrder[c] : c;
        if (!in[host] || !out[host])
            return;
        inputs[c] = in[host];
        outputs[c] = out[host];
    }
    if (data.numInputs == 2 && n <= 2 && sideChainActive) {
        AudioBusBuffers& keyBus = data.inputs[1];
        Sample** key = buffersOf(keyBus);
        if (keyBus.numChannels >= 1 && key && key[0]) {
            inputs[n] = key[0];
            // Slot 3 even for a mono effect, which reads one key only: a one-channel key leaves
            // a stereo effect without external key.
            if (keyBus.numChannels == 2)
                inputs[3] = key[1];
        }
    }
    // Longer host blocks than the effect's block size go through in pieces.
    processInPieces(inputs, kMaxChannels, outputs, kMaxChannels, data.numSamples, core->getBlockSize(),
                    [this](Sample** pieceIn, Sample** pieceOut, int32 frames) {
                        if constexpr (sizeof(Sample) == sizeof(float))
                            core->processReplacing(pieceIn, pieceOut, frames);
                        else
                            core->processDoubleReplacing(pieceIn, pieceOut, frames);
                    });
}

tresult PLUGIN_API VST3Wrap::process(ProcessData& data) {
    if (data.numSamples < 0)
        return kInvalidArgument;
    // Parameter changes made here count as the audio thread's: the effect stores them at once
    // and leaves costly updates to its idle tick. They are the host's automation: never
    // reported back to it as edits.
    tallowmere::AudioThreadScope audioThread;
    HostChangeScope automation;
    // Hosts flush parameters with calls that carry no audio (no buses, no samples), so the
    // changes apply before the buses are looked at.
    if (data.inputParameterChanges)
        applyParameterChanges(data.inputParameterChanges);
    if (data.numInputs < 1 || data.numInputs > 2 || data.numOutputs != 1 || !data.inputs || !data.outputs)
        return kResultOk;
    const int32 n = data.inputs[0].numChannels;
    if (n != data.outputs[0].numChannels)
        return kResultOk;
    if (n != 1 && n != 2 && !(n > 0 && n <= kMaxChannels && core->canChangeChannelCount()))
        return kResultOk;
    if (data.processContext)
        refreshTimeInfo(*data.processContext);
    if (data.inputEvents)
        sendEvents(data.inputEvents);
    if (data.numSamples == 0)
        return kResultOk;
    if (data.symbolicSampleSize == kSample32)
        processAudio<Sample32>(data, [](AudioBusBuffers& bus) { return bus.channelBuffers32; });
    else if (data.symbolicSampleSize == kSample64)
        processAudio<Sample64>(data, [](AudioBusBuffers& bus) { return bus.channelBuffers64; });
    else
        return kResultOk;
    data.outputs[0].silenceFlags = 0;
    return kResultOk;
}

// ---- Controller ----

int32 VST3Wrap::programOf(ParamValue normalized) const {
    // numPrograms positions over 0..1, the last one reaching 1, as hosts step a parameter with
    // numPrograms - 1 steps.
    if (!(normalized > 0.0))
        return 0;
    const auto program = static_cast<int32>(std::min(normalized, 1.0) * numPrograms);
    return std::min(program, numPrograms - 1);
}

ParamValue VST3Wrap::normalizedOfProgram(int32 program) const {
    if (numPrograms <= 1 || program <= 0)
        return 0.0;
    return program >= numPrograms - 1 ? 1.0 : static_cast<ParamValue>(program) / (numPrograms - 1);
}

int32 PLUGIN_API VST3Wrap::getParameterCount() {
    HostCall call(*this, HostCall::kReads);
    return numParams + 1 + (midiInput ? 1 : 0);
}

tresult PLUGIN_API VST3Wrap::setComponentHandler(IComponentHandler* handler) {
    // A host that never initialized us still gives its handler on its UI thread.
    if (uiThread.load() == std::thread::id())
        uiThread = std::this_thread::get_id();
    HostCall call(*this);
    const tresult result = SingleComponentEffect::setComponentHandler(handler);
    offerRunLoop(handler);
    return result;
}

tresult PLUGIN_API VST3Wrap::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
    HostCall call(*this, HostCall::kReads);
    if (paramIndex >= 0 && paramIndex < numParams) {
        info = ParameterInfo{};
        info.id = static_cast<ParamID>(paramIndex);
        char text[kTextSize] = "";
        core->getParameterName(paramIndex, text, sizeof text);
        if (std::strcmp(text, "Bypass") == 0)
            info.flags |= ParameterInfo::kIsBypass;
        widenText(text, info.title, kTextSize);
        widenText(text, info.shortTitle, kTextSize);
        text[0] = '\0';
        core->getParameterLabel(paramIndex, text, sizeof text);
        widenText(text, info.units, kTextSize);
        // VST3 counts the steps between positions: a switch has 1, n positions have n - 1.
        const VstInt32 steps = core->getNumSteps(paramIndex);
        info.stepCount = steps > 1 ? steps - 1 : steps;
        info.defaultNormalizedValue = static_cast<AuWrappableInterface*>(core)->getDefaultValue(paramIndex);
        info.unitId = kRootUnitId;
        info.flags |= ParameterInfo::kCanAutomate;
        return kResultOk;
    }
    if (paramIndex == numParams) {
        info = ParameterInfo{};
        info.id = kProgramParamId;
        widenText("Program", info.title, kTextSize);
        widenText("Program", info.shortTitle, kTextSize);
        info.stepCount = numPrograms > 1 ? numPrograms - 1 : 0;
        info.defaultNormalizedValue = 0.0;
        info.unitId = kRootUnitId;
        info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsProgramChange;
        return kResultOk;
    }
    if (midiInput && paramIndex == numParams + 1) {
        info = ParameterInfo{};
        info.id = kPitchBendParamId;
        widenText("Pitch Bend", info.title, kTextSize);
        widenText("Pitch Bend", info.shortTitle, kTextSize);
        info.stepCount = 0;
        info.defaultNormalizedValue = 0.5;
        info.unitId = kRootUnitId;
        info.flags = ParameterInfo::kCanAutomate;
        return kResultOk;
    }
    return kResultFalse;
}

tresult PLUGIN_API VST3Wrap::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
    HostCall call(*this, HostCall::kReads);
    char text[kTextSize] = "";
    if (isPitchBend(id))
        std::snprintf(text, sizeof text, "%f", 2.0 * valueNormalized - 1.0);
    else if (id == kProgramParamId)
        std::snprintf(text, sizeof text, "%d", programOf(valueNormalized) + 1);
    else if (isCoreParameter(id))
        core->formatParameterValue(static_cast<VstInt32>(id), static_cast<float>(valueNormalized), text, sizeof text);
    else
        return kResultFalse;
    widenText(text, string, kTextSize);
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
    HostCall call(*this, HostCall::kReads);
    if (!isCoreParameter(id) && id != kProgramParamId && !isPitchBend(id))
        return kResultFalse;
    char text[kTextSize];
    narrowText(string, text, sizeof text);
    // "k" stands for thousands and may stand for the point: "2k5" and "2.5k" both read 2500.
    double multiplier = 1.0;
    if (char* k = std::strchr(text, 'k')) {
        *k = '.';
        multiplier = 1000.0;
    }
    valueNormalized = plainParamToNormalized(id, tallowmere::vst3::readLeadingNumber(text) * multiplier);
    return kResultOk;
}

ParamValue PLUGIN_API VST3Wrap::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    if (isPitchBend(id))
        return valueNormalized;
    if (id == kProgramParamId)
        return programOf(valueNormalized);
    if (isCoreParameter(id))
        return core->normalisedToReal(static_cast<VstInt32>(id), static_cast<float>(valueNormalized));
    return 0.0;
}

ParamValue PLUGIN_API VST3Wrap::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    if (isPitchBend(id))
        return plainValue;
    if (id == kProgramParamId) {
        if (!(plainValue > 0.0) || numPrograms <= 1)
            return 0.0;
        return std::min(plainValue / (numPrograms - 1), 1.0);
    }
    if (isCoreParameter(id))
        return core->realToNormalised(static_cast<VstInt32>(id), static_cast<float>(plainValue));
    return 0.0;
}

ParamValue PLUGIN_API VST3Wrap::getParamNormalized(ParamID id) {
    HostCall call(*this, HostCall::kReads);
    if (id == kProgramParamId)
        return normalizedOfProgram(core->getProgram());
    if (isCoreParameter(id) || isPitchBend(id))
        return core->getParameter(static_cast<VstInt32>(id));
    return 0.0;
}

tresult PLUGIN_API VST3Wrap::setParamNormalized(ParamID id, ParamValue value) {
    if (!std::isfinite(value))
        return kResultFalse;
    HostCall call(*this);
    // The host's own value: a program or compare row it selects reaches it as one restart.
    HostChangeScope hostsValue;
    if (isPitchBend(id)) {
        const double scaled = std::floor(value * 16384.0);
        const int v = scaled < 0.0 ? 0 : (scaled > 16383.0 ? 16383 : static_cast<int>(scaled));
        VstMidiEvent midi;
        midi.midiData[0] = 0xE0;
        midi.midiData[1] = static_cast<unsigned char>(v & 0x7F);
        midi.midiData[2] = static_cast<unsigned char>((v >> 7) & 0x7F);
        sendMidi(*core, midi);
        return kResultOk;
    }
    if (id == kProgramParamId) {
        core->setProgram(programOf(value));
        return kResultOk;
    }
    if (isCoreParameter(id)) {
        core->setParameter(static_cast<VstInt32>(id), static_cast<float>(value));
        return kResultOk;
    }
    return kResultFalse;
}

IPlugView* PLUGIN_API VST3Wrap::createView(FIDString) {
    HostCall call(*this);
    AEffEditor* editor = core->getEditor();
    if (!editor)
        return nullptr;
    return new (std::nothrow) VST3WrapEditorView(static_cast<IEditController*>(this), editor, this);
}

// ---- IUnitInfo ----

tresult PLUGIN_API VST3Wrap::getUnitInfo(int32, UnitInfo& info) {
    info.id = kRootUnitId;
    info.parentUnitId = kNoParentUnitId;
    widenText("Unit", info.name, kTextSize);
    info.programListId = 0;
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::getProgramListInfo(int32, ProgramListInfo& info) {
    HostCall call(*this, HostCall::kReads);
    info.id = 0;
    widenText("Presets", info.name, kTextSize);
    info.programCount = core->getAeffect()->numPrograms;
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::getProgramName(ProgramListID, int32 programIndex, String128 name) {
    HostCall call(*this, HostCall::kReads);
    char text[kTextSize] = "";
    if (!core->getProgramNameIndexed(0, programIndex, text, sizeof text))
        return kResultFalse;
    widenText(text, name, kTextSize);
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::getProgramInfo(ProgramListID, int32, Vst::CString, String128) { return kResultFalse; }

tresult PLUGIN_API VST3Wrap::hasProgramPitchNames(ProgramListID, int32) { return kResultFalse; }

tresult PLUGIN_API VST3Wrap::getProgramPitchName(ProgramListID, int32, int16, String128) { return kResultFalse; }

tresult PLUGIN_API VST3Wrap::selectUnit(UnitID unitId) { return unitId == kRootUnitId ? kResultOk : kResultFalse; }

tresult PLUGIN_API VST3Wrap::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) { return kResultFalse; }

tresult PLUGIN_API VST3Wrap::setUnitProgramData(int32, int32, IBStream*) { return kResultOk; }

// ---- IMidiMapping ----

tresult PLUGIN_API VST3Wrap::getMidiControllerAssignment(int32, int16, CtrlNumber midiControllerNumber, ParamID& id) {
    if (midiControllerNumber != kPitchBend)
        return kResultFalse;
    id = kPitchBendParamId;
    return kResultOk;
}

// ---- iMeterReadings ----

float PLUGIN_API VST3Wrap::getOutputLevel(int32 channel) { return core->getOutputLevel(channel); }

float PLUGIN_API VST3Wrap::getGainReduction(int32 channel) { return core->getGainReduction(channel); }

TBool PLUGIN_API VST3Wrap::getClipFlag() { return core->getClipFlag() ? 1 : 0; }
