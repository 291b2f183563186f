#pragma once
// The render context of an instance as the describe declares it: one pointer per field, in
// field order, each filled by the host.
#include "platform/aax/aax_interfaces.h"

#include <cstdint>

class AAXWrap_Parameters;

enum AAXWrap_Field : AAX_CFieldIndex {
    kAAXWrap_AudioIn = 0,
    kAAXWrap_AudioOut = 1,
    kAAXWrap_BufferLength = 2,
    kAAXWrap_SampleRate = 3,
    kAAXWrap_Clock = 4,
    kAAXWrap_Unused = 5,
    kAAXWrap_Transport = 6,
    kAAXWrap_Adapter = 7,
    kAAXWrap_Meters = 8,
    kAAXWrap_SideChain = 9,
    kAAXWrap_FieldCount = 10,
};

struct AAXWrap_RenderContext {
    float* const* inputs; // main channels; the key sits at *sideChainIndex when connected
    float* const* outputs;
    const int32_t* bufferLength;
    const float* sampleRate;
    const int64_t* clock;
    const void* unused;
    AAX_IMIDINode* transportNode;
    AAXWrap_Parameters* const* adapter; // the private block ResetFieldData filled
    float* const* meters;               // one value per declared meter
    const int32_t* sideChainIndex;      // 0: no key connected
};
static_assert(sizeof(AAXWrap_RenderContext) == kAAXWrap_FieldCount * sizeof(void*));

// Meters of the description, as the component's meter field lists them: a mono component
// declares only its one channel's input and output meters.
inline constexpr AAX_CTypeID kAAXWrap_MeterInLeft = 0x696E6D6C;   // inml
inline constexpr AAX_CTypeID kAAXWrap_MeterInRight = 0x696E6D72;  // inmr
inline constexpr AAX_CTypeID kAAXWrap_MeterOutLeft = 0x6F756D6C;  // ouml
inline constexpr AAX_CTypeID kAAXWrap_MeterOutRight = 0x6F756D72; // oumr
inline constexpr AAX_CTypeID kAAXWrap_MeterGR1 = 0x67726D31;      // grm1
inline constexpr AAX_CTypeID kAAXWrap_MeterGR2 = 0x67726D32;      // grm2
inline constexpr AAX_CTypeID kAAXWrap_MonoMeters[] = {kAAXWrap_MeterInLeft, kAAXWrap_MeterOutLeft, kAAXWrap_MeterGR1,
                                                      kAAXWrap_MeterGR2};
inline constexpr AAX_CTypeID kAAXWrap_StereoMeters[] = {kAAXWrap_MeterInLeft,  kAAXWrap_MeterInRight,
                                                        kAAXWrap_MeterOutLeft, kAAXWrap_MeterOutRight,
                                                        kAAXWrap_MeterGR1,     kAAXWrap_MeterGR2};
