// The equaliser graph: the drawn summed curve against magnitudes worked out from the band
// settings (a high-pass of 18 dB/oct, a shelf, a bell), the grid of the thumbnail, handles that
// follow their bands, every way of editing a band with the mouse and the wheel (the values that
// reach the effect, one gesture per drag, nothing ever sent to parameter 0), page changes, and
// curves at every rate.
#include "editor/graphs/eq_graph.h"

#include "editor_framework/bitmap_cache.h"
#include "engine/eq.h"
#include "tests/editor/graphs/support/graph_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using graphtest::brightness;
using graphtest::GraphRig;
using kittest::Rgb;

// The large graph's placement in the window; at(), curveRow and the expected-curve helpers all
// work in view coordinates inside this rectangle.
constexpr int kLeft = 40;
constexpr int kTop = 300;
constexpr int kWidth = 318;
constexpr int kHeight = 155;

// base and num pick the run of effect bands a graph shows: 3, 2 for the main EQ view (bands 3 and
// 4), 0, 3 for the side-chain view, and 3, 3 when a third band, 5, is wanted.
class EQGraphTest : public ::testing::Test {
protected:
    EQGraph* addGraph(int base, int num, int tag, int pageValue, int left = kLeft, int top = kTop, int w = kWidth,
                      int h = kHeight) {
        // Settling first lets values set just before addGraph reach the effect before the graph is
        // built and drawn.
        rig.settle();
        return rig.add(new EQGraph(CRect(left, top, left + w, top + h), &rig.editor, tag, rig.plug.get(),
                                   getCachedBitmap(101), base, num, kGUIPageChange, pageValue));
    }
    Rgb at(int x, int y) { return kittest::pixel(rig.picture, kLeft + x, kTop + y); }
    // The brightest row of view column c: the white summed curve.
    int curveRow(int c) {
        // Scans from the top, and a later row replaces the best only when strictly brighter, so
        // ties go to the highest row.
        int best = -1, bestValue = -1;
        for (int y = 0; y < kHeight; ++y) {
            const int b = brightness(at(c, y));
            if (b > bestValue) {
                bestValue = b;
                best = y;
            }
        }
        return best;
    }
    // Columns are logarithmic from 20 Hz at column 0 to 22050 Hz at column 318; the middle column,
    // 159, is 20 x sqrt(1102.5), about 664 Hz.
    double columnFrequency(double c) const { return 20.0 * std::exp(std::log(22050.0 / 20.0) * c / kWidth); }
    // The view spans 48 dB: 0 dB lies at the middle row, 77.5; +24 dB at row 0; and -24 dB at row
    // 155.
    double rowOfDb(double db) const { return (0.5 - db / 48.0) * kHeight; }
    // Each summed segment joins column c to c + 1 and lies in pixel column c.
    void expectCurve(const std::function<double(double)>& expectedDb, int from, int to, const char* what) {
        // Each column is checked against the expected rows at both of its edges, since the drawn
        // segment runs between them.
        for (int c = from; c < to; ++c) {
            const double a = rowOfDb(expectedDb(columnFrequency(c)));
            const double b = rowOfDb(expectedDb(columnFrequency(c + 1)));
            const int row = curveRow(c);
            // The tolerance is two rows above and one row below the span, around the rounding of
            // where the line is drawn.
            EXPECT_GE(row, std::floor(std::min(a, b)) - 2) << what << " column " << c;
            EXPECT_LE(row, std::ceil(std::max(a, b)) + 1) << what << " column " << c;
        }
    }
    // Handle positions are floats in view coordinates; they are rounded to the nearest pixel
    // before being moved into the window.
    CPoint handleAt(EQGraph& graph, int band) {
        float x, y;
        graph.handlePosition(band, x, y);
        return CPoint(graph.getViewSize().left + static_cast<CCoord>(std::lround(x)),
                      graph.getViewSize().top + static_cast<CCoord>(std::lround(y)));
    }
    // Unlike a single jump, the drag passes through a halfway point, so the graph gets two moves
    // inside one gesture.
    void drag(const CPoint& from, const CPoint& to, CButtonState buttons) {
        rig.frame.platformMouseDown(from, buttons);
        rig.frame.platformMouseMoved(CPoint((from.x + to.x) / 2, (from.y + to.y) / 2), buttons);
        rig.frame.platformMouseMoved(to, buttons);
        rig.frame.platformMouseUp(to, buttons);
    }
    // Any begin, end or change on parameter 0 in the editor's log counts as a stray edit.
    bool sentToParameterZero() const {
        for (const std::string& e : rig.editor.log)
            if (e == "begin 0" || e == "end 0" || e.rfind("changed 0 ", 0) == 0)
                return true;
        return false;
    }

