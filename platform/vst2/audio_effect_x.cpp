/*
 * Turns host opcodes into calls on the effect's virtual methods, checking each request's pointer
 * or buffer size first so an override never sees a null record or a zero-sized buffer. Opcodes it
 * does not handle go to the base dispatcher. The three host requests below go through callHost.
 */
#include "platform/vst2/audio_effect_x.h"

#include "platform/vst2/text_copy.h"

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    // For text requests value carries the buffer size. Zero or negative gives 0, so those cases
    // answer 0 without calling the getter.
    const std::size_t size = value > 0 ? static_cast<std::size_t>(value) : 0;
    switch (opcode) {
    case effProcessEvents:
        return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effGetProgramNameIndexed:
        // The program category is always passed as 0 here.
        return size && getProgramNameIndexed(0, index, text, size) ? 1 : 0;
    case effGetInputProperties:
        return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
        return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetVendorString:
        return size && getVendorString(text, size) ? 1 : 0;
    case effGetProductString:
        return size && getProductString(text, size) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        // Null text answers 0, the same as "does not know".
        return text ? canDo(text) : 0;
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }

bool AudioEffectX::wantEvents() { return callHost(audioMasterWantMidi, 0, 1) != 0; }

bool AudioEffectX::getHostVendorString(char* text, std::size_t size) {
    // The buffer starts zero-filled, so a host that does not answer leaves an empty string to
    // copy.
    char answer[kVstHostVendorStringSize] = {};
    const bool answered = callHost(audioMasterGetVendorString, 0, 0, answer) != 0;
    // A host that filled the whole buffer would leave it unterminated.
    answer[kVstHostVendorStringSize - 1] = '\0';
    copyText(text, size, answer);
    return answered;
}
