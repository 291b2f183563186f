#pragma once
// The parameter record, the ten value mappings between a normalised value (0..1, what hosts
// and controls exchange) and a real value (what the engine and the display use), and the
// built-in table of the product's 97 parameters.
#include <cstdint>

// How a normalised value maps onto min..max.
enum ParamMapType : std::int32_t {
    kMapLinear = 0,  // linear
    kMapLog = 1,     // geometric; min > 0
    kMapSquare = 2,  // square law from min
    kMapCube = 3,    // cube law from min
    kMapInteger = 4, // whole numbers, each owning an equal share of 0..1
    kMapSteps6 = 5,  // multiples of 6
    kMapOnOff = 6,   // switch: 1 only at normalised 1
    kMapSteps12 = 7, // multiples of 12
    kMapSCurve = 8,  // cubic S-curve about the middle of the range
    kMapOctaves = 9, // powers of two times min
};

inline constexpr int kParamTextSize = 32;

struct ParamInfo {
    char name[kParamTextSize];  // display name, zero-terminated
    char label[kParamTextSize]; // unit, empty, or a stepped parameter's options separated by "/"
    float value;                // real value; in the built-in table the default
    float min;
    float max;
    std::int32_t type; // ParamMapType
    float normalised;  // normalised value matching `value`
};

// Normalised to real. The normalised value is clamped to 0..1 (NaN counts as 0), the result to
// min..max; an unknown type gives min.
float mapFromNormalised(float normalised, float min, float max, std::int32_t type);
// Real to normalised. The real value is clamped to min..max (NaN counts as min), the result to
// 0..1; an unknown type gives 0.
float mapToNormalised(float real, float min, float max, std::int32_t type);

// Number of values a host or control can pick: 0 for continuous types, 1 for a switch,
// otherwise the count of whole (or 6- or 12-) steps between min and max.
std::int32_t paramNumSteps(const ParamInfo& info);
// The distance between neighbouring values of a stepped parameter: 12, 6 or 1.
std::int32_t paramStepSize(const ParamInfo& info);

// The product's parameters in index order (ParamIndex in core/param_enum.h), with each default's
// normalised value filled in. Built once per process on first use (thread-safe); never changes.
const ParamInfo* staticParamTable();
