#pragma once
// The extended effect base: events, pin descriptions, bypass, identification strings,
// capabilities, vendor-specific requests and the host requests that go with them.
#include "platform/vst2/audio_effect.h"

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
        : AudioEffect(audioMaster, numPrograms, numParams) {}

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    virtual VstInt32 processEvents(VstEvents* events) { return 0; }
    virtual bool getInputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
    virtual bool getOutputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
    virtual bool setBypass(bool on) { return false; }
    // Text getters write at most `size` bytes and always terminate.
    virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text, std::size_t size) {
        return false;
    }
    virtual bool getVendorString(char* text, std::size_t size) { return false; }
    virtual bool getProductString(char* text, std::size_t size) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    // 1: can do, -1: cannot, 0: does not know.
    virtual VstInt32 canDo(const char* text) { return 0; }
    virtual VstPlugCategory getPlugCategory() { return kPlugCategUnknown; }
    virtual VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) { return 0; }

    // audioMasterIOChanged: inputs, outputs or initialDelay changed. True when answered non-zero.
    bool ioChanged();
    // audioMasterWantMidi with value 1. True when answered non-zero.
    bool wantEvents();
    // audioMasterGetVendorString into a zeroed buffer of kVstHostVendorStringSize bytes, then
    // into text (at most `size` bytes, always terminated; empty when the host does not answer).
    // True when answered non-zero.
    bool getHostVendorString(char* text, std::size_t size);
};
