#pragma once
// The text form of a VST3 class id: 32 hexadecimal digits. Hosts store ids in their projects in
// this form, so the conversion must be the one every VST3 host uses on the platform: where ids
// are COM-compatible (Windows) the first 8, the next 4 and the next 4 digits are the 32-bit and
// two 16-bit leading fields of a COM id, stored in the machine's byte order, and the last 16
// digits its 8 bytes; elsewhere the 32 digits are the 16 bytes in order.
#include "pluginterfaces/base/funknown.h"

namespace tallowmere::vst3 {

// Fills `id` from exactly 32 hexadecimal digits (either letter case); false, with `id`
// untouched, for any other text.
bool classIdFromText(const char* text, Steinberg::TUID id);
// Writes the 32 digits (capital letters) and a terminating zero into `text`.
void classIdToText(const Steinberg::TUID id, char text[33]);

} // namespace tallowmere::vst3
