// The transfer curve and the step response: the drawn curves against values worked out
// independently (the static curve of a hard knee) and against the effect's own curve and
// response at each pixel column, the parameters each graph redraws for, values that are not
// numbers, and the knee drag.
#include "editor/graphs/response_graphs.h"

#include "tests/editor/graphs/support/graph_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using graphtest::brightness;
using graphtest::GraphRig;

// Both graphs are 92 by 67 at x = 300. The timing graph sits 100 rows lower than the dynamic
// graph.
constexpr int kLeft = 300;
constexpr int kTop = 100;
constexpr int kWidth = 92;
constexpr int kHeight = 67;

// The row of the brightest pixel of view column c.
int brightestRow(GraphRig& rig, int c) {
    // Only a strictly brighter pixel replaces the best one, so ties keep the topmost row.
    int best = -1, bestValue = -1;
    for (int y = 0; y < kHeight; ++y) {
        const int b = brightness(kittest::pixel(rig.picture, kLeft + c, kTop + y));
        if (b > bestValue) {
            bestValue = b;
            best = y;
        }
    }
    return best;
}

// Each segment of the curve joins column i - 1 to column i; pixel column i - 1 holds it. Its
// brightest pixel lies between the two ends' rows.
void expectCurve(GraphRig& rig, const std::function<double(int)>& expectedRow, const char* what) {
    // The check allows one row beyond the floor and ceiling of the segment's span. For ends at
    // rows 10.2 and 13.7, rows 9 to 15 pass.
    for (int i = 1; i < kWidth; ++i) {
        const double a = expectedRow(i - 1);
        const double b = expectedRow(i);
        const int row = brightestRow(rig, i - 1);
        EXPECT_GE(row, std::floor(std::min(a, b)) - 1) << what << " column " << i;
        EXPECT_LE(row, std::ceil(std::max(a, b)) + 1) << what << " column " << i;
    }
}

// Maps -80..0 dB onto rows kHeight..0, clamped at both ends. For example, -40 dB gives (1 - 0.5) *
// 67 = 33.5.
double rowOfDb(double db) { return (1.0 - std::clamp((db + 80.0) / 80.0, 0.0, 1.0)) * kHeight; }

class ResponseTest : public ::testing::Test {
protected:
    void SetUp() override {
        dynamic = rig.add(new DynamicResponse(CRect(kLeft, kTop, kLeft + kWidth, kTop + kHeight), &rig.editor,
                                              kGUIDynGraph, rig.plug.get()));
        timing = rig.add(new TimeResponse(CRect(kLeft, kTop + 100, kLeft + kWidth, kTop + 100 + kHeight), &rig.editor,
                                          kGUITimeGraph, rig.plug.get()));
    }
    GraphRig rig;
    DynamicResponse* dynamic = nullptr;
    TimeResponse* timing = nullptr;
};

TEST_F(ResponseTest, HardKneeCurvesFollowThresholdAndRatio) {
    struct Case {
        float threshold;
        float slope; // 1 - 1 / ratio
    };
    // A slope of 0 gives a straight diagonal whatever the threshold. A slope of 1 flattens at the
    // threshold, which is the infinite-ratio case.
    const Case cases[] = {{0.0f, 0.0f}, {-40.0f, 0.75f}, {-20.0f, 0.5f}, {-60.0f, 1.0f}, {-30.0f, 0.9f}};
    for (const Case& c : cases) {
        rig.plug->setReal("kDynThresh", c.threshold);
        rig.plug->setReal("kDynRatio", c.slope);
        // The picture is cleared between cases so that a previous curve cannot be the brightest
        // row.
        rig.clearPicture();
        rig.drawView(*dynamic);
        // The static curve of a hard knee: unity below the threshold, 1 - slope above.
        const auto expected = [&](int i) {
            // Column i's input is 80 * i / 92 - 80 dB. Column 0 is -80 dB and column 91 is about
            // -0.87 dB.
            const double in = 80.0 * i / kWidth - 80.0;
            // For example, with a threshold of -40 dB and a slope of 0.75, an input of -20 dB
            // gives -40 + 20 * 0.25 = -35 dB. That lands on row (1 - 45 / 80) * 67 ≈ 29.3.
            const double out = in <= c.threshold ? in : c.threshold + (in - c.threshold) * (1.0 - c.slope);
            return rowOfDb(out);
        };
        expectCurve(rig, expected, "hard knee");
    }
}

TEST_F(ResponseTest, SoftCurvesMatchTheEffectsCurveAtEachColumn) {
    rig.plug->setReal("kDynThresh", -30.0f);
    rig.plug->setReal("kDynRatio", 0.8f);
    rig.plug->setReal("kDynKnee", 18.0f);
    rig.plug->setReal("kDynAnKnee", 1.0f);
    rig.drawView(*dynamic);
    // With a soft knee there is no closed form here, so each column is compared with the effect's
    // own getTransferLevel at that column's input.
    expectCurve(
        rig, [&](int i) { return rowOfDb(rig.plug->getTransferLevel(80.0 * i / kWidth - 80.0)); }, "soft");
}