    GraphRig rig;
};

// Band 3 is set as a high-pass at 1 kHz with an 18 dB/oct slope, drawn on the main EQ view of
// bands 3 and 4.
TEST_F(EQGraphTest, HighPassOf18DbPerOctave) {
    rig.plug->setReal("kHPFEnable", 1);
    rig.plug->setReal("kHPFFreq", 1000);
    rig.plug->setReal("kHPFSlope", 18);
    EQGraph* graph = addGraph(3, 2, kGUIEQGraph, 0);
    rig.drawView(*graph);
    // The expected response uses the Q the effect's own band computed, so the test does not depend
    // on how the slope maps to Q.
    const double q = rig.plug->getEQ(3)->getQ();
    // A second-order high-pass section of that Q and a first-order one, both at 1 kHz.
    const auto expected = [q](double f) {
        // The formulas below are power ratios in w = f / 1 kHz; 10 x log10 of their product gives
        // dB for a second-order section (12 dB/oct) cascaded with a first-order one (6 dB/oct).
        const double w = f / 1000.0;
        const double second = std::pow(w, 4) / (std::pow(1 - w * w, 2) + w * w / (q * q));
        const double first = w * w / (1 + w * w);
        return 10 * std::log10(second * first);
    };
    // Away from the handle at 1 kHz (column 313 x log(50) / log(1102.5)) and the low-pass handle
    // at the right edge.
    const int handle = static_cast<int>(kWidth * std::log(50.0) / std::log(22050.0 / 20.0));
    // Below -22 dB the curve leaves the view.
    int first = 1;
    // -22 dB is about row 148.5, close to the bottom edge, so the check starts at the first column
    // where the curve is above it.
    while (expected(columnFrequency(first)) < -22.0)
        ++first;
    EXPECT_LT(first, handle - 20);
    // Ten columns either side of the handle and the last 12 columns are skipped, where handles are
    // drawn over the curve.
    expectCurve(expected, first, handle - 10, "high-pass");
    expectCurve(expected, handle + 10, kWidth - 12, "high-pass");
}

// Band 0 is made a shelf (type 1) at 300 Hz with +12 dB, and the bell's gain is set to 0 dB, so
// the bell adds nothing.
TEST_F(EQGraphTest, ShelfReachesItsGainBelowAndUnityAbove) {
    rig.plug->setReal("kSCEQActive", 1);
    rig.plug->setReal("kSCEQHPF", 1);
    rig.plug->setReal("kSCEQHPFType", 1);
    rig.plug->setReal("kSCEQHPFFreq", 300);
    rig.plug->setReal("kSCEQHPFGain", 12);
    rig.plug->setReal("kSCEQGain", 0);
    EQGraph* graph = addGraph(0, 3, kGUISCEQGraph, 0);
    rig.drawView(*graph);
    // Two octaves and more from the corner the shelf is within half a dB of its ends.
    expectCurve([](double) { return 12.0; }, 1, static_cast<int>(kWidth * std::log(75.0 / 20) / std::log(1102.5)),
                "shelf low");
    // 1200 Hz is two octaves above the 300 Hz corner: 318 x ln(60) / ln(1102.5), about column 185.
    const int above = static_cast<int>(kWidth * std::log(1200.0 / 20) / std::log(1102.5));
    // The bell's handle stays at its 1 kHz column, about 177, even at 0 dB, so columns near it are
    // skipped.
    const int bell = static_cast<int>(kWidth * std::log(50.0) / std::log(1102.5));
    expectCurve([](double) { return 0.0; }, above, bell - 10, "shelf high");
    expectCurve([](double) { return 0.0; }, bell + 10, kWidth - 12, "shelf high");
}

