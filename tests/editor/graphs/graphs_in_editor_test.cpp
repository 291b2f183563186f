// The meter and the graphs inside the product editor: the layout builds them in their places, the
// editor feeds the meter on its refresh and tells the graphs of parameter changes, the zoom and
// the plot's options go both ways, and a drag on a graph reaches the effect and the host as one
// gesture.
#include "editor/graphs/detector_graph.h"
#include "editor/graphs/eq_graph.h"
#include "editor/graphs/response_graphs.h"
#include "editor/graphs/time_plot.h"
#include "editor/meter/n_vu.h"

#include "core/param_enum.h"
#include "platform/os/clock.h"
#include "tests/editor/support/editor_session.h"

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <vector>

namespace {

using edtest::EditorSession;

// The clock is a fake one in milliseconds, starting at 5000. refresh moves it 40 ms per tick, and
// the meter test jumps it 7000 ms past the peak hold. Being global, it is not reset between tests.
std::uint64_t gClockMs = 5000;
std::uint64_t testClock() { return gClockMs; }

class GraphsInEditor : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake clock is installed before the session opens, so the editor sees it from its
        // first tick. TearDown passes nullptr to give the clock back.
        tallowmere::os::setClockForTesting(&testClock);
        s.open();
    }
    void TearDown() override { tallowmere::os::setClockForTesting(nullptr); }

    template <class T>
    T* first(int32_t tag) {
        // A start index of -1 searches from the first control. The dynamic_cast gives null when no
        // control has the tag or when the control is not a T.
        const int32_t i = s.editor->findNextControl(tag, -1);
        return i >= 0 ? dynamic_cast<T*>(s.editor->getControl(i)) : nullptr;
    }
    int count(const char* type) {
        int n = 0;
        // isTypeOf returns a bool, which adds 0 or 1, so n counts the controls that answer true
        // for the type name.
        for (int32_t i = 0; i < s.editor->getControlCount(); ++i)
            n += s.editor->getControl(i)->isTypeOf(type);
        return n;
    }
    void refresh() {
        // 40 ms of fake time per refresh, so the meter's timing sees one editor tick.
        gClockMs += 40;
        s.idle();
    }

    EditorSession s;
};

TEST_F(GraphsInEditor, TheLayoutBuildsEveryGraphAndTheMeter) {
    EXPECT_NE(nullptr, first<TimePlot>(kGUITimePlot));
    EXPECT_NE(nullptr, first<nVU>(kGUIVU));
    EXPECT_NE(nullptr, first<DynamicResponse>(kGUIDynGraph));
    EXPECT_NE(nullptr, first<TimeResponse>(kGUITimeGraph));
    EXPECT_EQ(4, count("EQGraph"));
    EXPECT_EQ(2, count("DetectorGraph"));
    const nVU* vu = first<nVU>(kGUIVU);
    EXPECT_EQ(211 - 24, vu->getBarHeight());
    // Every graph hears of parameter changes.
    EXPECT_EQ(9u, s.editor->getGraphViews().size());
}