TEST_F(ResponseTest, StepResponseMatchesTheEffectsResponse) {
    for (const float law : {0.0f, 60.0f}) {
        rig.plug->setReal("kTDCurveLaw", law);
        rig.clearPicture();
        rig.drawView(*timing);
        std::vector<double> response(kWidth);
        // The response is sampled once per column, and each value in 0..1 maps to rows kHeight..0.
        rig.plug->getTimeResponse(response.data(), kWidth);
        for (int i = 1; i < kWidth; ++i) {
            const double a = (1.0 - std::clamp(response[i - 1], 0.0, 1.0)) * kHeight;
            const double b = (1.0 - std::clamp(response[i], 0.0, 1.0)) * kHeight;
            int best = -1, bestValue = -1;
            for (int y = 0; y < kHeight; ++y) {
                // kTop + 100 is the timing graph's top row.
                const int v = brightness(kittest::pixel(rig.picture, kLeft + i - 1, kTop + 100 + y));
                if (v > bestValue) {
                    bestValue = v;
                    best = y;
                }
            }
            EXPECT_GE(best, std::floor(std::min(a, b)) - 1) << i;
            EXPECT_LE(best, std::ceil(std::max(a, b)) + 1) << i;
        }
    }
}

TEST_F(ResponseTest, EachGraphRedrawsForItsOwnParameters) {
    // Every parameter index is tried, and the flags are reset each time so each result reflects
    // that tag alone.
    for (int tag = 0; tag < kNumParams; ++tag) {
        dynamic->setDirty(false);
        timing->setDirty(false);
        dynamic->parameterChanged(tag);
        timing->parameterChanged(tag);
        EXPECT_EQ((tag >= kDynThresh && tag <= kDynHysth) || tag == kDynExpanderOffset, dynamic->isDirty()) << tag;
        EXPECT_EQ(tag >= kTDCurveLaw && tag <= kTDARCoupling, timing->isDirty()) << tag;
    }
}

TEST(ResponseRows, ValuesThatAreNotNumbersLieAtTheFloor) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN and -inf land on the floor row (the height) and +inf on row 0. -40 dB lands halfway, as
    // in rowOfDb.
    EXPECT_EQ(67.0f, DynamicResponse::outputRow(nan, 67));
    EXPECT_EQ(67.0f, DynamicResponse::outputRow(-inf, 67));
    EXPECT_EQ(0.0f, DynamicResponse::outputRow(inf, 67));
    EXPECT_EQ(0.0f, DynamicResponse::outputRow(0.0, 67));
    EXPECT_EQ(33.5f, DynamicResponse::outputRow(-40.0, 67));
    EXPECT_EQ(67.0f, TimeResponse::valueRow(nan, 67));
    EXPECT_EQ(0.0f, TimeResponse::valueRow(2.0, 67));
    EXPECT_EQ(-80.0f, DynamicResponse::columnInputDb(0, 92));
}

TEST_F(ResponseTest, DraggingSetsBothKneesInOneGestureEach) {
    rig.plug->setParameter(kDynKnee, 0.2f);
    rig.plug->setParameter(kDynAnKnee, 0.3f);
    const CPoint start(kLeft + 40, kTop + 30);
    // Relative to the press, the moves end 10 pixels right and 4 pixels down. That gives +0.1 on
    // the knee and +0.04 on the analogue knee, 0.01 per pixel each.
    rig.frame.platformMouseDown(start, kLButton);
    rig.frame.platformMouseMoved(CPoint(start.x + 5, start.y - 2), kLButton);
    rig.frame.platformMouseMoved(CPoint(start.x + 10, start.y + 4), kLButton);
    rig.frame.platformMouseUp(CPoint(start.x + 10, start.y + 4), kLButton);
    EXPECT_NEAR(0.3f, rig.plug->getParameter(kDynKnee), 1e-5);    // right raises the knee
    EXPECT_NEAR(0.34f, rig.plug->getParameter(kDynAnKnee), 1e-5); // down raises the analogue knee
    // The log carries the parameter indices: one begin and one end for each knee, in that order,
    // despite the two moves.
    EXPECT_EQ((std::vector<std::string>{"begin 46", "begin 47"}), rig.editor.entries("begin"));
    EXPECT_EQ((std::vector<std::string>{"end 46", "end 47"}), rig.editor.entries("end"));
    EXPECT_EQ(kGUIDynGraph, dynamic->getTag());
    // The effect recorded one undo step per parameter.
    EXPECT_TRUE(rig.plug->canUndo());
}

} // namespace