// A bell at 1 kHz with +9 dB and Q 2 on band 2 of the side-chain view.
TEST_F(EQGraphTest, BellPeaksAtItsGainSymmetricallyInFrequency) {
    rig.plug->setReal("kSCEQActive", 1);
    rig.plug->setReal("kSCEQFreq", 1000);
    rig.plug->setReal("kSCEQGain", 9);
    rig.plug->setReal("kSCEQQ", 2);
    EQGraph* graph = addGraph(0, 3, kGUISCEQGraph, 0);
    rig.drawView(*graph);
    // The handle sits on the peak: +9 dB at 1 kHz.
    float hx, hy;
    graph->handlePosition(2, hx, hy);
    EXPECT_NEAR(kWidth * std::log(50.0) / std::log(1102.5), hx, 1e-3);
    // rowOfDb(9) = (0.5 - 9/48) x 155, about 48.4.
    EXPECT_NEAR(rowOfDb(9.0), hy, 0.02);
    EXPECT_EQ((Rgb{193, 157, 33}), at(static_cast<int>(hx), static_cast<int>(hy)));
    // Far from it the curve is flat, and it falls alike on both sides in octaves.
    expectCurve([](double) { return 0.0; }, 20, 40, "bell low");
    // Columns are linear in log frequency, so equal column offsets either side of the peak are
    // equal octave distances.
    const int centre = static_cast<int>(hx);
    // Offsets 12 to 28 are checked; the right side uses centre + d - 1 because each segment in
    // column c runs to c + 1.
    for (int d = 12; d < 32; d += 4) {
        const int lo = curveRow(centre - d);
        const int hi = curveRow(centre + d - 1);
        EXPECT_NEAR(lo, hi, 1) << d;
        EXPECT_LT(lo, rowOfDb(0.0) - 1) << d;
    }
}

// A 98 x 71 thumbnail of the main EQ bands with page value 7, placed at the large graph's
// position.
TEST_F(EQGraphTest, ThumbnailGridEveryOtherLine) {
    const int h = 71, w = 98;
    EQGraph* graph = addGraph(3, 2, kGUIEQGraph, 7, kLeft, kTop, w, h);
    rig.drawView(*graph);
    // The thumbnail's own log scale: 98 columns for the factor of 1102.5; 100 Hz, for example,
    // lands at ln(5) x 98 / 7.005, about column 22.
    const auto column = [&](double f) { return static_cast<int>(std::log(f / 20) * w / std::log(1102.5)); };
    const auto shade = [&](int x) { return kittest::pixel(rig.picture, kLeft + x, kTop + 10); };
    const Rgb background{0x17, 0x19, 0x1d};
    // Row 10 is near the top, where only the vertical grid lines pass.
    for (const double f : {30.0, 50.0, 100.0, 300.0, 1000.0, 3000.0, 10000.0})
        EXPECT_NE(background, shade(column(f))) << f;
    // These frequencies get no line on the thumbnail; the next column over is also checked so a
    // line that rounds one pixel late is caught.
    for (const double f : {40.0, 200.0, 2000.0, 20000.0}) {
        EXPECT_EQ(background, shade(column(f))) << f;
        EXPECT_EQ(background, shade(column(f) + 1)) << f;
    }
    // +12, 0 and -12 dB: rows 70 x i / 4.
    const auto row = [&](int y) { return kittest::pixel(rig.picture, kLeft + 60, kTop + y); };
    EXPECT_NE(background, row(17));
    EXPECT_NE(background, row(52));
    // Row 26 lies between the +12 dB line at row 17 and the 0 dB line at 35, where there is no
    // line.
    EXPECT_EQ(background, row(26));
    EXPECT_EQ(24.0f, graph->getRange());
}

