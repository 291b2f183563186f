// The module with every parameter at its default is transparent: what comes out is what went in,
// bit for bit, in both sample sizes.
#include "tests/adapters/vst3/module/module_session.h"
#include "tests/adapters/vst3/support/audio_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The same bits, so that -0 and 0 or two NaNs are told apart as a null test would.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ModuleDefaults, ADefaultRenderEqualsItsInputBitForBit) {
    constexpr int kFrames = 512;
    for (const bool isDouble : {false, true}) {
        SCOPED_TRACE(isDouble ? "64-bit" : "32-bit");
        ModuleSession s;
        s.start(48000, kFrames, isDouble ? kSample64 : kSample32);
        ASSERT_EQ(s.processor->getLatencySamples(), 0u);
        // A -10 dBFS sine on the main bus and a loud one on the (unused) side chain, for longer
        // than the gain ramps take to settle.
        const double amplitude = std::pow(10.0, -10.0 / 20.0);
        for (int b = 0; b < 20; ++b) {
            AudioBlock block(2, 2, kFrames, isDouble);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kFrames; ++i) {
                    const int t = b * kFrames + i;
                    block.setInput(0, c, i, amplitude * std::sin(0.0573 * t + c));
                    block.setInput(1, c, i, 0.9 * std::sin(0.011 * t));
                }
            ASSERT_EQ(s.processor->process(block.data()), kResultOk);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kFrames; ++i)
                    ASSERT_TRUE(sameBits(block.output(c, i), block.input(0, c, i)))
                        << "block " << b << " channel " << c << " sample " << i << ": " << block.output(c, i) << " for "
                        << block.input(0, c, i);
        }
    }
}

} // namespace
