// The AAX adapter in process over the product's effect: what the describe does when the host
// supplies no objects, the effect's host requests, master bypass, value texts, chunk sizes and
// private data, and the transport record the render fills.
#include "core/param_enum.h"
#include "tests/adapters/aax/support/aax_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace aaxtest;
using tallowmere::aaxhost::Collection;
using tallowmere::aaxhost::HostInstance;
using tallowmere::aaxhost::Transport;

namespace {

// Component indexes in the described effect: index 0 is the mono component and index 1 the stereo
// one.
constexpr std::size_t kMono = 0;
constexpr std::size_t kStereo = 1;

// Each case makes the collection refuse exactly one of the four objects the describe asks for. A
// missing effect descriptor, component descriptor or effect property map fails the whole describe
// and adds no effect. A missing component property map still succeeds.
TEST(AaxDescribe, ObjectsTheHostDoesNotSupplyAreReported) {
    struct Case {
        const char* what;
        bool effect, component, effectProperties, componentProperties;
        AAX_Result expected;
    };
    const Case cases[] = {
        {"no effect descriptor", true, false, false, false, AAX_ERROR_NULL_OBJECT},
        {"no component descriptor", false, true, false, false, AAX_ERROR_NULL_OBJECT},
        {"no effect property map", false, false, true, false, AAX_ERROR_NULL_OBJECT},
        {"no component property map", false, false, false, true, AAX_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Collection collection;
        // The refusal flags go in the same order as the Case fields: effect, component, effect
        // properties, component properties.
        collection.refusals = {c.effect, c.component, c.effectProperties, c.componentProperties};
        EXPECT_EQ(AAXWrap_DescribeEffect(&collection), c.expected);
        // The package is named whatever became of the effect.
        EXPECT_EQ(collection.manufacturer, "Brindlex");
        EXPECT_EQ(collection.packageVersion, 1u);
        if (c.expected != AAX_SUCCESS) {
            EXPECT_TRUE(collection.effects.empty());
            continue;
        }
        // Without a property map a component gets no render procedure.
        ASSERT_EQ(collection.effects.size(), 1u);
        for (const auto& component : collection.effects[0].components)
            EXPECT_EQ(component.process, nullptr);
    }
    // A null collection is refused before anything is described.
    EXPECT_EQ(AAXWrap_DescribeEffect(nullptr), AAX_ERROR_NULL_OBJECT);
}

// ---- Host requests from the effect ----

TEST(AaxParameters, EditsOfTheEffectReachTheHostByIdentifierAndTagsDoNot) {
    // Calls the effect-to-host callback directly, as the effect would. Begin edit, automate and
    // end edit on a parameter index become the host's touch, set-value and release requests on
    // that parameter's identifier.
    auto instance = makeInstance(kStereo);
    HostInstance& h = *instance;
    AEffect* effect = coreOf(h).getAeffect();
    const std::string threshold = h.idOf(kDynThresh);
    // Requests made while creating the instance are dropped, so only the three from the calls
    // below are counted.
    h.clearRequests();
    EXPECT_EQ(AAXWrap_Parameters::hostCallback(effect, audioMasterBeginEdit, kDynThresh, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(AAXWrap_Parameters::hostCallback(effect, audioMasterAutomate, kDynThresh, 0, nullptr, 0.25f), 0);
    EXPECT_EQ(AAXWrap_Parameters::hostCallback(effect, audioMasterEndEdit, kDynThresh, 0, nullptr, 0.0f), 0);
    // Indexes outside the parameters (editor tags) stay with the effect.
    for (const VstInt32 index : {-1, 97, 98, 500})
        for (const VstInt32 opcode : {audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit})
            AAXWrap_Parameters::hostCallback(effect, opcode, index, 0, nullptr, 0.5f);
    // Exactly three requests, so the twelve calls on -1, 97, 98 and 500 added none; the effect's
    // parameters are indexes 0 to 96.
    const auto requests = h.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, HostInstance::Request::touch);
    EXPECT_EQ(requests[1].kind, HostInstance::Request::setValue);
    EXPECT_EQ(requests[1].value, 0.25);
    EXPECT_EQ(requests[2].kind, HostInstance::Request::release);
    for (const auto& r : requests)
        EXPECT_EQ(r.id, threshold);
    // The host answered the request: the parameter and the effect hold the value.
    EXPECT_EQ(h.value(threshold), 0.25);
    EXPECT_EQ(coreOf(h).getParameter(kDynThresh), 0.25f);

    // The transport record, and the latency.
    EXPECT_EQ(AAXWrap_Parameters::hostCallback(effect, audioMasterGetTime, 0, 0, nullptr, 0.0f),
              reinterpret_cast<VstIntPtr>(&adapterOf(h).getTimeInfo()));
    // The latency is read from the effect's initialDelay at the time of the IO-changed call; 321
    // is just a value to follow through to the host.
    effect->initialDelay = 321;
    EXPECT_EQ(AAXWrap_Parameters::hostCallback(effect, audioMasterIOChanged, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(h.latency(), 321);
    // Requests no adapter is there for are answered 0.
    AEffect orphan;
    EXPECT_EQ(AAXWrap_Parameters::hostCallback(&orphan, audioMasterGetTime, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(AAXWrap_Parameters::hostCallback(nullptr, audioMasterGetTime, 0, 0, nullptr, 0.0f), 0);
}

// The host's master bypass drives the effect's own Bypass parameter both ways, and the host's copy
// of Bypass follows as well.
TEST(AaxParameters, MasterBypassSwitchesTheEffectsBypass) {
    auto instance = makeInstance(kStereo);
    HostInstance& h = *instance;
    ASSERT_EQ(h.set("MasterBypassID", 1.0), AAX_SUCCESS);
    EXPECT_TRUE(adapterOf(h).isMasterBypassed());
    EXPECT_EQ(coreOf(h).getParameter(kBypass), 1.0f);
    EXPECT_EQ(h.value(h.idOf(kBypass)), 1.0);
    ASSERT_EQ(h.set("MasterBypassID", 0.0), AAX_SUCCESS);
    EXPECT_FALSE(adapterOf(h).isMasterBypassed());
    EXPECT_EQ(coreOf(h).getParameter(kBypass), 0.0f);
    EXPECT_EQ(h.value(h.idOf(kBypass)), 0.0);
}

TEST(AaxParameters, DefaultsAreTheEffectsValuesWhenTheHostInitialises) {
    // An effect whose value moved before the host's initialisation offers that value as default.
    auto instance = makeInstance(kStereo);
    HostInstance& h = *instance;
    coreOf(h).setParameter(kDynThresh, 0.3f);
    // The initialisation runs after the threshold moved to 0.3, so the defaults it gives the host
    // are taken from the effect's current values.
    ASSERT_EQ(adapterOf(h).EffectInit(), AAX_SUCCESS);
    double defaultValue = -1;
    h.parameters().GetParameterDefaultNormalizedValue(h.idOf(kDynThresh).c_str(), &defaultValue);
    // Compared with 0.3f because the effect holds floats; the effect's own default stays
    // different, so the host default did not come from it.
    EXPECT_EQ(defaultValue, 0.3f);
    EXPECT_NE(coreOf(h).getDefaultValue(kDynThresh), 0.3f);
    // 98 host parameters: the 97 effect parameters and the master bypass.
    EXPECT_EQ(h.parameterCount(), 98);
}

// Each text must be the effect's own formatting of the same normalised value. This holds with the
// rig's default and with 1 as the extra text argument.
TEST(AaxParameters, TextsAreTheEffectsOwnAndUnknownRequestsAreRefused) {
    auto instance = makeInstance(kStereo);
    HostInstance& h = *instance;
    // A spread of parameter kinds, each at both ends of the range and at one value inside it.
    for (const int index : {kBypass, kDynThresh, kDynRatio, kLPFFreq, kLPFSlope, kListen, kDynExpanderOffset})
        for (const float v : {0.0f, 0.37f, 1.0f}) {
            char expected[64];
            coreOf(h).formatParameterValue(index, v, expected, sizeof expected);
            EXPECT_EQ(h.text(h.idOf(index), v), expected) << index << " " << v;
            EXPECT_EQ(h.text(h.idOf(index), v, 1), expected) << index << " " << v;
        }
    // Turning a text into a value is not offered for any parameter.
    double value = 0;
    EXPECT_EQ(h.parameters().GetParameterValueFromString(h.idOf(kDynThresh).c_str(), &value, "-20"),
              AAX_ERROR_UNIMPLEMENTED);
    EXPECT_EQ(h.parameters().UpdateParameterNormalizedValue("nope", 0.5, 0), AAX_ERROR_INVALID_PARAMETER_ID);
    // info starts at 7 to show that the refusing call still overwrites it with 0.
    int32_t info = 7;
    EXPECT_EQ(h.parameters().GetParameterValueInfo(h.idOf(kBypass).c_str(), 1, &info), AAX_ERROR_UNIMPLEMENTED);
    EXPECT_EQ(info, 0);
    // Non-finite values change nothing.
    const double before = h.value(h.idOf(kDynThresh));
    // Setting NaN is ignored: neither the host's value nor the effect's float changes.
    h.set(h.idOf(kDynThresh), std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(h.value(h.idOf(kDynThresh)), before);
    EXPECT_EQ(coreOf(h).getParameter(kDynThresh), static_cast<float>(before));
}

// ---- Chunks and private data ----

TEST(AaxParameters, TheChunkWrittenIsTheStateOfTheGetCallInExactlyTheMeasuredBytes) {
    auto instance = makeInstance(kStereo);
    HostInstance& h = *instance;
    h.set(h.idOf(kDynThresh), 0.2);
    uint32_t size = 0;
    // The size is measured with the threshold at 0.2. The later changes must still appear in the
    // fetched chunk, written in exactly the byte count answered here.
    ASSERT_EQ(h.parameters().GetChunkSize(AAXWrap_Parameters::kCoreChunkID, &size), AAX_SUCCESS);
    ASSERT_GT(size, 0u);
    // Values change before the host fetches the chunk: automation, an edit in the editor, and
    // the effect making chunk bytes of its own meanwhile.
    h.set(h.idOf(kDynThresh), 0.9);
    coreOf(h).setParameterAutomated(kLPFFreq, 0.125f);
    void* other = nullptr;
    // The effect makes chunk bytes of its own between the size call and the fetch; the fetched
    // record must not be disturbed by that.
    coreOf(h).getChunk(&other, false);

    const uint32_t header = kAAX_ChunkHeaderSize;
    // Records the host did not make from the size answered: refused, and left alone.
    for (const uint32_t bytes : {0u, header - 1, header, header + size - 1}) {
        // Every byte count tried is less than header plus size (0, header - 1, header, header +
        // size - 1), so each must be refused.
        SCOPED_TRACE(bytes);
        // Each buffer is filled with 0xEE, so any byte written by a refused call shows up in the
        // comparison.
        std::vector<unsigned char> small(header + size, 0xEE);
        EXPECT_EQ(h.parameters().GetChunk(AAXWrap_Parameters::kCoreChunkID,
                                          reinterpret_cast<AAX_SPlugInChunk*>(small.data()), bytes),
                  AAX_ERROR_INCORRECT_CHUNK_SIZE);
        EXPECT_EQ(small, std::vector<unsigned char>(header + size, 0xEE));
    }
    // A null record is refused even when the byte count is enough.
    EXPECT_EQ(h.parameters().GetChunk(AAXWrap_Parameters::kCoreChunkID, nullptr, header + size), AAX_ERROR_NULL_OBJECT);

    // More room than answered: exactly the answered count is written.
    std::vector<unsigned char> record(header + size + 64, 0xEE);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
    // Sixty-four bytes more than the answer allows; the test checks that the extra bytes are not
    // written.
    ASSERT_EQ(h.parameters().GetChunk(AAXWrap_Parameters::kCoreChunkID, chunk, static_cast<uint32_t>(record.size())),
              AAX_SUCCESS);
    // The record's own size field matches the answer from GetChunkSize, not the room offered.
    EXPECT_EQ(static_cast<uint32_t>(chunk->fSize), size);
    EXPECT_EQ(std::vector<unsigned char>(record.begin() + header + size, record.end()),
              std::vector<unsigned char>(64, 0xEE));
    // The name and its terminating zero; the bytes after it are the host's.
    EXPECT_EQ(std::memcmp(chunk->fName, "Plugin Chunk\0", 13), 0);
    // Byte 13 keeps 0xEE: the name field is written only through its terminating zero.
    EXPECT_EQ(chunk->fName[13], 0xEE);

    // Cut back to exactly header plus answered size. A fresh instance must get the values from the
    // last changes (0.9 and 0.125), not the 0.2 in place when the size was measured.
    record.resize(header + size);
    auto fresh = makeInstance(kStereo);
    ASSERT_EQ(fresh->restoreChunk(AAXWrap_Parameters::kCoreChunkID, record), AAX_SUCCESS);
    EXPECT_NEAR(fresh->value(fresh->idOf(kDynThresh)), 0.9, 1e-6);
    EXPECT_NEAR(fresh->value(fresh->idOf(kLPFFreq)), 0.125, 1e-6);
}

// A controls chunk record as the layer writes it: the 56-byte header with the data size, then
// version 1, the count, and per entry the identifier's length, its bytes and the value as a
// double, all little-endian.
std::vector<unsigned char> controlsRecord(const std::vector<std::pair<std::string, double>>& entries) {
    std::vector<unsigned char> data;
    // Appends the low `bytes` bytes of v, least significant first; for example, put(1, 4) appends
    // 01 00 00 00.
    auto put = [&data](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            data.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    put(1, 4);
    put(entries.size(), 4);
    for (const auto& [id, value] : entries) {
        put(id.size(), 4);
        data.insert(data.end(), id.begin(), id.end());
        uint64_t bits = 0;
        // The double's bit pattern is copied rather than converted, so the value's exact bytes are
        // written.
        std::memcpy(&bits, &value, sizeof bits);
        put(bits, 8);
    }
    std::vector<unsigned char> record(kAAX_ChunkHeaderSize + data.size(), 0);
    const auto size = static_cast<int32_t>(data.size());
    // Everything in the header is zero except the leading int32 data size, which is copied in the
    // machine's byte order.
    std::memcpy(record.data(), &size, sizeof size);
    std::memcpy(record.data() + kAAX_ChunkHeaderSize, data.data(), data.size());
    return record;
}

// Controls chunks saved by earlier builds name the master bypass "MasterBypass"; they restore it
// as well as chunks that name it by its present identifier, which wins where both appear.
TEST(AaxParameters, ControlsChunksRestoreTheMasterBypassUnderItsEarlierIdentifierToo) {
    struct Case {
        const char* what;
        bool bypassedBefore;
        std::vector<std::pair<std::string, double>> entries;
        bool bypassedAfter;
    };
    const double threshold = 0.25;
    // The threshold identifier comes from a separate instance; the cases rely on it being the same
    // in each fresh instance.
    const std::string thresholdID = makeInstance(kStereo)->idOf(kDynThresh);
    const Case cases[] = {
        {"earlier identifier on", false, {{thresholdID, threshold}, {"MasterBypass", 1.0}}, true},
        {"earlier identifier off", true, {{thresholdID, threshold}, {"MasterBypass", 0.0}}, false},
        {"present identifier on", false, {{thresholdID, threshold}, {"MasterBypassID", 1.0}}, true},
        {"both, the present one wins", false, {{"MasterBypassID", 1.0}, {"MasterBypass", 0.0}}, true},
        {"earlier identifier, not a number", true, {{"MasterBypass", std::nan("")}}, true},
        {"neither", true, {{thresholdID, threshold}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto instance = makeInstance(kStereo);
        HostInstance& h = *instance;
        // Each case starts from its own bypass state, so a restore that leaves bypass alone can be
        // told apart from one that sets it.
        ASSERT_EQ(h.set("MasterBypassID", c.bypassedBefore ? 1.0 : 0.0), AAX_SUCCESS);
        EXPECT_EQ(h.restoreChunk(kAAX_ControlsChunkID, controlsRecord(c.entries)), AAX_SUCCESS);
        EXPECT_EQ(adapterOf(h).isMasterBypassed(), c.bypassedAfter);
        EXPECT_EQ(h.value("MasterBypassID"), c.bypassedAfter ? 1.0 : 0.0);
        EXPECT_EQ(coreOf(h).getParameter(kBypass), c.bypassedAfter ? 1.0f : 0.0f);
        // The threshold is checked only when its entry comes first; the "both" and "not a number"
        // cases have no threshold entry.
        if (c.entries.front().first == thresholdID) {
            EXPECT_EQ(coreOf(h).getParameter(kDynThresh), static_cast<float>(threshold));
        }
    }

    // A damaged chunk that names the earlier identifier is refused and changes nothing.
    auto instance = makeInstance(kStereo);
    HostInstance& h = *instance;
    // One byte is dropped and the header's size is shrunk to match, so header and record agree and
    // only the content is short: the final double is cut to 7 bytes.
    std::vector<unsigned char> cut = controlsRecord({{thresholdID, threshold}, {"MasterBypass", 1.0}});
    cut.pop_back();
    const int32_t size = static_cast<int32_t>(cut.size() - kAAX_ChunkHeaderSize);
    std::memcpy(cut.data(), &size, sizeof size);
    const float thresholdBefore = coreOf(h).getParameter(kDynThresh);
    // The whole chunk is refused: neither the threshold ahead of the damage nor the
    // earlier-identifier bypass is applied.
    EXPECT_EQ(h.restoreChunk(kAAX_ControlsChunkID, cut), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    EXPECT_FALSE(adapterOf(h).isMasterBypassed());
    EXPECT_EQ(coreOf(h).getParameter(kBypass), 0.0f);
    EXPECT_EQ(coreOf(h).getParameter(kDynThresh), thresholdBefore);
}

// Field 7 is the component's 8-byte private field and field 5 its 4-byte one.
TEST(AaxParameters, PrivateDataHoldsTheAdapterAndNothingElse) {
    auto instance = makeInstance(kMono);
    HostInstance& h = *instance;
    unsigned char block[8];
    std::memset(block, 0xCD, sizeof block);
    // Resetting the 8-byte field stores the adapter's address in the block's first pointer-sized
    // bytes.
    EXPECT_EQ(h.parameters().ResetFieldData(7, block, sizeof block), AAX_SUCCESS);
    AAXWrap_Parameters* stored = nullptr;
    std::memcpy(&stored, block, sizeof stored);
    EXPECT_EQ(stored, &adapterOf(h));
    std::memset(block, 0xCD, sizeof block);
    // The 4-byte field is zeroed and nothing past it is touched: byte 4 keeps 0xCD.
    EXPECT_EQ(h.parameters().ResetFieldData(5, block, 4), AAX_SUCCESS);
    EXPECT_EQ(std::vector<unsigned char>(block, block + 4), std::vector<unsigned char>(4, 0));
    EXPECT_EQ(block[4], 0xCD);
}

// ---- Render ----

TEST(AaxRender, TheTransportFillsTheEffectsTimeRecord) {
    auto instance = makeInstance(kStereo);
    HostInstance& h = *instance;
    const VstTimeInfo& time = adapterOf(h).getTimeInfo();
    std::vector<float> in(64, 0.0f), out(64, 0.0f);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};

    // With no transport record the time info carries only the sample rate and the clock, with no
    // flags and zero tempo.
    h.clock = 1000;
    h.render(ins, outs, nullptr, 64);
    EXPECT_EQ(time.sampleRate, 48000.0);
    EXPECT_EQ(time.nanoSeconds, 1000.0);
    EXPECT_EQ(time.flags, 0);
    EXPECT_EQ(time.tempo, 0.0);

    struct Case {
        bool playing, looping;
        VstInt32 flags;
    };
    for (const Case& c : {Case{false, true, 0x3704}, Case{true, false, 0x3702}, Case{true, true, 0x3706}}) {
        Transport transport;
        transport.playing = c.playing;
        transport.looping = c.looping;
        transport.tempo = 97.5;
        transport.numerator = 7;
        transport.denominator = 8;
        // Positions are in ticks, and the expectations below imply 960000 ticks per quarter:
        // 2400000 / 960000 = 2.5 for ppqPos, and the loop runs from 1.0 to 9.0 quarters.
        transport.ticks = 2400000;
        transport.loopStart = 960000;
        transport.loopEnd = 960000 * 9;
        transport.sample = 44100;
        h.render(ins, outs, nullptr, 64, &transport);
        EXPECT_EQ(time.flags, c.flags);
        EXPECT_EQ(time.ppqPos, 2.5);
        EXPECT_EQ(time.cycleStartPos, 1.0);
        EXPECT_EQ(time.cycleEndPos, 9.0);
        EXPECT_EQ(time.tempo, 97.5);
        EXPECT_EQ(time.timeSigNumerator, 7);
        EXPECT_EQ(time.timeSigDenominator, 8);
        EXPECT_EQ(time.samplePos, 44100.0);
        // The bar start stays 0 with these settings.
        EXPECT_EQ(time.barStartPos, 0.0);
        // The render advanced h.clock by the 64 frames, so h.clock - 64 is the clock at the start
        // of this block.
        EXPECT_EQ(time.nanoSeconds, static_cast<double>(h.clock - 64));
    }
}

TEST(AaxRender, BlocksLongerThanTheEffectsBuffersGoThroughInPieces) {
    // A host block four times the effect's block size: every sample comes out, bypassed exactly.
    auto instance = makeInstance(kStereo);
    HostInstance& h = *instance;
    h.set(h.idOf(kBypass), 1.0);
    // Four whole effect blocks plus 3 frames, so the last piece is shorter than a block.
    const int32_t frames = coreOf(h).getBlockSize() * 4 + 3;
    std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) {
        // A ramp repeating every 500 samples, negated on the right, so a sample that is dropped,
        // moved or swapped between channels changes the output.
        left[static_cast<std::size_t>(i)] = 0.001f * static_cast<float>(i % 500);
        right[static_cast<std::size_t>(i)] = -left[static_cast<std::size_t>(i)];
    }
    // The outputs start at 9.0 so that any sample left unwritten would show.
    std::vector<float> outL(left.size(), 9.0f), outR(left.size(), 9.0f);
    float* ins[2] = {left.data(), right.data()};
    float* outs[2] = {outL.data(), outR.data()};
    h.render(ins, outs, nullptr, frames);
    // Exact equality: bypassed, every sample in every piece passes unchanged and in place.
    EXPECT_EQ(outL, left);
    EXPECT_EQ(outR, right);
}

TEST(AaxRender, AnInstanceWithoutItsAdapterIsSkipped) {
    std::vector<float> in(32, 0.5f), out(32, 7.0f);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    const int32_t frames = 32;
    const float rate = 48000.0f;
    AAXWrap_Parameters* none = nullptr; // a private block the effect never filled
    // Fields follow the component's field indexes: audio in, audio out, buffer length, sample
    // rate, three entries unused here, the 8-byte private field at index 7 holding the null
    // adapter pointer, then two more unused entries.
    void* fields[10] = {
        ins,     outs,   const_cast<int32_t*>(&frames), const_cast<float*>(&rate), nullptr, nullptr, nullptr, &none,
        nullptr, nullptr};
    void* instances[1] = {fields};
    // process takes the begin and end of an array of instance field tables; with no adapter the
    // output must keep its 7.0 fill.
    describedEffect().components[1].process(instances, instances + 1);
    EXPECT_EQ(out, std::vector<float>(32, 7.0f));
}

} // namespace
