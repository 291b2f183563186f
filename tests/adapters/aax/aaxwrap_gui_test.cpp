// The AAX GUI in process, on the headless window system, with an editor of the kit standing in
// for the effect's: opening into the host's view, the host taking clicks on parameter controls,
// size changes reaching the view container, highlights, and hiding and showing.
#include "core/param_enum.h"
#include "editor_framework/cg_frame.h"
#include "editor_framework/generic_editor_controls.h"
#include "editor_framework/vg_editor.h"
#include "tests/adapters/aax/support/aax_rig.h"
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include "adapters/aax/aaxwrap_gui.h"

#include <gtest/gtest.h>

#include <vector>

using namespace aaxtest;
using tallowmere::aaxhost::HostInstance;
using tallowmere::aaxhost::ViewContainer;

namespace {

// The kit's generic editor (a dial per parameter) opened as an effect's editor opens, with the
// editor as its frame's callback; it records the host's highlights.
class StandInEditor : public VGEditor {
public:
    explicit StandInEditor(AudioEffect* effect) : VGEditor(effect) {}
    bool open(void* parent) override {
        AEffEditor::open(parent);
        buildGenericEditor(parent, 101);
        getFrame()->setFrameCallback(this);
        ++opens;
        return true;
    }
    void setControlHighlight(int32_t tag, int16_t on, int16_t colour) override {
        highlights.push_back({tag, on, colour});
        VGEditor::setControlHighlight(tag, on, colour);
    }
    // A size change of the editor, as the product editor reports it.
    void resizeTo(int16_t width, int16_t height) {
        rect.right = static_cast<int16_t>(rect.left + width);
        rect.bottom = static_cast<int16_t>(rect.top + height);
        frameEvent(1, 0);
    }

