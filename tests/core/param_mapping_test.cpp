/*
 * Checks the conversion between normalised values in 0..1 and real parameter values, through
 * mapFromNormalised and mapToNormalised and through ParamTable instances built over
 * staticParamTable. Continuous mappings are compared with a double-precision reference and must
 * map back; stepped mappings divide by hi - lo + 1 and must land on their step even from just
 * below its edge. Other tests pin clamping of out-of-range and non-finite input, refusal of
 * non-finite writes, exact recovery of each default and the step counts the table reports.
 */
#include "core/param_enum.h"
#include "core/param_info.h"
#include "core/param_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A read-only table shared by the tests below and built on the first call; tests that write values
// build their own ParamTable so they start from the defaults.
const ParamTable& productTable() {
    static const ParamTable table(staticParamTable(), kNumParams);
    return table;
}

// The mappings worked out in double precision straight from their definitions.
double referenceFromNormalised(double n, double lo, double hi, int type) {
    // Only continuous types have a formula here; any other type gives NaN, which fails every
    // comparison.
    const double span = hi - lo;
    switch (type) {
    case kMapLinear:
        return lo + span * n;
    case kMapLog:
        return lo * std::pow(hi / lo, n);
    case kMapSquare:
        return lo + span * n * n;
    case kMapCube:
        return lo + span * n * n * n;
    case kMapSCurve:
        // The cube of 2n - 1 is flat at the midpoint and steep at the ends: n = 0.25 gives 0.5 ×
        // (-0.125) + 0.5 = 0.4375 of the span.
        return lo + span * (0.5 * std::pow(2 * n - 1, 3) + 0.5);
    default:
        return NAN;
    }
}

} // namespace

// Each result must lie within 2e-6 of the formula and 1e-6 of a hand-worked six-place value.
// Stepped mappings divide by hi - lo + 1, so 12 over 6..24 gives 6 / 19 = 0.315789; kTDHold
// inverts a cube, 22.5 / 180 = 0.125 with cube root 0.5.
TEST(ParamMapping, RealToNormalisedFollowsEachMapping) {
    struct Case {
        std::int32_t index;
        float real;
        double expected; // from the mapping's formula
        double stated;   // the value worked out by hand, six places
    } cases[] = {
        {kDynThresh, 0.0f, (0.0 + 80) / 104, 0.769231},
        {kSCEQFreq, 1000.0f, std::log(1000.0 / 20) / std::log(24000.0 / 20), 0.551760},
        {kTDAttack, 50.0f, std::log(50 / 0.001) / std::log(1000 / 0.001), 0.783162},
        {kCLPrePost, 1.0f, 1.0 / 2, 0.5},
        {kDynAutoLevel, -6.0f, (-6.0 + 48) / 48, 0.875},
        {kSCEQQ, 0.8f, std::log(0.8 / 0.1) / std::log(20 / 0.1), 0.392472},
        {kLPFSlope, 12.0f, (12.0 - 6) / 19, 0.315789},
        {kDryLPFSlope, 12.0f, 12.0 / 25, 0.48},
        {kListen, 5.0f, 5.0 / 9, 0.555556},
        {kDynRatio, 1.0f, std::sqrt(0.5), 0.707107},
        {kTDHold, 22.5f, std::cbrt(22.5 / 180), 0.5},
    };
    for (const Case& c : cases) {
        const float n = productTable().realToNormalised(c.index, c.real);
        EXPECT_NEAR(n, c.expected, 2e-6) << c.index;
        EXPECT_NEAR(n, c.stated, 1e-6) << c.index;
    }
}

TEST(ParamMapping, ContinuousMappingsMatchTheirFormulasAndComeBack) {
    struct Range {
        float lo, hi;
        int type;
    } ranges[] = {
        {-24, 24, kMapLinear}, {20, 24000, kMapLog}, {0.001f, 5000, kMapLog}, {0, 2, kMapSquare},
        {0, 180, kMapCube},    {0, 1, kMapSCurve},   {-10, 30, kMapSCurve},
    };
    for (const Range& r : ranges) {
        for (int i = 0; i <= 20; ++i) {
            const float n = i / 20.0f;
            const float real = mapFromNormalised(n, r.lo, r.hi, r.type);
            const double expected = referenceFromNormalised(n, r.lo, r.hi, r.type);
            // The tolerance is 1e-5 absolute for results under 1 and relative beyond, so 24000 may
            // be off by 0.24.
            EXPECT_NEAR(real, expected, 1e-5 * std::max(1.0, std::fabs(expected))) << r.type << " " << n;
            EXPECT_NEAR(mapToNormalised(real, r.lo, r.hi, r.type), n, 1e-5) << r.type << " " << n;
        }
    }
    // The S-curve's own example: a quarter gives 0.4375 and back.
    EXPECT_FLOAT_EQ(mapFromNormalised(0.25f, 0, 1, kMapSCurve), 0.4375f);
    EXPECT_FLOAT_EQ(mapToNormalised(0.4375f, 0, 1, kMapSCurve), 0.25f);
}

