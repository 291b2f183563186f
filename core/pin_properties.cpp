/*
 * Fills the VST pin records a host asks for: describePin writes the shared label and flags, the
 * two public functions check the index and set the arrangement, and adjustInputPinForHost then
 * clears one flag for a single named host.
 */
#include "core/pin_properties.h"

#include <cstdio>
#include <cstring>

namespace {

void describePin(const char* kind, VstInt32 index, VstInt32 numOutputs, VstPinProperties* pin) {
    *pin = VstPinProperties{};
    // Labels count from 1: index 0 gives "Output 1".
    std::snprintf(pin->label, sizeof pin->label, "%s %d", kind, static_cast<int>(index) + 1);
    pin->flags = kVstPinIsActive | kVstPinUseSpeaker;
    if (numOutputs == 2)
        pin->flags |= kVstPinIsStereo;
}

} // namespace

bool describeOutputPin(VstInt32 index, VstInt32 numOutputs, VstPinProperties* pin) {
    if (!pin || index < 0 || index >= numOutputs)
        return false;
    describePin("Output", index, numOutputs, pin);
    pin->arrangementType = numOutputs == 1 ? kSpeakerArrMono : kSpeakerArrStereo;
    return true;
}

bool describeInputPin(VstInt32 index, VstInt32 numInputs, VstInt32 numOutputs, VstPinProperties* pin) {
    if (!pin || index < 0 || index >= numInputs)
        return false;
    describePin("Input", index, numOutputs, pin);
    static constexpr VstInt32 kArrangements[4] = {kSpeakerArrMono, kSpeakerArrStereo, kSpeakerArr30Music,
                                                  kSpeakerArr40Music};
    // By input count modulo 4: with 4 inputs this picks index 0, mono; with 2, stereo.
    pin->arrangementType = kArrangements[numInputs % 4];
    return true;
}

void adjustInputPinForHost(VstPinProperties& pin, const char* hostVendor) {
    // Exact, case-sensitive vendor match only.
    if (hostVendor && std::strcmp(hostVendor, "Ableton") == 0)
        pin.flags &= ~kVstPinUseSpeaker;
}