// Dragging the bell's handle 30 pixels right and 20 up.
TEST_F(EQGraphTest, DraggingTheBellSetsFrequencyAndGain) {
    rig.plug->setReal("kSCEQActive", 1);
    rig.plug->setReal("kSCEQFreq", 1000);
    EQGraph* graph = addGraph(0, 3, kGUISCEQGraph, 0);
    rig.drawView(*graph);
    const CPoint from = handleAt(*graph, 2);
    drag(from, CPoint(from.x + 30, from.y - 20), kLButton);
    // The expected frequency is the logarithmic column frequency of the release column.
    const double f = 20.0 * std::exp(std::log(1102.5) * (from.x + 30 - kLeft) / kWidth);
    EXPECT_NEAR(f, rig.plug->getParameterReal(kSCEQFreq), f * 2e-3);
    // 20 rows up on the 48 dB scale is 20 / 155 x 48, about 6.19 dB, measured from the default
    // gain.
    EXPECT_NEAR(20.0 / kHeight * 48.0, rig.plug->getParameterReal(kSCEQGain), 1e-3);
    // One drag opens one gesture on each of the two parameters and closes them in the same order.
    EXPECT_EQ((std::vector<std::string>{"begin 27", "begin 26"}), rig.editor.entries("begin"));
    EXPECT_EQ((std::vector<std::string>{"end 27", "end 26"}), rig.editor.entries("end"));
    EXPECT_EQ(kGUISCEQGraph, graph->getTag());
    EXPECT_FALSE(graph->isDragging());
    // The handle follows the band.
    rig.drawView(*graph);
    float hx, hy;
    graph->handlePosition(2, hx, hy);
    EXPECT_NEAR(from.x + 30 - kLeft, hx, 1.0);
    EXPECT_NEAR(rowOfDb(20.0 / kHeight * 48.0), hy, 0.5);
}

// In shelf mode (type 1) the low band's vertical drag sets its gain; in high-pass mode (type 0)
// the same vertical drag sets the slope instead.
TEST_F(EQGraphTest, ShelfModeDragsGainAndHighPassModeDragsSlope) {
    rig.plug->setReal("kSCEQActive", 1);
    rig.plug->setReal("kSCEQHPF", 1);
    rig.plug->setReal("kSCEQHPFFreq", 200);
    rig.plug->setReal("kSCEQHPFType", 1);
    EQGraph* graph = addGraph(0, 3, kGUISCEQGraph, 0);
    rig.drawView(*graph);
    CPoint from = handleAt(*graph, 0);
    drag(from, CPoint(from.x + 10, from.y - 31), kLButton);
    // 31 rows up is 31 / 155 x 48, exactly 9.6 dB.
    EXPECT_NEAR(31.0 / kHeight * 48.0, rig.plug->getParameterReal(kSCEQHPFGain), 1e-3);
    EXPECT_GT(rig.plug->getParameterReal(kSCEQHPFFreq), 200.0f);

    // Settling and clearing the log keep these parameter changes out of the gesture entries
    // checked next.
    rig.plug->setReal("kSCEQHPFType", 0);
    rig.plug->setReal("kSCEQHPFSlope", 6);
    rig.settle();
    rig.editor.log.clear();
    rig.drawView(*graph);
    from = handleAt(*graph, 0);
    const float slope = rig.plug->getParameter(kSCEQHPFSlope);
    drag(from, CPoint(from.x, from.y + 40), kLButton); // downwards raises the slope
    // The slope moves on its normalised 0..1 scale: 40 rows give 40 / 155, about 0.258.
    EXPECT_NEAR(slope + 40.0f / kHeight, rig.plug->getParameter(kSCEQHPFSlope), 1e-5);
    EXPECT_EQ((std::vector<std::string>{"begin 22", "begin 23"}), rig.editor.entries("begin"));
}

