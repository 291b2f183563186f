// The factory bank the module ships: built from resources/factory_bank.json, compiled in, and
// loaded on a machine without bank files. These tests read the built bytes back and check both
// that they hold what the readable source says and that each preset does what its name says.
#include "core/bank_file.h"
#include "core/chunk_codec.h"
#include "core/json_writer.h"
#include "core/param_enum.h"
#include "core/param_enum_registry.h"
#include "core/param_info.h"
#include "core/state_document.h"
#include "platform/os/files.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

using namespace tallowmere;

namespace {

using Values = std::array<float, kNumParams>; // real values

struct Bank {
    std::vector<std::string> names;
    std::vector<Values> presets;
    std::vector<Values> rows;
};

Values realValues(const cJSON* owner) {
    const ParamInfo* table = staticParamTable();
    Values values;
    for (int i = 0; i < kNumParams; ++i)
        values[static_cast<std::size_t>(i)] = NAN;
    readParameters(owner, kNumParams, [&](std::int32_t i, double n) {
        values[static_cast<std::size_t>(i)] =
            mapFromNormalised(static_cast<float>(n), table[i].min, table[i].max, table[i].type);
    });
    return values;
}

const Bank& builtBank() {
    static const Bank bank = [] {
        Bank b;
        const std::string_view bytes = builtInFactoryBank();
        const auto text = chunkText(bytes.data(), bytes.size());
        const JsonPtr document = text ? parseJson(*text) : nullptr;
        for (const cJSON* p = memberArray(document.get(), "presets") ? memberArray(document.get(), "presets")->child
                                                                     : nullptr;
             p; p = p->next) {
            b.names.emplace_back(memberText(p, "name") ? memberText(p, "name") : "");
            b.presets.push_back(realValues(p));
        }
        for (const cJSON* r = memberArray(document.get(), "ab") ? memberArray(document.get(), "ab")->child : nullptr; r;
             r = r->next)
            b.rows.push_back(realValues(r));
        return b;
    }();
    return bank;
}

const Values& preset(const std::string& name) {
    const Bank& bank = builtBank();
    for (std::size_t p = 0; p < bank.names.size(); ++p) {
        if (bank.names[p] == name)
            return bank.presets[p];
    }
    ADD_FAILURE() << "no preset " << name;
    static const Values none{};
    return none;
}

float value(const Values& v, ParamIndex i) { return v[static_cast<std::size_t>(i)]; }

// The detector's static curve worked straight from its definition (no analogue knee, no bleed,
// no hysteresis): the gain change in dB at a steady input level, positive for reduction.
double gainChangeDb(const Values& v, double inputDb) {
    const double a0 = value(v, kDynRatio), b0 = value(v, kDynExpansion);
    const double a = value(v, kDynInvRatio) != 0 ? a0 / (a0 - 2.00001) : a0;
    const double b = value(v, kDynInvExpansion) != 0 ? b0 : b0 / (b0 - 1.00000001);
    const double k = value(v, kDynKnee), m = value(v, kDynExpanderOffset);
    const double g = inputDb - value(v, kDynThresh);
    double l = 0;
    if (g >= k) {
        l = g * a;
    } else if (g >= -k) {
        const double f = k <= m ? 0 : (k - m) * b / k;
        const double ka = (a - f) / (4 * k), kb = (a + f) / 2, kc = (a - ((a - f) / 4 + (a + f) / 2)) * k;
        l = (g * ka + kb) * g + kc;
    } else if (g <= -m) {
        l = (m + g) * b;
    }
    if (g > 0) {
        const double ceiling = value(v, kDynCeil), curve = value(v, kDynCeilCurve) / 100.0;
        const double upper = ceiling * (1 + curve), lower = ceiling * (1 - curve);
        const double s = l > 0 ? 1 : -1, mag = l * s;
        if (mag >= upper)
            l = ceiling * s;
        else if (mag > lower)
            l = s *
                ((ceiling - lower) * (2 - (mag - lower) / (upper - lower)) * ((mag - lower) / (upper - lower)) + lower);
    } else {
        l = std::fmax(-value(v, kDynDepth), std::fmin(value(v, kDynDepth), l));
    }
    return l;
}

std::filesystem::path sourceFile() {
    return std::filesystem::path(TALLOWMERE_TEST_DATA).parent_path().parent_path().parent_path() / "resources" /
           "factory_bank.json";
}

} // namespace

