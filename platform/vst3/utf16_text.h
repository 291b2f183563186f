#pragma once
// The texts our effect keeps are 8-bit (Latin-1); VST3 exchanges 16-bit strings. Each 8-bit
// character becomes one 16-bit unit and back, so no text ever changes length on the way.
#include "pluginterfaces/vst/vsttypes.h"

#include <cstddef>

namespace tallowmere::vst3 {

// Copies `text` (null reads as empty) into `out` of `capacity` units, cut to capacity - 1 units
// and always terminated; writes nothing when out is null or capacity is 0.
void widenText(const char* text, Steinberg::Vst::TChar* out, std::size_t capacity);

// Keeps the low byte of each unit of `text` up to its first zero unit, at most capacity - 1
// characters, always terminated; writes nothing when out is null or capacity is 0.
void narrowText(const Steinberg::Vst::TChar* text, char* out, std::size_t capacity);

} // namespace tallowmere::vst3
