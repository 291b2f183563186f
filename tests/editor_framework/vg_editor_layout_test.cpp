// Building the editor from layout text: the stock elements with their attributes, the product's
// own names through the factory hook, and what faulty layouts print and build.
#include "core/param_enum_registry.h"
#include "editor_framework/bitmap_cache.h"
#include "editor_framework/xml_parser.h"
#include "platform/vstgui/cbutton.h"
#include "platform/vstgui/cknob.h"
#include "platform/vstgui/cmovie_bitmap.h"
#include "platform/vstgui/coption_menu.h"
#include "platform/vstgui/cslider.h"
#include "platform/vstgui/csplash_screen.h"
#include "platform/vstgui/cswitch.h"
#include "platform/vstgui/ctext_edit.h"
#include "platform/vstgui/cvu_meter.h"
#include "tests/editor_framework/support/editor_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace editortest;

namespace {

// The exact line the builder prints when an element that is not a container has children. Tests
// count it together with its newline, so it must match byte for byte.
constexpr const char* kNonContainerText =
    "XML is wrong! Trying to add child controls to a non ViewContainer class. Did you forget a /?\n";

int32_t id(const char* name) { return paramIdForName(name); }

std::string wrap(const std::string& elements) { return "<ui>\n" + elements + "\n</ui>\n"; }

// Occurrences of `part` in `text`.
int countOf(const std::string& text, const std::string& part) {
    // The search resumes after the end of each match, so overlapping matches count once: "aaa"
    // holds "aa" one time, not two.
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

} // namespace

TEST(EditorLayout, BuildsTheStockElementsOfTheTestLayoutDepthFirst) {
    EditorRig rig(readTestFile("test_layout.xml"));
    // Standard error is captured only around the open, where the layout is built. Later output is
    // not checked.
    testing::internal::CaptureStderr();
    rig.open();
    const std::string errors = testing::internal::GetCapturedStderr();
    VGEditor& ed = *rig.editor;

    // One row per registered control, listed in registry order.
    struct Expected {
        const char* type;
        int32_t tag;
        CRect rect; // in the parent container's coordinates
    };
    // Depth first means a container's controls come before the next sibling of that container. The
    // second kIpTrim knob ends up last, at index 21, which other tests use as the tag's second
    // control.
    const Expected expected[] = {
        {"CKickButton", 507, CRect(705, 0, 752, 25)},
        {"CKnob", id("kIpTrim"), CRect(10, 10, 50, 50)},
        {"COnOffButton", id("kPreEQ"), CRect(60, 10, 80, 30)},
        {"CAnimKnob", id("kLPFFreq"), CRect(0, 0, 30, 30)},
        {"CParamDisplay", 0, CRect(320, 40, 380, 54)},
        {"CTextLabel", 0, CRect(320, 60, 380, 74)},
        {"CTextEdit", id("kGain"), CRect(320, 80, 380, 94)},
        {"COptionMenu", id("kLPFSlope"), CRect(320, 100, 380, 114)},
        {"CAnimKnob", id("kHPFFreq"), CRect(400, 40, 430, 70)},
        {"CVerticalSwitch", id("kHPFSlope"), CRect(440, 40, 460, 100)},
        {"CHorizontalSwitch", id("kSplitEQ"), CRect(470, 40, 530, 60)},
        {"CRockerSwitch", id("kNoise"), CRect(540, 40, 570, 60)},
        {"CRockerSwitch", id("kNoiseGain"), CRect(580, 40, 610, 60)},
        {"CMovieBitmap", id("kNoisePrePost"), CRect(620, 40, 640, 60)},
        {"CMovieButton", id("kHPFEnable"), CRect(650, 40, 670, 60)},
        {"CAutoAnimation", id("kDryLPFFreq"), CRect(680, 40, 700, 60)},
        {"CVerticalSlider", id("kDryLPFSlope"), CRect(400, 110, 420, 210)},
        {"CHorizontalSlider", id("kCompband"), CRect(430, 110, 530, 130)},
        {"CKickButton", id("kGUIUndo"), CRect(540, 110, 560, 130)},
        {"CSplashScreen", id("kGUIRedo"), CRect(570, 110, 590, 130)},
        {"CVuMeter", 0, CRect(600, 110, 610, 210)},
        {"CKnob", id("kIpTrim"), CRect(10, 300, 50, 340)},
    };
    // Asserted rather than expected, so the loop below never indexes past the table.
    ASSERT_EQ(ed.getControlCount(), static_cast<int32_t>(std::size(expected)));
    for (int32_t i = 0; i < ed.getControlCount(); ++i) {
        SCOPED_TRACE(i);
        CControl* c = ed.getControl(i);
        EXPECT_TRUE(c->isTypeOf(expected[i].type)) << expected[i].type;
        // The registry's cached tag and the control's own tag are both checked. The registry can
        // drift from the control when a tag is changed later.
        EXPECT_EQ(ed.getControlTag(i), expected[i].tag);
        EXPECT_EQ(c->getTag(), expected[i].tag);
        EXPECT_EQ(c->getViewSize(), expected[i].rect);
    }

    // The line the layout's own documentation gives.
    auto* kick = dynamic_cast<CKickButton*>(ed.getControl(0));
    ASSERT_NE(kick, nullptr);
    // The background is the same pointer the bitmap cache hands out for resource 808, so built
    // controls share the cached bitmap.
    EXPECT_EQ(kick->getBackground(), getCachedBitmap(808));
    EXPECT_EQ(kick->getHeightOfOneImage(), 25);
    EXPECT_EQ(kick->getListener(), &ed);
    // A top-level element is added straight to the frame, with no wrapper container in between.
    EXPECT_EQ(kick->getParentView(), &rig.frame());

    EXPECT_EQ(ed.getControl(1)->getBackOffset(), CPoint(3, 4));
    // Frame view 0 is the kick button, so view 1 is the first container of the layout.
    auto* outer = dynamic_cast<CGViewContainer*>(rig.frame().getView(1));
    ASSERT_NE(outer, nullptr);
    EXPECT_FALSE(outer->isHidden());
    EXPECT_EQ(outer->getViewSize(), CRect(10, 40, 310, 240));
    // The hidden container is reached through its control's parent. It is nested in the outer one
    // and reports both hidden and not visible.
    auto* inner = dynamic_cast<CGViewContainer*>(ed.getControl(3)->getParentView());
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->isHidden());
    EXPECT_FALSE(inner->isVisible());
    EXPECT_EQ(inner->getParentView(), outer);

