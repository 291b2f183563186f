// The history plot: the level law, the traces of known signals at the newest columns, the gain
// hanging from the edges with its trend colour, hidden history, the frozen plot under the pointer,
// values that are not numbers, and dragging threshold and ratio with one gesture per drag.
#include "editor/graphs/time_plot.h"

#include "tests/editor/graphs/support/graph_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using graphtest::GraphRig;
using kittest::Rgb;

constexpr int kLeft = 200;
constexpr int kTop = 40;
constexpr int kWidth = 330;
constexpr int kHeight = 211;
constexpr int kH = kHeight / 6; // 35
constexpr int kU = 3 * kH;      // 105

// Input blue at full opacity, output white, lines at 25 %.
constexpr int32_t kOptions = (2 << 1) | (0 << 3) | (3 << 5) | (3 << 7);

class TimePlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        plot = rig.add(new TimePlot(CRect(kLeft, kTop, kLeft + kWidth, kTop + kHeight), &rig.editor, kGUITimePlot,
                                    rig.plug.get(), nullptr));
        plot->setDisplayOptions(kOptions);
    }
    Rgb at(int x, int y) { return kittest::pixel(rig.picture, kLeft + x, kTop + y); }
    void redraw() {
        plot->invalid();
        rig.drawView(*plot);
    }

    GraphRig rig;
    TimePlot* plot = nullptr;
};

TEST(TimePlotLaw, ThresholdOnTheWhiteLines) {
    struct Case {
        float level;
        double threshold;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 0.0, 0.5f},                                              // k = 0.25: full scale on the threshold line
        {16.0f, 0.0, 1.0f},                                             // +24 dB on the outer line
        {0.1f, -20.0, 0.5f},                                            // the threshold itself
        {0.0625f, 0.0, 0.25f},                                          // (1/256)^0.25
        {0.0f, -20.0, 0.0f},   {-1.0f, 0.0, 0.0f}, {100.0f, 0.0, 1.0f}, // clamped
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, TimePlot::levelPosition(c.level, c.threshold), 1e-6) << c.level << " " << c.threshold;
    EXPECT_EQ(0.0f, TimePlot::levelPosition(std::numeric_limits<float>::quiet_NaN(), 0.0));
    EXPECT_EQ(0.0f, TimePlot::levelPosition(std::numeric_limits<float>::infinity(), 0.0));
}

TEST_F(TimePlotTest, NewestColumnsShowOutputOverInput) {
    // Unity ratio and +6.02 dB of gain: input 0.5, output 1.0.
    rig.plug->setReal("kGain", static_cast<float>(20 * std::log10(2.0)));
    rig.runConstant(0.5f, 40000);
    redraw();
    const int x = kWidth - 3;
    // Output at p = 0.5: from u - h up to the white line; input at p = (0.5 / 16)^0.25 below it.
    const double inputTop = kU - 2.0 * kH * std::pow(0.5 / 16.0, 0.25); // 75.6
    const Rgb white{255, 255, 255};
    const Rgb blue{4, 99, 147};
    EXPECT_EQ(white, at(x, 72));
    EXPECT_EQ(blue, at(x, static_cast<int>(inputTop) + 2));
    EXPECT_EQ(blue, at(x, kU - 2));
    EXPECT_EQ(blue, at(x, kU + 2)); // the right channel, downwards
    EXPECT_EQ(white, at(x, kU + kH - 2));
    EXPECT_EQ((Rgb{0x17, 0x19, 0x1d}), at(x, 60)); // the page background above the traces
    EXPECT_EQ((Rgb{0x17, 0x19, 0x1d}), at(x, 150));
}

