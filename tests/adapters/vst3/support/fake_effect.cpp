/*
 * A PlugBase effect whose results tests can check: the constructor names the programs, records
 * itself in latest and joins the shared idle timer only when its options say so. Both precisions
 * go through run, which records the pointers and count it got and writes main plus twice key.
 * getChunk and setChunk share one byte layout, and timerTick turns look-ahead into latency.
 */
#include "tests/adapters/vst3/support/fake_effect.h"

#include "core/audio_thread_scope.h"
#include "core/host_change_scope.h"
#include "core/param_info.h"

#include <cmath>
#include <cstring>

// createFakeEffect reads this when it constructs, so a test sets it before the adapter makes its
// effect.
FakeEffect::Options FakeEffect::nextOptions;
std::atomic<FakeEffect*> FakeEffect::latest{nullptr};

FakeEffect::FakeEffect(audioMasterCallback host, Options options)
    : PlugBase(host, kNumPrograms, kNumParams, fourCharCode("ZRTq"), staticParamTable(), 8),
      options(options) {
    // run reads the inputs as main channels first, then key channels.
    setNumInputs(4);
    canDoubleReplacing(options.doublePrecision);
    // Compare rows switched by their parameter, as in the product.
    setRowSelectorParameter(kABBank);
    for (VstInt32 p = 0; p < kNumPrograms; ++p) {
        char name[24];
        std::snprintf(name, sizeof name, "Fake %d", p + 1);
        setProgramNameIndexed(name, p);
    }
    latest = this;
    if (options.registered)
        registerInstance(this);
}

FakeEffect::~FakeEffect() {
    unregisterInstance(this);
    FakeEffect* self = this;
    // Clears latest only while it still names this effect, so destroying an older instance leaves
    // a newer one reachable.
    latest.compare_exchange_strong(self, nullptr);
}

VstInt32 FakeEffect::canDo(const char* text) {
    if (std::strcmp(text, "bypass") == 0)
        return 1;
    // Bypass is always offered; MIDI only with options.midi; any other text answers 0.
    return options.midi && std::strcmp(text, "receiveVstMidiEvent") == 0 ? 1 : 0;
}

VstInt32 FakeEffect::getChunk(void** data, bool) {
    // Layout: the four-byte tag, each parameter as a float at 4 + 4 * i, then the program after
    // the last one, which fills the chunk array exactly; the pointer handed out refers to this
    // member.
    std::memcpy(chunk.data(), "FAKE", 4);
    for (VstInt32 i = 0; i < kNumParams; ++i) {
        const float v = getParameter(i);
        std::memcpy(chunk.data() + 4 + 4 * i, &v, 4);
    }
    const VstInt32 program = getProgram();
    std::memcpy(chunk.data() + 4 + 4 * kNumParams, &program, 4);
    *data = chunk.data();
    return static_cast<VstInt32>(chunk.size());
}

VstInt32 FakeEffect::setChunk(void* data, VstInt32 byteSize, bool) {
    const auto* bytes = static_cast<const char*>(data);
    // Null data, any other size or another tag returns 0 with nothing changed.
    if (!bytes || byteSize != static_cast<VstInt32>(chunk.size()) || std::memcmp(bytes, "FAKE", 4) != 0)
        return 0;
    VstInt32 program = 0;
    std::memcpy(&program, bytes + 4 + 4 * kNumParams, 4);
    // As the product's state reader: no edits, one request to read every value again.
    tallowmere::HostChangeScope stateValues;
    beginUnreportedChange();
    // The program is set before the values, so the values read from the chunk are the last
    // written.
    setCurrentProgramIndex(program);
    for (VstInt32 i = 0; i < kNumParams; ++i) {
        float v = 0;
        std::memcpy(&v, bytes + 4 + 4 * i, 4);
        setParameter(i, v);
    }
    endUnreportedChange();
    return byteSize;
}

VstInt32 FakeEffect::processEvents(VstEvents* events) {
    for (VstInt32 e = 0; e < events->numEvents; ++e) {
        const auto* event = reinterpret_cast<const VstMidiEvent*>(events->events[e]);
        const int n = midiCount;
        // Non-MIDI events are skipped and events past the 16 slots are dropped; only the first
        // three bytes are kept.
        if (event->type == kVstMidiType && n < static_cast<int>(midi.size())) {
            std::memcpy(midi[static_cast<std::size_t>(n)].bytes, event->midiData, 3);
            midiCount = n + 1;
        }
    }
    return 1;
}

void FakeEffect::resume() {
    ++resumes;
    PlugBase::resume();
}

void FakeEffect::setBlockSize(VstInt32 size) {
    blockSizeSeen = size;
    PlugBase::setBlockSize(size);
}

void FakeEffect::timerTick() {
    const double ms = getParameterReal(kTDLookahead);
    // Milliseconds to samples, rounded: 5 ms at 48000 Hz gives 5 * 48000 / 1000 = 240.
    const auto latency = static_cast<VstInt32>(std::lround(ms * getSampleRate() / 1000.0));
    // Only a change is reported, so ticks with an unchanged look-ahead never call ioChanged.
    if (latency != getAeffect()->initialDelay) {
        setInitialDelay(latency);
        ioChanged();
    }
}

template <class Sample>
void FakeEffect::run(Sample** inputs, Sample** outputs, VstInt32 frames) {
    Block block;
    for (int i = 0; i < 4; ++i)
        block.inputs[i] = inputs[i];
    for (int o = 0; o < 2; ++o)
        block.outputs[o] = outputs[o];
    block.frames = frames;
    block.isDouble = sizeof(Sample) == sizeof(double);
    block.onAudioThread = tallowmere::onAudioThread();
    // Asks the host for its time record from inside the block; the returned pointer is kept as
    // given.
    if (askTimeInBlock)
        timeSeenInBlock = reinterpret_cast<const VstTimeInfo*>(callHost(audioMasterGetTime));
    last = block;
    ++blocks;
    // The product's channel rule: a null last output makes the block mono.
    VstInt32 mains = getAeffect()->numOutputs;
    VstInt32 keys = getAeffect()->numInputs - mains;
    // With 2 outputs and 4 inputs, mains 2 and keys 2; a null outputs[1] gives mains 1 and keys 1,
    // so channel 0 takes its key from inputs[1].
    if (!outputs[mains - 1]) {
        --mains;
        --keys;
    }
    for (VstInt32 c = 0; c < mains; ++c) {
        const Sample* key = c < keys ? inputs[mains + c] : nullptr;
        for (VstInt32 s = 0; s < frames; ++s)
            outputs[c][s] = inputs[c][s] + (key ? 2 * key[s] : Sample(0));
    }
}

void FakeEffect::processFloat(float** inputs, float** outputs, VstInt32 frames) { run(inputs, outputs, frames); }

void FakeEffect::processDouble(double** inputs, double** outputs, VstInt32 frames) { run(inputs, outputs, frames); }

// Copies nextOptions at construction, so changing them later affects only effects made afterwards.
AudioEffect* createFakeEffect(audioMasterCallback host) { return new FakeEffect(host, FakeEffect::nextOptions); }

float normalisedOfReal(VstInt32 index, float real) {
    const ParamInfo& p = staticParamTable()[index];
    // Maps through the shared table's min, max and type for that index.
    return mapToNormalised(real, p.min, p.max, p.type);
}
