#pragma once
// The channel (pin) descriptions the effect gives a host that asks for them.
#include "platform/vst2/vst_records.h"

// Output pin `index` of `numOutputs`: "Output n", active and speaker-using, stereo when there are
// exactly two outputs; the arrangement is mono for a single output, else stereo. False, and the
// record untouched, for an index outside 0..numOutputs-1 or a null record.
bool describeOutputPin(VstInt32 index, VstInt32 numOutputs, VstPinProperties* pin);

// Input pin `index` of `numInputs`: "Input n", with the flags of the outputs as above; the
// arrangement is mono, stereo, 3.0 or 4.0 music by numInputs modulo 4. False, and the record
// untouched, for an index outside 0..numInputs-1 or a null record.
bool describeInputPin(VstInt32 index, VstInt32 numInputs, VstInt32 numOutputs, VstPinProperties* pin);

// One host ("Ableton") mishandles input pins that ask for speaker arrangements: for it the
// use-speaker flag is cleared.
void adjustInputPinForHost(VstPinProperties& pin, const char* hostVendor);