    auto* anim = dynamic_cast<CAnimKnob*>(ed.getControl(3));
    ASSERT_NE(anim, nullptr);
    // 31 sub-images of 30 pixels each, and 30 is also the knob's height.
    EXPECT_EQ(anim->getNumSubPixmaps(), 31);
    EXPECT_EQ(anim->getHeightOfOneImage(), 30);
    EXPECT_STREQ(dynamic_cast<CTextLabel*>(ed.getControl(5))->getText(), "A label");
    EXPECT_STREQ(dynamic_cast<CTextEdit*>(ed.getControl(6))->getText(), "12 dB");
    EXPECT_EQ(dynamic_cast<COptionMenu*>(ed.getControl(7))->getStyle(), 1024);
    auto* vswitch = dynamic_cast<CVerticalSwitch*>(ed.getControl(9));
    ASSERT_NE(vswitch, nullptr);
    EXPECT_EQ(vswitch->getNumSubPixmaps(), 4);
    // The switch's positions follow its sub-image count of 4.
    EXPECT_EQ(vswitch->getMaxPositions(), 4);
    EXPECT_EQ(dynamic_cast<CMovieBitmap*>(ed.getControl(13))->getNumSubPixmaps(), 2);
    // The vertical slider's style is compared whole. The horizontal one is masked to its
    // orientation bits only, so its other style bits are not checked here.
    EXPECT_EQ(dynamic_cast<CSlider*>(ed.getControl(16))->getStyle(), kTop | kVertical);
    EXPECT_EQ(dynamic_cast<CSlider*>(ed.getControl(17))->getStyle() & (kHorizontal | kVertical), kHorizontal);
    // The display rectangle's corners put in order.
    EXPECT_EQ(dynamic_cast<CSplashScreen*>(ed.getControl(19))->getDisplayRect(), CRect(100, 50, 300, 250));
    EXPECT_EQ(dynamic_cast<CVuMeter*>(ed.getControl(20))->getNbLed(), 10);

    // The unknown container went to the factory and was skipped with its child, silently; the
    // knob's child printed the one message and was not built.
    EXPECT_EQ(rig.editor->customNames, std::vector<std::string>{"CViewContainer"});
    // The unknown container went to the factory, which answered null. It and its child were then
    // dropped without any output.
    EXPECT_EQ(errors.find("CViewContainer"), std::string::npos);
    EXPECT_EQ(countOf(errors, kNonContainerText), 1);
    EXPECT_EQ(ed.findNextControl(id("kWetDry"), -1), -1);
    EXPECT_EQ(rig.frame().getNbViews(), 20);
    // loadLayoutResource ran exactly once, with the name open was given, and layoutBuilt ran once
    // after it.
    EXPECT_EQ(rig.editor->requestedNames, std::vector<std::string>{"ui"});
    EXPECT_EQ(rig.editor->builds, 1);
}

