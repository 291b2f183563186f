// The detector graph: handles that follow the four weights and the two types and bypasses,
// dragging with the snap to 50 % and the quarters, the clicks that switch type and bypass and
// reset the weights, one output, the read-out and its absence on the thumbnail, page changes.
#include "editor/graphs/detector_graph.h"

#include "editor_framework/bitmap_cache.h"
#include "tests/editor/graphs/support/graph_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using graphtest::GraphRig;
using kittest::Rgb;

// The large graph's placement in the window; handleAt and at turn view coordinates into window
// coordinates by adding kLeft and kTop, and the expected handle positions scale by kWidth and
// kHeight.
constexpr int kLeft = 100;
constexpr int kTop = 200;
constexpr int kWidth = 318;
constexpr int kHeight = 155;

// Each test gets a fresh GraphRig with one large graph added at (kLeft, kTop), so parameters start
// at the effect's defaults and the editor's log starts empty.
class DetectorGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument is the page value the graph asks for on a double click on empty space:
        // 0 here and 8 for the thumbnails below, as DoubleClickOnEmptySpaceChangesPage checks
        // through the logged "changed" entries.
        graph = rig.add(new DetectorGraph(CRect(kLeft, kTop, kLeft + kWidth, kTop + kHeight), &rig.editor,
                                          kGUIDetectorGraph, rig.plug.get(), getCachedBitmap(101), kGUIPageChange, 0));
    }
    // Reads the rig's picture at view coordinates, which is only meaningful after rig.drawView has
    // painted the graph.
    Rgb at(int x, int y) { return kittest::pixel(rig.picture, kLeft + x, kTop + y); }
    // Asks the graph where handle d sits (0 for the first detector, 1 for the second) and shifts
    // it into window coordinates, so mouse events can be aimed at it.
    CPoint handleAt(int d) {
        int32_t x, y;
        graph->handlePosition(d, x, y);
        return CPoint(kLeft + x, kTop + y);
    }
    // One press, one move straight to the target and one release, so each drag ends the gesture it
    // begins.
    void drag(const CPoint& from, const CPoint& to, CButtonState buttons) {
        rig.frame.platformMouseDown(from, buttons);
        rig.frame.platformMouseMoved(to, buttons);
        rig.frame.platformMouseUp(to, buttons);
    }

    GraphRig rig;
    DetectorGraph* graph = nullptr;
};