// A right-button drag on the bell changes only its Q, and so does a wheel turn over the handle.
TEST_F(EQGraphTest, QDragsAndTheWheelSendOneGestureForQ) {
    rig.plug->setReal("kSCEQActive", 1);
    rig.plug->setReal("kSCEQQ", 1);
    EQGraph* graph = addGraph(0, 3, kGUISCEQGraph, 0);
    rig.drawView(*graph);
    const CPoint from = handleAt(*graph, 2);
    const float q0 = rig.plug->getParameter(kSCEQQ);
    drag(from, CPoint(from.x + 20, from.y - 10), kRButton);
    // Right and up both raise Q.
    EXPECT_NEAR(q0 + 20 * 1.5f / kWidth + 10 * 1.5f / kHeight, rig.plug->getParameter(kSCEQQ), 1e-5);
    EXPECT_EQ((std::vector<std::string>{"begin 28"}), rig.editor.entries("begin"));
    EXPECT_EQ((std::vector<std::string>{"end 28"}), rig.editor.entries("end"));

    rig.editor.log.clear();
    const float q1 = rig.plug->getParameter(kSCEQQ);
    graph->setWheelInc(0.1f);
    // A wheel distance of 2.0 with a step of 0.1 lowers the normalised Q by 2 x 0.1 x 1.5 / 155,
    // about 0.0019; positive wheel distance lowers Q.
    EXPECT_TRUE(graph->onWheel(from, 2.0f, 0));
    // The wheel turn is one gesture of its own, with a begin and an end on Q only.
    EXPECT_NEAR(q1 - 2.0f * 0.1f * 1.5f / kHeight, rig.plug->getParameter(kSCEQQ), 1e-5);
    EXPECT_EQ((std::vector<std::string>{"begin 28"}), rig.editor.entries("begin"));
    EXPECT_EQ((std::vector<std::string>{"end 28"}), rig.editor.entries("end"));
}

// The left drag starts on the bell's handle; f1 is the frequency at the press, which later moves
// must leave untouched.
TEST_F(EQGraphTest, ShiftDuringABellDragEditsQThenOnlyGain) {
    rig.plug->setReal("kSCEQActive", 1);
    EQGraph* graph = addGraph(0, 3, kGUISCEQGraph, 0);
    rig.drawView(*graph);
    const CPoint from = handleAt(*graph, 2);
    const float q0 = rig.plug->getParameter(kSCEQQ);
    rig.frame.platformMouseDown(from, kLButton);
    const float f1 = rig.plug->getParameter(kSCEQFreq);
    // Pressing Shift switches to the Q (the switching move itself changes nothing).
    rig.frame.platformMouseMoved(CPoint(from.x + 10, from.y), kLButton | kShift);
    rig.frame.platformMouseMoved(CPoint(from.x + 20, from.y - 5), kLButton | kShift);
    // Only the move from (+10, 0) to (+20, -5) counts: 10 pixels right and 5 up.
    EXPECT_NEAR(q0 + 10 * 1.5f / kWidth + 5 * 1.5f / kHeight, rig.plug->getParameter(kSCEQQ), 1e-5);
    const float q1 = rig.plug->getParameter(kSCEQQ);
    // Released: the gain follows the pointer again, the frequency no longer.
    rig.frame.platformMouseMoved(CPoint(from.x + 30, from.y - 5), kLButton);
    rig.frame.platformMouseMoved(CPoint(from.x + 40, from.y - 15), kLButton);
    rig.frame.platformMouseUp(CPoint(from.x + 40, from.y - 15), kLButton);
    EXPECT_EQ(q1, rig.plug->getParameter(kSCEQQ));
    EXPECT_EQ(f1, rig.plug->getParameter(kSCEQFreq));
    // The gain changes only from the last move, 10 rows up: 10 / 155 x 48, about 3.1 dB.
    EXPECT_NEAR(10.0 / kHeight * 48.0, rig.plug->getParameterReal(kSCEQGain), 1e-3);
    EXPECT_EQ(rig.editor.entries("begin").size(), rig.editor.entries("end").size());
}