TEST(EditorLayout, ElementNamesIgnoreCaseAndTagsTheRegistryLacksAreMinusOne) {
    // The lower-case element name still builds a kick button. Its tag name resolves to 507, the
    // same number the test layout's first control carries.
    EditorRig rig(wrap("<ckickbutton2 x=1 y=2 width=3 height=4 tag=kGUISetup heightofoneimage=4 />\n"
                       "<CKNOB x=0 y=0 width=10 height=10 tag=kNoSuchName />\n"
                       "<CKnob x=0 y=0 width=10 height=10 />\n"
                       "<CKnob x=0 y=0 width=10 height=10 tag=kgain />"));
    rig.open();
    ASSERT_EQ(rig.editor->getControlCount(), 4);
    EXPECT_TRUE(rig.editor->getControl(0)->isTypeOf("CKickButton"));
    EXPECT_EQ(rig.editor->getControlTag(0), 507);
    EXPECT_TRUE(rig.editor->getControl(1)->isTypeOf("CKnob"));
    // Tag names are matched exactly.
    EXPECT_EQ(rig.editor->getControlTag(1), -1);
    EXPECT_EQ(rig.editor->getControlTag(2), -1);
    EXPECT_EQ(rig.editor->getControlTag(3), -1);
}

TEST(EditorLayout, HideTakesWordsAndNumbers) {
    const struct {
        const char* attribute;
        bool hidden;
    } cases[] = {{"hide=true", true}, {"hide=1", true},      {"hide=TRUE", true}, {"hide=\"5\"", true},
                 {"hide=0", false},   {"hide=false", false}, {"", false},         {"hide=\"\"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        // Each case gets a fresh rig, because the layout is fixed when the editor is made.
        EditorRig rig(wrap(std::string("<CGViewContainer x=0 y=0 width=50 height=50 ") + c.attribute + " />"));
        rig.open();
        // The container is the frame's only view.
        auto* container = dynamic_cast<CGViewContainer*>(rig.frame().getView(0));
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->isHidden(), c.hidden);
        EXPECT_EQ(container->isVisible(), !c.hidden);
    }
}

