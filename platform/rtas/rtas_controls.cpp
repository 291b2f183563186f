/*
 * Maps control values over the whole int32 range linearly to fractions 0 to 1 and back. Continuous
 * controls scale that fraction into min to max and print two decimals; discrete ones round it to a
 * step counted from min. Constructors convert the default and start the control at it.
 */
#include "platform/rtas/rtas_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// kSpan is the distance from INT32_MIN to INT32_MAX; adding kBottom moves INT32_MIN to zero.
constexpr double kSpan = 4294967295.0;
constexpr double kBottom = 2147483648.0;

// At or below 0, and NaN, give INT32_MIN; 1 or more gives INT32_MAX. In between it rounds to
// nearest: t = 0.5 gives 2147483647.5 - 2147483648 + 0.5 = 0.
int32_t controlOfFraction(double t) {
    if (!(t > 0.0))
        return INT32_MIN;
    if (t >= 1.0)
        return INT32_MAX;
    return static_cast<int32_t>(std::floor(t * kSpan - kBottom + 0.5));
}

double fractionOfControl(int32_t c) { return (static_cast<double>(c) + kBottom) / kSpan; }

void writeBounded(char* text, int32_t maxLength, const char* source) {
    if (!text || maxLength < 0)
        return;
    // Copies at most maxLength characters and then a zero, so text needs maxLength + 1 bytes;
    // maxLength 0 writes only the zero.
    const std::size_t n = std::min<std::size_t>(std::strlen(source), static_cast<std::size_t>(maxLength));
    std::memcpy(text, source, n);
    text[n] = '\0';
}

} // namespace

CPluginControl::CPluginControl(RTAS_OSType id, const char* name, bool automatable) : id(id), automatable(automatable) {
    if (name)
        std::snprintf(this->name, sizeof this->name, "%s", name);
}

CPluginControl_Continuous::CPluginControl_Continuous(RTAS_OSType id, const char* name, double min, double max,
                                                     double defaultReal, bool automatable)
    : CPluginControl(id, name, automatable),
      min(min),
      max(max) {
    SetDefaultValue(ConvertContinuousToControl(defaultReal));
    SetValue(GetDefaultValue());
}

void CPluginControl_Continuous::SetRange(double newMin, double newMax) {
    min = newMin;
    max = newMax;
}

int32_t CPluginControl_Continuous::ConvertContinuousToControl(double real) const {
    // An empty range maps every real value to the bottom.
    return max != min ? controlOfFraction((real - min) / (max - min)) : INT32_MIN;
}

double CPluginControl_Continuous::ConvertControlToContinuous(int32_t controlValue) const {
    return min + (max - min) * fractionOfControl(controlValue);
}

void CPluginControl_Continuous::GetValueString(char* text, int32_t maxLength, int32_t controlValue) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", ConvertControlToContinuous(controlValue));
    writeBounded(text, maxLength, buffer);
}

CPluginControl_Discrete::CPluginControl_Discrete(RTAS_OSType id, const char* name, int32_t min, int32_t max,
                                                 int32_t defaultStep, bool automatable)
    : CPluginControl(id, name, automatable),
      min(min),
      max(max) {
    const int32_t steps = GetNumSteps();
    // The default step becomes a fraction of steps - 1: min 0, max 4, default 2 gives 2/4 = 0.5. A
    // single step gives 0.
    const double t = steps > 1 ? static_cast<double>(defaultStep - min) / (steps - 1) : 0.0;
    SetDefaultValue(controlOfFraction(t));
    SetValue(GetDefaultValue());
}

void CPluginControl_Discrete::GetValueString(char* text, int32_t maxLength, int32_t controlValue) {
    const int32_t steps = GetNumSteps();
    // Rounds back to the nearest step: fraction 0.5 with 5 steps gives step 2, shown as min + 2.
    const auto step = static_cast<int32_t>(std::lround(fractionOfControl(controlValue) * (steps - 1)));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(min + step));
    writeBounded(text, maxLength, buffer);
}