TEST(FactoryBank, BuiltInBankIsACompressedBankOfSixteenNamedPresetsAndEightRows) {
    const std::string_view bytes = builtInFactoryBank();
    ASSERT_GT(bytes.size(), 6u);
    EXPECT_EQ(bytes.substr(0, 4), "ZIP ");
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(bytes[5]), 0xDA);
    EXPECT_TRUE(isLoadableBank(bytes));
    const Bank& bank = builtBank();
    ASSERT_EQ(bank.presets.size(), 16u);
    ASSERT_EQ(bank.rows.size(), 8u);
    for (std::size_t p = 0; p < 16; ++p) {
        EXPECT_FALSE(bank.names[p].empty());
        EXPECT_LE(bank.names[p].size(), 23u);
        for (int i = 0; i < kNumParams; ++i)
            EXPECT_FALSE(std::isnan(bank.presets[p][static_cast<std::size_t>(i)])) << bank.names[p] << " " << i;
    }
    // The rows start as the preset a new instance plays.
    for (const Values& row : bank.rows)
        EXPECT_EQ(row, bank.presets[0]);
}

TEST(FactoryBank, PresetsHoldWhatTheReadableSourceSays) {
    std::string sourceText;
    ASSERT_EQ(os::readFile(sourceFile(), sourceText, 1 << 20), os::FileReadResult::ok);
    const JsonPtr source = parseJson(sourceText);
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(source.get(), "presets");
    ASSERT_EQ(cJSON_GetArraySize(list), 16);
    const Bank& bank = builtBank();
    const ParamInfo* table = staticParamTable();
    std::size_t p = 0;
    for (const cJSON* item = list->child; item; item = item->next, ++p) {
        ASSERT_LT(p, bank.presets.size());
        EXPECT_EQ(bank.names[p], cJSON_GetObjectItemCaseSensitive(item, "name")->valuestring);
        std::map<int, double> given;
        for (const cJSON* m = cJSON_GetObjectItemCaseSensitive(item, "parameters")->child; m; m = m->next) {
            int index = -1;
            for (int i = 0; i < kNumParams; ++i) {
                if (std::string(m->string) == paramNameForId(i))
                    index = i;
            }
            ASSERT_GE(index, 0) << m->string;
            given[index] = m->valuedouble;
        }
        for (int i = 0; i < kNumParams; ++i) {
            const double expected = given.count(i) ? given[i] : table[i].value;
            EXPECT_NEAR(bank.presets[p][static_cast<std::size_t>(i)], expected,
                        1e-3 * std::fmax(1.0, std::fabs(expected)))
                << bank.names[p] << " " << paramNameForId(i);
        }
    }
}

TEST(FactoryBank, FirstPresetIsNeutral) {
    const Values& init = builtBank().presets.at(0);
    const ParamInfo* table = staticParamTable();
    // Six decimals of a normalised value come back within a few millionths of the range.
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_NEAR(init[static_cast<std::size_t>(i)], table[i].value, 1e-3 * std::fmax(1.0, std::fabs(table[i].value)))
            << paramNameForId(i);
    EXPECT_EQ(gainChangeDb(init, 0.0), 0.0);
    EXPECT_EQ(gainChangeDb(init, -90.0), 0.0);
}

