#pragma once
// The effect base of our VST 2.4-style interface: owns the AEffect record whose entry points lead
// to the virtual operations below, the host callback, the editor and the basic settings.
#include "platform/vst2/aeffect.h"
#include "platform/vst2/vst_records.h"

#include <atomic>
#include <cstddef>

class AEffEditor;

class AudioEffect {
public:
    // Fills the record: entry points, program and parameter counts, this object. The host
    // callback may be null (then no request reaches a host).
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    // Deletes the editor.
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // Maps the AEffectOpcode requests onto the virtual operations below.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 size) { blockSize = size; }

    // Audio: channel pointer tables of numInputs and numOutputs entries.
    virtual void process(float** inputs, float** outputs, VstInt32 frames) {}
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 frames) = 0;
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 frames) {}

    // Parameters by index, values normalised to 0..1.
    virtual void setParameter(VstInt32 index, float value) {}
    virtual float getParameter(VstInt32 index) { return 0; }
    // setParameter, then tells the host (audioMasterAutomate). A non-finite value is dropped;
    // a parameter's value is clamped to 0..1 first. Indexes outside the parameters (editor tags)
    // pass unchanged.
    virtual void setParameterAutomated(VstInt32 index, float value);
    // Edit gestures: audioMasterBeginEdit / audioMasterEndEdit; true when the host answered
    // non-zero.
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);

    // Programs. The text getters write at most `size` bytes and always terminate.
    virtual void setProgram(VstInt32 program);
    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgramName(const char* name) {}
    virtual void getProgramName(char* name, std::size_t size);
    virtual void getParameterLabel(VstInt32 index, char* label, std::size_t size);
    virtual void getParameterDisplay(VstInt32 index, char* text, std::size_t size);
    virtual void getParameterName(VstInt32 index, char* text, std::size_t size);

    // State as bytes: getChunk hands out bytes the effect keeps; answers their count.
    virtual VstInt32 getChunk(void** data, bool isPreset = false);
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) { return 0; }

    AEffect* getAeffect() { return &cEffect; }
    AEffEditor* getEditor() const { return editor; }
    // Takes ownership of the editor (null: none) and sets or clears effFlagsHasEditor.
    void setEditor(AEffEditor* newEditor);
    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }

    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }

protected:
    // One host request; 0 when there is no host callback.
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
    void setFlag(VstInt32 flag, bool state);

    audioMasterCallback audioMaster = nullptr;
    AEffEditor* editor = nullptr;
    // Set from the host's threads, read by the audio thread and the idle timer.
    std::atomic<float> sampleRate{44100.0f};
    std::atomic<VstInt32> blockSize{1024};
    VstInt32 numPrograms = 0;
    VstInt32 numParams = 0;
    std::atomic<VstInt32> curProgram{0};
    AEffect cEffect;
};
