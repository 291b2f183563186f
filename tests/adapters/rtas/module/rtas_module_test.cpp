// The built RTAS module loaded through its entry points, as a host runs it: its group and effect
// types, processes with their controls, texts and chunks, real-time renders with meters, side
// chain, bypass and latency, AudioSuite passes, and its compression against the VST3 module's.
#include "core/param_enum.h"
#include "core/param_table.h"
#include "tools/render/render_session.h"
#include "tools/rtas_host/rtas_instance.h"
#include "tools/rtas_host/rtas_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tallowmere::rtashost;

namespace {

constexpr int32_t kRate = 48000;
constexpr RTAS_OSType kCoreChunk = RTAS_FourCC("ZRTq");
constexpr RTAS_OSType kControlsChunk = RTAS_FourCC("Ctrl");

// Loads the module once; a load failure is recorded with ADD_FAILURE rather than thrown, so
// construction still completes and `module` stays null for callers to check.
struct LoadedModule {
    LoadedModule() {
        std::string error;
        module = RtasModule::load(TALLOWMERE_RTAS_MODULE, error);
        if (!module)
            ADD_FAILURE() << error;
    }
    std::unique_ptr<RtasModule> module;
};

// One function-local static, so every test in this binary shares a single loaded module and sees
// whatever state earlier tests leave in it, including the newPlugIn and close/open calls at the
// end.
LoadedModule& loaded() {
    static LoadedModule instance;
    return instance;
}

// Throws instead of answering null, so a test that needs the group fails with a message when the
// module did not load or has no group.
CEffectGroup& group() {
    CEffectGroup* g = loaded().module ? loaded().module->group() : nullptr;
    if (!g)
        throw std::runtime_error("the module has no group");
    return *g;
}

// Searches the group's types in order for the one whose ID matches the four-letter code and makes
// a process of it at kRate; it throws when no type matches or creation fails.
std::unique_ptr<HostProcess> makeProcess(const char (&code)[5]) {
    CEffectGroup& g = group();
    for (int32_t i = 0; i < g.GetNumEffectTypes(); ++i) {
        if (g.GetEffectType(i)->GetTypeID() == RTAS_FourCC(code)) {
            std::string error;
            auto made = HostProcess::create(*g.GetEffectType(i), kRate, error);
            if (!made)
                throw std::runtime_error(error);
            return made;
        }
    }
    throw std::runtime_error(std::string("no type ") + code);
}

// One table over the static parameter descriptions, shared by every test for step counts, names
// and real-to-normalised conversion.
ParamTable& table() {
    static ParamTable t(staticParamTable(), kNumParams);
    return t;
}

// The control value of a fraction of a range, worked out here in long double.
int32_t controlOf(double fraction) {
    // The clamped fraction is narrowed to float before widening, so the result matches what a
    // float fraction gives.
    const long double t = static_cast<float>(std::clamp(fraction, 0.0, 1.0));
    // Maps [0, 1] onto the full int32 range. Traced: 0 gives floor(-2147483648 + 0.5) = INT32_MIN;
    // 1 gives floor(2147483647.5) = INT32_MAX; 0.5 gives floor(2147483647.5 - 2147483648 + 0.5) =
    // 0.
    return static_cast<int32_t>(std::floor(t * 4294967295.0L - 2147483648.0L + 0.5L));
}

// Sets parameter `index` to a real value the way a host does: continuous controls through their
// own conversion, discrete ones at the value's step.
void setReal(HostProcess& h, int index, float real) {
    // Control numbers are parameter indices plus one.
    CPluginControl& c = h.control(index + 1);
    // Kind 0 marks a continuous control, which converts its own real value; a stepped control goes
    // through the table's normalised value and then controlOf.
    const int32_t value = c.GetKind() == 0 ? static_cast<CPluginControl_Continuous&>(c).ConvertContinuousToControl(real)
                                           : controlOf(table().realToNormalised(index, real));
    // An ASSERT in a void helper only leaves this helper; the calling test keeps running after the
    // failure is recorded.
    ASSERT_EQ(h.set(index + 1, value), kRTAS_NoErr) << index;
}

double sine(double hz, double db, long n) {
    // The amplitude is √2 times the linear level, so the sine's RMS equals `db` dBFS: -10 dB gives
    // peak 0.447 and RMS 0.316.
    return std::sqrt(2.0) * std::pow(10.0, db / 20.0) * std::sin(2.0 * std::numbers::pi * hz * n / kRate);
}

std::vector<float> sineSignal(double hz, double db, std::size_t length) {
    std::vector<float> x(length);
    for (std::size_t i = 0; i < length; ++i)
        x[i] = static_cast<float>(sine(hz, db, static_cast<long>(i)));
    return x;
}

// Mean square from `from` to the end, in dB, so the settling at the start is left out. A
// full-scale sine of amplitude 1 has mean square 0.5, giving -3.01 dB.
template <class Sample>
double rmsDb(const std::vector<Sample>& x, std::size_t from) {
    double sum = 0;
    for (std::size_t i = from; i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * static_cast<double>(x[i]);
    return 10.0 * std::log10(sum / static_cast<double>(x.size() - from));
}

// Index of the largest magnitude in [from, to), cut off at the vector's end. The comparison is
// strict, so the earliest sample wins a tie; a range past the end answers `from`.
std::size_t peakAt(const std::vector<float>& x, std::size_t from, std::size_t to) {
    std::size_t best = from;
    for (std::size_t i = from; i < to && i < x.size(); ++i) {
        if (std::fabs(x[i]) > std::fabs(x[best]))
            best = i;
    }
    return best;
}

// Snapshot of controls 1 through controlCount, compared whole to prove a refused call changed
// nothing.
std::vector<double> controlValues(HostProcess& h) {
    std::vector<double> values;
    for (int32_t k = 1; k <= h.controlCount(); ++k)
        values.push_back(h.value(k));
    return values;
}

// ---- Group and types ----

TEST(RtasModule, OneGroupWithFourTypes) {
    ASSERT_TRUE(loaded().module);
    CEffectGroup& g = group();
    EXPECT_STREQ(g.GetManufacturerNames(), "Brindlex\nBNX");
    EXPECT_EQ(g.GetManufacturerID(), RTAS_FourCC("BNXA"));
    EXPECT_STREQ(g.GetProductNames(), "Brindlex Tallowmere\nTallowmere");
    EXPECT_EQ(g.GetVersion(), 1);
    ASSERT_EQ(g.GetNumGroupCapabilities(), 1);
    EXPECT_EQ(g.GetGroupCapability(0), 14);

    // Expected properties of each effect type, listed in the order the group answers them.
    struct Type {
        const char* code;
        bool realTime;
        RTAS_StemFormat stem;
        int32_t settings[3];
        std::vector<int32_t> capabilities;
    };
    const Type types[] = {
        {"RTMN", true, kRTAS_StemMono, {0, 0, 0}, {8, 29, 5, 39, 48}},
        {"RTST", true, kRTAS_StemStereo, {1, 1, 0}, {8, 29, 5, 39, 48}},
        {"ASMN", false, kRTAS_StemMono, {0, 0, 0}, {8, 29}},
        // A copy of the stereo real-time type: its capabilities too.
        {"ASST", false, kRTAS_StemStereo, {1, 1, 0}, {8, 29, 5, 39, 48}},
    };
    ASSERT_EQ(g.GetNumEffectTypes(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        const Type& want = types[i];
        SCOPED_TRACE(want.code);
        CEffectType& t = *g.GetEffectType(i);
        // The cast lets a `const char*` four-letter literal (plus its NUL) pass as the char[5]
        // reference RTAS_FourCC takes.
        EXPECT_EQ(t.GetTypeID(), RTAS_FourCC(*reinterpret_cast<const char(*)[5]>(want.code)));
        EXPECT_EQ(t.IsRealTime(), want.realTime);
        EXPECT_EQ(t.GetInputStemFormat(), want.stem);
        EXPECT_EQ(t.GetOutputStemFormat(), want.stem);
        for (int32_t s = 0; s < 3; ++s)
            EXPECT_EQ(t.GetTypeSetting(s), want.settings[s]);
        EXPECT_EQ(t.GetKitSetting(), 6);
        std::vector<int32_t> capabilities;
        for (int32_t c = 0; c < t.GetNumCapabilities(); ++c)
            capabilities.push_back(t.GetCapability(c));
        EXPECT_EQ(capabilities, want.capabilities);
        EXPECT_EQ(t.GetProductID(), RTAS_FourCC("VORE"));
        EXPECT_STREQ(t.GetNames(), "Brindlex Tallowmere\nTallowmere");
        EXPECT_NE(t.GetCreator(), nullptr);
    }
    // An index one past the last type answers null.
    EXPECT_EQ(g.GetEffectType(4), nullptr);
}

TEST(RtasModule, EveryTypeMakesProcessesWithTheParametersAsControlsAndMetersPerChannel) {
    for (const auto* code : {"RTMN", "RTST", "ASMN", "ASST"}) {
        SCOPED_TRACE(code);
        auto h = makeProcess(*reinterpret_cast<const char(*)[5]>(code));
        // Codes are read by position: a third letter of S means stereo, and a first letter of R
        // means real time.
        const bool stereo = code[2] == 'S';
        const bool realTime = code[0] == 'R';
        EXPECT_EQ(h->channels(), stereo ? 2 : 1);
        EXPECT_EQ(h->realTime() != nullptr, realTime);
        EXPECT_EQ(h->audioSuite() != nullptr, !realTime);
        ASSERT_EQ(h->controlCount(), kNumParams);
        for (int i = 0; i < kNumParams; ++i) {
            SCOPED_TRACE(i);
            const int steps = table().getNumSteps(i);
            CPluginControl& c = h->control(i + 1);
            EXPECT_EQ(c.GetID(), static_cast<uint32_t>(i) + (steps != 0 ? 0x20646420u : 0x206C6420u));
            EXPECT_EQ(c.GetKind(), steps != 0 ? 1 : 0);
            // Continuous controls report 1000 steps; stepped ones report at least 2 even if the
            // table says fewer.
            EXPECT_EQ(c.GetNumSteps(), steps == 0 ? 1000 : std::max(2, steps));
            char name[64];
            table().getName(i, name, sizeof name);
            EXPECT_STREQ(c.GetName(), name);
        }
        // A mono process declares and fills one level and one reduction meter.
        struct Meter {
            const char* name;
            int32_t kind;
            int32_t flag;
        };
        // A stereo process lists both level meters first and then both reduction meters. Later
        // tests rely on this order, reading meters[c] as channel c's level and meters[channels +
        // c] as its gain.
        const std::vector<Meter> meters =
            stereo ? std::vector<Meter>{{"Meter 1\n", 1, 0}, {"Meter 2\n", 1, 0}, {"GR 1\n", 2, 1}, {"GR 2\n", 2, 1}}
                   : std::vector<Meter>{{"Meter 1\n", 1, 0}, {"GR 1\n", 2, 1}};
        ASSERT_EQ(h->process().GetNumMeters(), static_cast<int32_t>(meters.size()));
        for (std::size_t m = 0; m < meters.size(); ++m) {
            const auto* record = h->process().GetMeter(static_cast<int32_t>(m));
            EXPECT_STREQ(record->name, meters[m].name);
            EXPECT_EQ(record->kind, meters[m].kind);
            EXPECT_EQ(record->flag, meters[m].flag);
        }
        EXPECT_EQ(h->process().GetNumChunks(), 2);
        // The core-state chunk sits at index 1 of the two.
        EXPECT_EQ(h->process().GetChunkID(1), kCoreChunk);
    }
}

// ---- Controls and chunks ----

TEST(RtasModule, EveryControlRoundTripsThroughTheIntegerMappingIntoAFreshProcess) {
    // Bottom, top and middle of every continuous control, every step of every discrete one; each
    // setting saved as a chunk and restored into a fresh process, which shows the same values.
    struct Fill {
        const char* what;
        double continuous; // fraction of the range
        int step;          // discrete: step (wrapped to the control's steps), -1: the top
    };
    // The "middle" and "steps" fills both move stepped controls off their ends; only the first
    // three continuous fractions have known integers.
    const Fill fills[] = {{"bottom", 0.0, 0}, {"top", 1.0, -1}, {"middle", 0.5, 1}, {"steps", 0.1, 2}};
    for (const Fill& f : fills) {
        SCOPED_TRACE(f.what);
        auto h = makeProcess("RTST");
        // Indexed by control number, so entries 0 and 1 stay unused.
        std::vector<int32_t> expected(static_cast<std::size_t>(kNumParams) + 1);
        // Starts at parameter 1: parameter 0 is control 1, which is left untouched.
        for (int i = 1; i < kNumParams; ++i) {
            // The compare-row selector switches rows; it stays on row A here.
            if (i == kABBank)
                continue;
            // At least 2 steps, so `steps - 1` is never zero. Continuous controls (0 steps)
            // compute a step they never use.
            const int steps = std::max(2, table().getNumSteps(i));
            const bool discrete = table().getNumSteps(i) != 0;
            // Offsetting by i makes neighbouring controls land on different steps. For example,
            // step 1 at i = 3 with 4 steps gives (1 + 3) % 4 = 0; a step of -1 picks the top step.
            const int step = f.step < 0 ? steps - 1 : (f.step + i) % steps;
            // A stepped control's value is its step's fraction of the range. Step 2 of 5 steps is
            // 0.5, which controlOf maps to 0.
            const int32_t value =
                discrete ? controlOf(static_cast<double>(step) / (steps - 1)) : controlOf(f.continuous);
            expected[static_cast<std::size_t>(i) + 1] = value;
            ASSERT_EQ(h->set(i + 1, value), kRTAS_NoErr) << i;
        }
        // The ends and the middle are the known integers.
        const int32_t known = f.continuous == 0.0 ? INT32_MIN : f.continuous == 1.0 ? INT32_MAX : 0;
        // The 0.1 fill has no known integer, so the check is skipped for it.
        if (f.continuous == 0.0 || f.continuous == 0.5 || f.continuous == 1.0) {
            EXPECT_EQ(expected[kIpTrim + 1], known);
        }
        const std::vector<unsigned char> record = h->saveChunk(kCoreChunk);
        ASSERT_GT(record.size(), kRTAS_ChunkHeaderSize);
        auto fresh = makeProcess("RTST");
        ASSERT_EQ(fresh->restoreChunk(kCoreChunk, record), kRTAS_NoErr);
        for (int i = 1; i < kNumParams; ++i) {
            if (i != kABBank) {
                // Exact integer equality: a setting has to survive the chunk without any rounding.
                ASSERT_EQ(fresh->value(i + 1), expected[static_cast<std::size_t>(i) + 1]) << i;
            }
        }
    }
}

TEST(RtasModule, ChunkRecordsMeasureWhatTheyHoldAndRestoreTheState) {
    auto h = makeProcess("RTST");
    setReal(*h, kDynThresh, -30.0f);
    setReal(*h, kLPFSlope, 18.0f);
    // Control 1 is set here, but the comparisons below start at control 2, so its value is never
    // required to travel in the chunk.
    ASSERT_EQ(h->set(1, INT32_MAX), kRTAS_NoErr); // the host's bypass: its own state
    uint32_t size = 0;
    ASSERT_EQ(h->process().GetChunkSize(kCoreChunk, &size), kRTAS_NoErr);
    // Sixteen spare bytes of 0xEE reveal any write past the measured size.
    std::vector<unsigned char> record(size + 16, 0xEE);
    auto* chunk = reinterpret_cast<SFicPlugInChunk*>(record.data());
    ASSERT_EQ(h->process().GetChunk(kCoreChunk, chunk, size), kRTAS_NoErr);
    // Exactly the measured bytes, the size counting the header, the effect's state after it.
    EXPECT_EQ(static_cast<uint32_t>(chunk->fSize), size);
    for (std::size_t i = size; i < record.size(); ++i)
        ASSERT_EQ(record[i], 0xEE) << i;
    EXPECT_EQ(chunk->fChunkID, kCoreChunk);
    EXPECT_STREQ(chunk->fName, "Plugin Chunk");
    EXPECT_EQ(std::memcmp(chunk->fData, "ZIP ", 4), 0);
    // Too little room: refused, nothing written.
    std::vector<unsigned char> small(size - 1, 0xEE);
    // Size is asked again, so the capacity below is exactly one byte short of it.
    ASSERT_EQ(h->process().GetChunkSize(kCoreChunk, &size), kRTAS_NoErr);
    EXPECT_EQ(h->process().GetChunk(kCoreChunk, reinterpret_cast<SFicPlugInChunk*>(small.data()), size - 1),
              kRTAS_ErrBadChunk);
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](unsigned char b) { return b == 0xEE; }));

