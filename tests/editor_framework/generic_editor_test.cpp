// The generic editor: a name, a dial and a value text for each of the effect's 97 parameters,
// inside the frame, rendered to a PNG; typed values reach the effect as one gesture.
#include "editor_framework/generic_editor_controls.h"
#include "tests/editor_framework/support/editor_fixture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

using namespace editortest;

namespace {

// Members are built in declaration order: the headless window scope and the recording host first,
// then the plug, then the editor. The editor then builds its generic layout under a fake parent
// window with resource 101.
struct GenericRig {
    GenericRig() : plug(&RecordingHost::callback, false), editor(new VGEditor(&plug)) {
        editor->buildGenericEditor(fakeParentWindow(), 101);
    }
    CGFrame& frame() const { return *editor->getFrame(); }

    kittest::HeadlessScope windows;
    RecordingHost host;
    TestPlug plug;
    VGEditor* editor; // owned by plug
};

// The plug writes the parameter's display text into a 256-byte buffer.
std::string displayOf(TestPlug& plug, int32_t i) {
    char text[256];
    plug.getParameterDisplay(i, text, sizeof text);
    return text;
}

} // namespace

TEST(GenericEditor, ShowsEveryParameterInsideTheFrameAndRendersToAPng) {
    GenericRig rig;
    VGEditor& ed = *rig.editor;
    const int32_t count = rig.plug.getAeffect()->numParams;
    ASSERT_EQ(count, 97);
    // Each parameter has three controls: name at 3i, dial at 3i + 1 and value text at 3i + 2, all
    // tagged i.
    ASSERT_EQ(ed.getControlCount(), 3 * count);

    // Nine rows of twelve at 100 pixels: the editor grew to hold the last row.
    const CRect frameRect = rig.frame().getViewSize();
    ERect* r = nullptr;
    ASSERT_TRUE(ed.getRect(&r));
    EXPECT_EQ(frameRect, CRect(0, 0, r->right, r->bottom));
    EXPECT_EQ(r->right, 789);
    EXPECT_EQ(r->bottom, 10 + 9 * 100);

    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        // Column i % 12 at a 50-pixel pitch and row i / 12 at 100. For example, i = 17 is column
        // 5, row 1 at (260, 110), so its text is (260, 170)-(300, 180).
        const CCoord x = 10 + (i % 12) * 50;
        const CCoord y = 10 + (i / 12) * 100;
        auto* name = dynamic_cast<CParamName*>(ed.getControl(3 * i));
        auto* dial = dynamic_cast<CLineDial*>(ed.getControl(3 * i + 1));
        auto* text = dynamic_cast<CText*>(ed.getControl(3 * i + 2));
        ASSERT_TRUE(name && dial && text);
        // Within a cell the name is 10 high at the top, the dial 40 high below it, and the text 10
        // high after a 10-pixel gap.
        EXPECT_EQ(name->getViewSize(), CRect(x, y, x + 40, y + 10));
        EXPECT_EQ(dial->getViewSize(), CRect(x, y + 10, x + 40, y + 50));
        EXPECT_EQ(text->getViewSize(), CRect(x, y + 60, x + 40, y + 70));
        for (CControl* c : {static_cast<CControl*>(name), static_cast<CControl*>(dial), static_cast<CControl*>(text)}) {
            EXPECT_EQ(c->getTag(), i);
            EXPECT_TRUE(frameRect.pointInside(c->getViewSize().topLeft()));
            EXPECT_LE(c->getViewSize().bottom, frameRect.bottom);
            EXPECT_LE(c->getViewSize().right, frameRect.right);
        }
        char expectedName[256];
        rig.plug.getParameterName(i, expectedName, sizeof expectedName);
        EXPECT_STREQ(name->getName(), expectedName);
        // The dial's value and both controls' defaults all equal the parameter's value at build
        // time.
        EXPECT_EQ(dial->getValue(), rig.plug.getParameter(i));
        EXPECT_EQ(dial->getDefaultValue(), rig.plug.getParameter(i));
        EXPECT_EQ(text->getDefaultValue(), rig.plug.getParameter(i));
        EXPECT_EQ(text->getText(), displayOf(rig.plug, i));
    }

    // idle draws pending changes before the frame is saved.
    rig.editor->idle();
    // Left in place to be looked at.
    const std::string path = testing::TempDir() + "tallowmere_generic_editor.png";
    RecordProperty("picture", path);
    ASSERT_TRUE(kittest::headless(rig.frame()).savePng(path.c_str()));

    // libpng's simplified reader needs a zeroed struct with its version set. It then decodes to 3
    // bytes per pixel.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    EXPECT_EQ(static_cast<CCoord>(image.width), frameRect.width());
    EXPECT_EQ(static_cast<CCoord>(image.height), frameRect.height());
    // Counts the non-black pixels in the half-open rectangle [x0, x1) by [y0, y1).
    auto lit = [&](CCoord x0, CCoord y0, CCoord x1, CCoord y1) {
        int n = 0;
        for (CCoord y = y0; y < y1; ++y)
            for (CCoord x = x0; x < x1; ++x) {
                const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
                n += p[0] + p[1] + p[2] > 0;
            }
        return n;
    };
    // Every parameter's dial arc and name and value glyphs are in the picture, the last row too.
    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const CCoord x = 10 + (i % 12) * 50;
        const CCoord y = 10 + (i / 12) * 100;
        EXPECT_GT(lit(x, y + 10, x + 40, y + 50), 60); // arc and needle
        EXPECT_GT(lit(x, y, x + 40, y + 10), 0);       // name
        EXPECT_GT(lit(x, y + 60, x + 40, y + 70), 0);  // value
    }
}