TEST_F(GraphsInEditor, EveryEqualiserAndDetectorGraphSitsInAFramedWellClearOfItsNeighbours) {
    // The well's 1-pixel edge and its fill, as the overview's thumbnails have them.
    const kittest::Rgb edge{0x2C, 0x30, 0x37};
    const kittest::Rgb fill{0x10, 0x12, 0x15};
    // The saved GUI state selects page 1, and the session is reopened so the layout is built from
    // it. The loop then walks pages 0 to 12 through kGUIPageChange.
    cJSON* full = cJSON_Parse(R"({"settings": {"currentPage": 1}})");
    s.editor->readGuiState(full, true);
    cJSON_Delete(full);
    s.open();
    int checked = 0;
    for (int page = 0; page <= 12; ++page) {
        s.editor->setParameter(kGUIPageChange, static_cast<float>(page));
        // The full invalidation followed by idle redraws the frame, so the shown bitmap matches
        // the page just selected.
        s.frame().invalid();
        s.idle();
        const CBitmap& shown = s.window().getShown();
        for (int32_t i = 0; i < s.editor->getControlCount(); ++i) {
            CControl* graph = s.editor->getControl(i);
            if (!graph->isTypeOf("EQGraph") && !graph->isTypeOf("DetectorGraph"))
                continue;
            auto* parent = dynamic_cast<CViewContainer*>(graph->getParentView());
            ASSERT_NE(parent, nullptr);
            // Graphs whose container is hidden on this page are skipped, and only visible ones add
            // to checked.
            if (!parent->isVisible())
                continue;
            ++checked;
            const CRect own = graph->getViewSize();
            for (int32_t k = 0; k < parent->getNbViews(); ++k) {
                CView* other = parent->getView(k);
                // Overlap is checked only against sibling views in the same container.
                EXPECT_TRUE(other == graph || !other->getViewSize().intersects(own))
                    << "page " << page << ": a view overlaps the graph at " << own.left << "," << own.top;
            }
            const CRect r = graph->getFrameRect();
            // The edges are sampled at the middle of each side. The left and top edges lie one
            // pixel outside the frame rect. At the right and bottom, the pixel at r.right or
            // r.bottom is still fill and the edge is one further out. For a rect from 20 to 338:
            // left edge at 19, fill at 338, edge at 339.
            const CCoord midX = (r.left + r.right) / 2;
            const CCoord midY = (r.top + r.bottom) / 2;
            const auto at = [&](CCoord x, CCoord y) {
                return kittest::pixel(shown, static_cast<int>(x), static_cast<int>(y));
            };
            EXPECT_EQ(at(r.left - 1, midY), edge) << "page " << page << " left";
            EXPECT_EQ(at(midX, r.top - 1), edge) << "page " << page << " top";
            EXPECT_EQ(at(r.right, midY), fill) << "page " << page << " right";
            EXPECT_EQ(at(r.right + 1, midY), edge) << "page " << page << " right";
            EXPECT_EQ(at(midX, r.bottom), fill) << "page " << page << " bottom";
            EXPECT_EQ(at(midX, r.bottom + 1), edge) << "page " << page << " bottom";
        }
    }
    // checked counts visible graph instances over all 13 pages, so a graph shown on several pages
    // counts once per page.
    EXPECT_EQ(checked, 6);
}

TEST_F(GraphsInEditor, TheRefreshFeedsTheMeter) {
    std::vector<float> in(512, 0.5f), out0(512), out1(512);
    float* inputs[4] = {in.data(), in.data(), nullptr, nullptr};
    float* outputs[2] = {out0.data(), out1.data()};
    for (int i = 0; i < 40; ++i)
        s.plug->processReplacing(inputs, outputs, 512);
    refresh();
    const nVU* vu = first<nVU>(kGUIVU);
    ASSERT_NE(nullptr, vu);
    // The level above 0.1 shows the audio got through. A single refresh must then copy each
    // channel's output level exactly into the meter's peak.
    EXPECT_GT(s.plug->getOutputLevel(0), 0.1f);
    EXPECT_FLOAT_EQ(s.plug->getOutputLevel(0), vu->getPeak(0));
    EXPECT_FLOAT_EQ(s.plug->getOutputLevel(1), vu->getPeak(1));
}

TEST_F(GraphsInEditor, AfterTheAudioStopsTheMeterReadsMinusInf) {
    std::vector<float> in(512, 0.5f), silence(512, 0.0f), out0(512), out1(512);
    float* outputs[2] = {out0.data(), out1.data()};
    float* playing[4] = {in.data(), in.data(), nullptr, nullptr};
    for (int i = 0; i < 40; ++i)
        s.plug->processReplacing(playing, outputs, 512);
    // Ten seconds of silence: the smoothed level has long fallen below anything the meter shows.
    float* quiet[4] = {silence.data(), silence.data(), nullptr, nullptr};
    for (int i = 0; i < 1000; ++i)
        s.plug->processReplacing(quiet, outputs, 512);
    // The first refresh takes in the silent level, and the second one, after the jump, lets the
    // held peak expire.
    refresh();
    gClockMs += 7000; // past the peak hold
    refresh();
    const nVU* vu = first<nVU>(kGUIVU);
    ASSERT_NE(nullptr, vu);
    EXPECT_EQ(0.0f, vu->getPeak(0));
    EXPECT_EQ(0.0f, vu->getPeak(1));
    char text[32];
    // A peak of 0 must format as "-inf" whatever the scale offset is.
    nVU::formatReadout(vu->getPeak(0), vu->getScaleOffset(), text, sizeof text);
    EXPECT_STREQ("-inf", text);
}