    // The padding is dropped so the record restored is exactly the measured bytes.
    record.resize(size);
    const std::vector<unsigned char> controls = h->saveChunk(kControlsChunk);
    // One 8-byte entry for each control but one, plus 8 more bytes, after the header.
    ASSERT_EQ(controls.size(), kRTAS_ChunkHeaderSize + 8 + 8 * (kNumParams - 1));
    // Each chunk kind is restored into its own fresh process, and every control from 2 up must
    // match the source.
    for (const RTAS_OSType id : {kCoreChunk, kControlsChunk}) {
        SCOPED_TRACE(id == kCoreChunk ? "ZRTq" : "Ctrl");
        auto fresh = makeProcess("RTST");
        ASSERT_EQ(fresh->restoreChunk(id, id == kCoreChunk ? record : controls), kRTAS_NoErr);
        for (int32_t k = 2; k <= kNumParams; ++k)
            EXPECT_EQ(fresh->value(k), h->value(k)) << k;
    }
    // Other chunk identifiers are not the process's.
    EXPECT_EQ(h->process().GetChunkSize(RTAS_FourCC("abcd"), &size), kRTAS_ErrNoSuchItem);
}

TEST(RtasModule, TheChunkStoredIsTheStateOfTheGetCallInExactlyTheMeasuredBytes) {
    auto h = makeProcess("RTST");
    setReal(*h, kDynThresh, -30.0f);
    uint32_t size = 0;
    // Size is measured at -30 dB; the two moves that follow mean the chunk fetched afterwards
    // holds the newer state, which must still fit the measured bytes.
    ASSERT_EQ(h->process().GetChunkSize(kCoreChunk, &size), kRTAS_NoErr);
    // Automation moves two controls before the host fetches the chunk.
    setReal(*h, kDynThresh, -12.0f);
    setReal(*h, kLPFSlope, 24.0f);

    // Capacities the host did not make from the size answered: refused, and nothing written.
    for (const uint32_t capacity : {0u, kRTAS_ChunkHeaderSize - 1, kRTAS_ChunkHeaderSize, size - 1}) {
        SCOPED_TRACE(capacity);
        std::vector<unsigned char> small(size, 0xEE);
        EXPECT_EQ(h->process().GetChunk(kCoreChunk, reinterpret_cast<SFicPlugInChunk*>(small.data()), capacity),
                  kRTAS_ErrBadChunk);
        // Refusal leaves the buffer byte for byte as it was.
        EXPECT_EQ(small, std::vector<unsigned char>(size, 0xEE));
    }
    // A null chunk is refused even with the right capacity.
    EXPECT_EQ(h->process().GetChunk(kCoreChunk, nullptr, size), kRTAS_ErrBadChunk);
    // More room than answered: exactly the answered count is written.
    std::vector<unsigned char> record(size + 64, 0xEE);
    ASSERT_EQ(h->process().GetChunk(kCoreChunk, reinterpret_cast<SFicPlugInChunk*>(record.data()),
                                    static_cast<uint32_t>(record.size())),
              kRTAS_NoErr);
    EXPECT_EQ(static_cast<uint32_t>(reinterpret_cast<SFicPlugInChunk*>(record.data())->fSize), size);
    // Only the measured count is written; the 64 spare bytes stay 0xEE.
    EXPECT_EQ(std::vector<unsigned char>(record.begin() + size, record.end()), std::vector<unsigned char>(64, 0xEE));

    record.resize(size);
    auto fresh = makeProcess("RTST");
    ASSERT_EQ(fresh->restoreChunk(kCoreChunk, record), kRTAS_NoErr);
    auto& threshold = static_cast<CPluginControl_Continuous&>(fresh->control(kDynThresh + 1));
    // The threshold is compared through the continuous conversion within 1e-3, which shows the
    // restored state is that of the later GetChunk call.
    EXPECT_NEAR(threshold.ConvertControlToContinuous(fresh->value(kDynThresh + 1)), -12.0, 1e-3);
    // The stepped slope is compared exactly against the same mapping setReal used.
    EXPECT_EQ(fresh->value(kLPFSlope + 1), controlOf(table().realToNormalised(kLPFSlope, 24.0f)));
}

