#include "core/param_enum.h"
#include "core/param_info.h"
#include "core/param_table.h"
#include "core/plug_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kGuard = 8;

// Formats into a buffer of `size` bytes followed by guard bytes that must stay untouched.
template <typename Format>
std::string formatted(std::size_t size, Format format) {
    char buffer[64 + kGuard];
    std::memset(buffer, '#', sizeof buffer);
    format(buffer, size);
    for (std::size_t i = size; i < size + kGuard; ++i) {
        EXPECT_EQ(buffer[i], '#') << "written past the buffer at " << i;
    }
    // No text of ours begins with '#'.
    if (buffer[0] == '#')
        return "<untouched>";
    const std::size_t length = strnlen(buffer, size);
    EXPECT_LT(length, size) << "not terminated";
    return std::string(buffer, length);
}

std::string tableText(const ParamTable& table, std::int32_t index, float normalised, std::size_t size = 64) {
    return formatted(size, [&](char* text, std::size_t n) { table.formatValue(index, normalised, text, n); });
}

std::string plugText(const ParamTable& table, std::int32_t index, float normalised, std::size_t size = 64) {
    return formatted(size,
                     [&](char* text, std::size_t n) { formatPlugParameterValue(table, index, normalised, text, n); });
}

std::string printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The display rules worked on a real value itself rather than on a normalised one: what a
// parameter at that real value must read. Ratios as with their inversion switch off.
std::string textOfReal(std::int32_t index, double real) {
    const ParamInfo& p = staticParamTable()[index];
    const std::string label = p.label;
    char text[64];
    if (index == kDynRatio || index == kDynExpansion) {
        if (std::fabs(real - 1.0) <= 0.001)
            return "Inf :1";
        std::snprintf(text, sizeof text, real >= 0.9 && real <= 1.1 ? "%0.1f :1" : "%0.2f :1", 1.0 / (1.0 - real));
    } else if (index == kCompband || (index >= kStereoC1C1 && index <= kStereoC2C2)) {
        if (real == 0.0)
            return "-Inf dB";
        std::snprintf(text, sizeof text, "%.2f dB", 20.0 * std::log10(real / 100.0));
    } else if (p.type == kMapInteger || p.type == kMapSteps6 || p.type == kMapSteps12) {
        std::snprintf(text, sizeof text, "%d %s", static_cast<int>(real), p.label);
    } else if (p.type == kMapOnOff) {
        return real < 0.5 ? "Off" : "On";
    } else if (label == "Hz") {
        if (real <= 1000.0)
            std::snprintf(text, sizeof text, "%.0f Hz", real);
        else
            std::snprintf(text, sizeof text, "%.1f kHz", real / 1000.0);
    } else if (label == "dB") {
        std::snprintf(text, sizeof text, "%.2f dB", real);
    } else if (label == "%") {
        std::snprintf(text, sizeof text, "%.0f %%", real);
    } else {
        std::snprintf(text, sizeof text, std::fabs(real) < 1000.0 ? "%.2f %s" : "%.0f %s", real, p.label);
    }
    return text;
}

} // namespace