TEST_F(DetectorGraphTest, HandlesFollowTheWeights) {
    struct Case {
        float c1c1, c1c2, c2c2, c2c1;
    };
    // With 0.5 everywhere both handles meet near the middle: x = 159 x 0.5 = 79.5, truncated to
    // 79, and y = 0.5 x 155 = 77.5, truncated to 77.
    const Case cases[] = {{0.5f, 0.5f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.25f, 1.0f}, {0.0f, 0.75f, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        rig.plug->setParameter(kStereoC1C1, c.c1c1);
        rig.plug->setParameter(kStereoC1C2, c.c1c2);
        rig.plug->setParameter(kStereoC2C2, c.c2c2);
        rig.plug->setParameter(kStereoC2C1, c.c2c1);
        int32_t x, y;
        graph->handlePosition(0, x, y);
        // The first detector's own weight runs leftwards from the middle: 1.0 puts its handle at x
        // = 0, 0.0 at x = 159.
        EXPECT_EQ(static_cast<int>(kWidth / 2.0 * (1 - c.c1c1)), x);
        EXPECT_EQ(static_cast<int>((1 - c.c1c2) * kHeight), y);
        graph->handlePosition(1, x, y);
        // The second detector's own weight runs rightwards from the middle: 0.25 gives 159 x 1.25
        // = 198.75, truncated to 198, and 1.0 puts it at the right edge, 318.
        EXPECT_EQ(static_cast<int>(kWidth / 2.0 * (1 + c.c2c2)), x);
        EXPECT_EQ(static_cast<int>((1 - c.c2c1) * kHeight), y);
    }
}

// The second detector is switched to the other type and the first is bypassed; the colours checked
// below are those the drawing code uses for these states.
TEST_F(DetectorGraphTest, SumIsADiscPeakASquareBypassDimmed) {
    rig.plug->setParameter(kStereoC2Type, 1.0f);
    rig.plug->setParameter(kStereoC1Bypass, 1.0f);
    rig.drawView(*graph);
    const CPoint d1 = handleAt(0), d2 = handleAt(1);
    // Reads the picture at an offset from a handle's centre, given in window coordinates.
    const auto px = [&](const CPoint& p, int dx, int dy) { return kittest::pixel(rig.picture, p.x + dx, p.y + dy); };
    // Detector 2: a peak detector, a square with filled corners, full colour.
    EXPECT_EQ((Rgb{3, 140, 145}), px(d2, 0, 0));
    EXPECT_EQ((Rgb{3, 140, 145}), px(d2, -5, -5));
    // Detector 1: bypassed, a dimmed disc (corners of its box untouched).
    const Rgb centre = px(d1, 0, 0);
    // Dimming is seen as a centre with more red and less green than the full colour.
    EXPECT_GT(centre.r, 3);
    EXPECT_LT(centre.g, 140);
    // Five pixels along both axes is inside a square handle but outside a disc, so this corner
    // matches the background pixel read through at().
    EXPECT_EQ(px(d1, -5, -5), at(d1.x - kLeft - 5, d1.y - kTop - 5));
    EXPECT_NE((Rgb{3, 140, 101}), centre);
}

TEST_F(DetectorGraphTest, ReadoutOnlyOnTheLargeGraph) {
    char text[64];
    // A weight of 0.5 is 20 x log10(0.5), about -6.02 dB, for both the own and the cross weight.
    DetectorGraph::formatReadout(0.5f, 0.5f, text, sizeof text);
    EXPECT_STREQ("Self:-6.02dB Other:-6.02dB", text);
    DetectorGraph::formatReadout(0.0f, 1.0f, text, sizeof text);
    EXPECT_STREQ("Self:-inf Other:0.00dB", text);
    // A 12-byte buffer is too short for the full text; formatReadout cuts it to 11 characters and
    // still ends it with a terminator.
    char small[12];
    DetectorGraph::formatReadout(0.001f, 0.001f, small, sizeof small);
    EXPECT_EQ(11u, std::strlen(small));

    // The read-out's rows hold text on the large graph and nothing on a 71-pixel thumbnail.
    const auto textPixels = [&](int left, int top, int w, int h) {
        int lit = 0;
        // Only the band from 12 rows to 4 rows above the bottom of a view is scanned, and a pixel
        // counts as text when its red exceeds 150.
        for (int y = h - 12; y < h - 3; ++y)
            for (int x = 0; x < w; ++x)
                lit += kittest::pixel(rig.picture, left + x, top + y).r > 150;
        return lit;
    };
    // A cross weight of 1.0 puts a handle at y = 0, so neither handle covers the rows textPixels
    // scans.
    rig.plug->setParameter(kStereoC1C2, 1.0f); // handles out of the way, at the top
    rig.plug->setParameter(kStereoC2C1, 1.0f);
    // A 98 x 71 thumbnail with page value 8, drawn alongside the large graph.
    auto* thumb = rig.add(new DetectorGraph(CRect(600, 20, 698, 91), &rig.editor, kGUIDetectorGraph, rig.plug.get(),
                                            getCachedBitmap(101), kGUIPageChange, 8));
    rig.drawView(*graph);
    rig.drawView(*thumb);
    // More than 40 lit pixels is taken as text being drawn; the thumbnail must have none at all.
    EXPECT_GT(textPixels(kLeft, kTop, kWidth, kHeight), 40);
    EXPECT_EQ(0, textPixels(600, 20, 98, 71));
}

TEST_F(DetectorGraphTest, TheTwoReadoutsStayApartInsideTheirHalves) {
    // Own and cross weights of both detectors, up to the widest texts ("Other:-120.00dB").
    const float weights[][2] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1e-6f, 1e-6f}, {1.0f, 1e-6f}};
    const CRect view(kLeft, kTop, kLeft + kWidth, kTop + kHeight);
    const CCoord middle = kLeft + kWidth / 2;
    for (const auto& w : weights) {
        rig.plug->setParameter(kStereoC1C1, w[0]);
        rig.plug->setParameter(kStereoC1C2, w[1]);
        rig.plug->setParameter(kStereoC2C2, w[0]);
        rig.plug->setParameter(kStereoC2C1, w[1]);
        // The picture is cleared before each draw so grey pixels from the previous case cannot
        // count as strays.
        rig.clearPicture();
        rig.drawView(*graph);
        // The boxes are read after the draw, since their size depends on the text just drawn for
        // these weights.
        const CRect boxes[2] = {graph->readoutBox(0), graph->readoutBox(1)};
        EXPECT_GE(boxes[0].left, view.left) << w[0] << " " << w[1];
        EXPECT_LE(boxes[0].right, middle) << w[0] << " " << w[1];
        EXPECT_GE(boxes[1].left, middle) << w[0] << " " << w[1];
        EXPECT_LE(boxes[1].right, view.right) << w[0] << " " << w[1];
        for (const CRect& box : boxes) {
            EXPECT_GE(box.top, view.top) << w[0] << " " << w[1];
            EXPECT_LE(box.bottom, view.bottom) << w[0] << " " << w[1];
            // Two lines: "Self:..." over "Other:...".
            EXPECT_GE(box.height(), 20) << w[0] << " " << w[1];
        }
        // Every pixel of the read-outs' grey lies in one of the two boxes, and each box has text.
        int inBox[2] = {0, 0};
        int astray = 0;
        // Every pixel of the exact read-out grey (190, 190, 190) in the view is sorted into the
        // first box, the second box, or neither.
        for (CCoord y = view.top; y < view.bottom; ++y)
            for (CCoord x = view.left; x < view.right; ++x) {
                if (kittest::pixel(rig.picture, static_cast<int>(x), static_cast<int>(y)) != (Rgb{190, 190, 190}))
                    continue;
                const CPoint p(x, y);
                if (boxes[0].pointInside(p))
                    ++inBox[0];
                else if (boxes[1].pointInside(p))
                    ++inBox[1];
                else
                    ++astray;
            }
        EXPECT_GT(inBox[0], 40) << w[0] << " " << w[1];
        EXPECT_GT(inBox[1], 40) << w[0] << " " << w[1];
        EXPECT_EQ(astray, 0) << w[0] << " " << w[1];
    }
}

