#pragma once
// The effect's parameters as RTAS controls: parameter i is control i + 1, a discrete control
// (identifier i + 0x20646420) when the effect gives it steps, else a continuous one (identifier
// i + 0x206C6420). Control values span the signed 32-bit range: INT32_MIN is the bottom of a
// range, INT32_MAX its top, 0 the middle.
#include "platform/rtas/rtas_controls.h"
#include "platform/vst2/aeffect.h"

class Plug;

inline constexpr RTAS_OSType kStovarkDiscreteBase = 0x20646420;
inline constexpr RTAS_OSType kStovarkContinuousBase = 0x206C6420;

// v clamped into its range, as a fraction (rounded to single precision) of the range, then to
// the control value. A range of no width, or a value that is not a number, gives the bottom.
int32_t controlFromValue(double v, double min, double max);
// The fraction of the control value (single precision), then min + (max - min) * fraction.
float valueFromControl(int32_t c, double min, double max);
inline int32_t controlFromNormalized(double x) { return controlFromValue(x, 0.0, 1.0); }
inline float normalizedFromControl(int32_t c) { return valueFromControl(c, 0.0, 1.0); }

class CPBControl : public CPluginControl_Continuous {
public:
    CPBControl(VstInt32 index, Plug* core, const char* name);
    // 1000.
    int32_t GetNumSteps() const override;
    // The effect's text of the value, at most maxLength characters and a terminating zero.
    void GetValueString(char* text, int32_t maxLength, int32_t controlValue) override;
    int32_t ConvertContinuousToControl(double real) const override;
    double ConvertControlToContinuous(int32_t controlValue) const override;

private:
    Plug* core;
    VstInt32 index;
};

class CPBControlDiscrete : public CPluginControl_Discrete {
public:
    CPBControlDiscrete(VstInt32 index, Plug* core, const char* name);
    // The effect's steps; a switch (1 step) has 2.
    int32_t GetNumSteps() const override;
    void GetValueString(char* text, int32_t maxLength, int32_t controlValue) override;

private:
    Plug* core;
    VstInt32 index;
};