// Bands 3, 4 and 5 are shown; handle 3 is the high-pass at 500 Hz.
TEST_F(EQGraphTest, HandlesWithoutAParameterSendNothing) {
    rig.plug->setReal("kHPFEnable", 1);
    rig.plug->setReal("kHPFFreq", 500);
    EQGraph* graph = addGraph(3, 3, kGUIEQGraph, 0);
    rig.drawView(*graph);
    const float before = rig.plug->getParameter(kHPFFreq);
    const CPoint hpf = handleAt(*graph, 3);
    // Neither a right-button drag nor an Alt left drag on this handle may change its frequency or
    // open a gesture.
    drag(hpf, CPoint(hpf.x + 20, hpf.y + 20), kRButton);
    drag(hpf, CPoint(hpf.x + 20, hpf.y + 20), kLButton | kAlt);
    EXPECT_EQ(before, rig.plug->getParameter(kHPFFreq));
    // The log may hold other entries, but none of them may be a begin.
    EXPECT_TRUE(rig.editor.log.empty() || rig.editor.entries("begin").empty());

    // The dry low-pass has no switch: a Control-click toggles nothing.
    rig.plug->setReal("kDryLPFFreq", 5000);
    // The new frequency is settled and the graph redrawn, so handle 5 is found where it now is.
    rig.settle();
    rig.drawView(*graph);
    rig.editor.log.clear();
    rig.frame.platformMouseDown(handleAt(*graph, 5), kLButton | kControl);
    EXPECT_TRUE(rig.editor.entries("begin").empty());
    EXPECT_FALSE(sentToParameterZero());
}

// Band 0 is switched on as a filter at 100 Hz, so Control-clicks on its handle can switch it.
TEST_F(EQGraphTest, ClicksSwitchTypeAndReset) {
    rig.plug->setReal("kSCEQActive", 1);
    rig.plug->setReal("kSCEQHPF", 1);
    rig.plug->setReal("kSCEQHPFFreq", 100);
    EQGraph* graph = addGraph(0, 3, kGUISCEQGraph, 0);
    rig.drawView(*graph);
    CPoint low = handleAt(*graph, 0);
    // Control-click flips the switch each time: off, then on again.
    rig.frame.platformMouseDown(low, kLButton | kControl);
    EXPECT_EQ(0.0f, rig.plug->getParameterReal(kSCEQHPF));
    rig.frame.platformMouseDown(low, kLButton | kControl);
    EXPECT_EQ(1.0f, rig.plug->getParameterReal(kSCEQHPF));
    // Control with Shift sets the filter's type to 1, and a Shift double click sets it back to 0.
    rig.frame.platformMouseDown(low, kLButton | kControl | kShift);
    EXPECT_EQ(1.0f, rig.plug->getParameterReal(kSCEQHPFType));
    rig.frame.platformMouseDown(low, kLButton | kDoubleClick | kShift);
    EXPECT_EQ(0.0f, rig.plug->getParameterReal(kSCEQHPFType));

    rig.plug->setReal("kSCEQFreq", 3000);
    rig.plug->setReal("kSCEQGain", 6);
    rig.plug->setReal("kSCEQQ", 4);
    rig.settle();
    rig.drawView(*graph);
    // Control with Alt on the bell's handle puts its frequency, gain and Q back to their defaults
    // as paired gestures.
    rig.frame.platformMouseDown(handleAt(*graph, 2), kLButton | kControl | kAlt);
    for (const int p : {kSCEQFreq, kSCEQGain, kSCEQQ})
        EXPECT_EQ(rig.plug->getDefaultValue(p), rig.plug->getParameter(p)) << p;
    EXPECT_EQ(rig.editor.entries("begin").size(), rig.editor.entries("end").size());
    EXPECT_FALSE(sentToParameterZero());
    EXPECT_EQ(kGUISCEQGraph, graph->getTag());
}