TEST(FactoryBank, DynamicsPresetsDoWhatTheirNamesSay) {
    // Levelling and bus compression: clear reduction of loud passages, none of quiet ones.
    for (const char* name : {"Vocal Leveller", "Drum Bus Glue", "Bass Control"}) {
        const Values& v = preset(name);
        EXPECT_GT(gainChangeDb(v, -6.0), 4.0) << name;
        EXPECT_LT(gainChangeDb(v, -6.0), 14.0) << name;
        EXPECT_NEAR(gainChangeDb(v, -40.0), 0.0, 0.1) << name;
        EXPECT_GT(value(v, kGain), 0.0f) << name; // make-up gain
    }
    // The mix bus is gentler still: a dB or two on a hot mix.
    EXPECT_GT(gainChangeDb(preset("Mix Bus Glue"), -8.0), 1.0);
    EXPECT_LT(gainChangeDb(preset("Mix Bus Glue"), -8.0), 4.0);

    // A gate: fully open above the threshold, closed by its depth below, with hysteresis.
    const Values& gate = preset("Hard Gate");
    EXPECT_EQ(gainChangeDb(gate, -30.0), 0.0);
    EXPECT_NEAR(gainChangeDb(gate, -45.0), 80.0, 1e-9);
    EXPECT_GT(value(gate, kDynHysth), 0.0f);
    EXPECT_GT(value(gate, kTDLookahead), 0.0f);

    // Upward compression: quiet detail lifted (a negative change), capped by the depth, loud left alone.
    const Values& lift = preset("Upward Detail Lift");
    EXPECT_NEAR(gainChangeDb(lift, -45.0), -5.0, 0.01);
    EXPECT_NEAR(gainChangeDb(lift, -90.0), -10.0, 1e-9);
    EXPECT_NEAR(gainChangeDb(lift, -10.0), 0.0, 1e-9);

    // Downward expansion 1:2, limited.
    const Values& expander = preset("Gentle Noise Expander");
    EXPECT_NEAR(gainChangeDb(expander, -60.0), 10.0, 0.01);
    EXPECT_NEAR(gainChangeDb(expander, -100.0), 15.0, 1e-9);
    EXPECT_EQ(gainChangeDb(expander, -20.0), 0.0);

    // The limiter holds its output at the threshold however hot the input.
    const Values& limiter = preset("Look-Ahead Peak Limiter");
    for (double in : {-3.0, 0.0, 6.0, 12.0})
        EXPECT_NEAR(in - gainChangeDb(limiter, in), value(limiter, kDynThresh), 0.05) << in;
    EXPECT_GT(value(limiter, kTDLookahead), 0.0f);

    // Ducking by the external key, never by more than 12 dB.
    const Values& ducker = preset("Side-Chain Ducker");
    EXPECT_EQ(value(ducker, kSCIntExt), 1.0f);
    EXPECT_EQ(value(ducker, kSCExtMix), 100.0f);
    EXPECT_GT(gainChangeDb(ducker, -20.0), 8.0);
    EXPECT_NEAR(gainChangeDb(ducker, 0.0), 12.0, 1e-9);

    // The de-esser compresses only the band above its split.
    const Values& deEsser = preset("Split-Band De-Esser");
    EXPECT_EQ(value(deEsser, kSplitEQ), 2.0f);
    EXPECT_EQ(value(deEsser, kHPFEnable), 1.0f);
    EXPECT_GT(value(deEsser, kHPFFreq), 4000.0f);
    EXPECT_GT(gainChangeDb(deEsser, -12.0), 6.0);

    // Parallel: half dry, heavy compression on the other half.
    const Values& parallel = preset("Parallel Crush");
    EXPECT_EQ(value(parallel, kWetDry), 50.0f);
    EXPECT_GT(gainChangeDb(parallel, -10.0), 20.0);
}

TEST(FactoryBank, ShapingLimitingAndStereoPresetsUseTheirSections) {
    const Values& punch = preset("Transient Punch");
    EXPECT_EQ(value(punch, kTransOn), 1.0f);
    EXPECT_GT(value(punch, kTransAtt), 0.0f);
    EXPECT_LT(value(punch, kTransSus), 0.0f);
    const Values& soft = preset("Transient Softener");
    EXPECT_EQ(value(soft, kTransOn), 1.0f);
    EXPECT_LT(value(soft, kTransAtt), 0.0f);
    for (const Values* v : {&punch, &soft})
        EXPECT_EQ(gainChangeDb(*v, -6.0), 0.0); // the shaper only: no compression

    const Values& clip = preset("Brickwall Clip Limiter");
    EXPECT_EQ(value(clip, kCLEnable), 1.0f);
    EXPECT_EQ(value(clip, kCLSoft), 0.0f);
    EXPECT_LT(value(clip, kCLCeil), 0.0f);
    EXPECT_EQ(value(clip, kCLPrePost), 1.0f); // after the compressor

    // Mid and side detected apart, the mid untouched, the side lifted.
    const Values& width = preset("M/S Width Lift");
    EXPECT_EQ(value(width, kStereoMS), 1.0f);
    EXPECT_EQ(value(width, kStereoC1C2), 0.0f);
    EXPECT_EQ(value(width, kStereoC2C1), 0.0f);
    EXPECT_EQ(value(width, kStereoC1Bypass), 1.0f);
    EXPECT_EQ(value(width, kStereoC2Bypass), 0.0f);
    EXPECT_LT(gainChangeDb(width, -45.0), -3.0);
}
