// The editor base with a recording effect: the control registry, routing between controls and
// the effect, host highlights, hit tests, keys, the open and close cycle, threads, resources and
// the file selector.
#include "core/param_enum_registry.h"
#include "editor_framework/bitmap_cache.h"
#include "editor_framework/highlight_control.h"
#include "editor_framework/ncontrol.h"
#include "platform/vstgui/cknob.h"
#include "platform/vstgui/ctext_edit.h"
#include "tests/editor_framework/support/editor_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

using namespace editortest;

namespace {

int32_t id(const char* name) { return paramIdForName(name); }

std::string wrap(const std::string& elements) { return "<ui>\n" + elements + "\n</ui>\n"; }

// A drawn control with the highlight mix-in, built for the element name "Lamp".
class Lamp : public nControl, public CHighlightControl {
public:
    using nControl::nControl;
    // A lamp draws nothing but its highlight outline over its own rectangle, so any pixel it
    // changes comes from the highlight.
    void draw(CDrawContext* context) override { drawHighlight(context, size); }
    CView* newCopy() const override { return new Lamp(*this); }
};

class LampEditor : public LayoutEditor {
public:
    using LayoutEditor::LayoutEditor;
    // Lamps are made here; every other name goes to LayoutEditor, which still records it and
    // builds TestPage.
    CView* createCustomView(const char* name, const CRect& rect, CControlListener* listener, int32_t tag,
                            CGFrame* frame, const CPoint& offset, const CPoint& handleOffset,
                            const char* const* attributes) override {
        if (std::strcmp(name, "Lamp") == 0)
            return new Lamp(rect, listener, tag);
        return LayoutEditor::createCustomView(name, rect, listener, tag, frame, offset, handleOffset, attributes);
    }
};

struct LampRig : EditorRig {
    // The base rig's editor is built first and then replaced. The layout is passed on to the new
    // editor too.
    explicit LampRig(const std::string& layout) : EditorRig(layout) {
        // Swap the rig's editor for one that knows lamps (the effect deletes the old one).
        plug->setEditor(nullptr);
        delete editor;
        // Constructing an editor with the effect attaches it to that effect (see the getEditor
        // check in the lifecycle test), so the effect owns the new one.
        editor = new LampEditor(plug.get(), layout);
    }
};

// Lamps 0 and 1 share kGain; lamp 2 is kIpTrim; a kick button shares kGain but has no highlight.
const std::string kLamps = wrap("<Lamp x=0 y=0 width=20 height=20 tag=kGain />\n"
                                "<CGViewContainer x=30 y=0 width=100 height=100>\n"
                                "  <Lamp x=0 y=0 width=20 height=20 tag=kGain />\n"
                                "  <Lamp x=30 y=0 width=20 height=20 tag=kIpTrim />\n"
                                "</CGViewContainer>\n"
                                "<CKickButton x=200 y=0 width=20 height=20 tag=kGain />");

// Gives null for controls that are not lamps, such as the kick button at index 3.
Lamp* lamp(VGEditor& editor, int32_t index) { return dynamic_cast<Lamp*>(editor.getControl(index)); }

} // namespace

TEST(EditorRegistry, TwoControlsOnOneTagFollowSetParameterAndTheFirstAnswers) {
    EditorRig rig(readTestFile("test_layout.xml"));
    rig.open();
    VGEditor& ed = *rig.editor;
    const int32_t trim = id("kIpTrim");
    // The search starts after the index given, so -1 starts at the front. It answers -1 once no
    // later control has the tag.
    const int32_t first = ed.findNextControl(trim, -1);
    const int32_t second = ed.findNextControl(trim, first);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 21);
    EXPECT_EQ(ed.findNextControl(trim, second), -1);

    // Sets every control of the tag and marks each one dirty for redraw.
    ed.setParameter(trim, 0.25f);
    EXPECT_EQ(ed.getControl(first)->getValue(), 0.25f);
    EXPECT_EQ(ed.getControl(second)->getValue(), 0.25f);
    EXPECT_TRUE(ed.getControl(first)->isDirty());
    // Setting a control directly does not update its siblings. getControlValue reads the first
    // control of the tag, index 1, which still holds 0.25.
    ed.getControl(second)->setValue(0.75f);
    EXPECT_EQ(ed.getControlValue(trim), 0.25f);

    // An unregistered tag reads as -1.0, and an out-of-range index has tag -1.
    EXPECT_EQ(ed.getControlValue(id("kWetDry")), -1.0f);
    EXPECT_EQ(ed.getControlValue(4242), -1.0f);
    EXPECT_EQ(ed.getControlTag(-1), -1);
    EXPECT_EQ(ed.getControlTag(ed.getControlCount()), -1);

    // Tags changed on the controls are read again on request.
    ed.getControl(second)->setTag(id("kWetDry"));
    EXPECT_EQ(ed.findNextControl(id("kWetDry"), -1), -1);
    ed.refreshControlTags();
    EXPECT_EQ(ed.findNextControl(id("kWetDry"), -1), second);
}