TEST(EditorLayout, OwnElementNamesGoToTheFactoryWithTheirValues) {
    // Pages nest: a page inside a page, each with a control of its own. Children of a factory-made
    // container are built into it like into a stock one.
    EditorRig rig(wrap("<TestPage x=5 y=6 width=100 height=80 tag=kGUIModsTab>\n"
                       "  <CKnob x=1 y=2 width=10 height=10 tag=kGain />\n"
                       "  <TestPage x=20 y=20 width=40 height=40 tag=kGUIPageChange>\n"
                       "    <CKickButton x=0 y=0 width=5 height=5 tag=kIpTrim />\n"
                       "  </TestPage>\n"
                       "</TestPage>\n"
                       "<CKnob x=0 y=0 width=10 height=10 tag=kBypass />"));
    rig.open();
    auto* page = dynamic_cast<TestPage*>(rig.frame().getView(0));
    ASSERT_NE(page, nullptr);
    // The base is named because both bases of TestPage offer getViewSize. Worked example: x=5
    // width=100 gives 5..105, y=6 height=80 gives 6..86.
    EXPECT_EQ(page->CGViewContainer::getViewSize(), CRect(5, 6, 105, 86));
    EXPECT_EQ(page->iControl::getTag(), id("kGUIModsTab"));
    // Registered depth first: the page (through a wrapper), its knob, the inner page, its
    // button, then the knob after the page.
    const int32_t tags[] = {id("kGUIModsTab"), id("kGain"), id("kGUIPageChange"), id("kIpTrim"), id("kBypass")};
    ASSERT_EQ(rig.editor->getControlCount(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(rig.editor->getControlTag(i), tags[i]) << i;
    // A page is not a CControl, so the registry holds a wrapper for it (indexes 0 and 2) rather
    // than the page itself.
    EXPECT_TRUE(rig.editor->getControl(0)->isTypeOf("iControlWrapper"));
    EXPECT_TRUE(rig.editor->getControl(2)->isTypeOf("iControlWrapper"));

    // The page follows its tag like any control.
    rig.editor->setParameter(id("kGUIModsTab"), 3.0f);
    EXPECT_EQ(page->getValue(), 3.0f);
    EXPECT_EQ(rig.editor->getControlValue(id("kGUIModsTab")), 3.0f);
}

TEST(EditorLayout, AnUnparseableLayoutPrintsTheParserErrorAndBuildsWhatCameBefore) {
    // The kick button is never closed, and the third tag breaks with "/ >". The parse fails at
    // that point.
    EditorRig rig(wrap("<CKnob x=0 y=0 width=10 height=10 tag=kGain />\n"
                       "<CKickButton x=0 y=0 width=10 height=10 tag=kIpTrim>\n"
                       "<CKnob x=0 y=0 width=10 height=10 tag=kBypass / >"));
    testing::internal::CaptureStderr();
    rig.open();
    const std::string errors = testing::internal::GetCapturedStderr();
    // "/ >": the third element's tag is broken on line 4 of the text.
    EXPECT_EQ(countOf(errors, "[error near line 4]: missing >\n"), 1) << errors;
    // Only the two elements parsed before the fault are built.
    ASSERT_EQ(rig.editor->getControlCount(), 2);
    EXPECT_EQ(rig.editor->getControlTag(0), id("kGain"));
    EXPECT_EQ(rig.editor->getControlTag(1), id("kIpTrim"));
}

TEST(EditorLayout, AViewWithoutParentIsReportedAndReleased) {
    EditorRig rig(wrap(""));
    rig.open();
    // Parsed separately from the rig's layout, so buildViews can be called with a null parent.
    std::string text = wrap("<CKnob x=0 y=0 width=10 height=10 tag=kGain><CKnob x=0 y=0 width=5 height=5/></CKnob>");
    XmlNode* root = parseXml(text.data(), text.size());
    ASSERT_NE(root, nullptr);
    testing::internal::CaptureStderr();
    // root->child is the first element inside <ui>. The third argument is the missing parent.
    rig.editor->buildViews(root->child, &rig.frame(), nullptr, rig.editor);
    const std::string errors = testing::internal::GetCapturedStderr();
    freeXml(root);
    // Exactly one line: the knob is reported with its tag, and its child produces no message of
    // its own.
    EXPECT_EQ(errors, "Something very odd happened. name=CKnob, tag=" + std::to_string(id("kGain")) + "\n");
    // The reported view is released, not added to the frame.
    EXPECT_EQ(rig.frame().getNbViews(), 0);
}

TEST(EditorLayout, NoTextOrNoFrameBuildsNothing) {
    EditorRig rig(wrap("<CKnob x=0 y=0 width=10 height=10 tag=kGain />"));
    std::string text = rig.editor->layout;
    // Before open there is no frame, so nothing is built and layoutBuilt is not called.
    rig.editor->buildLayout(text.data(), static_cast<int32_t>(text.size())); // not open
    EXPECT_EQ(rig.editor->builds, 0);
    rig.open();
    // A null text and a zero length are both ignored. The count stays at the one build that open
    // did, with its one knob.
    rig.editor->buildLayout(nullptr, 10);
    rig.editor->buildLayout(text.data(), 0);
    EXPECT_EQ(rig.editor->builds, 1);
    EXPECT_EQ(rig.editor->getControlCount(), 1);
}

// Every stock element with values that make no sense: nothing crashes when it is built, drawn,
// clicked, dragged and turned; what could not be used is said on standard error.
TEST(EditorLayout, BadElementValuesNeverCrash) {
    // Every stock element, including the "2" variants, and the plain container.
    const char* names[] = {"CGViewContainer",
                           "COnOffButton",
                           "CParamDisplay",
                           "CTextLabel",
                           "CTextEdit",
                           "COptionMenu",
                           "CKnob",
                           "CAnimKnob",
                           "CAnimKnob2",
                           "CVerticalSwitch",
                           "CHorizontalSwitch",
                           "CVerticalSwitch2",
                           "CHorizontalSwitch2",
                           "CRockerSwitch",
                           "CRockerSwitch2",
                           "CMovieBitmap",
                           "CMovieBitmap2",
                           "CMovieButton",
                           "CMovieButton2",
                           "CAutoAnimation",
                           "CAutoAnimation2",
                           "CSlider",
                           "CSlider2",
                           "CVerticalSlider",
                           "CVerticalSlider2",
                           "CHorizontalSlider",
                           "CHorizontalSlider2",
                           "CKickButton",
                           "CKickButton2",
                           "CSplashScreen",
                           "CVuMeter"};
    // An ordinary size, an empty one, 32-bit extremes, 16-bit extremes and a single pixel.
    const char* geometries[] = {"x=5 y=5 width=40 height=30", "x=5 y=5 width=0 height=0",
                                "x=2147483647 y=-2147483647 width=2147483647 height=5",
                                "x=32767 y=-32767 width=32767 height=32767", "x=5 y=5 width=1 height=1"};
    // Bitmap ids with no resource behind them, zero counts, min above max, a negative style,
    // offsets far outside the view, and empty text.
    const char* values =
        " tag=kGain background=999 handle=998 on=997 off=996 bgclicked=995 subpixmaps=0 heightofoneimage=0"
        " maxpositions=-3 nbled=0 minpos=50 maxpos=-50 rangehandle=-10 offsetx=-100 offsety=100000"
        " dleft=-5 dright=-50 dtop=9 dbottom=-9 style=-1 xoff=-1000 yoff=1000 txt=\"\"";
    for (const char* name : names) {
        for (const char* geometry : geometries) {
            SCOPED_TRACE(std::string(name) + " " + geometry);
            // Every element gets a child knob, so elements that are not containers also go through
            // the child-handling path.
            EditorRig rig(wrap(std::string("<") + name + " " + geometry + values +
                               "><CKnob x=1 y=1 width=3 height=3 /></" + name + ">"));
            // Whatever is printed is captured and thrown away. Only the absence of a crash is
            // checked.
            testing::internal::CaptureStderr();
            rig.open();
            rig.frame().idle();
            CHeadlessWindow& w = rig.window();
            // Each point gets a press, a drag of 30 right and 30 up, a release and a wheel turn,
            // followed by a frame idle. The points fall outside, on the edge of and inside a view
            // placed at (5, 5).
            for (CCoord p : {0, 6, 20, 44}) {
                w.mouseDown(p, p);
                w.mouseMove(p + 30, p - 30);
                w.mouseUp(p + 30, p - 30);
                w.wheel(p, p, 3.0f);
                rig.frame().idle();
            }
            w.pressKey(VKEY_ESCAPE);
            // Every element is tagged kGain, so this echo reaches whatever control was built.
            rig.editor->setParameter(id("kGain"), 0.7f);
            rig.editor->idle();
            testing::internal::GetCapturedStderr();
        }
    }
}

TEST(EditorLayout, BadValuesAreMendedOrSkippedWithALine) {
    struct Case {
        const char* element;
        const char* message; // part of the line on standard error
        int32_t built;       // controls registered
    };
    // A negative size and an out-of-range position skip the element together with its child, so
    // none are built. A zero image height, a negative sub-image count and a missing bitmap are
    // mended or reported, and the control is still built.
    const Case cases[] = {
        {"<CKnob x=0 y=0 width=-1 height=10 tag=kGain><CKnob x=1 y=1 width=2 height=2 /></CKnob>",
         "Layout element CKnob (tag 17): negative size -1 x 10, skipped", 0},
        {"<CKnob x=40000 y=0 width=1 height=1 tag=kGain />",
         "Layout element CKnob (tag 17): position 40000, 0 or size 1 x 1 out of range, skipped", 0},
        {"<CKickButton2 x=0 y=0 width=10 height=12 tag=kGain heightofoneimage=0 />",
         "Layout element CKickButton2 (tag 17): heightofoneimage=0 read as the view height 12", 1},
        {"<CAnimKnob2 x=0 y=0 width=10 height=12 tag=kGain subpixmaps=-2 heightofoneimage=12 />",
         "Layout element CAnimKnob2 (tag 17): subpixmaps=-2 read as 1", 1},
        {"<CKnob x=0 y=0 width=10 height=12 tag=kGain background=99999 />",
         "Layout element CKnob (tag 17): bitmap 99999 is missing or empty", 1},
    };
    // The expected lines have tag 17 written into them, so this is asserted first.
    ASSERT_EQ(id("kGain"), 17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        EditorRig rig(wrap(c.element));
        testing::internal::CaptureStderr();
        rig.open();
        const std::string errors = testing::internal::GetCapturedStderr();
        // The whole line, newline included, appears exactly once.
        EXPECT_EQ(countOf(errors, std::string(c.message) + "\n"), 1) << errors;
        EXPECT_EQ(rig.editor->getControlCount(), c.built);
    }
    // Built again to check that the mended image height, 12 (the view height), was actually
    // applied to the button.
    EditorRig rig(wrap(cases[2].element));
    testing::internal::CaptureStderr();
    rig.open();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(dynamic_cast<CKickButton*>(rig.editor->getControl(0))->getHeightOfOneImage(), 12);
}
