// The product editor's commands as a user gives them (clicks on the headless frame where the
// layout puts the buttons), values typed into a read-out, and the view state it keeps in the
// effect's state document.
#include "core/param_enum.h"
#include "platform/os/clock.h"
#include "tests/editor/support/editor_session.h"

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <atomic>
#include <cmath>
#include <string>

using edtest::EditorSession;

namespace {

// Where the layout puts the header's buttons and the lamp (frame coordinates).
constexpr CCoord kPresetPrevX = 118, kPresetNextX = 402, kHeaderY = 20;
// The swap, undo and redo buttons share the header row at kHeaderY with the preset arrows; only
// their x positions are kept here.
constexpr CCoord kSwapX = 553, kUndoX = 650, kRedoX = 690;
// The size button and the clip lamp sit below the header, so each carries its own y.
constexpr CCoord kModeX = 733, kModeY = 235;
constexpr CCoord kClipX = 741, kClipY = 121;

// A control of a tag the layout gives to a menu, as the menu reports a choice.
void choose(PlugEd& editor, int32_t tag, float value) {
    // A bare control with no rect or listener stands in for the menu, handing the editor just a
    // tag and a value as a menu's pick would.
    CControl control(CRect(), nullptr, tag);
    control.setValue(value);
    // The choice reaches the editor the same way a real menu's would, through valueChanged, so the
    // editor's own handling of the tag is what gets exercised.
    editor.valueChanged(&control);
}

void readState(PlugEd& editor, const char* json, bool isPreset) {
    // ASSERT_NE returns early from this void helper on malformed text, so readGuiState is never
    // handed a null document.
    cJSON* document = cJSON_Parse(json);
    ASSERT_NE(document, nullptr) << json;
    editor.readGuiState(document, isPreset);
    cJSON_Delete(document);
}

std::string writeState(PlugEd& editor, bool isPreset) {
    // The editor fills an empty object; the text is printed without whitespace so tests can
    // compare exact strings, and both the text and the tree are freed with cJSON's own functions.
    cJSON* document = cJSON_CreateObject();
    editor.writeGuiState(document, isPreset);
    char* text = cJSON_PrintUnformatted(document);
    std::string result = text;
    cJSON_free(text);
    cJSON_Delete(document);
    return result;
}

// The time fakeClock reports while it is installed; it changes only when a test adds to it, so
// refresh ticks fall exactly where the test puts them.
std::atomic<std::uint64_t> fakeNow{0};
std::uint64_t fakeClock() { return fakeNow.load(); }

} // namespace

TEST(EditorCommands, PresetArrowsStopAtTheFirstAndLastProgram) {
    EditorSession s;
    s.open();
    // Program 0 is the first and 15 the last: the arrow pointing past either end leaves the
    // program alone, while the other arrow moves it by one.
    s.plug->setProgram(0);
    s.window().click(kPresetPrevX, kHeaderY);
    EXPECT_EQ(s.plug->getProgram(), 0);
    s.window().click(kPresetNextX, kHeaderY);
    EXPECT_EQ(s.plug->getProgram(), 1);
    s.plug->setProgram(15);
    s.window().click(kPresetNextX, kHeaderY);
    EXPECT_EQ(s.plug->getProgram(), 15);
    s.window().click(kPresetPrevX, kHeaderY);
    EXPECT_EQ(s.plug->getProgram(), 14);
}