// In the kMapSteps6 cases 0.9 expects 18, not the 24 nearest to 6 + 0.9 × 18 = 22.2, so these pin
// which step a value falls to rather than a rounding of the linear value; octaves over 1..1024 =
// 2^0..2^10 put 0.5 on 2^5 = 32.
TEST(ParamMapping, SteppedMappingsLandOnTheirSteps) {
    struct Case {
        float lo, hi;
        int type;
        float n;
        float expected;
    } cases[] = {
        // kListen, 0..8 in nine equal shares; 1.0 is the last value, not one past it.
        {0, 8, kMapInteger, 1.0f, 8},
        {0, 8, kMapInteger, 0.5f, 4},
        // Slopes in steps of 6 (6..24): the nearest multiple.
        {6, 24, kMapSteps6, 0.5f, 12},
        {6, 24, kMapSteps6, 0.9f, 18},
        {6, 24, kMapSteps6, 1.0f, 24},
        {6, 24, kMapSteps6, 0.0f, 6},
        // Dry slope in steps of 12 (0..24).
        {0, 24, kMapSteps12, 0.5f, 12},
        {0, 24, kMapSteps12, 0.3f, 0},
        {0, 24, kMapSteps12, 0.99f, 24},
        {0, 24, kMapSteps12, 0.48f, 12},
        {0, 24, kMapSteps12, 1.0f, 24},
        // A switch is on only at the very top.
        {0, 1, kMapOnOff, 0.99f, 0},
        {0, 1, kMapOnOff, 1.0f, 1},
        // Octaves of 1..1024: half way is 2^5.
        {1, 1024, kMapOctaves, 0.5f, 32},
        {1, 1024, kMapOctaves, 1.0f, 1024},
        {1, 1024, kMapOctaves, 0.0f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapFromNormalised(c.n, c.lo, c.hi, c.type), c.expected) << c.type << " " << c.n;
    EXPECT_EQ(mapToNormalised(32, 1, 1024, kMapOctaves), 0.5f);
}

// Every allowed value of each stepped range, stepping by the range's own step, must map to its
// share's lower edge and back unchanged.
TEST(ParamMapping, EveryStepComesBackToItself) {
    struct Range {
        float lo, hi;
        int type, step;
    } ranges[] = {{0, 8, kMapInteger, 1},
                  {0, 7, kMapInteger, 1},
                  {0, 2, kMapInteger, 1},
                  {6, 24, kMapSteps6, 6},
                  {0, 24, kMapSteps12, 12}};
    for (const Range& r : ranges) {
        for (float k = r.lo; k <= r.hi; k += r.step) {
            const float n = mapToNormalised(k, r.lo, r.hi, r.type);
            // The lower edge is (k - lo) / (hi - lo + 1): 12 over 0..24 gives 12 / 25 = 0.48.
            EXPECT_FLOAT_EQ(n, (k - r.lo) / (r.hi - r.lo + 1)) << r.type << " " << k;
            EXPECT_EQ(mapFromNormalised(n, r.lo, r.hi, r.type), k) << r.type << " " << k;
            // A value a hair below a step's lower edge, as a host may store it, still gives the step.
            const float below = std::nextafter(std::nextafter(n, 0.0f), 0.0f);
            EXPECT_EQ(mapFromNormalised(below, r.lo, r.hi, r.type), k) << r.type << " " << k;
        }
    }
    for (int k = 0; k <= 8; ++k)
        EXPECT_EQ(productTable().normalisedToReal(kListen, k / 9.0f), k);
}

TEST(ParamMapping, EveryDefaultMapsToItsNormalisedValueAndBack) {
    const ParamInfo* table = staticParamTable();
    for (int i = 0; i < kNumParams; ++i) {
        const ParamInfo& p = table[i];
        // The stored default normalised value must be exactly what mapToNormalised gives for the
        // real default.
        EXPECT_EQ(p.normalised, mapToNormalised(p.value, p.min, p.max, p.type)) << p.name;
        EXPECT_EQ(productTable().getDefaultNormalised(i), p.normalised) << p.name;
        const float back = mapFromNormalised(p.normalised, p.min, p.max, p.type);
        // The free mapping in single precision comes back only within 1e-5 relative, while the
        // table's normalisedToReal must reproduce the default bit for bit.
        EXPECT_NEAR(back, p.value, 1e-5f * std::max(1.0f, std::fabs(p.value))) << p.name;
        // The table's own mapping gives the default exactly (1000 Hz, not 1000.00006).
        EXPECT_EQ(productTable().normalisedToReal(i, p.normalised), p.value) << p.name;
    }
}

TEST(ParamMapping, OutOfRangeAndNonFiniteInputStayInRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int type = 0; type <= 9; ++type) {
        // lo is 1 for log and octaves so the range stays positive. NaN and -inf act as 0, +inf and
        // 7 as 1; back the other way, NaN and -1000 give 0 and 1000 acts as 24.
        const float lo = type == kMapLog || type == kMapOctaves ? 1.0f : -12.0f;
        EXPECT_EQ(mapFromNormalised(nan, lo, 24, type), mapFromNormalised(0, lo, 24, type)) << type;
        EXPECT_EQ(mapFromNormalised(-inf, lo, 24, type), mapFromNormalised(0, lo, 24, type)) << type;
        EXPECT_EQ(mapFromNormalised(inf, lo, 24, type), mapFromNormalised(1, lo, 24, type)) << type;
        EXPECT_EQ(mapFromNormalised(7.0f, lo, 24, type), mapFromNormalised(1, lo, 24, type)) << type;
        EXPECT_EQ(mapToNormalised(nan, lo, 24, type), 0.0f) << type;
        EXPECT_EQ(mapToNormalised(1000.0f, lo, 24, type), mapToNormalised(24.0f, lo, 24, type)) << type;
        EXPECT_EQ(mapToNormalised(-1000.0f, lo, 24, type), 0.0f) << type;
    }
    // An unknown mapping gives the minimum one way and 0 the other.
    EXPECT_EQ(mapFromNormalised(0.5f, 2, 5, 12), 2.0f);
    EXPECT_EQ(mapFromNormalised(0.5f, -3, 5, -1), 0.0f);
    // Type 12 lies past the types looped over above; mapped back it gives 0 even for 4, inside
    // 2..5.
    EXPECT_EQ(mapToNormalised(4.0f, 2, 5, 12), 0.0f);
}