TEST(EditorRegistry, GetControlPastTheRegistryFallsBackToTheFramesChildren) {
    EditorRig rig(wrap("<CGViewContainer x=0 y=0 width=10 height=10><CKnob x=0 y=0 width=5 height=5 tag=kGain/>"
                       "</CGViewContainer>\n<CKnob x=0 y=0 width=5 height=5 tag=kIpTrim />\n"
                       "<CKnob x=0 y=0 width=5 height=5 tag=kBypass />"));
    // With no frame, even an index inside the later registry answers null.
    EXPECT_EQ(rig.editor->getControl(0), nullptr); // no frame yet
    rig.open();
    VGEditor& ed = *rig.editor;
    ASSERT_EQ(ed.getControlCount(), 3);
    EXPECT_EQ(ed.getControl(0)->getTag(), id("kGain"));
    // Index 3 is past the registry: the frame's fourth child does not exist; its second and third
    // children are the knobs (index 0 is the container, no control).
    EXPECT_EQ(ed.getControl(3), nullptr);
    EXPECT_EQ(ed.getControl(-1), nullptr);
    // With the registry empty, every index goes to the frame's children.
    ed.clearControlRegistry();
    EXPECT_EQ(ed.getControl(0), nullptr);
    EXPECT_EQ(ed.getControl(1)->getTag(), id("kIpTrim"));
    EXPECT_EQ(ed.getControl(2)->getTag(), id("kBypass"));
    // After close there is no frame to fall back on.
    rig.editor->close();
    EXPECT_EQ(ed.getControl(1), nullptr);
}

TEST(EditorRouting, ADragOnAStockKnobIsOneAutomatedGestureOfItsTag) {
    EditorRig rig(readTestFile("test_layout.xml"));
    rig.open();
    const int32_t trim = id("kIpTrim");
    // The knob starts at 0, and the host log is cleared so only the gesture's calls remain.
    rig.editor->setParameter(trim, 0.0f);
    rig.host.clear();
    // The knob at (10, 10) in the container at (10, 40): frame (20, 50)-(60, 90). Linear mode:
    // 200 pixels up cover the range.
    CHeadlessWindow& w = rig.window();
    // The press and two 10-pixel moves go 20 pixels up from y=70 to y=50.
    w.mouseDown(40, 70);
    w.mouseMove(40, 60, kLButton);
    w.mouseMove(40, 50, kLButton);
    w.mouseUp(40, 50);

    const std::vector<HostCall> calls = rig.host.notifications();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(calls.front().index, trim);
    EXPECT_EQ(calls.back().opcode, audioMasterEndEdit);
    EXPECT_EQ(calls.back().index, trim);
    float last = 0.0f;
    // Every call between begin and end is an automate for the tag, each with a larger value than
    // the one before.
    for (std::size_t i = 1; i + 1 < calls.size(); ++i) {
        EXPECT_EQ(calls[i].opcode, audioMasterAutomate);
        EXPECT_EQ(calls[i].index, trim);
        EXPECT_GT(calls[i].opt, last);
        last = calls[i].opt;
    }
    // 20 pixels of the 200 that cover the range give 0.1.
    EXPECT_NEAR(last, 20.0f / 200.0f, 1e-4);
    EXPECT_NEAR(rig.plug->getParameter(trim), last, 1e-6);
    // The effect's echo moved the second knob of the tag too.
    EXPECT_NEAR(rig.editor->getControl(21)->getValue(), last, 1e-6);
    // The gesture left one undo step in the effect.
    EXPECT_TRUE(rig.plug->canUndo());
}

