// The generic editor's controls as the product's rules want them: the type names they answer,
// and a value entry that always ends its gesture.
#include "core/param_enum.h"
#include "editor_framework/generic_editor_controls.h"
#include "tests/editor_framework/support/editor_fixture.h"

#include <gtest/gtest.h>

using namespace editortest;

namespace {

struct GenericRig {
    // The generic editor is built from bitmap 101 into a fake parent window. The VGEditor belongs
    // to plug, so the rig never deletes it.
    GenericRig() : plug(&RecordingHost::callback, false), editor(new VGEditor(&plug)) {
        editor->buildGenericEditor(fakeParentWindow(), 101);
    }
    kittest::HeadlessScope windows;
    RecordingHost host;
    TestPlug plug;
    VGEditor* editor; // owned by plug
};

} // namespace

TEST(GenericControls, AnswerTheirOwnNameAndTheirBasesNames) {
    GenericRig rig;
    // Indices 0 to 2 are the first parameter's name, dial and value text. Each parameter takes
    // three registry slots in that order.
    CControl* name = rig.editor->getControl(0);
    CControl* dial = rig.editor->getControl(1);
    CControl* text = rig.editor->getControl(2);
    const struct {
        CControl* control;
        const char* type;
        bool answer;
    } cases[] = {
        {name, "CParamName", true},     {name, "CControl", true}, {name, "CView", true},    {name, "CKnob", false},
        {dial, "CLineDial", true},      {dial, "CKnob", true},    {dial, "CControl", true}, {dial, "CView", true},
        {text, "CText", true},          {text, "CControl", true}, {text, "CView", true},    {text, "CTextEdit", false},
        {text, "CParamDisplay", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.control->isTypeOf(c.type), c.answer) << c.type;
}

TEST(GenericControls, AValueEntryTakenOutOfTheFrameEndsItsGesture) {
    GenericRig rig;
    CGFrame& frame = *rig.editor->getFrame();
    // kGain's value text: column 5, row 1: (260, 170)-(300, 180).
    rig.host.clear();
    // In the generic editor a single click is enough to open the value entry.
    kittest::headless(frame).click(270, 175);
    // The value text of kGain sits in the third of kGain's three slots.
    auto* text = dynamic_cast<CText*>(rig.editor->getControl(3 * kGain + 2));
    ASSERT_TRUE(text && text->isEntryOpen());
    frame.removeView(text);
    rig.editor->rebuildControlRegistry();
    const std::vector<HostCall> calls = rig.host.notifications();
    // The only notifications are one begin and one end. The end must name kGain, proving that
    // removal closed the entry's gesture.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(calls[1].opcode, audioMasterEndEdit);
    EXPECT_EQ(calls[1].index, kGain);
    EXPECT_EQ(frame.getFocusView(), nullptr);
}
