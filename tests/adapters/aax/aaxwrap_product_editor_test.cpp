// The AAX GUI with the product editor, in process on the headless window system: its view size,
// the host following its switch between compact and full view, and its state kept while hidden.
#include "adapters/aax/aaxwrap_gui.h"
#include "core/param_enum.h"
#include "editor/plug_ed.h"
#include "editor_framework/vg_editor.h"
#include "tests/adapters/aax/support/aax_rig.h"
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include <gtest/gtest.h>

using namespace aaxtest;
using tallowmere::aaxhost::HostInstance;

namespace {

// Every test gets an instance of component 1 whose effect built the product editor. The editor
// factory is cleared straight after creation, so only that one instance gets the product editor.
// SetUp stops the test unless the effect's editor really is a PlugEd.
class AaxProductEditor : public testing::Test {
protected:
    void SetUp() override {
        installProductEditor();
        instance = makeInstance(1);
        Plug::setEditorFactory(nullptr);
        ASSERT_EQ(instance->createGui(), AAX_SUCCESS);
        editor = dynamic_cast<PlugEd*>(coreOf(*instance).getEditor());
        ASSERT_NE(editor, nullptr);
    }
    // Resetting the instance here closes the GUI and editor while the headless window scope,
    // declared earlier, still exists.
    void TearDown() override { instance.reset(); }

    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void.
    AAX_Point viewSize() const {
        AAX_Point size;
        EXPECT_EQ(instance->gui()->GetViewSize(&size), AAX_SUCCESS);
        return size;
    }
    // The editor's own mode button, pressed; the editor applies it at its next idle.
    void toggleMode() {
        // Searching from -1 looks at every control; a negative answer means no control carries the
        // mode tag, and the toggle stops the test there.
        const int32_t index = editor->findNextControl(kGUIMode, -1);
        ASSERT_GE(index, 0);
        editor->valueChanged(editor->getControl(index));
        // The editor only records the press; the idle applies the new view, and only then does a
        // size reach the container.
        instance->idle();
    }

    kittest::HeadlessScope windows;
    int window = 0;
    std::unique_ptr<HostInstance> instance;
    PlugEd* editor = nullptr;
};

// The compact view is 789 by 368 and the full view 789 by 603. Each toggle must add exactly one
// size report to the container, with the width unchanged.
TEST_F(AaxProductEditor, TheViewContainerFollowsTheEditorBetweenCompactAndFull) {
    EXPECT_EQ(viewSize().horz, 789.0f);
    EXPECT_EQ(viewSize().vert, 368.0f);
    ASSERT_EQ(instance->showGui(AAX_eViewContainer_Type_HWND, &window), AAX_SUCCESS);
    ASSERT_NE(dynamic_cast<AAXWrap_GUI&>(*instance->gui()).getFrame(), nullptr);
    auto& sizes = instance->container()->sizes;
    // Reports made while opening are dropped, so the counts below cover only the two toggles.
    sizes.clear();

    toggleMode();
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].horz, 789.0f);
    EXPECT_EQ(sizes[0].vert, 603.0f);
    EXPECT_EQ(viewSize().vert, 603.0f);

    toggleMode();
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[1].horz, 789.0f);
    EXPECT_EQ(sizes[1].vert, 368.0f);
}

// Hiding closes the frame but keeps the full view chosen before it. The GUI reports the 603 height
// while hidden and after showing again, and the reopened frame has the GUI as its host callback
// once more.
TEST_F(AaxProductEditor, HidingAndShowingKeepsTheEditorsViewAndState) {
    ASSERT_EQ(instance->showGui(AAX_eViewContainer_Type_HWND, &window), AAX_SUCCESS);
    toggleMode();
    ASSERT_EQ(viewSize().vert, 603.0f);
    ASSERT_EQ(instance->hideGui(), AAX_SUCCESS);
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_EQ(viewSize().vert, 603.0f);
    ASSERT_EQ(instance->showGui(AAX_eViewContainer_Type_HWND, &window), AAX_SUCCESS);
    EXPECT_NE(editor->getFrame(), nullptr);
    EXPECT_EQ(viewSize().vert, 603.0f);
    EXPECT_EQ(editor->getHostFrameCallback(), dynamic_cast<AAXWrap_GUI*>(instance->gui()));
}

} // namespace