TEST_F(TimePlotTest, GainHangsFromTheEdges) {
    // Infinite ratio at -20 dB: a -6 dB input is held at the threshold, 14 dB of reduction.
    rig.plug->setReal("kDynThresh", -20.0f);
    rig.plug->setReal("kDynRatio", 1.0f);
    rig.runConstant(0.5f, 60000);
    redraw();
    const float g = rig.plug->getGainReduction(0);
    ASSERT_NEAR(std::pow(10.0, -14.0 / 20.0), g, 0.02);
    const double depth = (1.0 - g) * kH; // about 28 rows
    const int x = kWidth - 3;
    const Rgb falling{3, 170, 17};
    const Rgb rising{131, 36, 18};
    const Rgb top = at(x, static_cast<int>(depth) - 2);
    EXPECT_TRUE(top == falling || top == rising);
    EXPECT_EQ(top, at(x, 1));
    EXPECT_EQ(top, at(x, kHeight - static_cast<int>(depth) + 2));
    EXPECT_EQ((Rgb{0x17, 0x19, 0x1d}), at(x, static_cast<int>(depth) + 2));
}

TEST_F(TimePlotTest, GainTrendColourFollowsTheUnclampedGain) {
    // The trend is the change of |gain| between a column's last two ring entries: rising in red,
    // else green, also where the gain is above unity (upward modes) and the bar itself is clamped.
    const Rgb rising{131, 36, 18};
    const Rgb falling{3, 170, 17};
    struct Case {
        float before, newest;
        Rgb colour;
    };
    const Case cases[] = {
        {1.5f, 2.0f, rising}, {2.0f, 1.5f, falling}, {-1.2f, -1.8f, rising},
        {0.5f, 0.7f, rising}, {0.7f, 0.5f, falling}, {1.0f, 1.0f, falling},
        {0.8f, 1.6f, rising}, {1.6f, 0.9f, falling}, {-0.9f, 0.6f, falling},
    };
    rig.runConstant(0.0f, 1024);
    const int m = kWidth - 3;
    const int first = static_cast<int>(static_cast<int64_t>(m) * 32768 / kWidth);
    const int last = static_cast<int>(static_cast<int64_t>(m + 1) * 32768 / kWidth);
    ASSERT_LT(first, last - 1);
    for (const Case& c : cases) {
        for (int r = 4; r < 6; ++r) {
            auto* ring = const_cast<std::atomic<float>*>(rig.plug->getHistoryBuffer(r));
            const int e = rig.plug->getHistoryPosition(r - 2);
            // Half the gain at the column's first entry: a bar half of h long from the edge.
            for (int j = 0; j < 32768; ++j)
                ring[j].store(0.5f);
            ring[(e + last - 1) & (32768 - 1)].store(c.before);
            ring[(e + last) & (32768 - 1)].store(c.newest);
        }
        redraw();
        EXPECT_EQ(c.colour, at(m, 5)) << c.before << " -> " << c.newest;
        EXPECT_EQ(c.colour, at(m, kHeight - 5)) << c.before << " -> " << c.newest;
    }
}

TEST_F(TimePlotTest, HiddenHistoryShowsOnlyTheBackground) {
    rig.runConstant(0.5f, 40000);
    plot->setDisplayOptions(kOptions | 1);
    redraw();
    for (int y = 0; y < kHeight; ++y)
        ASSERT_EQ((Rgb{0x17, 0x19, 0x1d}), at(kWidth - 3, y)) << y;
}

TEST_F(TimePlotTest, PointerOverFreezesThePlot) {
    redraw();
    const Rgb before = at(kWidth - 3, 80);
    rig.runConstant(0.5f, 40000);
    plot->onMouseEntered(CPoint(kLeft + 10, kTop + 10), 0);
    redraw();
    EXPECT_EQ(before, at(kWidth - 3, 80));
    plot->onMouseExited(CPoint(kLeft + 10, kTop + 10), 0);
    redraw();
    EXPECT_NE(before, at(kWidth - 3, 80));
}

