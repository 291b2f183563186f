/*
 * Implements the effect base. The constructor points the AEffect record's entries at free
 * functions that recover the AudioEffect from record->object and call its virtual methods, so a
 * host that holds only the record reaches the derived effect. The dispatcher turns each opcode
 * into one virtual call, normalising text-buffer sizes and null pointers before they reach an
 * override. Host requests go out through callHost, which answers 0 when there is no callback. The
 * effect owns its editor and deletes it when it is destroyed.
 */
#include "platform/vst2/audio_effect.h"

#include "platform/vst2/aeff_editor.h"
#include "platform/vst2/text_copy.h"

#include <cmath>
#include <cstdint>

namespace {

// A null record, or one whose object is unset, yields null, so every entry below then answers 0 or
// does nothing.
AudioEffect* effectOf(AEffect* record) { return record ? static_cast<AudioEffect*>(record->object) : nullptr; }

VstIntPtr dispatchEntry(AEffect* record, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    AudioEffect* effect = effectOf(record);
    return effect ? effect->dispatcher(opcode, index, value, ptr, opt) : 0;
}

void processEntry(AEffect* record, float** inputs, float** outputs, VstInt32 frames) {
    if (AudioEffect* effect = effectOf(record))
        effect->process(inputs, outputs, frames);
}

void processReplacingEntry(AEffect* record, float** inputs, float** outputs, VstInt32 frames) {
    if (AudioEffect* effect = effectOf(record))
        effect->processReplacing(inputs, outputs, frames);
}

void processDoubleReplacingEntry(AEffect* record, double** inputs, double** outputs, VstInt32 frames) {
    if (AudioEffect* effect = effectOf(record))
        effect->processDoubleReplacing(inputs, outputs, frames);
}

void setParameterEntry(AEffect* record, VstInt32 index, float value) {
    if (AudioEffect* effect = effectOf(record))
        effect->setParameter(index, value);
}

float getParameterEntry(AEffect* record, VstInt32 index) {
    AudioEffect* effect = effectOf(record);
    return effect ? effect->getParameter(index) : 0.0f;
}

// The size a host gave for a text opcode's buffer; 0 writes nothing.
std::size_t textSize(VstIntPtr value) { return value > 0 ? static_cast<std::size_t>(value) : 0; }

} // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster),
      numPrograms(numPrograms),
      numParams(numParams) {
    // Every entry is set, process included, so a host calling any of them reaches the virtuals
    // rather than a null pointer.
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = processEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.processReplacing = processReplacingEntry;
    cEffect.processDoubleReplacing = processDoubleReplacingEntry;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    // The entry functions recover this object from here; cEffect is a member, so the record lives
    // exactly as long as the effect.
    cEffect.object = this;
}

AudioEffect::~AudioEffect() {
    // Cleared first so the editor's destructor sees it is no longer registered here.
    AEffEditor* owned = editor;
    editor = nullptr;
    delete owned;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    // Replacing the editor only swaps the pointer; the previous editor is not deleted here.
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

void AudioEffect::setFlag(VstInt32 flag, bool state) {
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
    // NaN and infinity are dropped before either the effect or the host sees them.
    if (!std::isfinite(value))
        return;
    if (index >= 0 && index < numParams)
        value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    setParameter(index, value);
    // The host is told the clamped value, after the effect has applied it.
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

bool AudioEffect::beginEdit(VstInt32 index) { return callHost(audioMasterBeginEdit, index) != 0; }

bool AudioEffect::endEdit(VstInt32 index) { return callHost(audioMasterEndEdit, index) != 0; }

void AudioEffect::setProgram(VstInt32 program) {
    // A program out of range is ignored, so the current one stays.
    if (program >= 0 && program < numPrograms)
        curProgram = program;
}

// The defaults hand back empty text through copyText, which receives the caller's size unchanged.
void AudioEffect::getProgramName(char* name, std::size_t size) { copyText(name, size, ""); }

void AudioEffect::getParameterLabel(VstInt32 index, char* label, std::size_t size) { copyText(label, size, ""); }

void AudioEffect::getParameterDisplay(VstInt32 index, char* text, std::size_t size) { copyText(text, size, ""); }

void AudioEffect::getParameterName(VstInt32 index, char* text, std::size_t size) { copyText(text, size, ""); }

VstInt32 AudioEffect::getChunk(void** data, bool isPreset) {
    // The output is cleared first so a caller never reads an unset pointer; no bytes are reported.
    if (data)
        *data = nullptr;
    return 0;
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // Cast once for the text opcodes; the other cases use ptr as it is.
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 0;
    case effSetProgram:
        setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        // A null name is ignored rather than passed to the override.
        if (text)
            setProgramName(text);
        return 0;
    case effGetProgramName:
        // A zero or negative value becomes size 0, e.g. value -1 writes nothing.
        getProgramName(text, textSize(value));
        return 0;
    case effGetParamLabel:
        getParameterLabel(index, text, textSize(value));
        return 0;
    case effGetParamDisplay:
        getParameterDisplay(index, text, textSize(value));
        return 0;
    case effGetParamName:
        getParameterName(index, text, textSize(value));
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        // Any non-zero value resumes; only 0 suspends.
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        if (!ptr)
            return 0;
        *static_cast<ERect**>(ptr) = nullptr;
        return editor && editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
        // Answers 1 only when the editor reports success; the base AEffEditor::open records the
        // parent but answers false.
        return editor && editor->open(ptr) ? 1 : 0;
    case effEditClose:
        if (editor)
            editor->close();
        return 0;
    case effEditIdle:
        if (editor)
            editor->idle();
        return 0;
    case effGetChunk:
        // Any non-zero index counts as a preset request; a null ptr answers 0 without calling
        // getChunk.
        return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
        // A size that does not fit the effect's byte count would be read as a different one.
        if (value < 0 || value > INT32_MAX)
            return 0;
        // In range the cast keeps the value exactly, e.g. 4096 stays 4096, while 3000000000 was
        // already refused above.
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
        // Unlisted opcodes, effCanDo and effVendorSpecific among them, answer 0 here.
        return 0;
    }
}