TEST(EditorRouting, ValueChangedAndTypedTextBecomeAutomatedChanges) {
    EditorRig rig(readTestFile("test_layout.xml"));
    rig.open();
    const int32_t gain = id("kGain");
    rig.host.clear();
    // Text that does not read as a number ("words") is sent as 0.0, as the expected values below
    // show.
    rig.editor->setParameterFromText(gain, "0.625");
    rig.editor->setParameterFromText(gain, "words");
    CControl* text = rig.editor->getControl(6);
    text->setValue(0.5f);
    // The text edit at index 6 carries kGain, so its value goes out as that parameter's automate.
    rig.editor->valueChanged(text);
    const std::vector<HostCall> calls = rig.host.notifications();
    ASSERT_EQ(calls.size(), 3u);
    const float values[] = {0.625f, 0.0f, 0.5f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].opcode, audioMasterAutomate);
        EXPECT_EQ(calls[i].index, gain);
        EXPECT_EQ(calls[i].opt, values[i]);
    }
    EXPECT_EQ(rig.plug->getParameter(gain), 0.5f);
}

TEST(EditorRouting, EditorTagsAndOutOfRangeIndexesAreHarmless) {
    EditorRig rig(readTestFile("test_layout.xml"));
    // 507 is the kick button's tag. Before open there is no control for it, and the call does
    // nothing.
    rig.editor->setParameter(507, 1.0f); // closed: nothing to show it on
    rig.open();
    rig.editor->setParameter(507, 1.0f);
    EXPECT_EQ(rig.editor->getControl(0)->getValue(), 1.0f);
    // A negative tag and one far past any registered tag are ignored, including by the idle that
    // follows.
    rig.editor->setParameter(-5, 1.0f);
    rig.editor->setParameter(1 << 20, 1.0f);
    rig.editor->idle();
    EXPECT_EQ(rig.editor->getControlValue(-5), -1.0f);
}

TEST(EditorHighlights, PaletteIndexesSelectionStylesAndReopening) {
    LampRig rig(kLamps);
    rig.open();
    VGEditor& ed = *rig.editor;
    const int32_t gain = id("kGain");
    ASSERT_EQ(ed.getControlCount(), 4);

    const struct {
        int16_t index;
        CColor colour;
    } palette[] = {{-1, kBlackCColor}, {0, kRedCColor},    {1, kBlueCColor},
                   {2, kGreenCColor},  {3, kYellowCColor}, {4, kBlackCColor}};
    for (const auto& p : palette) {
        SCOPED_TRACE(p.index);
        ed.setControlHighlight(gain, 1, p.index);
        // Both kGain lamps light. The kick button shares the tag but has no highlight mix-in and
        // is left out; lamp 2 is on another tag.
        for (int32_t i : {0, 1}) {
            EXPECT_TRUE(lamp(ed, i)->isHighlighted());
            EXPECT_EQ(lamp(ed, i)->getHighlightColour(), p.colour);
        }
        EXPECT_FALSE(lamp(ed, 2)->isHighlighted());
    }

    ed.setControlSelection(gain, 1, 0);
    EXPECT_TRUE(lamp(ed, 0)->isSelected());
    // Selection styles 0 and 3 give the component values written here.
    EXPECT_EQ(lamp(ed, 0)->getSelectionColour(), (CColor{0, 255, 255, 255}));
    ed.setControlSelection(gain, 1, 3);
    EXPECT_EQ(lamp(ed, 1)->getSelectionColour(), (CColor{255, 0, 255, 255}));
    // State 0 clears the selection whatever style is passed.
    ed.setControlSelection(gain, 0, 2);
    EXPECT_FALSE(lamp(ed, 1)->isSelected());

    // The highlight (2: green) comes back on a rebuilt tree; the selection does not.
    ed.setControlHighlight(gain, 1, 2);
    ed.setControlSelection(gain, 1, 0);
    ed.close();
    // Close empties the registry along with the frame.
    EXPECT_EQ(ed.getControlCount(), 0);
    rig.open();
    ASSERT_EQ(ed.getControlCount(), 4);
    for (int32_t i : {0, 1}) {
        EXPECT_TRUE(lamp(ed, i)->isHighlighted());
        EXPECT_EQ(lamp(ed, i)->getHighlightColour(), kGreenCColor);
        EXPECT_FALSE(lamp(ed, i)->isSelected());
    }
    // Set while closed, shown at the next open; switched off, gone for good.
    ed.close();
    // Highlights changed while closed are stored and applied at the next open. Turning kGain off
    // also drops it from what the next open restores.
    ed.setControlHighlight(id("kIpTrim"), 1, 0);
    ed.setControlHighlight(gain, 0, 2);
    rig.open();
    EXPECT_FALSE(lamp(ed, 0)->isHighlighted());
    EXPECT_TRUE(lamp(ed, 2)->isHighlighted());
    EXPECT_EQ(lamp(ed, 2)->getHighlightColour(), kRedCColor);
    ed.close();
    rig.open();
    EXPECT_FALSE(lamp(ed, 1)->isHighlighted());
}