TEST(EditorCommands, CompareRowsSwitchSwapAndCopy) {
    EditorSession s;
    s.open();
    ASSERT_EQ(s.plug->getCurrentRow(), 0);
    // A fresh instance swaps to row B and remembers A.
    s.window().click(kSwapX, kHeaderY);
    EXPECT_EQ(s.plug->getCurrentRow(), 1);
    EXPECT_EQ(s.editor->getLastAB(), 0);
    s.window().click(kSwapX, kHeaderY);
    EXPECT_EQ(s.plug->getCurrentRow(), 0);
    // The A-H menu: row D, remembering the row it left.
    choose(*s.editor, kGUIABMenu, 3.0f);
    EXPECT_EQ(s.plug->getCurrentRow(), 3);
    EXPECT_EQ(s.editor->getLastAB(), 0);
    // Swap returns to the remembered row 0 and remembers 3 in its place.
    s.window().click(kSwapX, kHeaderY);
    EXPECT_EQ(s.plug->getCurrentRow(), 0);
    EXPECT_EQ(s.editor->getLastAB(), 3);

    // Copy to F: row F then holds the current sound.
    const float threshold = s.plug->realToNormalised(kDynThresh, -30.0f);
    s.plug->setParameterAutomated(kDynThresh, threshold);
    choose(*s.editor, kGUICopyTo, 5.0f);
    s.plug->setParameterAutomated(kDynThresh, s.plug->realToNormalised(kDynThresh, 0.0f));
    choose(*s.editor, kGUIABMenu, 5.0f);
    EXPECT_FLOAT_EQ(s.plug->getParameter(kDynThresh), threshold);
}

TEST(EditorCommands, UndoAndRedoTakeBackAnEditGesture) {
    EditorSession s;
    s.open();
    const float before = s.plug->getParameter(kGain);
    // beginEdit and endEdit bracket the change as one gesture, the unit that one undo takes back.
    s.editor->beginEdit(kGain);
    s.plug->setParameterAutomated(kGain, 0.8f);
    s.editor->endEdit(kGain);
    s.window().click(kUndoX, kHeaderY);
    EXPECT_FLOAT_EQ(s.plug->getParameter(kGain), before);
    s.window().click(kRedoX, kHeaderY);
    EXPECT_FLOAT_EQ(s.plug->getParameter(kGain), 0.8f);
}

TEST(EditorCommands, TheSizeButtonTwiceBeforeIdleAsksForTheSameSize) {
    EditorSession s;
    s.open();
    ASSERT_EQ(s.frame().getHeight(), PlugEd::kCompactHeight);
    // The frame changes size only at idle, so both clicks still see the compact frame and both ask
    // for full (mode 1) instead of the second cancelling the first.
    s.window().click(kModeX, kModeY);
    s.window().click(kModeX, kModeY);
    EXPECT_EQ(s.editor->getRequestedMode(), 1);
    s.idle();
    EXPECT_EQ(s.frame().getHeight(), PlugEd::kFullHeight);
    s.window().click(kModeX, kModeY);
    s.idle();
    EXPECT_EQ(s.frame().getHeight(), PlugEd::kCompactHeight);
}

TEST(EditorCommands, TheClipLampLatchesUntilClicked) {
    // The editor reads fakeClock from here on; the inner block destroys the session before the
    // real clock is restored.
    tallowmere::os::setClockForTesting(&fakeClock);
    {
        EditorSession s;
        s.open();
        auto refresh = [&] {
            fakeNow += 40; // past the next 30 Hz tick
            s.idle();
        };
        refresh();
        EXPECT_EQ(s.editor->getControlValue(kGUIClip), 0.0f);
        s.plug->setClipFlag(true);
        // Not before the next refresh tick.
        s.idle();
        EXPECT_EQ(s.editor->getControlValue(kGUIClip), 0.0f);
        refresh();
        EXPECT_EQ(s.editor->getControlValue(kGUIClip), 1.0f);
        refresh();
        EXPECT_EQ(s.editor->getControlValue(kGUIClip), 1.0f);
        // The click clears both the effect's flag and the lamp at once, without waiting for a
        // tick.
        s.window().click(kClipX, kClipY);
        EXPECT_FALSE(s.plug->getClipFlag());
        EXPECT_EQ(s.editor->getControlValue(kGUIClip), 0.0f);
        refresh();
        EXPECT_EQ(s.editor->getControlValue(kGUIClip), 0.0f);
    }
    tallowmere::os::setClockForTesting(nullptr);
}

