// Sessions as a host saves and reopens them: a program chosen from the host's program list, a
// compare row chosen through its parameter, the look-ahead at a whole millisecond, then the state
// saved and restored into a fresh instance. Everything must come back bit for bit, the latency
// too, and the host must hear no edit and nothing off its UI thread on the way.
#include "platform/vst3/memory_stream.h"
#include "platform/vst3/utf16_text.h"
#include "tests/adapters/vst3/module/module_session.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;
using tallowmere::vst3::MemoryStream;

namespace {

constexpr ParamID kProgId = 0x70726F67;
constexpr int32 kParams = 97;
constexpr int kLongestLookaheadMs = 180;

int32 parameterTitled(IEditController* controller, const char* title) {
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        ParameterInfo info{};
        char text[256];
        if (controller->getParameterInfo(i, info) == kResultOk) {
            tallowmere::vst3::narrowText(info.title, text, sizeof text);
            if (std::string(text) == title)
                return i;
        }
    }
    return -1;
}

struct Saved {
    std::array<ParamValue, kParams> values{};
    ParamValue program = -1;
    uint32 latency = 0;
};

Saved readBack(ModuleSession& s) {
    Saved saved;
    for (ParamID i = 0; i < kParams; ++i)
        saved.values[i] = s.controller->getParamNormalized(i);
    saved.program = s.controller->getParamNormalized(kProgId);
    saved.latency = s.processor->getLatencySamples();
    return saved;
}

class SessionTable : public ::testing::TestWithParam<double> {};

TEST_P(SessionTable, EverySessionComesBackBitForBit) {
    const double rate = GetParam();
    const std::thread::id ui = std::this_thread::get_id();
    int32 lookahead = -1;
    int32 selector = -1;
    for (int ms = 0; ms <= kLongestLookaheadMs; ++ms) {
        const int program = (ms * 7) % 16;
        const int row = ms % 8;
        SCOPED_TRACE("rate " + std::to_string(rate) + ", " + std::to_string(ms) + " ms, program " +
                     std::to_string(program) + ", row " + std::to_string(row));
        std::vector<char> state;
        Saved before;
        {
            ModuleSession s;
            if (lookahead < 0) {
                lookahead = parameterTitled(s.controller, "Lookahead");
                selector = parameterTitled(s.controller, "A/B");
                ASSERT_GE(lookahead, 0);
                ASSERT_GE(selector, 0);
            }
            s.start(rate, 512);
            // The host's program list, then the row (a value inside the row's range), then the look-ahead.
            ASSERT_EQ(s.controller->setParamNormalized(kProgId, program / 15.0), kResultOk);
            ASSERT_EQ(s.controller->setParamNormalized(selector, row / 8.0 + 0.05), kResultOk);
            ASSERT_EQ(s.controller->setParamNormalized(lookahead, s.controller->plainParamToNormalized(lookahead, ms)),
                      kResultOk);
            // Restarted as a host does after a change of set-up: the latency is read at once.
            s.stop();
            s.start(rate, 512);
            before = readBack(s);
            EXPECT_EQ(before.values[selector], row / 8.0);
            IPtr<MemoryStream> stream = owned(new MemoryStream);
            ASSERT_EQ(s.component->getState(stream), kResultOk);
            state = stream->bytes();
            EXPECT_EQ(s.handler->edits().size(), 0u);
            EXPECT_EQ(s.handler->callsOffThread(ui), 0u);
        }
        ModuleSession fresh;
        fresh.start(rate, 512);
        fresh.handler->clear();
        IPtr<MemoryStream> stream = owned(new MemoryStream(state));
        ASSERT_EQ(fresh.component->setState(stream), kResultOk);
        fresh.runHostLoop();
        EXPECT_EQ(fresh.handler->edits().size(), 0u);
        EXPECT_EQ(fresh.handler->restarts(kParamValuesChanged), 1u);
        fresh.stop();
        fresh.start(rate, 512);
        const Saved after = readBack(fresh);
        for (int32 i = 0; i < kParams; ++i)
            EXPECT_EQ(after.values[i], before.values[i]) << "parameter " << i;
        EXPECT_EQ(after.program, before.program);
        EXPECT_EQ(after.latency, before.latency);
        EXPECT_EQ(fresh.handler->callsOffThread(ui), 0u);
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, SessionTable, ::testing::Values(44100.0, 48000.0, 96000.0));

} // namespace