TEST(EditorHighlights, AHighlightDrawsItsOutlineInTheFrame) {
    LampRig rig(kLamps);
    rig.open();
    rig.editor->setControlHighlight(id("kIpTrim"), 1, 0);
    // The idle lets the frame draw before the window's pixels are read.
    rig.editor->idle();
    // Lamp 2 sits at (60, 0)-(80, 20) in the frame: its outline runs along the top row.
    EXPECT_EQ(kittest::pixel(rig.window().getShown(), 65, 0), kittest::rgb(kRedCColor));
    // Lamp 0 at (0, 0) has no highlight and stays black.
    EXPECT_EQ(kittest::pixel(rig.window().getShown(), 5, 0), kittest::rgb(kBlackCColor));
}

TEST(EditorHost, HitTestsFrameEventsAndKeys) {
    LampRig rig(kLamps);
    rig.open();
    VGEditor& ed = *rig.editor;
    int32_t tag = -1;
    // The hit test descends into the container to find lamp 2 at frame (60, 0)-(80, 20).
    ed.getTagAtPoint(70, 10, &tag); // lamp 2 inside the container
    EXPECT_EQ(tag, id("kIpTrim"));
    tag = -1;
    // (150, 50) lies right of the container, which spans 30 to 130, and left of the kick button at
    // 200.
    ed.getTagAtPoint(150, 50, &tag); // nothing there
    EXPECT_EQ(tag, -1);

    struct Host : iVSTFrameCallbackInterface {
        bool frameEvent(int32_t kind, int32_t value) override {
            events.emplace_back(kind, value);
            return true;
        }
        std::vector<std::pair<int32_t, int32_t>> events;
    } host;
    // Without a host callback the event is not taken. With one, the callback's answer is returned.
    EXPECT_FALSE(ed.frameEvent(1, 0));
    ed.setHostFrameCallback(&host);
    EXPECT_TRUE(ed.frameEvent(1, 0));
    // A press on a control is offered to the host first (it takes it here).
    rig.window().mouseDown(205, 5);
    rig.window().mouseUp(205, 5);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 0}, {0, id("kGain")}};
    EXPECT_EQ(host.events, expected);
    EXPECT_EQ(rig.editor->getControl(3)->getValue(), 0.0f);

    // Keys: tab never, others when the frame takes them (an open text entry does).
    VstKeyCode tab;
    tab.virt = VKEY_TAB;
    VstKeyCode a;
    a.character = 'a';
    // Tab is refused. 'a' is refused too, because no text entry is open.
    EXPECT_FALSE(ed.onKeyDown(tab));
    EXPECT_FALSE(ed.onKeyDown(a));
    ed.close();
    EXPECT_FALSE(ed.onKeyDown(a));
    EXPECT_FALSE(ed.onKeyUp(a));

    EditorRig textRig(wrap("<CTextEdit x=0 y=0 width=50 height=14 tag=kGain txt=\"1\" />"));
    textRig.open();
    // Clicking the text edit opens its entry, which then takes 'a' but still refuses tab.
    textRig.window().click(10, 5);
    EXPECT_TRUE(textRig.editor->onKeyDown(a));
    EXPECT_FALSE(textRig.editor->onKeyDown(tab));
}

// A view that calls back into the editor while the frame deletes it.
class Tattler : public CView {
public:
    Tattler(const CRect& size, VGEditor& editor) : CView(size), editor(editor) {}
    ~Tattler() override {
        // Runs during the frame's teardown. A null here shows the editor forgot its frame before
        // deleting it. The two calls that follow must not reach the frame being deleted.
        frameSeen = editor.getFrame();
        editor.setParameter(0, 1.0f);
        editor.setControlHighlight(0, 1, 0);
    }
    VGEditor& editor;
    // Starts non-null, so reading null afterwards shows the destructor ran and saw no frame.
    static inline CGFrame* frameSeen = reinterpret_cast<CGFrame*>(1);
};