TEST(ParamTable, StoresClampedValuesAndRejectsNonFiniteOnes) {
    ParamTable table(staticParamTable(), kNumParams);
    // kIpTrim reads 12 at 0.75 and 24 at 1.0; a non-finite write returns false and leaves both
    // views unchanged, while 1.5 is clamped to 1 and accepted.
    EXPECT_TRUE(table.setNormalised(kIpTrim, 0.75f));
    EXPECT_EQ(table.getNormalised(kIpTrim), 0.75f);
    EXPECT_EQ(table.getReal(kIpTrim), 12.0f);

    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float v : bad) {
        EXPECT_FALSE(table.setNormalised(kIpTrim, v));
        EXPECT_EQ(table.getNormalised(kIpTrim), 0.75f);
        EXPECT_EQ(table.getReal(kIpTrim), 12.0f);
    }
    EXPECT_TRUE(table.setNormalised(kIpTrim, 1.5f));
    EXPECT_EQ(table.getNormalised(kIpTrim), 1.0f);
    EXPECT_EQ(table.getReal(kIpTrim), 24.0f);
    EXPECT_TRUE(table.setNormalised(kListen, -2.0f));
    EXPECT_EQ(table.getReal(kListen), 0.0f);

    // Indexes outside the table change nothing and read 0.
    for (std::int32_t index : {-1, std::int32_t{kNumParams}, 510}) {
        // -1 and kNumParams fall just outside and 510 is an editor tag id, not an index; writes
        // are refused and every getter answers 0 or null.
        EXPECT_FALSE(table.setNormalised(index, 0.5f));
        EXPECT_EQ(table.getNormalised(index), 0.0f);
        EXPECT_EQ(table.getReal(index), 0.0f);
        EXPECT_EQ(table.getDefaultNormalised(index), 0.0f);
        EXPECT_EQ(table.normalisedToReal(index, 0.5f), 0.0f);
        EXPECT_EQ(table.realToNormalised(index, 0.5f), 0.0f);
        EXPECT_EQ(table.info(index), nullptr);
    }
    // Each instance has its own values.
    ParamTable other(staticParamTable(), kNumParams);
    // Writes to the first table do not reach this instance, which still holds the defaults.
    EXPECT_EQ(other.getReal(kIpTrim), 0.0f);
    EXPECT_EQ(other.getReal(kLPFFreq), 24000.0f);
}

