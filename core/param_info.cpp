/*
 * Implements the value mappings as a forward and a backward function that switch on the mapping
 * type. Public wrappers clamp the inputs and results and turn NaN into one end of the range. The
 * stepped mappings read a normalised value as a position on lo..hi+1, so each whole number owns an
 * equal share. The built-in table is built from the parameter list and takes its normalised
 * defaults from the backward mapping.
 */
#include "core/param_info.h"

#include "core/param_enum.h"

#include <array>
#include <cmath>

namespace {

float clampFloat(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

// The whole-number mappings share this position: lo + (span + 1) * n, in single precision.
float integerPosition(float n, float lo, float span) { return lo + (span + 1.0f) * n; }

// Stored and host values of the whole-number mappings sit at the lower edge of their share and
// may come back a hair below it; without this tolerance they would drop to the step below.
constexpr double kStepTolerance = 0.00001;

float fromNormalised(float n, float lo, float hi, std::int32_t type) {
    const float span = hi - lo;
    switch (type) {
    case kMapLinear:
        return lo + span * n;
    case kMapLog:
        return lo * std::exp(n * std::log(hi / lo));
    case kMapSquare:
        return lo + span * n * n;
    case kMapCube:
        return lo + span * n * n * n;
    case kMapInteger:
        return static_cast<float>(std::floor(static_cast<double>(integerPosition(n, lo, span)) + kStepTolerance));
    case kMapSteps6: {
        // Rounds to the nearest whole number, then drops the remainder of 6. For LPFSlope (6..24)
        // the position is 6 + 19n: n 0.5 gives 15.5, which rounds to 16, minus 4 gives 12; n 1
        // gives 25, minus 1 gives 24.
        const double f = std::floor(static_cast<double>(integerPosition(n, lo, span)) + 0.5);
        const int whole = static_cast<int>(f);
        return static_cast<float>(f - whole % 6); // C++ % keeps the sign of `whole`
    }
    case kMapOnOff:
        return std::floor(lo + span * n);
    case kMapSteps12: {
        // Floors rather than rounds. For DrySlope (0..24), n 0.47 gives 11.75, which floors to 11,
        // minus 11 gives 0; n 0.5 gives 12.
        const double f = std::floor(static_cast<double>(integerPosition(n, lo, span)) + kStepTolerance);
        const int whole = static_cast<int>(f);
        return static_cast<float>(f - whole % 12);
    }
    case kMapSCurve: {
        const double c = 2.0 * n - 1.0;
        return static_cast<float>(lo + span * (0.5 * c * c * c + 0.5));
    }
    case kMapOctaves: {
        const float octavesTimesN = n * std::log(hi / lo);
        // k is the whole number of octaves, floor(n * log2(hi / lo)). With lo 1, hi 16 and n 0.6
        // that is floor(2.4) = 2, giving 4.
        const double k = std::floor(static_cast<double>(octavesTimesN) / std::log(2.0));
        return static_cast<float>(std::floor(lo * std::pow(2.0, k)));
    }
    default:
        return 0.0f;
    }
}

float toNormalised(float v, float lo, float hi, std::int32_t type) {
    const float span = hi - lo;
    switch (type) {
    case kMapLinear:
    case kMapOnOff:
        return (v - lo) / span;
    case kMapLog:
        return std::log(v / lo) / std::log(hi / lo);
    case kMapSquare:
        return static_cast<float>(std::sqrt((static_cast<double>(v) - lo) / span));
    case kMapCube:
        return static_cast<float>(std::pow((static_cast<double>(v) - lo) / span, 1.0 / 3.0));
    case kMapInteger:
    case kMapSteps6:
    case kMapSteps12:
        // Each whole number maps to the lower edge of its share. For SplitEQ (0..2), the values 0,
        // 1 and 2 become 0, 1/3 and 2/3, and the forward mapping turns 3n back into the number.
        return (v - lo) / (span + 1.0f);
    case kMapSCurve: {
        const float c = static_cast<float>(2.0 * (v - lo) / span - 1.0);
        const double s = c < 0.0f ? -1.0 : 1.0;
        return static_cast<float>(s * 0.5 * std::pow(std::fabs(static_cast<double>(c)), 1.0 / 3.0) + 0.5);
    }
    case kMapOctaves:
        return static_cast<float>(std::floor(std::log2(static_cast<double>(v) / lo)) /
                                  std::log2(static_cast<double>(hi) / lo));
    default:
        return 0.0f;
    }
}

} // namespace

float mapFromNormalised(float normalised, float min, float max, std::int32_t type) {
    // NaN fails both comparisons of a clamp; it must never reach the integer conversions.
    const float n = std::isnan(normalised) ? 0.0f : clampFloat(normalised, 0.0f, 1.0f);
    return clampFloat(fromNormalised(n, min, max, type), min, max);
}

float mapToNormalised(float real, float min, float max, std::int32_t type) {
    if (type < kMapLinear || type > kMapOctaves)
        return 0.0f;
    const float v = std::isnan(real) ? min : clampFloat(real, min, max);
    const float n = toNormalised(v, min, max, type);
    return std::isnan(n) ? 0.0f : clampFloat(n, 0.0f, 1.0f);
}

std::int32_t paramNumSteps(const ParamInfo& info) {
    switch (info.type) {
    case kMapLinear:
    case kMapLog:
    case kMapSquare:
    case kMapCube:
        return 0;
    case kMapOnOff:
        return 1;
    default:
        break;
    }
    // Truncates max - min to a whole number. DrySlope (0..24) has 24 / 12 + 1 = 3 values, LPFSlope
    // (6..24) has 18 / 6 + 1 = 4, and Listen (0..8) has 9.
    const auto width = static_cast<std::int32_t>(info.max - info.min);
    if (info.type == kMapSteps12)
        return width / 12 + 1;
    if (info.type == kMapSteps6)
        return width / 6 + 1;
    return width + 1;
}

std::int32_t paramStepSize(const ParamInfo& info) {
    if (info.type == kMapSteps12)
        return 12;
    if (info.type == kMapSteps6)
        return 6;
    return 1;
}

const ParamInfo* staticParamTable() {
#define TALLOWMERE_TABLE_ROW(id, name, label, value, min, max, type) {name, label, value, min, max, type, 0.0f},
    static const std::array<ParamInfo, kNumParams> table = [] {
        // Rows follow the list order, so row i belongs to ParamIndex i. A name or label longer
        // than 31 characters would not compile into the fixed char arrays.
        std::array<ParamInfo, kNumParams> rows = {{TALLOWMERE_PARAMETERS(TALLOWMERE_TABLE_ROW, TALLOWMERE_TABLE_ROW)}};
        for (ParamInfo& row : rows)
            row.normalised = mapToNormalised(row.value, row.min, row.max, row.type);
        return rows;
    }();
#undef TALLOWMERE_TABLE_ROW
    return table.data();
}
