// A plug-in validation run of our own against the built module: every common sample rate and a
// range of block sizes under random automation of every parameter must give finite output only,
// and state saved, changed and restored must give back every parameter.
#include "platform/vst3/memory_stream.h"
#include "platform/vst3/parameter_changes.h"
#include "tests/adapters/vst3/module/module_session.h"
#include "tests/adapters/vst3/support/audio_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int32 kNumCoreParams = 97;
constexpr ParamID kRowSelectorId = 94; // kABBank: switches compare rows, so it is set first
constexpr ParamID kProgId = 0x70726F67;

// Uniform in 0..1 from a generator whose sequence is the same everywhere.
double uniform(std::mt19937& rng) { return static_cast<double>(rng() >> 8) / 16777216.0; }

struct Config {
    double rate;
    int32 block;
};

class ModuleStress : public ::testing::TestWithParam<Config> {};

TEST_P(ModuleStress, RandomAutomationGivesOnlyFiniteOutput) {
    const Config config = GetParam();
    // Blocks of 64 and 4096 run in 64-bit samples and 1 and 512 in 32-bit, so every rate is tried
    // in both sample sizes.
    const bool isDouble = config.block == 64 || config.block == 4096;
    // The seed is rate plus block, for example 48000 + 512 = 48512, so each configuration replays
    // the same automation and noise.
    std::mt19937 rng(static_cast<std::uint32_t>(config.rate) + static_cast<std::uint32_t>(config.block));
    ModuleSession s;
    s.start(config.rate, config.block, isDouble ? kSample64 : kSample32);
    IPtr<tallowmere::vst3::ParameterChanges> changes = owned(new tallowmere::vst3::ParameterChanges(128, 8));
    // A tenth of a second, at least a few blocks; automation at most every 64 samples.
    const long total = std::max<long>(static_cast<long>(config.rate / 10), 4L * config.block);
    // Integer division: a block of 1 gives 64, so changes come every 64th call; blocks of 64 or
    // more give 1, a change every call.
    const long callsPerChange = std::max<long>(1, 64 / config.block);
    AudioBlock block(2, 2, config.block, isDouble);
    long call = 0;
    for (long done = 0; done < total; done += config.block, ++call) {
        changes->clear();
        if (call % callsPerChange == 0) {
            for (int n = 0; n < 6; ++n) {
                const auto id = static_cast<ParamID>(rng() % kNumCoreParams);
                // The offset stays inside the block; with a block of 1 it is always 0.
                const auto offset = static_cast<int32>(rng() % static_cast<std::uint32_t>(config.block));
                changes->add(id, offset, uniform(rng));
            }
        }
        for (int c = 0; c < 2; ++c)
            for (int32 i = 0; i < config.block; ++i) {
                // Noise with bursts, in the main input and the key.
                const double burst = (done / 4096) % 3 == 0 ? 1.0 : 0.1;
                block.setInput(0, c, i, burst * (uniform(rng) - 0.5));
                block.setInput(1, c, i, 0.5 * (uniform(rng) - 0.5));
            }
        block.data().inputParameterChanges = changes;
        ASSERT_EQ(s.processor->process(block.data()), kResultOk);
        for (int c = 0; c < 2; ++c)
            for (int32 i = 0; i < config.block; ++i) {
                const double x = block.output(c, i);
                ASSERT_TRUE(std::isfinite(x)) << "channel " << c << " sample " << done + i;
                // Besides being finite, each output sample must differ from AudioBlock::kGuard.
                ASSERT_NE(x, AudioBlock::kGuard) << "channel " << c << " sample " << done + i;
            }
    }
}

std::string configName(const ::testing::TestParamInfo<Config>& info) {
    // Gives names such as 44100Hz_block64.
    return std::to_string(static_cast<int>(info.param.rate)) + "Hz_block" + std::to_string(info.param.block);
}

// Five rates by four block sizes make 20 instances.
INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, ModuleStress, ::testing::ValuesIn([] {
                             std::vector<Config> configs;
                             for (double rate : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
                                 for (int32 block : {1, 64, 512, 4096})
                                     configs.push_back({rate, block});
                             return configs;
                         }()),
                         configName);

TEST(ModuleState, SaveChangeRestoreGivesBackEveryParameter) {
    std::mt19937 rng(1234);
    ModuleSession s;
    s.controller->setParamNormalized(kRowSelectorId, uniform(rng));
    s.controller->setParamNormalized(kProgId, 4.0 / 15);
    for (ParamID id = 0; id < kNumCoreParams; ++id)
        if (id != kRowSelectorId)
            s.controller->setParamNormalized(id, uniform(rng));
    // Holds the 97 core parameters, followed by the program at index 97.
    ParamValue saved[kNumCoreParams + 1];
    for (ParamID id = 0; id < kNumCoreParams; ++id)
        saved[id] = s.controller->getParamNormalized(id);
    saved[kNumCoreParams] = s.controller->getParamNormalized(kProgId);
    IPtr<tallowmere::vst3::MemoryStream> stream = owned(new tallowmere::vst3::MemoryStream);
    ASSERT_EQ(s.component->getState(stream), kResultOk);

    // A second random pass changes every core parameter except the row selector, so the restore
    // has to bring them back.
    for (ParamID id = 0; id < kNumCoreParams; ++id)
        if (id != kRowSelectorId)
            s.controller->setParamNormalized(id, uniform(rng));
    // Rewinds to the start so setState reads the bytes that getState wrote.
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(s.component->setState(stream), kResultOk);
    for (ParamID id = 0; id < kNumCoreParams; ++id)
        EXPECT_NEAR(s.controller->getParamNormalized(id), saved[id], 1e-6) << id;
    EXPECT_DOUBLE_EQ(s.controller->getParamNormalized(kProgId), saved[kNumCoreParams]);
}

} // namespace