// A default comes back from a stored document as six decimals, or from a host in single
// precision; either way the engine must get the default itself (0 dB of gain exactly 1).
TEST(ParamTable, ADefaultAsStoredOrAsAHostSendsItGivesTheDefaultExactly) {
    ParamTable table(staticParamTable(), kNumParams);
    for (std::int32_t i = 0; i < kNumParams; ++i) {
        const ParamInfo& p = staticParamTable()[i];
        // Each default is sent rounded to six decimals, as the exact float and 1e-7 either side of
        // the rounded value; sends outside 0..1 are skipped. The real value must be the default
        // exactly, while getNormalised keeps what was sent.
        const double asText = std::round(static_cast<double>(p.normalised) * 1e6) / 1e6;
        for (const double sent : {asText, static_cast<double>(p.normalised), asText + 1e-7, asText - 1e-7}) {
            if (sent < 0.0 || sent > 1.0)
                continue;
            ASSERT_TRUE(table.setNormalised(i, static_cast<float>(sent)));
            EXPECT_EQ(table.getReal(i), p.value) << p.name << " sent as " << sent;
            EXPECT_EQ(table.getNormalised(i), static_cast<float>(sent)) << p.name;
        }
    }
    // A step of a thousandth away is a setting of its own.
    ASSERT_TRUE(table.setNormalised(kGain, 1.0f / 3.0f + 0.001f));
    // A thousandth past a third gives the real value of the mapping itself, about 0.072.
    EXPECT_NEAR(table.getReal(kGain), 0.072f, 1e-4f);
}

// Four slopes 6, 12, 18, 24 report a step of 6 and three dry slopes 0, 12, 24 a step of 12;
// continuous parameters and indexes outside the table report 0 steps of size 1, and a switch such
// as kBypass reports 1.
TEST(ParamTable, StepsAndStepSizes) {
    struct Case {
        std::int32_t index;
        std::int32_t steps;
        std::int32_t stepSize;
    } cases[] = {
        {kListen, 9, 1},
        {kABBank, 8, 1},
        {kLPFSlope, 4, 6},
        {kHPFSlope, 4, 6},
        {kSCEQHPFSlope, 4, 6},
        {kSCEQLPFSlope, 4, 6},
        {kBypass, 1, 1},
        {kIpTrim, 0, 1},
        {kSCEQFreq, 0, 1},
        {kDynRatio, 0, 1},
        {kTDHold, 0, 1},
        {kSplitEQ, 3, 1},
        {kDryLPFSlope, 3, 12},
        {kNoisePrePost, 2, 1},
        {kSCEQHPFType, 2, 1},
        {kSCEQLPFType, 2, 1},
        {kSCNoisePrePost, 2, 1},
        {kTDAROrder, 2, 1},
        {kStereoC1Type, 2, 1},
        {kStereoC2Type, 2, 1},
        {kCLPrePost, 2, 1},
        {kNumParams, 0, 1},
        {-1, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(productTable().getNumSteps(c.index), c.steps) << c.index;
        EXPECT_EQ(productTable().getStepSize(c.index), c.stepSize) << c.index;
    }
    // The mappings no parameter uses count whole units between min and max.
    EXPECT_EQ(paramNumSteps(ParamInfo{"", "", 1, 1, 1024, kMapOctaves, 0}), 1024);
    EXPECT_EQ(paramNumSteps(ParamInfo{"", "", 0, 0, 1, kMapSCurve, 0}), 2);
}
