#pragma once
// An interface of our own that the VST3 module answers beside the standard ones: the effect's
// output meters, gain reduction and clip flag, which VST3 has no standard way to hand a host.
// Our render tool and test hosts ask for it; other hosts never know it exists. Its identifier is
// a plain constant (not an interface member), so a host needs only this header.
#include "pluginterfaces/base/funknown.h"

class iMeterReadings : public Steinberg::FUnknown {
public:
    // Output envelope of a channel (linear); -1 when the effect keeps none.
    virtual float PLUGIN_API getOutputLevel(Steinberg::int32 channel) = 0;
    // Newest gain of the gain computer for a channel (linear, 1 = no reduction); -1 when none.
    virtual float PLUGIN_API getGainReduction(Steinberg::int32 channel) = 0;
    // Whether an output sample went over the clip threshold since the flag was last cleared.
    virtual Steinberg::TBool PLUGIN_API getClipFlag() = 0;
};

// Pass to queryInterface to get the effect's iMeterReadings.
static const Steinberg::TUID iMeterReadings_iid = INLINE_UID(0xE18DD835, 0x12BF99B9, 0x04DA75C9, 0xC78586E8);