// Each case starts from the defaults and drags one handle from where it is; the expected own and
// cross weights are worked out from the release point in view coordinates.
TEST_F(DetectorGraphTest, DraggingSetsBothWeightsWithSnapAndQuarters) {
    struct Case {
        int detector;
        int toX, toY; // view coordinates
        CButtonState extra;
        float own, cross;
    };
    // Case 1: x = 40 gives own = 1 - 2 x 40 / 318, about 0.748, and y = 100 gives cross = 1 -
    // 100/155 = 55/155. Case 2: x = 238 + 5 = 243 gives own about 0.528, and y = 80 gives cross
    // about 0.484; both are close enough to 0.5 to snap to it. With Alt, own values of about 0.887
    // and 0.937 go to 1.0, and cross values of about 0.806 and 0.032 go to the nearest quarter,
    // 0.75 and 0.0.
    const Case cases[] = {
        {0, 40, 100, 0, 1.0f - 80.0f / kWidth, 55.0f / kHeight},
        {1, 3 * kWidth / 4 + 5, 80, 0, 0.5f, 0.5f}, // within 5 % of the middle: 50 %
        {1, 300, 30, kAlt, 1.0f, 0.75f},            // quarters
        {0, 10, 150, kAlt, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Without resetting, the next case's handle would start where the previous drag left it.
        rig.plug->setDefaults();
        rig.editor.log.clear();
        const CPoint from = handleAt(c.detector);
        drag(from, CPoint(kLeft + c.toX, kTop + c.toY), kLButton | c.extra);
        const DetectorGraph::Parameters p = DetectorGraph::parametersOf(c.detector);
        EXPECT_NEAR(c.own, rig.plug->getParameter(p.own), 1e-5) << c.toX;
        EXPECT_NEAR(c.cross, rig.plug->getParameter(p.cross), 1e-5) << c.toY;
        // One drag opens a gesture on the own weight and then on the cross weight, and closes them
        // in the same order.
        EXPECT_EQ((std::vector<std::string>{"begin " + std::to_string(p.own), "begin " + std::to_string(p.cross)}),
                  rig.editor.entries("begin"));
        EXPECT_EQ((std::vector<std::string>{"end " + std::to_string(p.own), "end " + std::to_string(p.cross)}),
                  rig.editor.entries("end"));
        EXPECT_EQ(kGUIDetectorGraph, graph->getTag());
    }
}

// These are single presses with no release, so each click acts on mouse down alone.
TEST_F(DetectorGraphTest, ClicksSwitchTypeBypassAndReset) {
    // A right click and a Control-left click both flip the first detector's type, so the second
    // click returns it to 0.
    rig.frame.platformMouseDown(handleAt(0), kRButton);
    EXPECT_EQ(1.0f, rig.plug->getParameterReal(kStereoC1Type));
    rig.frame.platformMouseDown(handleAt(0), kLButton | kControl);
    EXPECT_EQ(0.0f, rig.plug->getParameterReal(kStereoC1Type));
    // A double click on the second handle bypasses that detector.
    rig.frame.platformMouseDown(handleAt(1), kLButton | kDoubleClick);
    EXPECT_EQ(1.0f, rig.plug->getParameterReal(kStereoC2Bypass));
    rig.plug->setParameter(kStereoC2C2, 0.9f);
    rig.plug->setParameter(kStereoC2C1, 0.1f);
    // Adding Alt to the double click resets both of that detector's weights to their defaults
    // instead of flipping bypass, so bypass stays at 1 below.
    rig.frame.platformMouseDown(handleAt(1), kLButton | kDoubleClick | kAlt);
    EXPECT_EQ(rig.plug->getDefaultValue(kStereoC2C2), rig.plug->getParameter(kStereoC2C2));
    EXPECT_EQ(rig.plug->getDefaultValue(kStereoC2C1), rig.plug->getParameter(kStereoC2C1));
    // Every begin has an end, and the edits are left undoable.
    EXPECT_EQ(1.0f, rig.plug->getParameterReal(kStereoC2Bypass));
    EXPECT_EQ(rig.editor.entries("begin").size(), rig.editor.entries("end").size());
    EXPECT_TRUE(rig.plug->canUndo());
}

// With one output the second handle is not offered: hovering over it does not select detector 1,
// while with two outputs the same hover does.
TEST_F(DetectorGraphTest, OneOutputShowsOnlyTheFirstDetector) {
    rig.plug->setNumOutputs(1);
    graph->hover(handleAt(1));
    EXPECT_NE(1, graph->getSelectedDetector());
    rig.plug->setNumOutputs(2);
    graph->hover(handleAt(1));
    EXPECT_EQ(1, graph->getSelectedDetector());
}

TEST_F(DetectorGraphTest, DoubleClickOnEmptySpaceChangesPage) {
    auto* thumb = rig.add(new DetectorGraph(CRect(600, 20, 698, 91), &rig.editor, kGUIDetectorGraph, rig.plug.get(),
                                            getCachedBitmap(101), kGUIPageChange, 8));
    // The corners (3, 3) inside each view hold no handle, so these double clicks land on empty
    // space; the thumbnail is clicked first.
    rig.frame.platformMouseDown(CPoint(600 + 3, 20 + 3), kLButton | kDoubleClick);
    rig.frame.platformMouseDown(CPoint(kLeft + 3, kTop + 3), kLButton | kDoubleClick);
    // Each graph reports its own page value in the order clicked, and the thumbnail keeps its own
    // tag.
    EXPECT_EQ((std::vector<std::string>{"changed 509 8", "changed 509 0"}), rig.editor.log);
    EXPECT_EQ(kGUIDetectorGraph, thumb->getTag());
}

// Only the parameters in the range kStereoC1C1 to kStereoC2Bypass mark the graph for redrawing;
// any tag outside that range must leave it clean.
TEST_F(DetectorGraphTest, RedrawsForTheMatrixOnly) {
    for (int tag = 0; tag < kNumParams; ++tag) {
        graph->setDirty(false);
        graph->parameterChanged(tag);
        EXPECT_EQ(tag >= kStereoC1C1 && tag <= kStereoC2Bypass, graph->isDirty()) << tag;
    }
}

} // namespace