TEST(EditorLifecycle, CloseForgetsTheFrameBeforeDeletingItAndReopens) {
    EditorRig rig(readTestFile("test_layout.xml"));
    VGEditor& ed = *rig.editor;
    EXPECT_FALSE(ed.isOpen());
    EXPECT_TRUE(ed.openFrame(fakeParentWindow(), "ui"));
    EXPECT_TRUE(ed.isOpen());
    EXPECT_EQ(AEffGUIEditor::getKnobMode(), kLinearMode);
    // The frame size and the rectangle reported to the host are the same 789 x 603.
    EXPECT_EQ(rig.frame().getViewSize(), CRect(0, 0, 789, 603));
    EXPECT_EQ(rig.frame().getFrameCallback(), &ed);
    ERect* r = nullptr;
    ASSERT_TRUE(ed.getRect(&r));
    EXPECT_EQ(r->right, 789);
    EXPECT_EQ(r->bottom, 603);

    rig.frame().addView(new Tattler(CRect(0, 0, 1, 1), ed));
    ed.close();
    EXPECT_EQ(Tattler::frameSeen, nullptr);
    EXPECT_EQ(ed.getFrame(), nullptr);
    EXPECT_FALSE(ed.isOpen());
    EXPECT_EQ(ed.getControlCount(), 0);
    ed.close(); // twice is harmless

    // Open again as often as the host likes; opening over an open frame replaces it.
    for (int i = 0; i < 3; ++i) {
        ed.openFrame(fakeParentWindow(), "ui");
        // Each open rebuilds the same 22 controls. The count does not grow, because the old frame
        // is replaced.
        EXPECT_EQ(ed.getControlCount(), 22);
    }
    // The base's open only remembers the window.
    ed.close();
    // Plain open answers false and makes no frame. Only openFrame builds one.
    EXPECT_FALSE(ed.open(fakeParentWindow()));
    EXPECT_EQ(ed.getFrame(), nullptr);
}

TEST(EditorLifecycle, TheDestructorClosesAndTheLastEditorEmptiesTheBitmapCache) {
    // The window scope and the host are declared before the effects, so they outlive the editors
    // those effects own.
    kittest::HeadlessScope windows;
    RecordingHost host;
    const int32_t before = VGEditor::getEditorInstanceCount();
    // The instance count covers the whole process, so no editor from another test may still be
    // alive.
    ASSERT_EQ(before, 0); // each test owns the process's editors
    {
        TestPlug a(&RecordingHost::callback, false);
        TestPlug b(&RecordingHost::callback, false);
        auto* first = new LayoutEditor(&a, readTestFile("test_layout.xml"));
        auto* second = new LayoutEditor(&b, readTestFile("test_layout.xml"));
        EXPECT_EQ(a.getEditor(), first);
        EXPECT_NE(a.getAeffect()->flags & effFlagsHasEditor, 0);
        EXPECT_EQ(VGEditor::getEditorInstanceCount(), 2);
        first->openFrame(fakeParentWindow(), "ui");
        second->openFrame(fakeParentWindow(), "ui");
        EXPECT_GT(cachedBitmapCount(), 0);
        // The effect deletes its open editor; the other editor keeps the cache.
        a.setEditor(nullptr);
        delete first;
        EXPECT_EQ(VGEditor::getEditorInstanceCount(), 1);
        // The bitmap cache survives as long as any editor remains. The second editor's control
        // still gets bitmap 808 from it.
        EXPECT_GT(cachedBitmapCount(), 0);
        second->idle();
        EXPECT_EQ(second->getControl(0)->getBackground(), getCachedBitmap(808));
    }
    // Effect b deleted the second editor at the end of the scope. That was the last editor, and
    // the cache emptied with it.
    EXPECT_EQ(VGEditor::getEditorInstanceCount(), 0);
    EXPECT_EQ(cachedBitmapCount(), 0);
}

TEST(EditorThreads, SetParameterFromAnotherThreadWaitsForIdle) {
    EditorRig rig(readTestFile("test_layout.xml"));
    rig.open();
    VGEditor& ed = *rig.editor;
    const int32_t trim = id("kIpTrim");
    // Set on the editor's own thread, so the value is shown at once.
    ed.setParameter(trim, 0.1f);
    std::thread([&] {
        ed.setParameter(trim, 0.3f);
        ed.setParameter(trim, 0.4f); // the newest counts
        ed.setParameter(507, 1.0f);
    }).join();
    // Values sent from another thread wait until the next idle. Only the newest per tag is shown
    // then: 0.4, not 0.3.
    EXPECT_EQ(ed.getControlValue(trim), 0.1f);
    EXPECT_EQ(ed.getControlValue(507), 0.0f);
    ed.idle();
    EXPECT_EQ(ed.getControlValue(trim), 0.4f);
    EXPECT_EQ(ed.getControl(21)->getValue(), 0.4f);
    EXPECT_EQ(ed.getControlValue(507), 1.0f);

    // A value set here after one from elsewhere is not undone by the idle.
    std::thread([&] { ed.setParameter(trim, 0.6f); }).join();
    ed.setParameter(trim, 0.7f);
    ed.idle();
    EXPECT_EQ(ed.getControlValue(trim), 0.7f);

    // The effect's echo from another thread (a host setting the parameter there).
    std::thread([&] { rig.plug->setParameter(trim, 0.9f); }).join();
    EXPECT_EQ(ed.getControlValue(trim), 0.7f);
    ed.idle();
    EXPECT_EQ(ed.getControlValue(trim), 0.9f);
}