TEST(EditorCommands, TypedValuesAreReadAsEngineersWriteThem) {
    EditorSession s;
    s.open();
    struct Case {
        int32_t index;
        const char* text;
        float real;
        float tolerance;
    };
    const Case cases[] = {
        {kLPFFreq, "1k2", 1200.0f, 1.0f},      {kLPFFreq, "10k", 10000.0f, 5.0f},
        {kCompband, "-6", 50.1187f, 0.01f}, // typed in dB
        {kCompband, "-inf", 0.0f, 1e-6f},   // silence, not the default
        {kDynRatio, "4", 0.75f, 1e-4f},     // 4:1 is the slope 1 - 1/4
        {kDynRatio, "0", 1.0f, 1e-6f},      // no ratio: the slope 1
        {kDynExpansion, "2", 0.5f, 1e-4f},     {kDynThresh, "-12.5 dB", -12.5f, 1e-3f},
        {kDynThresh, "  -3e1", -30.0f, 1e-3f},
    };
    for (const Case& c : cases) {
        // Each text is read as a user would type it and checked as a real value, e.g. "1k2" as
        // 1200 within 1.
        s.editor->setParameterFromText(c.index, c.text);
        EXPECT_NEAR(s.plug->getParameterReal(c.index), c.real, c.tolerance) << c.text;
    }
    // With the inverted ratio on, the typed ratio's slope doubles.
    s.plug->setParameterAutomated(kDynInvRatio, 1.0f);
    // With inversion on, the typed 4 gives 1.5 instead of the 0.75 seen above.
    s.editor->setParameterFromText(kDynRatio, "4");
    EXPECT_NEAR(s.plug->getParameterReal(kDynRatio), 1.5f, 1e-4f);
    // A word (and "inf" anywhere but Split Mix) resets to the default.
    for (const char* word : {"loud", "inf", ""}) {
        // The threshold is moved off its default to -20 dB first, so that a reset to the default
        // shows.
        s.plug->setParameterAutomated(kDynThresh, s.plug->realToNormalised(kDynThresh, -20.0f));
        s.editor->setParameterFromText(kDynThresh, word);
        EXPECT_FLOAT_EQ(s.plug->getParameter(kDynThresh), s.plug->getDefaultValue(kDynThresh)) << word;
    }
}

TEST(EditorState, TheViewStateRoundTripsThroughABankDocument) {
    std::string saved;
    {
        EditorSession s;
        s.open();
        s.plug->setProgram(6);
        choose(*s.editor, kGUIABMenu, 2.0f);
        choose(*s.editor, kGUIModsTab, 1.0f);
        choose(*s.editor, kGUIPageChange, 3.0f);
        choose(*s.editor, kGUIVUZoom, 1.0f);
        choose(*s.editor, kGUIAdvancedPage5, 2.0f);
        s.window().click(kModeX, kModeY);
        // Written without the preset flag, as a bank is, so the program and the compare row are
        // included.
        saved = writeState(*s.editor, false);
    }
    // The picks map into the document: page change 3 becomes advancedPage 3, row 2 on advanced
    // page 5 becomes element 4 of paramSettings, and the size click becomes currentPage 1.
    EXPECT_EQ(saved, R"({"settings":{"currentAB":2,"currentPreset":6,"lastAB":0,"currentPage":1,"modsTab":1,)"
                     R"("advancedPage":3,"vuZoom":1,"paramSettings":[0,0,0,0,2,0,0,0,0,0,0,0]}})");
    EditorSession s;
    // The second session reads the document before it opens, so the saved size has to carry into
    // its first open.
    readState(*s.editor, saved.c_str(), false);
    EXPECT_EQ(s.plug->getProgram(), 6);
    EXPECT_EQ(s.plug->getCurrentRow(), 2);
    EXPECT_EQ(s.editor->getLastAB(), 0);
    EXPECT_EQ(s.editor->getRequestedMode(), 1);
    EXPECT_EQ(s.editor->getModsTab(), 1);
    EXPECT_EQ(s.editor->getAdvancedPage(), 3);
    EXPECT_TRUE(s.editor->isVuZoomed());
    EXPECT_EQ(s.editor->getAdvancedRow(4), 2);
    s.open();
    EXPECT_EQ(s.frame().getHeight(), PlugEd::kFullHeight);
    // A preset document carries no program or compare row.
    EXPECT_EQ(writeState(*s.editor, true).find("currentPreset"), std::string::npos);
}

