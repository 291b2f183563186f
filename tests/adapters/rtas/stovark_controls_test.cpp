// The RTAS controls in process: the control-value conversions, the controls the effect's
// parameters become, the way host changes and the effect's automation travel, and value texts.
#include "adapters/rtas/stovark_controls.h"
#include "core/param_enum.h"
#include "tests/adapters/rtas/support/rtas_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using tallowmere::rtashost::HostProcess;

namespace {

// The control value of a fraction t of a range, worked out in long double.
int32_t referenceControl(double t) {
    const long double c =
        std::floor(static_cast<long double>(static_cast<float>(t)) * 4294967295.0L - 2147483648.0L + 0.5L);
    return static_cast<int32_t>(c);
}

TEST(ControlValue, KnownValuesBothWays) {
    struct ToControl {
        double v, min, max;
        int32_t expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ToControl toControl[] = {
        {0.0, 0, 1, INT32_MIN},
        {0.5, 0, 1, 0},
        {1.0, 0, 1, INT32_MAX},
        {1.5, 0, 1, INT32_MAX},
        {-0.5, 0, 1, INT32_MIN},
        {nan, 0, 1, INT32_MIN},
        {0.0, -24, 24, 0},
        {-24, -24, 24, INT32_MIN},
        {30, -24, 24, INT32_MAX},
        // A falling range clamps into [max, min]: its min is still the bottom.
        {24, 24, -24, INT32_MIN},
        {-30, 24, -24, INT32_MAX},
        {5, 3, 3, INT32_MIN},
        {0.25, 0, 1, referenceControl(0.25)},
        {0.1, 0, 1, referenceControl(0.1)},
    };
    for (const ToControl& c : toControl)
        EXPECT_EQ(controlFromValue(c.v, c.min, c.max), c.expected) << c.v << " in " << c.min << ".." << c.max;

    struct FromControl {
        int32_t c;
        double min, max;
        float expected;
    };
    const FromControl fromControl[] = {
        {INT32_MIN, 0, 1, 0.0f}, {INT32_MAX, 0, 1, 1.0f},      {0, 0, 1, 0.5f},
        {0, -24, 24, 0.0f},      {INT32_MIN, -24, 24, -24.0f}, {INT32_MAX, 6, 24, 24.0f},
    };
    for (const FromControl& c : fromControl)
        EXPECT_EQ(valueFromControl(c.c, c.min, c.max), c.expected) << c.c;
}

TEST(ControlValue, NormalisedValuesRoundTripToSinglePrecision) {
    for (int i = 0; i <= 1000; ++i) {
        const float x = static_cast<float>(i) / 1000.0f;
        EXPECT_NEAR(normalizedFromControl(controlFromNormalized(x)), x, 1.2e-7f) << x;
        EXPECT_EQ(controlFromNormalized(x), referenceControl(x)) << x;
    }
}

// ---- The controls of a process ----

TEST(StovarkControls, ParametersBecomeControlsWithTheirIdentifiersStepsAndRanges) {
    auto h = rtastest::makeProcess("RTST");
    ASSERT_EQ(h->controlCount(), kNumParams);
    struct Expected {
        int parameter;
        int kind; // 0 continuous, 1 discrete
        uint32_t id;
        int32_t steps;
        double min, max;
    };
    const Expected table[] = {
        {kBypass, 1, 0x20646420, 2, 0, 1},
        {kLPFSlope, 1, 0x20646420 + kLPFSlope, 4, 6, 24},
        {kIpTrim, 0, 0x206C6420 + kIpTrim, 1000, -24, 24},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.parameter);
        CPluginControl& c = h->control(e.parameter + 1);
        EXPECT_EQ(c.GetKind(), e.kind);
        EXPECT_EQ(c.GetID(), e.id);
        EXPECT_EQ(c.GetNumSteps(), e.steps);
        if (e.kind == 1) {
            auto& d = dynamic_cast<CPluginControl_Discrete&>(c);
            EXPECT_EQ(d.GetMin(), e.min);
            EXPECT_EQ(d.GetMax(), e.max);
        } else {
            auto& k = dynamic_cast<CPluginControl_Continuous&>(c);
            EXPECT_FLOAT_EQ(k.GetMin(), e.min);
            EXPECT_FLOAT_EQ(k.GetMax(), e.max);
            // Real values convert through the effect's own mapping (linear here).
            EXPECT_EQ(k.ConvertContinuousToControl(0.0), 0);
            EXPECT_FLOAT_EQ(k.ConvertControlToContinuous(INT32_MAX), e.max);
        }
        // Every control starts at its default, the effect's own.
        EXPECT_EQ(c.GetDefaultValue(), controlFromNormalized(rtastest::coreOf(*h).getDefaultValue(e.parameter)));
        EXPECT_EQ(h->value(e.parameter + 1), c.GetDefaultValue());
    }
    // Control 1 is the master bypass, and the controls' own state leaves it to the host.
    EXPECT_EQ(h->process().GetMasterBypassControl(), 1);
    for (int i = 0; i < kNumParams; ++i) {
        Plug& core = rtastest::coreOf(*h);
        const uint32_t base = core.getNumSteps(i) != 0 ? 0x20646420u : 0x206C6420u;
        ASSERT_EQ(h->control(i + 1).GetID(), base + static_cast<uint32_t>(i)) << i;
    }
}

TEST(StovarkControls, HostChangesReachTheEffectExceptTheMasterBypass) {
    auto h = rtastest::makeProcess("RTMN");
    Plug& core = rtastest::coreOf(*h);
    EXPECT_EQ(h->set(kIpTrim + 1, controlFromNormalized(0.25)), kRTAS_NoErr);
    EXPECT_EQ(core.getParameter(kIpTrim), 0.25f);
    EXPECT_EQ(h->set(kNumParams, INT32_MAX), kRTAS_NoErr);
    EXPECT_EQ(core.getParameter(kNumParams - 1), 1.0f);
    // The host's bypass is its own: the effect's Bypass stays off.
    EXPECT_EQ(h->set(1, INT32_MAX), kRTAS_NoErr);
    EXPECT_EQ(core.getParameter(kBypass), 0.0f);
    EXPECT_EQ(h->value(1), INT32_MAX);
    // Controls the process does not hold.
    EXPECT_NE(h->set(0, 0), kRTAS_NoErr);
    EXPECT_NE(h->set(kNumParams + 1, 0), kRTAS_NoErr);
    // None of it came back to the host as an edit.
    EXPECT_TRUE(h->requests.empty());
}

TEST(StovarkControls, TheEffectsAutomationAndGesturesBecomeControlChanges) {
    auto h = rtastest::makeProcess("RTST");
    AEffect* effect = rtastest::coreOf(*h).getAeffect();
    using Request = HostProcess::Request;
    struct Case {
        VstInt32 opcode;
        VstInt32 index;
        float value;
        std::vector<Request> expected;
    };
    const Case cases[] = {
        {audioMasterBeginEdit, kDynThresh, 0.0f, {{Request::touch, kDynThresh + 1, 0}}},
        {audioMasterAutomate, kDynThresh, 0.5f, {{Request::change, kDynThresh + 1, 0}}},
        {audioMasterEndEdit, kDynThresh, 0.0f, {{Request::release, kDynThresh + 1, 0}}},
        // The last parameter is the last control.
        {audioMasterAutomate, kNumParams - 1, 1.0f, {{Request::change, kNumParams, INT32_MAX}}},
        // Out-of-range values are clamped.
        {audioMasterAutomate, kIpTrim, 7.0f, {{Request::change, kIpTrim + 1, INT32_MAX}}},
        // Editor tags and numbers past the parameters name no control.
        {audioMasterAutomate, kNumParams, 1.0f, {}},
        {audioMasterAutomate, kGUIEQGraph, 1.0f, {}},
        {audioMasterBeginEdit, -1, 0.0f, {}},
        // Requests the host does not serve.
        {audioMasterGetTime, 0, 0.0f, {}},
        {audioMasterIOChanged, 0, 0.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.opcode << " " << c.index);
        h->requests.clear();
        EXPECT_EQ(CStovarkProcess::hostCallback(effect, c.opcode, c.index, 0, nullptr, c.value), 0);
        ASSERT_EQ(h->requests.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(h->requests[i].kind, c.expected[i].kind);
            EXPECT_EQ(h->requests[i].index, c.expected[i].index);
            EXPECT_EQ(h->requests[i].value, c.expected[i].value);
        }
    }
    // The automated value is the control's, and the effect holds it.
    EXPECT_EQ(h->value(kDynThresh + 1), 0);
    EXPECT_EQ(rtastest::coreOf(*h).getParameter(kDynThresh), 0.5f);
}

TEST(StovarkControls, ValueTextsStayWithinTheLengthTheHostGives) {
    auto h = rtastest::makeProcess("RTST");
    const int32_t ratio = kDynRatio + 1;
    const int32_t value = controlFromNormalized(rtastest::coreOf(*h).realToNormalised(kDynRatio, 0.75f));
    const std::string whole = h->text(ratio, value);
    ASSERT_EQ(whole, "4.00 :1");
    for (int32_t length = 0; length <= 10; ++length) {
        SCOPED_TRACE(length);
        // Guard bytes after the length + 1 bytes the host gave.
        char buffer[24];
        std::memset(buffer, 0x7F, sizeof buffer);
        h->control(ratio).GetValueString(buffer, length, value);
        const std::size_t expected = std::min<std::size_t>(whole.size(), static_cast<std::size_t>(length));
        EXPECT_EQ(std::string(buffer), whole.substr(0, expected));
        for (std::size_t i = static_cast<std::size_t>(length) + 1; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 0x7F) << i;
    }
    EXPECT_EQ(h->text(1, INT32_MAX), "On");
}

TEST(StovarkControls, ValueInformationIsNotOffered) {
    auto h = rtastest::makeProcess("RTST");
    int32_t answer = 7;
    EXPECT_EQ(h->process().GetValueInfo(1, 1, 1, &answer), kRTAS_ErrUnsupported);
    EXPECT_EQ(h->process().GetValueInfo(kDynThresh + 1, 0, 2, &answer), kRTAS_ErrUnsupported);
}

} // namespace