// A thumbnail with page value 7 at (500, 100) and a large graph with page value 0; both must be
// drawn before the clicks hit them.
TEST_F(EQGraphTest, DoubleClickOnEmptySpaceChangesPage) {
    EQGraph* thumb = addGraph(3, 2, kGUIEQGraph, 7, 500, 100, 98, 71);
    EQGraph* large = addGraph(3, 2, kGUIEQGraph, 0);
    rig.drawView(*thumb);
    rig.drawView(*large);
    rig.frame.platformMouseDown(CPoint(500 + 50, 100 + 5), kLButton | kDoubleClick);
    rig.frame.platformMouseDown(CPoint(kLeft + 150, kTop + 5), kLButton | kDoubleClick);
    // Each double click on empty space logs a change carrying that graph's page value, in click
    // order.
    EXPECT_EQ((std::vector<std::string>{"changed 509 7", "changed 509 0"}), rig.editor.log);
    EXPECT_EQ(kGUIEQGraph, thumb->getTag());
}

TEST_F(EQGraphTest, RedrawsForEveryBandParameter) {
    EQGraph* graph = addGraph(3, 2, kGUIEQGraph, 0);
    // Parameter 0 is in the list, so a change to it must also mark the graph for redrawing; every
    // other tag not in the list must leave it clean.
    const std::vector<int> listed = {0,
                                     kLPFEnable,
                                     kLPFFreq,
                                     kLPFSlope,
                                     kHPFEnable,
                                     kHPFFreq,
                                     kHPFSlope,
                                     kDryLPFFreq,
                                     kDryLPFSlope,
                                     kSCEQActive,
                                     kSCEQHPF,
                                     kSCEQHPFFreq,
                                     kSCEQHPFSlope,
                                     kSCEQHPFType,
                                     kSCEQHPFGain,
                                     kSCEQGain,
                                     kSCEQFreq,
                                     kSCEQQ,
                                     kSCEQLPF,
                                     kSCEQLPFFreq,
                                     kSCEQLPFSlope,
                                     kSCEQLPFType,
                                     kSCEQLPFGain};
    // Every parameter of the effect is tried, so a band parameter left off the list, or an
    // unrelated one that redraws, fails.
    for (int tag = 0; tag < kNumParams; ++tag) {
        graph->setDirty(false);
        graph->parameterChanged(tag);
        EXPECT_EQ(std::find(listed.begin(), listed.end(), tag) != listed.end(), graph->isDirty()) << tag;
    }
}