    struct Highlight {
        int32_t tag;
        int16_t on;
        int16_t colour;
    };
    std::vector<Highlight> highlights;
    int opens = 0;
};

AEffEditor* makeStandIn(Plug& effect) { return new StandInEditor(&effect); }

class AaxGui : public testing::Test {
protected:
    void SetUp() override {
        Plug::setEditorFactory(&makeStandIn);
        instance = makeInstance(1);
        Plug::setEditorFactory(nullptr);
        ASSERT_EQ(instance->createGui(), AAX_SUCCESS);
        editor = dynamic_cast<StandInEditor*>(coreOf(*instance).getEditor());
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override { instance.reset(); }

    AAXWrap_GUI& gui() { return dynamic_cast<AAXWrap_GUI&>(*instance->gui()); }
    void show() { ASSERT_EQ(instance->showGui(AAX_eViewContainer_Type_HWND, &window), AAX_SUCCESS); }
    // The centre of parameter index's dial in the generic editor.
    CPoint dialOf(int index) const {
        const CRect r = editor->getControl(3 * index + 1)->getViewSize();
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void drag(CPoint from) {
        CHeadlessWindow& w = kittest::headless(*gui().getFrame());
        w.mouseDown(from.x, from.y);
        w.mouseMove(from.x, from.y - 40, kLButton);
        w.mouseUp(from.x, from.y - 40);
    }

    kittest::HeadlessScope windows;
    int window = 0;
    std::unique_ptr<HostInstance> instance;
    StandInEditor* editor = nullptr;
};

TEST_F(AaxGui, OpensTheEditorIntoAWindowContainerOnly) {
    AAX_Point size;
    ASSERT_EQ(instance->gui()->GetViewSize(&size), AAX_SUCCESS);
    ERect* rect = nullptr;
    ASSERT_TRUE(editor->getRect(&rect));
    EXPECT_EQ(size.horz, rect->right - rect->left);
    EXPECT_EQ(size.vert, rect->bottom - rect->top);

    // A container that is not a window shows nothing.
    ASSERT_EQ(instance->showGui(AAX_eViewContainer_Type_NSView, &window), AAX_SUCCESS);
    EXPECT_EQ(editor->opens, 0);
    EXPECT_EQ(gui().getFrame(), nullptr);
    EXPECT_FALSE(gui().frameEvent(0, kDynThresh));

    show();
    EXPECT_EQ(editor->opens, 1);
    ASSERT_NE(gui().getFrame(), nullptr);
    EXPECT_EQ(gui().getFrame(), editor->getFrame());
    EXPECT_EQ(editor->getHostFrameCallback(), &gui());
    EXPECT_EQ(instance->drawGui(AAX_Rect{10.7f, 20.2f, 100.9f, 50.5f}), AAX_SUCCESS);
    EXPECT_EQ(instance->gui()->TimerWakeup(), AAX_SUCCESS);

    // Hidden, the editor closes and forgets the host; shown again it opens again.
    ASSERT_EQ(instance->hideGui(), AAX_SUCCESS);
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getHostFrameCallback(), nullptr);
    show();
    EXPECT_EQ(editor->opens, 2);
    EXPECT_NE(editor->getFrame(), nullptr);
}

TEST_F(AaxGui, TheHostTakesClicksOnParameterControls) {
    show();
    ViewContainer& container = *instance->container();
    const float before = coreOf(*instance).getParameter(kDynThresh);
    drag(dialOf(kDynThresh));
    ASSERT_EQ(container.mouseDowns.size(), 1u);
    EXPECT_EQ(container.mouseDowns[0], instance->idOf(kDynThresh));
    EXPECT_TRUE(container.mouseUps.empty());
    // The host took it: the editor left the dial alone.
    EXPECT_EQ(coreOf(*instance).getParameter(kDynThresh), before);

    // The host refuses both: the editor turns the dial itself.
    container.takesMouseDown = false;
    container.takesMouseUp = false;
    drag(dialOf(kDynThresh));
    EXPECT_EQ(container.mouseDowns.size(), 2u);
    EXPECT_EQ(container.mouseUps.size(), 1u);
    EXPECT_NE(coreOf(*instance).getParameter(kDynThresh), before);

    // Refusing the press but taking the release still counts as taken.
    container.takesMouseUp = true;
    EXPECT_TRUE(gui().frameEvent(0, kDynRatio));
    // Tags that are no parameter stay with the editor.
    EXPECT_FALSE(gui().frameEvent(0, -1));
    EXPECT_FALSE(gui().frameEvent(0, 500));
    EXPECT_FALSE(gui().frameEvent(7, 0));
}

TEST_F(AaxGui, TheViewFollowsTheEditorsSize) {
    show();
    editor->resizeTo(789, 368);
    ViewContainer& container = *instance->container();
    ASSERT_EQ(container.sizes.size(), 1u);
    EXPECT_EQ(container.sizes[0].horz, 789.0f);
    EXPECT_EQ(container.sizes[0].vert, 368.0f);
}

TEST_F(AaxGui, HighlightsReachTheEditorByParameterIndex) {
    show();
    EXPECT_EQ(instance->highlightGui(instance->idOf(kLPFFreq), true, 2), AAX_SUCCESS);
    EXPECT_EQ(instance->highlightGui("MasterBypassID", false, 0), AAX_SUCCESS);
    ASSERT_EQ(editor->highlights.size(), 2u);
    EXPECT_EQ(editor->highlights[0].tag, kLPFFreq);
    EXPECT_EQ(editor->highlights[0].on, 1);
    EXPECT_EQ(editor->highlights[0].colour, 2);
    EXPECT_EQ(editor->highlights[1].tag, 97);
    EXPECT_EQ(editor->highlights[1].on, 0);
}

// A controller with no effect-parameters object to give.
class NoParametersController : public AAX_IController {
public:
    AAX_Result GetSampleRate(float* rate) const override { return AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result GetInputStemFormat(AAX_EStemFormat*) const override { return AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result GetOutputStemFormat(AAX_EStemFormat*) const override { return AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result SetSignalLatency(int32_t) override { return AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result GetSignalLatency(int32_t*) const override { return AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result GetEffectParameters(AAX_IEffectParameters** parameters) override {
        *parameters = nullptr;
        return AAX_ERROR_NULL_OBJECT;
    }
    AAX_Result PostSetValueRequest(AAX_CParamID, double) override { return AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result PostTouchRequest(AAX_CParamID) override { return AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result PostReleaseRequest(AAX_CParamID) override { return AAX_ERROR_UNIMPLEMENTED; }
};

TEST(AaxGuiAlone, WithoutControllerParametersOrEditorItAnswersAsItShould) {
    kittest::HeadlessScope windows;
    auto* gui = static_cast<AAX_IEffectGUI*>(AAXWrap_GUI::Create());
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui->Initialize(nullptr), AAX_ERROR_NOT_INITIALIZED);
    NoParametersController controller;
    EXPECT_EQ(gui->Initialize(&controller), AAX_ERROR_NULL_OBJECT);
    gui->Release();

    // The product's effect without an editor: no view size, nothing opens, clicks stay.
    auto instance = makeInstance(0);
    ASSERT_EQ(instance->createGui(), AAX_SUCCESS);
    AAX_Point size;
    EXPECT_EQ(instance->gui()->GetViewSize(&size), AAX_ERROR_NULL_OBJECT);
    int window = 0;
    EXPECT_EQ(instance->showGui(AAX_eViewContainer_Type_HWND, &window), AAX_SUCCESS);
    EXPECT_FALSE(dynamic_cast<AAXWrap_GUI&>(*instance->gui()).frameEvent(0, 1));
    char label[8];
    EXPECT_EQ(instance->gui()->GetCustomLabel(0, label, sizeof label), AAX_ERROR_NULL_OBJECT);
}

} // namespace