TEST_F(TimePlotTest, ValuesThatAreNotNumbersDrawAtTheFloor) {
    rig.runConstant(0.0f, 1024);
    // A host that feeds anything: the newest entries of every ring are not numbers.
    for (int r = 0; r < 6; ++r) {
        auto* ring = const_cast<std::atomic<float>*>(rig.plug->getHistoryBuffer(r));
        const int position = rig.plug->getHistoryPosition(r < 2 ? 0 : r < 4 ? 1 : r - 2);
        for (int j = 1; j <= 400; ++j)
            ring[(position - j) & (32768 - 1)].store(r % 2 ? std::numeric_limits<float>::infinity()
                                                           : std::numeric_limits<float>::quiet_NaN());
    }
    redraw();
    const Rgb background{0x17, 0x19, 0x1d};
    for (int x = kWidth - 3; x < kWidth; ++x)
        for (int y = 0; y < kHeight; ++y) {
            const bool line = y == kH || y == 2 * kH || y == 3 * kH || y == 4 * kH || y == 5 * kH;
            if (!line) {
                ASSERT_EQ(background, at(x, y)) << x << "," << y;
            }
        }
}

TEST_F(TimePlotTest, DragZonesSetThresholdOrRatioInOneGesture) {
    struct Case {
        int pressY; // view row
        int moveY;
        int parameter;
        float step; // towards the centre raises
    };
    const Case cases[] = {
        {50, 60, kDynThresh, 0.1f},   // zone 1, down
        {160, 150, kDynThresh, 0.1f}, // zone 4, up
        {10, 20, kDynRatio, 0.1f},    // zone 0, down
        {205, 195, kDynRatio, 0.1f},  // zone 5, up
        {100, 90, kDynThresh, -0.1f}, // zone 2, away from the centre
    };
    for (const Case& c : cases) {
        rig.plug->setParameter(kDynThresh, 0.5f);
        rig.plug->setParameter(kDynRatio, 0.25f);
        const float start = rig.plug->getParameter(c.parameter);
        rig.editor.log.clear();
        rig.frame.platformMouseDown(CPoint(kLeft + 100, kTop + c.pressY), kLButton);
        rig.frame.platformMouseMoved(CPoint(kLeft + 100, kTop + (c.pressY + c.moveY) / 2), kLButton);
        rig.frame.platformMouseMoved(CPoint(kLeft + 100, kTop + c.moveY), kLButton);
        rig.frame.platformMouseUp(CPoint(kLeft + 100, kTop + c.moveY), kLButton);
        EXPECT_NEAR(start + c.step, rig.plug->getParameter(c.parameter), 1e-5) << c.pressY;
        const std::string p = std::to_string(c.parameter);
        EXPECT_EQ((std::vector<std::string>{"begin " + p}), rig.editor.entries("begin"));
        EXPECT_EQ((std::vector<std::string>{"end " + p}), rig.editor.entries("end"));
        EXPECT_EQ("end " + p, rig.editor.log.back());
        // Each step tells the parameter, then the plot under its own tag.
        EXPECT_EQ(3u, rig.editor.entries("changed " + p + " ").size());
        EXPECT_EQ(3u, rig.editor.entries("changed 530 ").size());
        EXPECT_EQ(kGUITimePlot, plot->getTag());
    }
}

TEST_F(TimePlotTest, ShiftDragsFinely) {
    rig.plug->setParameter(kDynThresh, 0.5f);
    rig.frame.platformMouseDown(CPoint(kLeft + 100, kTop + 50), kLButton | kShift);
    rig.frame.platformMouseMoved(CPoint(kLeft + 100, kTop + 70), kLButton | kShift);
    rig.frame.platformMouseUp(CPoint(kLeft + 100, kTop + 70), kLButton | kShift);
    EXPECT_NEAR(0.52f, rig.plug->getParameter(kDynThresh), 1e-5);
}

TEST_F(TimePlotTest, OtherButtonsAreNotTaken) {
    EXPECT_EQ(kMouseEventNotHandled, plot->onMouseDown(CPoint(kLeft + 10, kTop + 50), kRButton));
    EXPECT_TRUE(rig.editor.log.empty());
}

} // namespace