TEST(EditorState, HostileSettingsChangeNothing) {
    EditorSession s;
    s.plug->setProgram(2);
    // Every key comes with a wrong type, a value out of range, or a non-object in place of the
    // settings; none may change any setting.
    const char* hostile[] = {
        R"({"settings": 7})",
        R"({"settings": {"currentPreset": 16, "currentAB": -1, "lastAB": 8, "currentPage": 2, "modsTab": 5,)"
        R"( "advancedPage": 13, "paramSettings": "rows"}})",
        R"({"settings": {"currentPreset": "3", "currentAB": 1e300, "lastAB": null, "currentPage": [1],)"
        R"( "advancedPage": -1e300, "vuZoom": "on"}})",
        R"({"settings": {"paramSettings": [-1, 99, 1.5e10, {}, []]}})",
    };
    for (const char* json : hostile) {
        readState(*s.editor, json, false);
        EXPECT_EQ(s.plug->getProgram(), 2) << json;
        EXPECT_EQ(s.plug->getCurrentRow(), 0) << json;
        // A fresh editor remembers row 1, which is why its first swap goes to B; no hostile
        // document may move that.
        EXPECT_EQ(s.editor->getLastAB(), 1) << json;
        EXPECT_EQ(s.editor->getRequestedMode(), 0) << json;
        EXPECT_EQ(s.editor->getModsTab(), 0) << json;
        EXPECT_EQ(s.editor->getAdvancedPage(), 0) << json;
        EXPECT_FALSE(s.editor->isVuZoomed()) << json;
        for (int box = 0; box < 12; ++box)
            EXPECT_EQ(s.editor->getAdvancedRow(box), 0) << json;
    }
    // Longer and shorter arrays: the valid elements that are there apply.
    readState(*s.editor, R"({"settings": {"paramSettings": [1, 2]}})", false);
    EXPECT_EQ(s.editor->getAdvancedRow(1), 2);
    // Fourteen elements: the first twelve fill the twelve boxes, so box 11 takes 3, and the
    // trailing 4 and 5 are ignored.
    readState(*s.editor, R"({"settings": {"paramSettings": [0,0,0,0,0,0,0,0,0,0,0,3,4,5]}})", false);
    EXPECT_EQ(s.editor->getAdvancedRow(11), 3);
}

TEST(EditorCommands, ClosingMidDragEndsTheGesture) {
    EditorSession s;
    // Read as a preset state before opening, so the editor opens full and the overview's tiles are
    // on screen.
    readState(*s.editor, R"({"settings": {"currentPage": 1}})", true);
    s.open();
    s.host.clear();
    // A drag on the bar of the Threshold box's first row (the overview's second tile).
    s.window().mouseDown(51 + 117 + 40, 368 + 36 + 40);
    s.window().mouseMove(51 + 117 + 60, 368 + 36 + 40, kLButton);
    ASSERT_EQ(s.host.count(43), 1u);
    EXPECT_EQ(s.host.count(44), 0u);
    // Closing while the mouse is still down has to end the open gesture itself, since no mouse-up
    // will arrive; a second close finds none open.
    s.editor->close();
    EXPECT_EQ(s.host.count(44), 1u);
    // Nothing more when the host closes it again.
    s.editor->close();
    EXPECT_EQ(s.host.count(44), 1u);
}

TEST(EditorColours, HsvToColourPacksRedInTheLowByte) {
    struct Case {
        float h, s, v;
        uint32_t packed;
    };
    // Red sits in the low byte and blue in the third, so hue 240 gives 0xFF0000; hue 30 is
    // half-way from red to yellow, giving green 0.5 × 255 = 127 (0x7F), and zero saturation at
    // value 0.5 gives 0x7F in all three bytes.
    const Case cases[] = {
        {0, 1, 1, 0x0000FF},    {120, 1, 1, 0x00FF00}, {240, 1, 1, 0xFF0000}, {60, 1, 1, 0x00FFFF},
        {0, 0, 0.5f, 0x7F7F7F}, {400, 1, 1, 0x0000FF}, {30, 1, 1, 0x007FFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlugEd::hsvToColour(c.h, c.s, c.v), c.packed) << c.h << " " << c.s << " " << c.v;
}
