/*
 * Converts between the effect's normalised values, real parameter ranges and RTAS signed 32-bit
 * control values, and wraps each parameter as a continuous or discrete RTAS control. Both control
 * classes keep the core and parameter index, set their range and default from the core in the
 * constructor, and answer value text by asking the core through formatValue. The conversion pair
 * is inverse: a control value goes to a single-precision fraction and back.
 */
#include "adapters/rtas/stovark_controls.h"

#include "core/plug.h"

#include <algorithm>
#include <cmath>

namespace {

// kSpan is the width of the control range (2^32 - 1) and kBottom the offset that moves fraction 0
// to INT32_MIN.
constexpr double kSpan = 4294967295.0;
constexpr double kBottom = 2147483648.0;

// The effect's text of a normalised value into text (maxLength + 1 bytes).
void formatValue(Plug* core, VstInt32 index, float normalised, char* text, int32_t maxLength) {
    if (!text || maxLength < 0)
        return;
    // Cleared first so text stays empty if the core writes nothing.
    text[0] = '\0';
    core->formatParameterValue(index, normalised, text, static_cast<std::size_t>(maxLength) + 1);
    // Terminated at maxLength whatever the core wrote, so maxLength 0 always gives an empty
    // string.
    text[maxLength] = '\0';
}

} // namespace

int32_t controlFromValue(double v, double min, double max) {
    const double low = std::min(min, max);
    const double high = std::max(min, max);
    if (!(high > low) || std::isnan(v))
        return INT32_MIN;
    v = std::clamp(v, low, high);
    // The fraction uses min and max as given, so a reversed range (min 1, max 0) still maps min to
    // the bottom.
    const auto t = static_cast<float>((v - min) / (max - min));
    // Traced: t = 0 gives INT32_MIN, t = 0.5 gives 0, t = 1 gives 2147483647.5, floored to
    // INT32_MAX.
    const double c = std::floor(static_cast<double>(t) * kSpan - kBottom + 0.5);
    return static_cast<int32_t>(std::clamp(c, -kBottom, kBottom - 1.0));
}

float valueFromControl(int32_t c, double min, double max) {
    // INT32_MIN gives fraction 0 and INT32_MAX fraction 1, each rounded to float as in
    // controlFromValue.
    const auto t = static_cast<float>((static_cast<double>(c) + kBottom) / kSpan);
    return static_cast<float>(min + (max - min) * static_cast<double>(t));
}

CPBControl::CPBControl(VstInt32 index, Plug* core, const char* name)
    : CPluginControl_Continuous(static_cast<RTAS_OSType>(index) + kStovarkContinuousBase, name, 0.0, 1.0, 0.0, true),
      core(core),
      index(index) {
    // The base constructor's 0..1 range is replaced by the real values at normalised 0 and 1; the
    // default is the core's normalised default as a control value.
    SetRange(core->normalisedToReal(index, 0.0f), core->normalisedToReal(index, 1.0f));
    SetDefaultValue(controlFromNormalized(core->getDefaultValue(index)));
    SetValue(GetDefaultValue());
}

int32_t CPBControl::GetNumSteps() const { return 1000; }

void CPBControl::GetValueString(char* text, int32_t maxLength, int32_t controlValue) {
    formatValue(core, index, normalizedFromControl(controlValue), text, maxLength);
}

// Real to normalised through the core, then to a control value; ConvertControlToContinuous runs
// the same path backwards.
int32_t CPBControl::ConvertContinuousToControl(double real) const {
    return controlFromNormalized(core->realToNormalised(index, static_cast<float>(real)));
}

double CPBControl::ConvertControlToContinuous(int32_t controlValue) const {
    return core->normalisedToReal(index, normalizedFromControl(controlValue));
}

// The discrete range is the real values at the two normalised ends, truncated to integers.
CPBControlDiscrete::CPBControlDiscrete(VstInt32 index, Plug* core, const char* name)
    : CPluginControl_Discrete(static_cast<RTAS_OSType>(index) + kStovarkDiscreteBase, name,
                              static_cast<int32_t>(core->normalisedToReal(index, 0.0f)),
                              static_cast<int32_t>(core->normalisedToReal(index, 1.0f)), 0, true),
      core(core),
      index(index) {
    SetDefaultValue(controlFromNormalized(core->getDefaultValue(index)));
    SetValue(GetDefaultValue());
}

int32_t CPBControlDiscrete::GetNumSteps() const {
    const VstInt32 steps = core->getNumSteps(index);
    return steps == 1 ? 2 : steps;
}

void CPBControlDiscrete::GetValueString(char* text, int32_t maxLength, int32_t controlValue) {
    formatValue(core, index, normalizedFromControl(controlValue), text, maxLength);
}
