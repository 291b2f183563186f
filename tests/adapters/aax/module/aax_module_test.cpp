// The built AAX module loaded through its exports, as a host runs it: what it describes, its
// instances' parameters, texts and chunks, rendering with and without side chain and transport,
// latency, and its GUI.
#include "core/param_enum.h"
#include "core/param_info.h"
#include "core/param_table.h"
#include "tools/aax_host/aax_instance.h"
#include "tools/aax_host/aax_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

using namespace tallowmere::aaxhost;

namespace {

// The identifier the module's single effect is described under, used to look it up in the
// collection.
constexpr char kEffectID[] = "com.brindlex.Tallowmere.aax";
constexpr float kRate = 48000.0f;
constexpr std::size_t kMono = 0;
constexpr std::size_t kStereo = 1;
// Four-character codes of the two chunks each instance offers; the chunk test expects the controls
// chunk at index 0 and the core chunk at index 1.
constexpr AAX_CTypeID kCoreChunk = AAX_FourCC("ZRTq");
constexpr AAX_CTypeID kControlsChunk = AAX_FourCC("elck");

// Loads the built bundle and runs its describe into a collection. A failed load is reported as a
// test failure and leaves module null; described keeps its null-object value unless the describe
// runs.
struct LoadedModule {
    LoadedModule() {
        std::string error;
        module = AaxModule::load(TALLOWMERE_AAX_BUNDLE, error);
        if (!module) {
            ADD_FAILURE() << error;
            return;
        }
        described = module->registerPlugin(nullptr, &collection);
    }
    std::unique_ptr<AaxModule> module;
    Collection collection;
    AAX_Result described = AAX_ERROR_NULL_OBJECT;
};

// A function-local static: the module is loaded on first use and kept for the rest of the run, so
// every test shares one module and one collection.
LoadedModule& loaded() {
    static LoadedModule instance;
    return instance;
}

// Throws instead of asserting so that value-returning helpers can use it; gtest reports an escaped
// exception as a failure of the running test.
const EffectDescription& effect() {
    const EffectDescription* e = loaded().collection.effect(kEffectID);
    if (!e)
        throw std::runtime_error("the module described no effect");
    return *e;
}

// Each instance is made through the module's own class-factory export at 48 kHz; a failure becomes
// an exception carrying the host's message.
std::unique_ptr<HostInstance> makeInstance(std::size_t component) {
    std::string error;
    auto instance = HostInstance::create(effect(), component, kRate, loaded().module->getClassFactory, error);
    if (!instance)
        throw std::runtime_error(error);
    return instance;
}

// Normalised values of real ones, by the parameter table's own mapping.
float normalised(int index, float real) {
    // Built once on first use from the static parameter table and kept for every later call.
    static ParamTable table(staticParamTable(), kNumParams);
    return table.realToNormalised(index, real);
}

// Two hex digits per byte, for example "A" gives "41", so identifiers with high or non-printing
// bytes compare and print readably.
std::string bytesOf(const std::string& id) {
    std::string out;
    char hex[8];
    for (unsigned char c : id) {
        std::snprintf(hex, sizeof hex, "%02X", c);
        out += hex;
    }
    return out;
}

// A sine whose RMS level is db dBFS: the peak is sqrt(2) times the RMS level, so -10 dB gives a
// peak of about 0.447.
double sine(double hz, double db, long n) {
    return std::sqrt(2.0) * std::pow(10.0, db / 20.0) * std::sin(2.0 * std::numbers::pi * hz * n / kRate);
}

// RMS in dB over the samples from `from` to the end; the tests start it after the detector has
// settled.
double rmsDb(const std::vector<float>& x, std::size_t from) {
    double sum = 0;
    for (std::size_t i = from; i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return 10.0 * std::log10(sum / static_cast<double>(x.size() - from));
}

// Renders whole signals in blocks of 512 through the native path; answers the outputs.
std::vector<std::vector<float>> renderNative(HostInstance& instance, std::vector<std::vector<float>> input,
                                             std::vector<float>* key, Transport* transport = nullptr) {
    // At most two channels; the unused ins and outs entries stay null for a mono instance.
    const int n = instance.channels();
    const std::size_t length = input[0].size();
    std::vector<std::vector<float>> output(static_cast<std::size_t>(n), std::vector<float>(length));
    // The last block is shorter when the length is not a multiple of 512; for example, 48000 = 93
    // × 512 + 384.
    for (std::size_t done = 0; done < length; done += 512) {
        const auto frames = static_cast<int32_t>(std::min<std::size_t>(512, length - done));
        float* ins[2] = {};
        float* outs[2] = {};
        for (int c = 0; c < n; ++c) {
            ins[c] = input[static_cast<std::size_t>(c)].data() + done;
            outs[c] = output[static_cast<std::size_t>(c)].data() + done;
        }
        instance.render(ins, outs, key ? key->data() + done : nullptr, frames, transport);
    }
    return output;
}

std::vector<float> sineSignal(double hz, double db, std::size_t length) {
    std::vector<float> x(length);
    for (std::size_t i = 0; i < length; ++i)
        x[i] = static_cast<float>(sine(hz, db, static_cast<long>(i)));
    return x;
}

// ---- Describe ----

TEST(AaxModule, DescribesOneEffectWithAMonoAndAStereoComponent) {
    // The whole description comes from the one shared describe run in LoadedModule.
    LoadedModule& m = loaded();
    ASSERT_TRUE(m.module);
    ASSERT_EQ(m.described, AAX_SUCCESS);
    ASSERT_EQ(m.collection.effects.size(), 1u);
    EXPECT_EQ(m.collection.manufacturer, "Brindlex");
    EXPECT_EQ(m.collection.packages, std::vector<std::string>{"Tallowmere"});
    EXPECT_EQ(m.collection.packageVersion, 1u);
    uint64_t version = 0;
    // The SDK version the module reports must equal the layer version constant.
    EXPECT_EQ(m.module->getSDKVersion(&version), AAX_SUCCESS);
    EXPECT_EQ(version, kAAX_LayerVersion);

    const EffectDescription& e = effect();
    EXPECT_EQ(e.name, "Tallowmere");
    EXPECT_EQ(e.category, AAX_ePlugInCategory_Dynamics);
    // The effect's property map was set but holds no values; all properties sit on the components.
    EXPECT_TRUE(e.propertiesSet);
    EXPECT_TRUE(e.properties.values.empty());
    EXPECT_EQ(e.procedures.size(), 2u);
    EXPECT_TRUE(e.procedures.count(kAAX_ProcPtrID_Create_EffectParameters));
    EXPECT_TRUE(e.procedures.count(kAAX_ProcPtrID_Create_EffectGUI));
    ASSERT_EQ(e.resources.size(), 1u);
    EXPECT_EQ(e.resources[0].first, AAX_eResourceType_PageTable);
    EXPECT_EQ(e.resources[0].second, "PageTable.xml");

    struct Meter {
        const char* code;
        const char* name;
        int kind;
    };
    // Code, name and expected meter-type value for each meter, in the order the effect describes
    // them. The orientation must be 0 for all six.
    const Meter meters[] = {{"inml", "LeftIn", 0},   {"inmr", "RightIn", 0}, {"ouml", "LeftOut", 1},
                            {"oumr", "RightOut", 1}, {"grm1", "GR1", 2},     {"grm2", "GR2", 3}};
    ASSERT_EQ(e.meters.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(meters[i].name);
        // The cast gives each code the char[5] array type that AAX_FourCC is called with here.
        EXPECT_EQ(e.meters[i].id, AAX_FourCC(*reinterpret_cast<const char(*)[5]>(meters[i].code)));
        EXPECT_EQ(e.meters[i].name, meters[i].name);
        EXPECT_EQ(e.meters[i].properties.get(AAX_eProperty_Meter_Type), meters[i].kind);
        EXPECT_EQ(e.meters[i].properties.get(AAX_eProperty_Meter_Orientation), 0);
    }

    struct Component {
        AAX_EStemFormat stem;
        const char* native;
        const char* audioSuite;
        std::vector<AAX_CTypeID> meters;
    };
    // Per component: its stem format, its native and offline plugin codes, and the meter codes it
    // lists, in order.
    const Component components[] = {
        {AAX_eStemFormat_Mono, "RTMN", "ASMN", {0x696E6D6C, 0x6F756D6C, 0x67726D31, 0x67726D32}},
        {AAX_eStemFormat_Stereo,
         "RTST",
         "ASST",
         {0x696E6D6C, 0x696E6D72, 0x6F756D6C, 0x6F756D72, 0x67726D31, 0x67726D32}},
    };
    ASSERT_EQ(e.components.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ComponentDescription& c = e.components[i];
        const Component& want = components[i];
        const PropertyMap& p = c.properties;
        // Exactly eight properties, all checked below.
        EXPECT_EQ(p.values.size(), 8u);
        EXPECT_EQ(p.get(AAX_eProperty_ManufacturerID), static_cast<int32_t>(AAX_FourCC("BNXA")));
        EXPECT_EQ(p.get(AAX_eProperty_ProductID), static_cast<int32_t>(AAX_FourCC("VORE")));
        EXPECT_EQ(p.get(AAX_eProperty_PlugInID_Native),
                  static_cast<int32_t>(AAX_FourCC(*reinterpret_cast<const char(*)[5]>(want.native))));
        EXPECT_EQ(p.get(AAX_eProperty_PlugInID_AudioSuite),
                  static_cast<int32_t>(AAX_FourCC(*reinterpret_cast<const char(*)[5]>(want.audioSuite))));
        EXPECT_EQ(p.get(AAX_eProperty_InputStemFormat), want.stem);
        EXPECT_EQ(p.get(AAX_eProperty_OutputStemFormat), want.stem);
        EXPECT_EQ(p.get(AAX_eProperty_CanBypass), 1);
        EXPECT_EQ(p.get(AAX_eProperty_SupportsSideChainInput), 1);
        EXPECT_NE(c.process, nullptr);

        // Field index to kind. There are two private-data fields: index 5 takes 4 bytes and index
        // 7 takes 8.
        const FieldKind kinds[] = {FieldKind::audioIn,    FieldKind::audioOut,    FieldKind::bufferLength,
                                   FieldKind::sampleRate, FieldKind::clock,       FieldKind::privateData,
                                   FieldKind::midiNode,   FieldKind::privateData, FieldKind::meters,
                                   FieldKind::sideChain};
        ASSERT_EQ(c.fields.size(), 10u);
        for (std::size_t f = 0; f < 10; ++f) {
            EXPECT_EQ(c.fields[f].index, static_cast<AAX_CFieldIndex>(f));
            EXPECT_EQ(c.fields[f].kind, kinds[f]) << f;
        }
        EXPECT_EQ(c.fields[5].bytes, 4);
        EXPECT_EQ(c.fields[7].bytes, 8);
        // Field 6 is the transport MIDI node, listening on all 16 channels of its mask.
        EXPECT_EQ(c.fields[6].nodeType, AAX_eMIDINodeType_Transport);
        EXPECT_EQ(c.fields[6].name, "Transport");
        EXPECT_EQ(c.fields[6].channelMask, 0xFFFFu);
        EXPECT_EQ(c.fields[8].meters, want.meters);
    }
}

// ---- Parameters ----

TEST(AaxModule, NinetySevenParametersWithTheirIdentifiersThenTheMasterBypass) {
    // Both components must expose the same 98 parameters with the same identifiers.
    for (const std::size_t component : {kMono, kStereo}) {
        SCOPED_TRACE(component);
        auto instance = makeInstance(component);
        HostInstance& h = *instance;
        EXPECT_EQ(h.channels(), component == kMono ? 1 : 2);
        ASSERT_EQ(h.parameterCount(), 98);
        ParamTable table(staticParamTable(), kNumParams);
        for (int i = 0; i < 97; ++i) {
            SCOPED_TRACE(i);
            const std::string id = h.idOf(i);
            const bool stepped = table.getNumSteps(i) != 0;
            // Each identifier is the four bytes of a number, least significant first: the index
            // plus a base that differs between stepped and continuous parameters.
            const uint32_t number = static_cast<uint32_t>(i) + (stepped ? 0x20646420u : 0x206C6420u);
            const std::string expected{static_cast<char>(number & 0xFF), static_cast<char>((number >> 8) & 0xFF),
                                       static_cast<char>((number >> 16) & 0xFF), static_cast<char>(number >> 24)};
            // Comparing as hex keeps failure messages readable for non-printing bytes.
            EXPECT_EQ(bytesOf(id), bytesOf(expected));
            int32_t index = -1;
            EXPECT_EQ(h.parameters().GetParameterIndex(id.c_str(), &index), AAX_SUCCESS);
            EXPECT_EQ(index, i);
            char name[64];
            table.getName(i, name, sizeof name);
            EXPECT_EQ(h.name(id), name);
            int32_t steps = 0;
            int32_t type = -1;
            h.parameters().GetParameterNumberOfSteps(id.c_str(), &steps);
            h.parameters().GetParameterType(id.c_str(), &type);
            if (stepped) {
                // Stepped parameters report at least two steps, even where the table gives fewer.
                EXPECT_EQ(steps, std::max(2, table.getNumSteps(i)));
                EXPECT_EQ(type, AAX_eParameterType_Discrete);
            } else {
                // Continuous parameters report 1000 steps.
                EXPECT_EQ(steps, 1000);
                EXPECT_EQ(type, AAX_eParameterType_Continuous);
            }
            // The default is the value the effect started with.
            double defaultValue = -1;
            h.parameters().GetParameterDefaultNormalizedValue(id.c_str(), &defaultValue);
            // In a fresh instance each parameter's default equals its current value.
            EXPECT_EQ(defaultValue, h.value(id));
        }
        // The byte patterns the identifiers are known by.
        EXPECT_EQ(bytesOf(h.idOf(kBypass)), "20646420");
        EXPECT_EQ(bytesOf(h.idOf(kSCEQLPFGain)), "41646C20");
        // Both bases end in 0x20, so index 96 gives 0x20 + 96 = 0x80 as its first byte, outside
        // seven-bit ASCII.
        EXPECT_EQ(static_cast<unsigned char>(h.idOf(96)[0]), 0x80);
        EXPECT_EQ(h.idOf(97), "MasterBypassID");
        EXPECT_EQ(h.name("MasterBypassID"), "Master Bypass");
        EXPECT_EQ(h.text("MasterBypassID", 0.0), "bypass");
        EXPECT_EQ(h.text("MasterBypassID", 1.0), "on");
        char bypassID[32] = "";
        // The host reads the master bypass identifier into a buffer of its own size.
        EXPECT_EQ(h.parameters().GetMasterBypassParameter(bypassID, sizeof bypassID), AAX_SUCCESS);
        EXPECT_STREQ(bypassID, "MasterBypassID");
    }
}

TEST(AaxModule, EveryValueAndTextRoundTripsThroughTheEffect) {
    ParamTable table(staticParamTable(), kNumParams);
    std::vector<unsigned char> record;
    std::vector<double> values(97);
    std::vector<std::string> texts(97);
    {
        auto instance = makeInstance(kStereo);
        HostInstance& h = *instance;
        for (int i = 0; i < 97; ++i) {
            // The compare-row selector switches rows; it keeps row 0 here.
            if (i == kABBank)
                continue;
            const int steps = table.getNumSteps(i);
            // Stepped parameters take a step chosen by index, continuous ones a value from 0.1 to
            // 0.9. For example, a 3-step parameter at index 7 takes 7 % 3 = 1, giving 1 / 2 = 0.5,
            // and a continuous one at index 10 takes (10 % 9 + 1) / 10 = 0.2.
            const double v = steps >= 2 ? static_cast<double>((i % steps)) / (steps - 1) : (i % 9 + 1) / 10.0;
            // The expected value is kept at float precision, and the restored value is compared
            // with it within 1e-6.
            values[static_cast<std::size_t>(i)] = static_cast<float>(v);
            ASSERT_EQ(h.set(h.idOf(i), v), AAX_SUCCESS) << i;
            EXPECT_EQ(h.value(h.idOf(i)), v) << i;
        }
        // The compare-row selector keeps whatever value it had and is expected back the same.
        values[kABBank] = h.value(h.idOf(kABBank));
        for (int i = 0; i < 97; ++i)
            texts[static_cast<std::size_t>(i)] = h.text(h.idOf(i), values[static_cast<std::size_t>(i)]);
        record = h.saveChunk(kCoreChunk);
        ASSERT_GT(record.size(), kAAX_ChunkHeaderSize);
    }
    auto fresh = makeInstance(kStereo);
    ASSERT_EQ(fresh->restoreChunk(kCoreChunk, record), AAX_SUCCESS);
    for (int i = 0; i < 97; ++i) {
        SCOPED_TRACE(i);
        const std::string id = fresh->idOf(i);
        const double v = fresh->value(id);
        EXPECT_NEAR(v, values[static_cast<std::size_t>(i)], 1e-6);
        // The effect's own text for the value, whatever length the host asks for.
        EXPECT_FALSE(texts[static_cast<std::size_t>(i)].empty());
        EXPECT_EQ(fresh->text(id, v), texts[static_cast<std::size_t>(i)]);
        EXPECT_EQ(fresh->text(id, v, 2), texts[static_cast<std::size_t>(i)]);
    }
    // Texts known from the parameters' units.
    EXPECT_EQ(fresh->text(fresh->idOf(kDynThresh), normalised(kDynThresh, -20.0f)).rfind("-20", 0), 0u);
    // A real ratio of 0.75 is shown as 4:1, the ratio the compression test uses.
    EXPECT_EQ(fresh->text(fresh->idOf(kDynRatio), normalised(kDynRatio, 0.75f)), "4.00 :1");
    EXPECT_EQ(fresh->text(fresh->idOf(kBypass), 1.0), "On");
}

// ---- Chunks ----

TEST(AaxModule, ChunksNameThemselvesAndRestoreIntoAFreshInstance) {
    auto instance = makeInstance(kStereo);
    HostInstance& h = *instance;
    int32_t count = 0;
    AAX_CTypeID id = 0;
    EXPECT_EQ(h.parameters().GetNumberOfChunks(&count), AAX_SUCCESS);
    // Two chunks, with the controls chunk at index 0 and the core chunk at index 1.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(h.parameters().GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
    EXPECT_EQ(id, kControlsChunk);
    EXPECT_EQ(h.parameters().GetChunkIDFromIndex(1, &id), AAX_SUCCESS);
    EXPECT_EQ(id, kCoreChunk);
    // An index past the last chunk is refused, and the out value is set to 0.
    EXPECT_EQ(h.parameters().GetChunkIDFromIndex(2, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_EQ(id, 0u);
    uint32_t size = 99;
    // size starts at 99 to show that an unknown chunk code still clears it.
    EXPECT_EQ(h.parameters().GetChunkSize(AAX_FourCC("abcd"), &size), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(size, 0u);

    h.set(h.idOf(kDynThresh), normalised(kDynThresh, -30.0f));
    h.set(h.idOf(kLPFFreq), 0.4);
    // The master bypass is on before saving, so both restores below can be checked for it.
    h.set("MasterBypassID", 1.0);
    const std::vector<unsigned char> core = h.saveChunk(kCoreChunk);
    const std::vector<unsigned char> controls = h.saveChunk(kControlsChunk);
    ASSERT_GT(core.size(), kAAX_ChunkHeaderSize);
    ASSERT_GT(controls.size(), kAAX_ChunkHeaderSize);
    // The core chunk: its data size, its name, then the effect's own state ("ZIP " and a zlib
    // stream).
    const auto* record = reinterpret_cast<const AAX_SPlugInChunk*>(core.data());
    // The size field counts only the bytes after the header.
    EXPECT_EQ(static_cast<std::size_t>(record->fSize), core.size() - kAAX_ChunkHeaderSize);
    EXPECT_STREQ(reinterpret_cast<const char*>(record->fName), "Plugin Chunk");
    EXPECT_EQ(std::memcmp(record->fData, "ZIP ", 4), 0);

    // Each chunk is restored into its own fresh instance, and every effect parameter must match
    // the saved instance.
    for (const AAX_CTypeID chunk : {kCoreChunk, kControlsChunk}) {
        SCOPED_TRACE(chunk == kCoreChunk ? "ZRTq" : "elck");
        auto fresh = makeInstance(kStereo);
        ASSERT_EQ(fresh->restoreChunk(chunk, chunk == kCoreChunk ? core : controls), AAX_SUCCESS);
        for (int i = 0; i < 97; ++i)
            EXPECT_NEAR(fresh->value(fresh->idOf(i)), h.value(h.idOf(i)), 1e-6) << i;
        // The master bypass is the host's control: the controls chunk carries it, and the
        // effect's Bypass follows it either way.
        EXPECT_EQ(fresh->value(fresh->idOf(kBypass)), 1.0);
        if (chunk == kControlsChunk) {
            EXPECT_EQ(fresh->value("MasterBypassID"), 1.0);
        }
    }
}

TEST(AaxModule, HostileChunksAreRefusedAndChangeNothing) {
    auto instance = makeInstance(kStereo);
    HostInstance& h = *instance;
    h.set(h.idOf(kDynThresh), normalised(kDynThresh, -30.0f));
    const std::vector<unsigned char> good = h.saveChunk(kCoreChunk);
    const std::vector<unsigned char> goodControls = h.saveChunk(kControlsChunk);
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(goodControls.empty());
    // The threshold moves to -10 after saving, so a hostile record that wrongly applied the good
    // state would show as -30.
    h.set(h.idOf(kDynThresh), normalised(kDynThresh, -10.0f));
    std::vector<double> before;
    // All 98 values, the master bypass included, must stay unchanged through every case.
    for (int i = 0; i < 98; ++i)
        before.push_back(h.value(h.idOf(i)));

    // Both helpers take the record by value and return a changed copy; withSize overwrites only
    // the leading int32 data size.
    const auto withSize = [](std::vector<unsigned char> record, int32_t size) {
        std::memcpy(record.data(), &size, sizeof size);
        return record;
    };
    const auto truncated = [](std::vector<unsigned char> record, std::size_t keep) {
        record.resize(keep);
        return record;
    };
    struct Case {
        const char* what;
        AAX_CTypeID chunk;
        std::vector<unsigned char> record;
        AAX_Result expected;
    };
    const std::size_t header = kAAX_ChunkHeaderSize;
    // "Size past the record" claims the whole record length as data, header bytes more than
    // actually follow. Records the effect cannot read still succeed, and the state is left
    // unchanged.
    const std::vector<Case> cases = {
        {"empty record", kCoreChunk, {}, AAX_ERROR_INCORRECT_CHUNK_SIZE},
        {"shorter than the header", kCoreChunk, truncated(good, 40), AAX_ERROR_INCORRECT_CHUNK_SIZE},
        {"size past the record", kCoreChunk, withSize(good, static_cast<int32_t>(good.size())),
         AAX_ERROR_INCORRECT_CHUNK_SIZE},
        {"data cut short", kCoreChunk, truncated(good, good.size() - 1), AAX_ERROR_INCORRECT_CHUNK_SIZE},
        {"negative size", kCoreChunk, withSize(good, -1), AAX_ERROR_INCORRECT_CHUNK_SIZE},
        {"huge size", kCoreChunk, withSize(good, 0x7FFFFFFF), AAX_ERROR_INCORRECT_CHUNK_SIZE},
        // Whole records the effect cannot read: its matter, it keeps its state.
        {"garbage data", kCoreChunk, withSize(std::vector<unsigned char>(header + 64, 0xA5), 64), AAX_SUCCESS},
        {"half a state", kCoreChunk,
         withSize(truncated(good, header + (good.size() - header) / 2),
                  static_cast<int32_t>((good.size() - header) / 2)),
         AAX_SUCCESS},
        {"no data", kCoreChunk, withSize(std::vector<unsigned char>(header, 0), 0), AAX_SUCCESS},
        {"controls: size past the record", kControlsChunk, withSize(goodControls, 100000),
         AAX_ERROR_INCORRECT_CHUNK_SIZE},
        {"controls: garbage", kControlsChunk, withSize(std::vector<unsigned char>(header + 64, 0xA5), 64),
         AAX_ERROR_INCORRECT_CHUNK_SIZE},
        {"controls: cut short", kControlsChunk,
         withSize(truncated(goodControls, goodControls.size() - 3),
                  static_cast<int32_t>(goodControls.size() - header - 3)),
         AAX_ERROR_INCORRECT_CHUNK_SIZE},
        {"an unknown chunk", AAX_FourCC("abcd"), good, AAX_ERROR_INVALID_CHUNK_ID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty record is sent as a null pointer with zero size rather than through
        // restoreChunk.
        const AAX_Result result =
            c.record.empty() ? h.parameters().SetChunk(c.chunk, nullptr, 0) : h.restoreChunk(c.chunk, c.record);
        EXPECT_EQ(result, c.expected);
        // ASSERT stops the test at the first value a case changed.
        for (int i = 0; i < 98; ++i)
            ASSERT_EQ(h.value(h.idOf(i)), before[static_cast<std::size_t>(i)]) << i;
    }
    // The refusals left it working: the good record still restores.
    EXPECT_EQ(h.restoreChunk(kCoreChunk, good), AAX_SUCCESS);
    EXPECT_NEAR(h.value(h.idOf(kDynThresh)), normalised(kDynThresh, -30.0f), 1e-6);
}

// ---- Render ----

TEST(AaxModule, CompressesASineToItsStaticCurveInMonoAndStereo) {
    // 4:1 above -20 dBFS: a -10 dBFS RMS sine comes out at -20 + 10 / 4 = -17.5 dBFS RMS. The
    // detector's default mix takes half of each of two channels: a mono instance detects its one
    // channel 6 dB down, 4 dB over the threshold, and comes out at -10 - 3 = -13 dBFS. With the
    // external key chosen but no key connected, the input keys the detector all the same.
    for (const std::size_t component : {kMono, kStereo})
        for (const bool external : {false, true}) {
            const double out = component == kMono ? -13.0 : -17.5;
            SCOPED_TRACE(std::to_string(component) + (external ? " external key chosen" : ""));
            auto instance = makeInstance(component);
            HostInstance& h = *instance;
            h.set(h.idOf(kDynThresh), normalised(kDynThresh, -20.0f));
            h.set(h.idOf(kDynRatio), normalised(kDynRatio, 0.75f));
            h.set(h.idOf(kTDRMS), normalised(kTDRMS, 100.0f));
            h.set(h.idOf(kSCIntExt), external ? 1.0 : 0.0);
            // Three seconds of signal; only the last second, from sample 96000, is measured.
            const std::size_t length = 3 * 48000;
            std::vector<std::vector<float>> input(static_cast<std::size_t>(h.channels()),
                                                  sineSignal(1000, -10, length));
            const auto output = renderNative(h, input, nullptr);
            for (const auto& channel : output)
                EXPECT_NEAR(rmsDb(channel, 2 * 48000), out, 0.05);
            // The meters of the last block: the input's peak, the output's, and 7.5 dB of reduction.
            ASSERT_EQ(h.meters.size(), component == kMono ? 4u : 6u);
            const std::size_t n = static_cast<std::size_t>(h.channels());
            for (std::size_t c = 0; c < n; ++c) {
                // The input meter reads the input's peak, sqrt(2) × 10^(-10/20) ≈ 0.447.
                EXPECT_NEAR(h.meters[c], std::sqrt(2.0) * std::pow(10.0, -10.0 / 20.0), 0.01);
                EXPECT_NEAR(h.meters[n + c], std::sqrt(2.0) * std::pow(10.0, out / 20.0), 0.02);
            }
            // Reduction as a fraction. In stereo, 10^((-17.5 + 10) / 20) ≈ 0.422, giving about
            // 0.578. In mono, 10^(-3 / 20) ≈ 0.708, giving about 0.292.
            EXPECT_NEAR(h.meters[2 * n], 1.0 - std::pow(10.0, (out + 10.0) / 20.0), 0.02);
            EXPECT_EQ(h.meters[2 * n + 1], 0.0f);
        }
}

TEST(AaxModule, TheSideChainKeysTheDetectorInMonoAndStereo) {
    // A -30 dBFS sine stays under a -20 dBFS threshold; a loud key on the side chain pulls it down.
    for (const std::size_t component : {kMono, kStereo}) {
        SCOPED_TRACE(component);
        double level[2] = {};
        for (const bool keyed : {false, true}) {
            auto instance = makeInstance(component);
            HostInstance& h = *instance;
            h.set(h.idOf(kDynThresh), normalised(kDynThresh, -20.0f));
            h.set(h.idOf(kDynRatio), normalised(kDynRatio, 0.75f));
            h.set(h.idOf(kTDRMS), normalised(kTDRMS, 100.0f));
            h.set(h.idOf(kSCIntExt), 1.0);
            const std::size_t length = 48000;
            std::vector<std::vector<float>> input(static_cast<std::size_t>(h.channels()),
                                                  sineSignal(1000, -30, length));
            // A 200 Hz key at -6 dBFS, far above the threshold, feeds the side chain only in the
            // keyed run.
            std::vector<float> key = sineSignal(200, -6, length);
            const auto output = renderNative(h, input, keyed ? &key : nullptr);
            // Measured over the second half, from sample 24000, after the detector has settled.
            level[keyed] = rmsDb(output[0], 24000);
            if (h.channels() == 2) {
                EXPECT_NEAR(rmsDb(output[1], 24000), level[keyed], 0.01);
            }
        }
        EXPECT_NEAR(level[0], -30.0, 0.1);
        // Unkeyed, the signal stays within 0.1 dB of -30; keyed, it must come out at least 5 dB
        // lower.
        EXPECT_LT(level[1], level[0] - 5.0);
    }
}

TEST(AaxModule, TheTransportReachesTheEffectWithoutChangingTheSound) {
    auto plain = makeInstance(kStereo);
    auto timed = makeInstance(kStereo);
    Transport transport;
    transport.playing = true;
    transport.looping = true;
    transport.ticks = 2400000;
    transport.loopEnd = 960000 * 8;
    transport.sample = 123456;
    // The same input goes through two fresh instances; only one gets the transport record.
    std::vector<std::vector<float>> input(2, sineSignal(440, -12, 4096));
    const auto a = renderNative(*plain, input, nullptr);
    const auto b = renderNative(*timed, input, nullptr, &transport);
    // Sample-exact equality: the transport reaches the effect without changing the audio.
    EXPECT_EQ(a, b);
}

// ---- Latency ----

TEST(AaxModule, EveryDelayOnReportsItsLatencyAndAudioSuiteLinesUp) {
    auto instance = makeInstance(kStereo);
    HostInstance& h = *instance;
    // The latency of the settings it starts with, reported at the host's first idle.
    h.idle();
    EXPECT_EQ(h.latency(), 0);
    // Bypass plus every delay-bearing setting, so the reported latency is the sum the effect adds
    // with all of them on.
    h.set(h.idOf(kBypass), 1.0);
    h.set(h.idOf(kOversample), 1.0);
    h.set(h.idOf(kTDLookahead), normalised(kTDLookahead, 10.0f));
    h.set(h.idOf(kCLEnable), 1.0);
    h.set(h.idOf(kSplitEQ), normalised(kSplitEQ, 1.0f));
    // Filter designs may wait for the effect's idle tick; the report follows them.
    ASSERT_TRUE(h.waitForLatency(2262, std::chrono::seconds(10))) << h.latency();

    // Bypassed with every delay on, the effect delays by exactly the latency it reported; the
    // AudioSuite render makes up for it.
    const std::size_t length = 48000;
    std::vector<std::vector<float>> input(2, sineSignal(997, -6, length));
    // The offline render must make up for the reported latency, so each output sample lines up
    // with the input sample at the same index.
    const auto output = h.renderAudioSuite(input, nullptr, 1024);
    ASSERT_EQ(output.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(output[static_cast<std::size_t>(c)].size(), length);
        for (std::size_t i = 0; i < length; ++i)
            ASSERT_NEAR(output[static_cast<std::size_t>(c)][i], input[0][i], 1e-6) << c << " " << i;
    }
}

// ---- GUI ----

TEST(AaxModule, TheProductEditorOpensInTheHostsViewAgainAndAgain) {
    auto instance = makeInstance(kStereo);
    HostInstance& h = *instance;
    ASSERT_EQ(h.createGui(), AAX_SUCCESS);
    // The product editor starts in its compact view.
    AAX_Point size;
    ASSERT_EQ(h.gui()->GetViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.horz, 789.0f);
    EXPECT_EQ(size.vert, 368.0f);
    // Any non-null window opens the editor (on the headless window system on Linux).
    int window = 0;
    // Three show and hide rounds: the editor must reopen into the host's view each time, with
    // timer, draw and highlight calls all succeeding.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(h.showGui(AAX_eViewContainer_Type_HWND, &window), AAX_SUCCESS);
        EXPECT_EQ(h.gui()->TimerWakeup(), AAX_SUCCESS);
        EXPECT_EQ(h.drawGui(AAX_Rect{0, 0, size.horz, size.vert}), AAX_SUCCESS);
        EXPECT_EQ(h.highlightGui(h.idOf(kDynThresh), true, 1), AAX_SUCCESS);
        AAX_Point shown;
        EXPECT_EQ(h.gui()->GetViewSize(&shown), AAX_SUCCESS);
        EXPECT_EQ(shown.horz, 789.0f);
        EXPECT_EQ(h.hideGui(), AAX_SUCCESS);
    }
    char label[16];
    // The custom-label query is refused with the product editor as well.
    EXPECT_EQ(h.gui()->GetCustomLabel(0, label, sizeof label), AAX_ERROR_NULL_OBJECT);
}

TEST(AaxModule, TheModuleMayUnloadOnlyWhenEveryObjectIsGone) {
    AaxModule& m = *loaded().module;
    EXPECT_EQ(m.canUnloadNow(nullptr), AAX_SUCCESS);
    {
        auto instance = makeInstance(kMono);
        ASSERT_EQ(instance->createGui(), AAX_SUCCESS);
        // While an instance and its GUI exist, unloading is refused; once the scope ends, it is
        // allowed again.
        EXPECT_NE(m.canUnloadNow(nullptr), AAX_SUCCESS);
    }
    EXPECT_EQ(m.canUnloadNow(nullptr), AAX_SUCCESS);
    // object starts non-null to show that the factory clears it when it refuses a null identifier.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(m.getClassFactory(nullptr, nullptr, &object), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(object, nullptr);
    // Registering into a null collection is refused.
    EXPECT_EQ(m.registerPlugin(nullptr, nullptr), AAX_ERROR_NULL_OBJECT);
}

} // namespace