TEST(RtasModule, HostileChunksAreRefusedAndChangeNothing) {
    auto h = makeProcess("RTST");
    setReal(*h, kDynThresh, -30.0f);
    const std::vector<unsigned char> good = h->saveChunk(kCoreChunk);
    const std::vector<unsigned char> goodControls = h->saveChunk(kControlsChunk);
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(goodControls.empty());
    // The good records hold -30 dB while the live state moves to -10 dB, so a bad record that
    // slipped through would change `before`.
    setReal(*h, kDynThresh, -10.0f);
    const std::vector<double> before = controlValues(*h);

    // Overwrites the record's first four bytes, the field these cases treat as its size, in native
    // byte order.
    const auto withSize = [](std::vector<unsigned char> record, int32_t size) {
        std::memcpy(record.data(), &size, sizeof size);
        return record;
    };
    const auto cut = [](std::vector<unsigned char> record, std::size_t keep) {
        record.resize(keep);
        return record;
    };
    // Sets the size field to the record's real length, so only its contents are wrong.
    const auto sized = [](std::vector<unsigned char> record) {
        const auto size = static_cast<int32_t>(record.size());
        std::memcpy(record.data(), &size, sizeof size);
        return record;
    };
    const std::size_t header = kRTAS_ChunkHeaderSize;
    const auto n = static_cast<int32_t>(good.size());
    struct Case {
        const char* what;
        RTAS_OSType chunk;
        std::vector<unsigned char> record;
        RTAS_Result expected;
    };
    const std::vector<Case> cases = {
        {"no record", kCoreChunk, {}, kRTAS_ErrBadChunk},
        {"shorter than the header", kCoreChunk, cut(good, 40), kRTAS_ErrBadChunk},
        {"size past the bytes", kCoreChunk, withSize(good, n + 1), kRTAS_ErrBadChunk},
        {"size short of the bytes", kCoreChunk, withSize(good, n - 1), kRTAS_ErrBadChunk},
        {"data cut short", kCoreChunk, cut(good, good.size() - 1), kRTAS_ErrBadChunk},
        {"size below the header", kCoreChunk, withSize(good, 20), kRTAS_ErrBadChunk},
        {"negative size", kCoreChunk, withSize(good, -1), kRTAS_ErrBadChunk},
        {"huge size", kCoreChunk, withSize(good, 0x7FFFFFFF), kRTAS_ErrBadChunk},
        {"garbage data", kCoreChunk, sized(std::vector<unsigned char>(header + 64, 0xA5)), kRTAS_ErrBadChunk},
        {"half a state", kCoreChunk, sized(cut(good, header + (good.size() - header) / 2)), kRTAS_ErrBadChunk},
        {"no data", kCoreChunk, sized(std::vector<unsigned char>(header, 0)), kRTAS_ErrBadChunk},
        {"controls: cut short", kControlsChunk, sized(cut(goodControls, goodControls.size() - 3)), kRTAS_ErrBadChunk},
        {"controls: garbage", kControlsChunk, sized(std::vector<unsigned char>(header + 64, 0xA5)), kRTAS_ErrBadChunk},
        {"controls: size past the bytes", kControlsChunk,
         withSize(goodControls, static_cast<int32_t>(goodControls.size()) + 8), kRTAS_ErrBadChunk},
        {"an unknown chunk", RTAS_FourCC("abcd"), good, kRTAS_ErrNoSuchItem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RTAS_Result result =
            c.record.empty() ? h->process().SetChunk(c.chunk, nullptr, 0) : h->restoreChunk(c.chunk, c.record);
        EXPECT_EQ(result, c.expected);
        // ASSERT stops at the first case that changes state, so every case starts from the same
        // `before`.
        ASSERT_EQ(controlValues(*h), before);
    }
    // The refusals left it working: the good records still restore.
    EXPECT_EQ(h->restoreChunk(kCoreChunk, good), kRTAS_NoErr);
    // Restoring the good record brings back its -30 dB threshold.
    EXPECT_EQ(h->value(kDynThresh + 1),
              static_cast<CPluginControl_Continuous&>(h->control(kDynThresh + 1)).ConvertContinuousToControl(-30.0));
    EXPECT_EQ(h->restoreChunk(kControlsChunk, goodControls), kRTAS_NoErr);
}

// ---- Render ----

TEST(RtasModule, CompressesASineWithTheGainReductionOfTheVst3Module) {
    // 4:1 above -20 dBFS: a -10 dBFS RMS sine comes out at -20 + 10 / 4 = -17.5 dBFS RMS. The
    // detector's default mix takes half of each of two channels: a mono process detects its one
    // channel 6 dB down, 4 dB over the threshold, and comes out at -10 - 3 = -13 dBFS. With the
    // external key chosen but no key connected, the input keys the detector all the same.
    const std::size_t length = 3 * kRate;
    for (const int channels : {1, 2})
        for (const bool external : {false, true}) {
            SCOPED_TRACE(std::to_string(channels) + (external ? " external key chosen" : ""));
            // Expected output in dB. The gain reduction is -10 minus this: 7.5 dB for stereo and 3
            // dB for mono, as checked further down.
            const double expected = channels == 1 ? -13.0 : -17.5;
            auto h = makeProcess(channels == 1 ? "RTMN" : "RTST");
            setReal(*h, kDynThresh, -20.0f);
            setReal(*h, kDynRatio, 0.75f);
            setReal(*h, kTDRMS, 100.0f);
            setReal(*h, kSCIntExt, external ? 1.0f : 0.0f);
            const std::vector<std::vector<float>> input(static_cast<std::size_t>(channels),
                                                        sineSignal(1000, -10, length));
            std::vector<std::vector<float>> output;
            // Blocks of 511 samples, so the 3-second render crosses many block boundaries.
            h->render(input, output, nullptr, 511);

            tallowmere::render::RenderOptions options;
            options.settings = {
                {"kDynThresh", -20.0}, {"kDynRatio", 0.75}, {"kTDRMS", 100.0}, {"kSCIntExt", external ? 1.0 : 0.0}};
            tallowmere::render::Audio vstInput(static_cast<std::size_t>(channels), std::vector<double>(length));
            // Every VST3 channel gets channel 0's float samples widened to double, so both modules
            // hear the same input.
            for (auto& channel : vstInput)
                std::copy(input[0].begin(), input[0].end(), channel.begin());
            std::string error;
            const auto vst = tallowmere::render::renderThroughPlugin(options, TALLOWMERE_VST3_BUNDLE, vstInput, nullptr,
                                                                     kRate, error);
            ASSERT_TRUE(vst) << error;
            ASSERT_EQ(vst->gainReductionDb.size(), static_cast<std::size_t>(channels));

            for (int c = 0; c < channels; ++c) {
                // Measured over the last second only, after the detector has settled.
                const double rtas = rmsDb(output[static_cast<std::size_t>(c)], 2 * kRate);
                EXPECT_NEAR(rtas, expected, 0.05);
                EXPECT_NEAR(rtas, rmsDb(vst->output[static_cast<std::size_t>(c)], 2 * kRate), 0.01);
            }
            // The meters of the last block: the output level, then the gain the computer applies,
            // the same reduction the VST3 module reports.
            ASSERT_EQ(h->meters.size(), static_cast<std::size_t>(2 * channels));
            for (int c = 0; c < channels; ++c) {
                // Meters are scaled so 2^31 is full scale. The level meter reads the sine's peak,
                // 3.01 dB above its RMS: for stereo, -17.5 + 3.01 = -14.49 dBFS.
                const double level = h->meters[static_cast<std::size_t>(c)] / 2147483648.0;
                EXPECT_NEAR(20.0 * std::log10(level), expected + 3.0103, 0.3);
                // The reduction meter holds the linear gain applied. For stereo, a 7.5 dB
                // reduction is a gain of about 0.422, so the meter reads about 0.422 × 2^31.
                const double gain = h->meters[static_cast<std::size_t>(channels + c)] / 2147483648.0;
                EXPECT_NEAR(-20.0 * std::log10(gain), vst->gainReductionDb[static_cast<std::size_t>(c)], 0.05);
                EXPECT_NEAR(-20.0 * std::log10(gain), -10.0 - expected, 0.1);
                EXPECT_EQ(h->clips[static_cast<std::size_t>(c)], 0);
            }
        }
}

TEST(RtasModule, TheSideChainKeysTheDetectorInMonoAndStereo) {
    // A -30 dBFS sine stays under a -20 dBFS threshold; a loud key on the side chain pulls it down.
    for (const auto* code : {"RTMN", "RTST"}) {
        SCOPED_TRACE(code);
        // Indexed by `keyed`: entry 0 is the unkeyed run and entry 1 the keyed one.
        double level[2] = {};
        for (const bool keyed : {false, true}) {
            auto h = makeProcess(*reinterpret_cast<const char(*)[5]>(code));
            setReal(*h, kDynThresh, -20.0f);
            setReal(*h, kDynRatio, 0.75f);
            setReal(*h, kTDRMS, 100.0f);
            // The external key is chosen in both runs. Without a connected key, the -30 dBFS input
            // keys the detector and stays under the threshold.
            setReal(*h, kSCIntExt, 1.0f);
            const std::vector<std::vector<float>> input(static_cast<std::size_t>(h->channels()),
                                                        sineSignal(1000, -30, kRate));
            // A 200 Hz key at -6 dBFS, well over the -20 dBFS threshold.
            const std::vector<float> key = sineSignal(200, -6, kRate);
            std::vector<std::vector<float>> output;
            h->render(input, output, keyed ? &key : nullptr, 512);
            // Measured over the second half of the one-second render.
            level[keyed] = rmsDb(output[0], kRate / 2);
            if (h->channels() == 2) {
                EXPECT_NEAR(rmsDb(output[1], kRate / 2), level[keyed], 0.01);
            }
        }
        EXPECT_NEAR(level[0], -30.0, 0.1);
        EXPECT_LT(level[1], level[0] - 5.0);
    }
}

TEST(RtasModule, BypassedOutputsAreTheInputsWithNoLatency) {
    auto h = makeProcess("RTST");
    setReal(*h, kDynThresh, -40.0f);
    setReal(*h, kDynRatio, 0.75f);
    setReal(*h, kTDLookahead, 10.0f);
    // 10 ms at 48 samples per millisecond is 480 samples.
    EXPECT_EQ(h->latency(), 480);
    h->realTime()->SetBypass(true);
    EXPECT_EQ(h->latency(), 0);
    const std::vector<std::vector<float>> input = {sineSignal(440, -6, 4096), sineSignal(1000, -3, 4096)};
    std::vector<std::vector<float>> output;
    h->render(input, output, nullptr, 17);
    // Bypassed, the output is the input exactly, with no delay, even in blocks of 17 samples.
    EXPECT_EQ(output, input);
    h->realTime()->SetBypass(false);
    EXPECT_EQ(h->latency(), 480);
}

// Renders an impulse at sample 1000 and answers where the output's peak is.
std::size_t measuredDelay(HostProcess& h) {
    // 16384 samples hold the impulse at 1000 plus the largest latency, 4095.
    const std::size_t length = 16384;
    std::vector<std::vector<float>> input(static_cast<std::size_t>(h.channels()), std::vector<float>(length));
    for (auto& channel : input)
        channel[1000] = 0.5f;
    std::vector<std::vector<float>> output;
    h.render(input, output, nullptr, 511);
    // A peak before sample 1000 would wrap this unsigned difference to a huge value and fail any
    // comparison.
    return peakAt(output[0], 0, length) - 1000;
}

TEST(RtasModule, LatencyIsTheMeasuredDelayAndTheLookAheadShortensToTheHostsLimit) {
    // Delays at 48 kHz: look-ahead 48 samples per ms (at most 8192), oversampling 246, the clip
    // limiter's window 512 at its default basis, the linear-phase split 1024. The host takes at
    // most 4095: the look-ahead gives way.
    struct Case {
        const char* what;
        float lookaheadMs;
        bool everyOtherDelay;
        int32_t latency;
    };
    // Worked sums: with every delay on, 480 + 246 + 512 + 1024 = 2262. At 180 ms the look-ahead
    // would be 8640 samples, capped at 8192, which is past 4095 by itself. With every delay on,
    // the look-ahead shrinks to 4095 - 1782 = 2313 so the total stays at 4095.
    const Case cases[] = {
        {"none", 0.0f, false, 0},
        {"look-ahead 10 ms", 10.0f, false, 480},
        {"every delay, look-ahead 10 ms", 10.0f, true, 480 + 246 + 512 + 1024},
        {"look-ahead at its maximum", 180.0f, false, 4095},
        {"every delay, look-ahead at its maximum", 180.0f, true, 4095},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto h = makeProcess("RTST");
        // Nothing compresses: the output is the input, delayed.
        setReal(*h, kDynThresh, 24.0f);
        setReal(*h, kTDLookahead, c.lookaheadMs);
        if (c.everyOtherDelay) {
            setReal(*h, kOversample, 1.0f);
            setReal(*h, kCLEnable, 1.0f);
            setReal(*h, kSplitEQ, 1.0f);
        }
        EXPECT_EQ(h->latency(), c.latency);
        // The latency the host is told must match the impulse's measured delay.
        EXPECT_EQ(measuredDelay(*h), static_cast<std::size_t>(c.latency));
    }
}

TEST(RtasModule, AudioSuitePassesLineUpWithTheirInput) {
    // Every delay on and the look-ahead at its maximum: the pass comes out where the input was,
    // the real-time process's output without its latency.
    const auto setUp = [](HostProcess& h) {
        setReal(h, kDynThresh, -30.0f);
        setReal(h, kDynRatio, 0.75f);
        setReal(h, kTDLookahead, 180.0f);
        setReal(h, kOversample, 1.0f);
        setReal(h, kCLEnable, 1.0f);
        setReal(h, kSplitEQ, 1.0f);
    };
    for (const bool stereo : {false, true}) {
        SCOPED_TRACE(stereo ? "ASST" : "ASMN");
        auto as = makeProcess(stereo ? "ASST" : "ASMN");
        auto rt = makeProcess(stereo ? "RTST" : "RTMN");
        setUp(*as);
        setUp(*rt);
        ASSERT_EQ(as->latency(), 4095);
        ASSERT_EQ(rt->latency(), 4095);
        const std::size_t length = 30000;
        // The last click, 21017 = 5 × 4096 + 537, falls inside a block rather than on a boundary.
        const std::size_t clicks[] = {1000, 9000, 21017};
        std::vector<std::vector<float>> input(static_cast<std::size_t>(as->channels()), sineSignal(300, -40, length));
        for (auto& channel : input) {
            for (const std::size_t at : clicks)
                channel[at] = 0.5f;
        }
        // The pass uses 4096-sample blocks and must answer the input's length with no latency
        // offset.
        const auto output = as->renderAudioSuite(input, 4096);

        // 4095 zeros of padding let the real-time output's delayed tail cover the whole input, so
        // live[c][i + 4095] lines up with output[c][i].
        std::vector<std::vector<float>> padded = input;
        for (auto& channel : padded)
            channel.resize(length + 4095);
        std::vector<std::vector<float>> live;
        rt->render(padded, live, nullptr, 4096);
        ASSERT_EQ(output.size(), input.size());
        for (std::size_t c = 0; c < output.size(); ++c) {
            ASSERT_EQ(output[c].size(), length);
            for (const std::size_t at : clicks)
                EXPECT_EQ(peakAt(output[c], at - 500, at + 500), at);
            for (std::size_t i = 0; i < length; ++i)
                ASSERT_NEAR(output[c][i], live[c][i + 4095], 1e-6) << c << " " << i;
        }
        // AudioSuite processes show no meter readings.
        std::vector<int32_t> meters(static_cast<std::size_t>(as->process().GetNumMeters()), 99);
        std::vector<uint8_t> clips(meters.size(), 9);
        as->audioSuite()->getMeters(meters.data(), clips.data(), static_cast<int32_t>(meters.size()));
        EXPECT_TRUE(std::all_of(meters.begin(), meters.end(), [](int32_t v) { return v == 0; }));
        EXPECT_TRUE(std::all_of(clips.begin(), clips.end(), [](uint8_t v) { return v == 0; }));
    }
}

TEST(RtasModule, ClippingLightsTheIndicatorUntilTheHostClearsIt) {
    for (const auto* code : {"RTMN", "RTST"}) {
        SCOPED_TRACE(code);
        auto h = makeProcess(*reinterpret_cast<const char(*)[5]>(code));
        // A +3 dBFS RMS sine peaks near 2.0, well past full scale.
        const std::vector<std::vector<float>> input(static_cast<std::size_t>(h->channels()), sineSignal(1000, 3, 4800));
        std::vector<std::vector<float>> output;
        h->render(input, output, nullptr, 480);
        const std::size_t n = static_cast<std::size_t>(h->channels());
        ASSERT_EQ(h->meters.size(), 2 * n);
        for (std::size_t c = 0; c < n; ++c) {
            // A clipping channel's level meter reads -1 here, and its clip flag lights; the
            // reduction meters' flags stay off.
            EXPECT_EQ(h->meters[c], -1);
            EXPECT_EQ(h->clips[c], 1);
            EXPECT_EQ(h->clips[n + c], 0);
            // Unreduced gain is 1.0: the top of the meter, not a wrapped value.
            EXPECT_EQ(h->meters[n + c], INT32_MAX);
        }
        EXPECT_EQ(h->realTime()->GetClipIndicator(), 1);
        // Clearing shows at once in GetClipIndicator, but the host's count of clearings changes
        // only when it next idles.
        h->clearClipIndicator();
        EXPECT_EQ(h->realTime()->GetClipIndicator(), 0);
        // The host hears of it at its next idle, not from inside its own request.
        EXPECT_EQ(h->clipClearings, 0);
        h->idle();
        EXPECT_EQ(h->clipClearings, 1);
        // Read again after clearing, the clip flags are off, while the levels still show the last
        // block's signal.
        h->realTime()->getMeters(h->meters.data(), h->clips.data(), static_cast<int32_t>(h->meters.size()));
        for (std::size_t c = 0; c < n; ++c) {
            EXPECT_EQ(h->clips[c], 0);
            EXPECT_GT(h->meters[c], 0);
        }
    }
}

TEST(RtasModule, TheViewRectangleIsTheEditorsAndTheViewTreeHoldsTheEditorsView) {
    auto h = makeProcess("RTST");
    const RTAS_Rect rect = h->viewRect();
    // The product editor starts in its compact view.
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 789);
    EXPECT_EQ(rect.bottom, 368);
    auto* root = static_cast<CNoResourceView*>(h->plugInView());
    ASSERT_NE(root, nullptr);
    // A second call answers the same view.
    EXPECT_EQ(h->plugInView(), root);
    EXPECT_EQ(root->GetBounds().right, 789);
    EXPECT_EQ(root->GetBounds().bottom, 368);
    ASSERT_EQ(root->GetSubViewCount(), 1);
    EXPECT_EQ(root->GetSubView(0)->GetBounds().right, 789);
    EXPECT_EQ(root->GetSubView(0)->GetState(), 0);
    // Prefilled with 7, so the 0 read back is shown to be written by the call.
    int32_t index = 7;
    EXPECT_EQ(h->process().GetControlIndexFromPoint(0, &index), kRTAS_NoErr);
    EXPECT_EQ(index, 0);
}

