/*
 * Builds the display text for a parameter value. Ratio and expansion show as "q :1", or as "1:q"
 * when their inversion switch is on. Split mix and the stereo matrix percentages show as decibels,
 * and everything else goes through the table's formatter.
 */
#include "core/plug_display.h"

#include "core/param_enum.h"
#include "platform/vst2/text_copy.h"

#include <cmath>
#include <cstdio>

namespace {

// x is the ratio parameter's real value (0 = 1:1, 1 = infinite); the text shows 1 / (1 - x).
// Near infinity one decimal is enough; elsewhere two.
void formatRatio(double x, bool inverted, char* text, std::size_t size) {
    // Within 0.001 of 1 the ratio counts as infinite, where 1 / (1 - x) would blow up.
    if (std::fabs(x - 1.0) <= 0.001) {
        copyText(text, size, inverted ? "1:Inf" : "Inf :1");
        return;
    }
    // Example: x = 0.5 gives q = 2 and "2.00 :1"; x = 0.95 gives q = 20 and, being near infinity,
    // "20.0 :1".
    const double q = 1.0 / (1.0 - x);
    const bool nearInfinite = x >= 0.9 && x <= 1.1;
    if (inverted)
        std::snprintf(text, size, nearInfinite ? "1:%0.1f" : "1:%0.2f", q);
    else
        std::snprintf(text, size, nearInfinite ? "%0.1f :1" : "%0.2f :1", q);
}

} // namespace

bool formatPlugParameterValue(const ParamTable& table, std::int32_t index, float normalised, char* text,
                              std::size_t size) {
    if (!table.contains(index) || !text || size == 0)
        return false;
    switch (index) {
    case kDynRatio:
    case kDynExpansion: {
        double x = table.normalisedToReal(index, normalised);
        const std::int32_t inversion = index == kDynRatio ? kDynInvRatio : kDynInvExpansion;
        const bool inverted = table.getReal(inversion) != 0.0f;
        // The inverted ratio spans half the range of the upward one.
        if (inverted && index == kDynRatio)
            x *= 0.5;
        // Example: an inverted ratio at real value 0.5 is halved to 0.25, giving q = 1.333 and
        // "1:1.33".
        formatRatio(x, inverted, text, size);
        return true;
    }
    case kCompband:
    case kStereoC1C1:
    case kStereoC1C2:
    case kStereoC2C1:
    case kStereoC2C2: {
        const float percent = table.normalisedToReal(index, normalised);
        // Zero percent has no logarithm. Otherwise the percentage is a linear gain, so 50 shows as
        // "-6.02 dB" and 100 as "0.00 dB".
        if (percent == 0.0f)
            copyText(text, size, "-Inf dB");
        else
            std::snprintf(text, size, "%.2f dB", 20.0 * std::log10(percent * 0.01));
        return true;
    }
    default:
        return table.formatValue(index, normalised, text, size);
    }
}