TEST_F(GraphsInEditor, ZoomAndPlotOptionsReachTheirViews) {
    nVU* vu = first<nVU>(kGUIVU);
    ASSERT_NE(nullptr, vu);
    const CRect r = vu->getFrameRect();
    // A right click inside the meter toggles the zoom in both the editor and the meter, and a
    // second click turns it off. The tag stays kGUIVU throughout.
    s.window().click(r.left + 5, r.top + 50, kRButton);
    EXPECT_TRUE(s.editor->isVuZoomed());
    EXPECT_TRUE(vu->isZoomed());
    EXPECT_EQ(kGUIVU, vu->getTag());
    s.window().click(r.left + 5, r.top + 50, kRButton);
    EXPECT_FALSE(s.editor->isVuZoomed());
    EXPECT_FALSE(vu->isZoomed());

    // applyPreferences pushes the editor's graph options and meter mode down into the views, which
    // the next two checks compare.
    s.editor->applyPreferences();
    EXPECT_EQ(s.editor->getGraphOptions(), first<TimePlot>(kGUITimePlot)->getDisplayOptions());
    EXPECT_EQ(s.editor->getMeterMode(), vu->getMode());
}

TEST_F(GraphsInEditor, ParameterChangesRedrawTheGraphsThatShowThem) {
    auto* dynamic = first<DynamicResponse>(kGUIDynGraph);
    auto* timing = first<TimeResponse>(kGUITimeGraph);
    ASSERT_TRUE(dynamic && timing);
    // The refresh clears the dirty flags first, so only the automated knee change can set them.
    // The knee belongs to the dynamic graph, not to the timing graph.
    refresh();
    EXPECT_FALSE(dynamic->isDirty());
    s.plug->setParameterAutomated(kDynKnee, 0.5f);
    EXPECT_TRUE(dynamic->isDirty());
    EXPECT_FALSE(timing->isDirty());
}

TEST_F(GraphsInEditor, DraggingTheThresholdIsOneGestureForTheHost) {
    auto* plot = first<TimePlot>(kGUITimePlot);
    ASSERT_NE(nullptr, plot);
    refresh();
    // The host log is cleared so that only the drag's calls are counted.
    s.host.clear();
    const float before = s.plug->getParameter(kDynThresh);
    const CRect r = plot->getFrameRect();
    const CCoord x = r.left + 100, y = r.top + 50; // zone 1: the threshold
    s.window().mouseDown(x, y, kLButton);
    s.window().mouseMove(x, y + 10, kLButton);
    s.window().mouseMove(x, y + 20, kLButton);
    s.window().mouseUp(x, y + 20, kLButton);
    // A 20-pixel drag down in two 10-pixel moves raises the normalised threshold by 0.2, that is
    // 0.01 per pixel.
    EXPECT_NEAR(before + 0.2f, s.plug->getParameter(kDynThresh), 1e-5);
    int begins = 0, ends = 0;
    for (const HostCall& c : s.host.calls()) {
        // Only begin and end calls for kDynThresh are counted. Two moves must still give exactly
        // one pair.
        begins += c.opcode == audioMasterBeginEdit && c.index == kDynThresh;
        ends += c.opcode == audioMasterEndEdit && c.index == kDynThresh;
    }
    EXPECT_EQ(1, begins);
    EXPECT_EQ(1, ends);
    EXPECT_TRUE(s.plug->canUndo());
}

} // namespace