// The side-chain bands with both filters on, for rates from 22.05 kHz to 384 kHz.
TEST_F(EQGraphTest, CurvesStayOnTheViewAtEveryRate) {
    EQGraph* graph = addGraph(0, 3, kGUISCEQGraph, 0);
    rig.plug->setReal("kSCEQActive", 1);
    rig.plug->setReal("kSCEQHPF", 1);
    rig.plug->setReal("kSCEQLPF", 1);
    for (const float rate : {22050.0f, 44100.0f, 96000.0f, 192000.0f, 384000.0f}) {
        // resume() makes the effect take the new rate before drawing.
        rig.plug->setSampleRate(rate);
        rig.plug->resume();
        // Every band parameter goes to the bottom of its range and then to the top.
        for (const float extreme : {0.0f, 1.0f}) {
            for (const int p : {kSCEQHPFFreq, kSCEQHPFSlope, kSCEQGain, kSCEQFreq, kSCEQQ, kSCEQLPFFreq, kSCEQLPFSlope})
                rig.plug->setParameter(p, extreme);
            rig.settle();
            rig.clearPicture();
            rig.drawView(*graph);
            // The graph's right edge follows the rate: half the sample rate.
            EXPECT_DOUBLE_EQ(rate / 2, graph->getMaximumFrequency());
            // Wherever the sum of the bands lies on the grid, the white curve shows it.
            for (int c = 12; c < kWidth - 12; c += 7) {
                // The expected curve is the sum of the three bands' dB values, each taken at the
                // centre of column c.
                double sum = 0;
                for (int b = 0; b < 3; ++b)
                    sum += graph->magnitudeDb(
                        rig.plug->getEQ(b)->getMagnitude(static_cast<float>(graph->columnFrequency(c + 0.5)), false));
                ASSERT_TRUE(std::isfinite(sum));
                // Sums of 20 dB or more are near or past the 24 dB edges, so only columns well
                // inside the view are checked for a bright curve.
                if (std::fabs(sum) < 20.0) {
                    EXPECT_GE(brightness(at(c, curveRow(c))), 500) << rate << " " << c;
                }
            }
        }
    }
}

// A graph built with no editor and no effect still gives its scale maths.
TEST(EQGraphMaths, MagnitudesThatAreNotNumbersLieAtTheFloor) {
    EQGraph graph(CRect(0, 0, 318, 155), nullptr, kGUIEQGraph, nullptr, nullptr, 0, 3, kGUIPageChange, 0);
    // Any magnitude that is NaN, infinite, zero or negative gives the -24 dB floor.
    EXPECT_EQ(-24.0, graph.magnitudeDb(std::nan("")));
    EXPECT_EQ(-24.0, graph.magnitudeDb(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(-24.0, graph.magnitudeDb(0.0));
    EXPECT_EQ(-24.0, graph.magnitudeDb(-1.0));
    // Magnitudes are linear amplitude: 2.0 gives 20 x log10(2), about 6.0206 dB.
    EXPECT_NEAR(6.0206, graph.magnitudeDb(2.0), 1e-4);
    EXPECT_DOUBLE_EQ(0.0, graph.frequencyToX(20.0));
    EXPECT_NEAR(318.0, graph.frequencyToX(22050.0), 1e-9);
    EXPECT_NEAR(1000.0, graph.columnFrequency(graph.frequencyToX(1000.0)), 1e-9);
    // At the 48 dB range of a 155-row view, 0 dB is the middle, row 77.5, and +24 dB is the top
    // row.
    EXPECT_DOUBLE_EQ(77.5, graph.dbToY(0.0));
    EXPECT_DOUBLE_EQ(0.0, graph.dbToY(24.0));
}

// A handle drawn at (10, 10) with radius 6 is a disc with a dark edge ring; the one at (30, 30),
// with the last argument 0, is a filled square.
TEST(EQGraphHandle, DiscWithARingAndSquareWithout) {
    CDIB dib(40, 40);
    drawHandle(dib, 10, 10, 6, 200, 100, 50, 1.0f, 1.0f);
    drawHandle(dib, 30, 30, 6, 200, 100, 50, 1.0f, 0.0f);
    const auto px = [&](int x, int y) { return kittest::pixel(dib, x, y); };
    EXPECT_EQ((Rgb{200, 100, 50}), px(10, 10));
    // Six pixels from the centre, on the disc's edge, the ring is dark.
    EXPECT_LT(brightness(px(16, 10)), 60); // the ring on the edge of the disc
    EXPECT_LT(brightness(px(10, 16)), 60);
    EXPECT_EQ((Rgb{0, 0, 0}), px(3, 3));        // outside the disc
    // (25, 25) is five pixels from the square's centre on both axes, a corner that a disc would
    // leave empty.
    EXPECT_EQ((Rgb{200, 100, 50}), px(25, 25)); // the square's corner is filled
    EXPECT_EQ((Rgb{200, 100, 50}), px(35, 34));
}

} // namespace