TEST(GenericEditor, TheDialNeedlePointsAtTheValue) {
    GenericRig rig;
    // Parameter 0's dial: (10, 20)-(50, 60), centre (30, 40), radius 18. Value 0 points to the
    // lower left (45 degrees from straight down), value 0.5 straight up.
    const struct {
        float value;
        CPoint tip;
    } cases[] = {{0.0f, CPoint(30 - 8, 40 + 8)}, {0.5f, CPoint(30, 40 - 12)}, {1.0f, CPoint(30 + 8, 40 + 8)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        rig.editor->setParameter(0, c.value);
        rig.editor->idle();
        // The needle tip must be a bright grey pixel: red at least 128 and equal to green.
        const kittest::Rgb p = kittest::pixel(kittest::headless(rig.frame()).getShown(), c.tip.x, c.tip.y);
        EXPECT_GE(p.r, 128);
        EXPECT_EQ(p.r, p.g);
    }
}

TEST(GenericEditor, ATypedValueIsOneGestureAndEscapeKeepsTheValue) {
    GenericRig rig;
    CHeadlessWindow& w = kittest::headless(rig.frame());
    const int32_t gain = 17; // kGain: -24..48 dB, linear
    // Its value text: column 5, row 1: (260, 170)-(300, 180).
    rig.host.clear();
    w.click(270, 175);
    auto* text = dynamic_cast<CText*>(rig.editor->getControl(3 * gain + 2));
    ASSERT_TRUE(text && text->isEntryOpen());
    // Deletes up to 40 characters of the current display text before typing.
    for (int i = 0; i < 40; ++i)
        w.pressKey(VKEY_BACK);
    w.typeText("0.5");
    w.pressKey(VKEY_RETURN);
    EXPECT_FALSE(text->isEntryOpen());
    EXPECT_EQ(rig.plug.getParameter(gain), 0.5f);
    EXPECT_EQ(text->getValue(), 0.5f);
    EXPECT_EQ(text->getText(), displayOf(rig.plug, gain));

    // Begin edit comes first and end edit last. Every call in between is an automate with 0.5, and
    // all of them name the gain index.
    const std::vector<HostCall> calls = rig.host.notifications();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(calls.back().opcode, audioMasterEndEdit);
    for (const HostCall& c : calls)
        EXPECT_EQ(c.index, gain);
    for (std::size_t i = 1; i + 1 < calls.size(); ++i) {
        EXPECT_EQ(calls[i].opcode, audioMasterAutomate);
        EXPECT_EQ(calls[i].opt, 0.5f);
    }
    // The typed value leaves an undo step on the plug.
    EXPECT_TRUE(rig.plug.canUndo());

    // Escape: nothing reaches the effect but the gesture's begin and end.
    rig.host.clear();
    w.click(270, 175);
    w.typeText("9");
    w.pressKey(VKEY_ESCAPE);
    EXPECT_FALSE(text->isEntryOpen());
    EXPECT_EQ(rig.plug.getParameter(gain), 0.5f);
    EXPECT_EQ(text->getText(), displayOf(rig.plug, gain));
    std::vector<VstInt32> opcodes;
    for (const HostCall& c : rig.host.notifications())
        opcodes.push_back(c.opcode);
    EXPECT_EQ(opcodes, (std::vector<VstInt32>{audioMasterBeginEdit, audioMasterEndEdit}));
}

TEST(GenericEditor, CopiesOwnTheirRasters) {
    GenericRig rig;
    for (int32_t k = 0; k < 3; ++k) {
        // Copies of the name, dial and text controls are added to the frame beside the originals,
        // and idle then draws them all.
        CView* copy = rig.editor->getControl(k)->newCopy();
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->isTypeOf("CControl"));
        rig.frame().addView(copy);
    }
    // The dial's type reports as CKnob, the name as CParamName and the value as CText.
    EXPECT_TRUE(rig.editor->getControl(1)->isTypeOf("CKnob"));
    EXPECT_TRUE(rig.editor->getControl(0)->isTypeOf("CParamName"));
    EXPECT_TRUE(rig.editor->getControl(2)->isTypeOf("CText"));
    rig.editor->idle();
}