TEST(RtasModule, ASecondNewPlugInKeepsTheGroupAndTheProcessesTheHostHolds) {
    RtasModule& m = *loaded().module;
    CEffectGroup* held = m.group();
    ASSERT_NE(held, nullptr);
    // Type 1 is the stereo real-time type, taken before newPlugIn so it can be used afterwards.
    CEffectType* type = held->GetEffectType(1);
    auto before = makeProcess("RTST");
    ASSERT_EQ(m.newPlugIn(nullptr), kRTAS_NoErr);
    ASSERT_EQ(m.group(), held);
    // The group, its types and the process made before all still serve the host.
    EXPECT_EQ(held->GetNumEffectTypes(), 4);
    std::string error;
    auto after = HostProcess::create(*type, kRate, error);
    ASSERT_TRUE(after) << error;
    setReal(*before, kDynThresh, -20.0f);
    setReal(*after, kDynThresh, -20.0f);
    // Both processes map the same real threshold to the same control value, showing the type made
    // before newPlugIn still works.
    EXPECT_EQ(before->value(kDynThresh + 1), after->value(kDynThresh + 1));
}

TEST(RtasModule, TheModuleClosesAndOpensAgain) {
    RtasModule& m = *loaded().module;
    // Closing drops the group, and a second close is harmless. Opening again leaves the module
    // with its four types for any later test.
    EXPECT_EQ(m.close(), kRTAS_NoErr);
    EXPECT_EQ(m.group(), nullptr);
    EXPECT_EQ(m.close(), kRTAS_NoErr); // twice: nothing the second time
    ASSERT_EQ(m.open(&hostLibrary()), kRTAS_NoErr);
    ASSERT_NE(m.group(), nullptr);
    EXPECT_EQ(m.group()->GetNumEffectTypes(), 4);
}

} // namespace