TEST(EditorResources, LoadResourceCopyAddsAZeroByteOrAnswersFailure) {
    // Both outputs are preset so the test can see they are overwritten.
    char* data = reinterpret_cast<char*>(1);
    int32_t length = -1;
    // False means success here. The copy ends in a zero byte that the length does not include, and
    // the caller frees it with delete[].
    EXPECT_FALSE(loadResourceCopy("defaults", "json", &data, &length));
    ASSERT_NE(data, nullptr);
    EXPECT_GT(length, 0);
    EXPECT_EQ(static_cast<int32_t>(std::strlen(data)), length);
    EXPECT_EQ(data[0], '{');
    delete[] data;

    data = reinterpret_cast<char*>(1);
    length = -1;
    // A missing resource answers true and sets null and zero. A null name fails the same way.
    EXPECT_TRUE(loadResourceCopy("no such layout", "xml", &data, &length));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(loadResourceCopy(nullptr, "xml", &data, &length));
}

TEST(EditorResources, AnAbsentLayoutResourceLeavesTheFrameEmpty) {
    kittest::HeadlessScope windows;
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback, false);
    // The editor is handed to the effect by its constructor, so it is not deleted here.
    auto* editor = new VGEditor(&plug);
    // Opening still succeeds without a layout resource. The frame is simply left with no views.
    EXPECT_TRUE(editor->openFrame(fakeParentWindow(), "no such layout"));
    ASSERT_NE(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getFrame()->getNbViews(), 0);
    EXPECT_EQ(editor->getControlCount(), 0);
    editor->idle();
}

TEST(EditorFiles, RunFileSelectorAsksForOneFileOfOneType) {
    EditorRig rig(wrap(""));
    rig.open();
    // Answers are used in order: a path, a cancel, and then a path too long for the 16-byte
    // buffer.
    rig.windows.system.queueFileAnswer(std::string("/banks/a.vxb"));
    rig.windows.system.queueFileAnswer(std::nullopt);
    rig.windows.system.queueFileAnswer(std::string("/a/path/longer/than/the/buffer.mod"));
    char path[16] = "x";
    EXPECT_TRUE(runFileSelector(&rig.frame(), false, "Choose destination filename", "~/Desktop/b.vxb", path,
                                sizeof path, "vxb"));
    // "/banks/a.vxb" has 12 characters, which fits in 16 with room for the zero byte.
    EXPECT_STREQ(path, "/banks/a.vxb");
    EXPECT_FALSE(runFileSelector(&rig.frame(), true, "Select preset file", "~/Desktop", path, sizeof path,
                                 CFileSelectRequest::FileType{"Mods", "mod"}));
    // A cancel answers false and empties the buffer.
    EXPECT_STREQ(path, "");
    // A path longer than the buffer also answers false.
    EXPECT_FALSE(runFileSelector(&rig.frame(), true, "t", "", path, sizeof path, "mod"));

    const auto& asked = rig.windows.system.getFileRequests();
    // Every call is recorded as a request, the failed ones included.
    ASSERT_EQ(asked.size(), 3u);
    // The second argument picks the command: false asks to save, true to load.
    EXPECT_EQ(asked[0].command, CFileSelectRequest::kSave);
    EXPECT_EQ(asked[0].title, "Choose destination filename");
    EXPECT_EQ(asked[0].initialPath, "~/Desktop/b.vxb");
    ASSERT_EQ(asked[0].types.size(), 1u);
    // A plain extension string serves as both the type's name and its extension. A FileType keeps
    // the two apart.
    EXPECT_EQ(asked[0].types[0].name, "vxb");
    EXPECT_EQ(asked[0].types[0].extension, "vxb");
    EXPECT_EQ(asked[1].command, CFileSelectRequest::kLoad);
    EXPECT_EQ(asked[1].types[0].name, "Mods");
    EXPECT_EQ(asked[1].types[0].extension, "mod");
}