TEST(ParamDisplay, TableTextsByTypeAndUnit) {
    ParamTable table(staticParamTable(), kNumParams);
    auto real = [&](std::int32_t index, float value) { return table.realToNormalised(index, value); };
    struct Case {
        std::int32_t index;
        float normalised;
        std::string expected;
    } cases[] = {
        // 20 * 1200^0.5 = 692.8 Hz; above 1000 Hz in kHz with one decimal.
        {kLPFFreq, 0.5f, printed("%.0f Hz", 20 * std::sqrt(1200.0))},
        {kLPFFreq, 0.5f, "693 Hz"},
        {kLPFFreq, real(kLPFFreq, 24000), "24.0 kHz"},
        {kIpTrim, 0.75f, "12.00 dB"},
        {kWetDry, 1.0f, "100 %"},
        {kTDRelease, 1.0f, "5000 ms"},
        {kTDAttackScale, real(kTDAttackScale, 1), "1.00 x"},
        {kSCEQQ, real(kSCEQQ, 0.8f), "0.80 "}, // an empty unit leaves the blank
        // Stepped values show the whole option list after the number.
        {kSplitEQ, 0.5f, "1 Off/PL/Split"},
        {kLPFSlope, real(kLPFSlope, 12), "12 6/12/18/24dB"},
        {kDryLPFSlope, 0.5f, "12 Off/12dB/24dB"},
        // Switches read Off or On whatever their label.
        {kSCIntExt, 1.0f, "On"},
        {kBypass, 0.99f, "Off"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tableText(table, c.index, c.normalised), c.expected) << c.index;

    // Up to exactly 1000 Hz in Hz; above it in kHz. (The default lies away from the boundary:
    // values next to a default read as the default.)
    const ParamInfo linearHz[] = {{"F", "Hz", 0, 0, 2000, kMapLinear, 0}};
    ParamTable hz(linearHz, 1);
    EXPECT_EQ(tableText(hz, 0, 0.5f), "1000 Hz");
    EXPECT_EQ(tableText(hz, 0, std::nextafter(0.5f, 1.0f)), "1.0 kHz");
}

// A parameter at its default reads as its default: the default's normalised value, as the table
// holds it and as a stored document gives it back (six decimals), shows the text of the real
// default, also where the single-precision mapping alone misses it (1000 Hz as 1000.00006).
TEST(ParamDisplay, EveryDefaultReadsAsTheDefaultItself) {
    ParamTable table(staticParamTable(), kNumParams);
    for (std::int32_t i = 0; i < kNumParams; ++i) {
        const ParamInfo& p = staticParamTable()[i];
        const std::string expected = textOfReal(i, p.value);
        const float stored = static_cast<float>(std::round(static_cast<double>(p.normalised) * 1e6) / 1e6);
        for (const float normalised : {table.getDefaultNormalised(i), table.realToNormalised(i, p.value), stored}) {
            EXPECT_EQ(plugText(table, i, normalised), expected) << p.name << " at " << normalised;
            EXPECT_EQ(table.normalisedToReal(i, normalised), p.value) << p.name << " at " << normalised;
        }
    }
    // The texts of defaults that lie on a unit's boundary or do not come back exactly.
    const struct {
        std::int32_t index;
        const char* text;
    } pinned[] = {
        {kSCEQFreq, "1000 Hz"},         {kTDVCASmooth, "20.0 kHz"},
        {kLPFFreq, "24.0 kHz"},         {kHPFFreq, "20 Hz"},
        {kTDAttack, "50.00 ms"},        {kTDRelease, "150.00 ms"},
        {kTDARLong, "500.00 ms"},       {kCLRelease, "250.00 ms"},
        {kCLCeil, "-0.10 dB"},          {kDynThresh, "0.00 dB"},
        {kDynRatio, "1.00 :1"},         {kCompband, "0.00 dB"},
        {kStereoC1C1, "-6.02 dB"},      {kSCEQQ, "0.80 "},
        {kLPFSlope, "12 6/12/18/24dB"}, {kPreEQ, "On"},
    };
    for (const auto& c : pinned)
        EXPECT_EQ(plugText(table, c.index, table.getDefaultNormalised(c.index)), c.text) << c.index;
}

TEST(ParamDisplay, RatiosFollowTheirInversionSwitch) {
    ParamTable table(staticParamTable(), kNumParams);
    // The ratio's real value x is 2 n^2; the text shows q = 1 / (1 - x).
    auto ratioOf = [](float n) { return 1.0 / (1.0 - 2.0 * double(n) * n); };
    EXPECT_EQ(plugText(table, kDynRatio, 0.5f), printed("%0.2f :1", ratioOf(0.5f)));
    EXPECT_EQ(plugText(table, kDynRatio, 0.5f), "2.00 :1");
    EXPECT_EQ(plugText(table, kDynRatio, 0.7f), printed("%0.1f :1", ratioOf(0.7f))); // x = 0.98
    EXPECT_EQ(plugText(table, kDynRatio, 0.7f), "50.0 :1");
    EXPECT_EQ(plugText(table, kDynRatio, table.realToNormalised(kDynRatio, 1.0f)), "Inf :1");
    EXPECT_EQ(plugText(table, kDynRatio, 1.0f), "-1.00 :1");
    EXPECT_EQ(plugText(table, kDynExpansion, 0.5f), "2.00 :1");

    // With the switch on, the ratio spans half the range and reads 1:q.
    table.setNormalised(kDynInvRatio, 1.0f);
    EXPECT_EQ(plugText(table, kDynRatio, 0.5f), printed("1:%0.2f", 1.0 / (1.0 - 0.25)));
    EXPECT_EQ(plugText(table, kDynRatio, 0.5f), "1:1.33");
    EXPECT_EQ(plugText(table, kDynRatio, 1.0f), "1:Inf");
    EXPECT_EQ(plugText(table, kDynExpansion, 0.5f), "2.00 :1"); // its own switch is still off

    table.setNormalised(kDynInvExpansion, 1.0f);
    EXPECT_EQ(plugText(table, kDynExpansion, 0.5f), "1:2.00");
    EXPECT_EQ(plugText(table, kDynExpansion, 0.95f), printed("1:%0.1f", 1.0 / (1.0 - 0.95f)));
    EXPECT_EQ(plugText(table, kDynExpansion, 1.0f), "1:Inf");
}

TEST(ParamDisplay, GainPercentagesReadInDecibels) {
    ParamTable table(staticParamTable(), kNumParams);
    auto at = [&](std::int32_t index, float percent) { return table.realToNormalised(index, percent); };
    EXPECT_EQ(plugText(table, kCompband, at(kCompband, 100)), "0.00 dB");
    EXPECT_EQ(plugText(table, kCompband, at(kCompband, 50)), "-6.02 dB");
    EXPECT_EQ(plugText(table, kCompband, at(kCompband, 50)), printed("%.2f dB", 20 * std::log10(0.5)));
    EXPECT_EQ(plugText(table, kCompband, at(kCompband, 0)), "-Inf dB");
    EXPECT_EQ(plugText(table, kCompband, 1.0f), printed("%.2f dB", 20 * std::log10(2.0)));
    for (std::int32_t index : {kStereoC1C1, kStereoC1C2, kStereoC2C1, kStereoC2C2}) {
        EXPECT_EQ(plugText(table, index, 0.5f), "-6.02 dB") << index;
        EXPECT_EQ(plugText(table, index, 0.0f), "-Inf dB") << index;
    }
    // Every other parameter reads as the table shows it.
    for (std::int32_t index = 0; index < kNumParams; ++index) {
        if (index == kDynRatio || index == kDynExpansion || index == kCompband ||
            (index >= kStereoC1C1 && index <= kStereoC2C2))
            continue;
        EXPECT_EQ(plugText(table, index, 0.3f), tableText(table, index, 0.3f)) << index;
    }
}

TEST(ParamDisplay, TextsAreCutToTheBufferAndAlwaysTerminated) {
    ParamTable table(staticParamTable(), kNumParams);
    // The longest text of the table: 8, a blank and the whole option list, 32 characters.
    const std::string listen = "8 Out/SC/In/Dry/SC1/SC2/O1/O2/Sp";
    ASSERT_EQ(listen.size(), 32u);
    EXPECT_EQ(tableText(table, kListen, 1.0f, 33), listen);
    EXPECT_EQ(tableText(table, kListen, 1.0f, 10), listen.substr(0, 9));
    EXPECT_EQ(plugText(table, kListen, 1.0f, 10), listen.substr(0, 9));
    EXPECT_EQ(tableText(table, kBypass, 1.0f, 2), "O");
    EXPECT_EQ(plugText(table, kCompband, 0.0f, 4), "-In");
    EXPECT_EQ(plugText(table, kDynRatio, 0.5f, 3), "2.");
    EXPECT_EQ(tableText(table, kIpTrim, 0.5f, 0), "<untouched>");

    auto name = [&](std::int32_t index, std::size_t size) {
        return formatted(size, [&](char* text, std::size_t n) { table.getName(index, text, n); });
    };
    auto label = [&](std::int32_t index, std::size_t size) {
        return formatted(size, [&](char* text, std::size_t n) { table.getLabel(index, text, n); });
    };
    EXPECT_EQ(name(kIpTrim, 32), "Ip Trim");
    EXPECT_EQ(name(kIpTrim, 4), "Ip ");
    EXPECT_EQ(label(kListen, 32), "Out/SC/In/Dry/SC1/SC2/O1/O2/Sp");
    EXPECT_EQ(label(kListen, 6), "Out/S");
    EXPECT_EQ(label(kSCEQQ, 8), "");
    EXPECT_EQ(label(kSCEQQ, 0), "<untouched>");

    // Outside the table nothing is written.
    for (std::int32_t index : {-1, std::int32_t{kNumParams}, 553}) {
        EXPECT_EQ(name(index, 0), "<untouched>");
        EXPECT_EQ(name(index, 16), "<untouched>");
        EXPECT_EQ(label(index, 16), "<untouched>");
        EXPECT_EQ(tableText(table, index, 0.5f, 16), "<untouched>");
        EXPECT_EQ(plugText(table, index, 0.5f, 16), "<untouched>");
    }
}
