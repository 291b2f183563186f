// The effect base: construction, programs, compare rows, the edit history, host notifications,
// the hand-over of work from the audio thread, and the host entries it answers itself.
#include "core/audio_thread_scope.h"
#include "core/host_change_scope.h"
#include "core/param_enum.h"
#include "core/param_info.h"
#include "core/wheel_hook_flag.h"
#include "tests/core/support/recording_host.h"
#include "tests/core/support/test_plug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// The row selector's normalised value for row r: whole values of 0..7 own equal eighths.
float rowValue(int row) { return row / 8.0f; }

// A value per parameter that differs from every default and between rows.
float distinctValue(int row, int index) { return static_cast<float>((index * 37 + row * 11) % 97) / 100.0f; }

// Expects exactly 43, 0, 44 for every parameter in index order, request 0 carrying the
// parameter's value in `expected`.
void expectEveryParameterReported(const std::vector<HostCall>& calls, const std::vector<float>& expected) {
    // Calls come in triples, one per parameter, so parameter i's triple starts at 3 * i.
    ASSERT_EQ(calls.size(), 3u * kNumParams);
    for (int i = 0; i < kNumParams; ++i) {
        const HostCall* c = &calls[3 * i];
        EXPECT_EQ(c[0].opcode, audioMasterBeginEdit) << i;
        EXPECT_EQ(c[0].index, i);
        EXPECT_EQ(c[1].opcode, audioMasterAutomate) << i;
        EXPECT_EQ(c[1].index, i);
        EXPECT_FLOAT_EQ(c[1].opt, expected[i]) << i;
        EXPECT_EQ(c[2].opcode, audioMasterEndEdit) << i;
        EXPECT_EQ(c[2].index, i);
    }
}

std::vector<float> currentValues(TestPlug& plug) {
    std::vector<float> values;
    for (int i = 0; i < kNumParams; ++i)
        values.push_back(plug.getParameter(i));
    return values;
}

std::string programName(TestPlug& plug, VstInt32 index) {
    // The sentinel stays if the index is refused, so a refused read returns "untouched".
    char text[64] = "untouched";
    plug.getProgramNameIndexed(0, index, text, sizeof text);
    return text;
}

// Gives compare row `row` its own value for every parameter but the selector.
void fillRow(TestPlug& plug, int row) {
    // distinctValue gives every parameter a value of its own per row; for example, row 3,
    // parameter 2 gets (74 + 33) % 97 = 10, that is, 0.10.
    for (int i = 0; i < kNumParams; ++i)
        if (i != kABBank)
            plug.setRowValue(row, i, distinctValue(row, i));
}

} // namespace

TEST(PlugBase, ConstructionFillsTheRecordTheBankAndTheRows) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    const AEffect& record = *plug.getAeffect();
    EXPECT_EQ(record.numPrograms, 16);
    EXPECT_EQ(record.numParams, 97);
    EXPECT_EQ(record.numInputs, 2);
    EXPECT_EQ(record.numOutputs, 2);
    // The unique ID is the four characters packed by fourCharCode.
    EXPECT_EQ(record.uniqueID, fourCharCode("ZRTq"));
    EXPECT_EQ(record.flags & (effFlagsCanReplacing | effFlagsCanDoubleReplacing),
              effFlagsCanReplacing | effFlagsCanDoubleReplacing);
    EXPECT_EQ(plug.getProgram(), 0);
    EXPECT_EQ(plug.getCurrentRow(), 0);

    // Every program and row starts from the static table's normalised values, and every program is
    // named None.
    const ParamInfo* table = staticParamTable();
    for (int p = 0; p < 16; ++p) {
        EXPECT_EQ(programName(plug, p), "None");
        for (int i = 0; i < kNumParams; ++i)
            EXPECT_EQ(plug.programValue(p, i), table[i].normalised);
    }
    for (int r = 0; r < 8; ++r)
        for (int i = 0; i < kNumParams; ++i)
            EXPECT_EQ(plug.rowValue(r, i), table[i].normalised);
    EXPECT_NEAR(plug.getDefaultValue(kTDAttack), 0.783162f, 1e-6);
    // Indexes outside the table have a default of 0.
    EXPECT_EQ(plug.getDefaultValue(-1), 0.0f);
    EXPECT_EQ(plug.getDefaultValue(kNumParams), 0.0f);

    // The one request of a construction: the host's vendor.
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.calls()[0].opcode, audioMasterGetVendorString);
}

TEST(PlugBase, OnlyTheOneHostVendorSwitchesTheWheelHookOff) {
    // The flag never comes back on, so the vendors that must leave it alone go first.
    for (const char* vendor : {"", "Ableton", "steinberg", "Steinberg Media"}) {
        // The flag is read before each construction, because it is process-wide and may already be
        // off.
        const bool before = tallowmere::wheelHookEnabled();
        // Vendor strings that differ in letter case, length or content leave the flag as it was.
        RecordingHost host(vendor);
        TestPlug plug(&RecordingHost::callback);
        EXPECT_EQ(tallowmere::wheelHookEnabled(), before) << vendor;
    }
    // Only this exact vendor string switches the flag off.
    RecordingHost host("Steinberg");
    TestPlug plug(&RecordingHost::callback);
    EXPECT_FALSE(tallowmere::wheelHookEnabled());
}

TEST(PlugBase, UndoAndRedoWalkTheGesturesBackAndForth) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    // a is the starting value. The two gestures below move it to b and then to c, each leaving its
    // own history entry.
    const float a = plug.getParameter(kIpTrim), b = 0.625f, c = 0.75f;
    for (float target : {b, c}) {
        plug.beginEdit(kIpTrim);
        plug.setParameter(kIpTrim, target);
        plug.endEdit(kIpTrim);
    }
    struct Step {
        bool undo;
        float expected;
    };
    // Two undos walk back to a, and two redos walk forward to c.
    const Step steps[] = {{true, b}, {true, a}, {false, b}, {false, c}};
    for (const Step& step : steps) {
        host.clear();
        if (step.undo)
            plug.undo();
        else
            plug.redo();
        EXPECT_EQ(plug.getParameter(kIpTrim), step.expected);
        // Each undo or redo reaches the host as one complete gesture on the parameter, carrying
        // the restored value.
        const std::vector<HostCall> calls = host.notifications();
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].opcode, audioMasterBeginEdit);
        EXPECT_EQ(calls[1].opcode, audioMasterAutomate);
        EXPECT_EQ(calls[1].opt, step.expected);
        EXPECT_EQ(calls[2].opcode, audioMasterEndEdit);
        for (const HostCall& call : calls)
            EXPECT_EQ(call.index, kIpTrim);
    }
    // At the end of the walk, both entries are on the undo side and the redo side is empty.
    EXPECT_TRUE(plug.canUndo());
    EXPECT_FALSE(plug.canRedo());
    // Nothing left to redo: nothing happens.
    host.clear();
    plug.redo();
    EXPECT_TRUE(host.notifications().empty());
    EXPECT_EQ(plug.getParameter(kIpTrim), c);
}

TEST(PlugBase, GesturesThatChangeNothingLeaveNoHistory) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    const float start = plug.getParameter(kDynThresh);
    // No move at all, and a move that comes back to where it began.
    for (const std::vector<float>& moves : {std::vector<float>{}, std::vector<float>{0.1f, start}}) {
        plug.beginEdit(kDynThresh);
        for (float v : moves)
            plug.setParameter(kDynThresh, v);
        plug.endEdit(kDynThresh);
        EXPECT_FALSE(plug.canUndo());
    }
    // Editor tags are not parameters: no history either.
    plug.beginEdit(kGUIEQGraph);
    plug.endEdit(kGUIEQGraph);
    EXPECT_FALSE(plug.canUndo());
    // A real change leaves one entry holding the old value.
    plug.beginEdit(kDynThresh);
    plug.setParameter(kDynThresh, 0.2f);
    plug.endEdit(kDynThresh);
    // Undo restores the value from before the gesture and leaves the undo side empty.
    plug.undo();
    EXPECT_EQ(plug.getParameter(kDynThresh), start);
    EXPECT_FALSE(plug.canUndo());
}

TEST(PlugBase, ANewGestureKeepsTheRedoSide) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    plug.beginEdit(kIpTrim);
    plug.setParameter(kIpTrim, 0.9f);
    plug.endEdit(kIpTrim);
    plug.undo();
    // A new gesture after an undo keeps the redo side, so the kIpTrim change can still be redone
    // afterwards.
    plug.beginEdit(kGain);
    plug.setParameter(kGain, 0.1f);
    plug.endEdit(kGain);
    ASSERT_TRUE(plug.canRedo());
    plug.redo();
    EXPECT_EQ(plug.getParameter(kIpTrim), 0.9f);
    // clearUndoHistory empties both sides.
    plug.clearUndoHistory();
    EXPECT_FALSE(plug.canUndo());
    EXPECT_FALSE(plug.canRedo());
}

TEST(PlugBase, EditGesturesAnswerWhatTheHostAnsweredAndForceAnUpdate) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    for (VstIntPtr answer : {0, 1}) {
        // beginEdit and endEdit return whether the host answered nonzero.
        host.setEditAnswer(answer);
        EXPECT_EQ(plug.beginEdit(kGain), answer != 0);
        const int forced = plug.forcedUpdates;
        EXPECT_EQ(plug.endEdit(kGain), answer != 0);
        // endEdit forces one engine update whatever the host answered.
        EXPECT_EQ(plug.forcedUpdates, forced + 1);
    }
    // Without a host callback, both calls report failure.
    TestPlug alone(nullptr);
    EXPECT_FALSE(alone.beginEdit(kGain));
    EXPECT_FALSE(alone.endEdit(kGain));
}

// Runs the row-switch test both with row changes reported as automation and without.
class PlugBaseRowSwitch : public ::testing::TestWithParam<bool> {};

TEST_P(PlugBaseRowSwitch, HostSelectsARowThroughItsSelector) {
    const bool automate = GetParam();
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    plug.setAutomateRowChanges(automate);
    // Row 3 gets its own values first, so the switch shows in every parameter.
    fillRow(plug, 3);
    host.clear();

    // The value 3 / 8 = 0.375 selects row 3.
    plug.setParameter(kABBank, rowValue(3));

    EXPECT_EQ(plug.getCurrentRow(), 3);
    std::vector<float> expected;
    for (int i = 0; i < kNumParams; ++i) {
        const float want = i == kABBank ? rowValue(3) : distinctValue(3, i);
        expected.push_back(want);
        EXPECT_EQ(plug.getParameter(i), want) << i;
        // The switch copies row 3 into the current values and into program 0, and the selector
        // holds row 3's own value.
        EXPECT_EQ(plug.programValue(0, i), want) << i;
        EXPECT_EQ(plug.rowValue(3, i), want) << i;
    }
    // With automation on, each parameter is reported as a full gesture; otherwise the host gets
    // one display update.
    if (automate) {
        expectEveryParameterReported(host.notifications(), expected);
    } else {
        // One request to read every value again, no edits.
        ASSERT_EQ(host.notifications().size(), 1u);
        EXPECT_EQ(host.notifications()[0].opcode, audioMasterUpdateDisplay);
    }
    // The switch forces exactly one engine update.
    EXPECT_EQ(plug.forcedUpdates, 1);

    // The editor hears every parameter with the row's value, the selector included.
    std::vector<float> heard(kNumParams, -1.0f);
    // Echoes outside the parameter range are ignored, and -1 marks a parameter that was never
    // echoed.
    for (const auto& [index, value] : plug.recorder()->echoes())
        if (index >= 0 && index < kNumParams)
            heard[index] = value;
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ(heard[i], expected[i]) << i;

    // The host echoes what it was told, or sends another value inside the same row: the row's
    // own value is stored (a reopened project finds exactly it), no row switch, no request.
    for (float echo : {rowValue(3), rowValue(3) + 0.05f, rowValue(4) - 1e-4f}) {
        host.clear();
        plug.setParameter(kABBank, echo);
        EXPECT_EQ(plug.getCurrentRow(), 3);
        EXPECT_EQ(plug.getParameter(kABBank), rowValue(3));
        EXPECT_EQ(plug.programValue(0, kABBank), rowValue(3));
        EXPECT_EQ(plug.rowValue(3, kABBank), rowValue(3));
        EXPECT_EQ(plug.getParameter(kIpTrim), distinctValue(3, kIpTrim));
        EXPECT_TRUE(host.notifications().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Automation, PlugBaseRowSwitch, ::testing::Bool());

TEST(PlugBase, RowsOutsideTheRangeAreIgnored) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    const std::vector<float> before = currentValues(plug);
    host.clear();
    // -1 and 8 lie just outside the 8 rows and 1000 far outside; selecting and storing both ignore
    // them.
    for (VstInt32 row : {-1, 8, 1000}) {
        plug.selectRow(row);
        plug.storeRow(row);
    }
    EXPECT_EQ(plug.getCurrentRow(), 0);
    EXPECT_EQ(currentValues(plug), before);
    EXPECT_TRUE(host.notifications().empty());
}

TEST(PlugBase, StoredRowComesBackWhenSelected) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    plug.setParameter(kIpTrim, 0.8f);
    // storeRow copies the current values into row 5.
    plug.storeRow(5);
    EXPECT_EQ(plug.rowValue(5, kIpTrim), 0.8f);
    plug.setParameter(kIpTrim, 0.2f);
    // Selecting row 5 brings back 0.8 and sets the selector to 5 / 8.
    plug.selectRow(5);
    EXPECT_EQ(plug.getParameter(kIpTrim), 0.8f);
    EXPECT_EQ(plug.getParameter(kABBank), rowValue(5));
    // Row 0 kept the value that was current while it was: edits go into the current row.
    plug.selectRow(0);
    EXPECT_EQ(plug.getParameter(kIpTrim), 0.2f);
    EXPECT_EQ(plug.getParameter(kABBank), rowValue(0));
}

TEST(PlugBase, ProgramsOutsideTheBankChangeNothing) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    plug.setParameter(kIpTrim, 0.9f);
    const std::vector<float> before = currentValues(plug);
    host.clear();
    plug.recorder()->clear();
    // 16 is one past the last program and -1 lies below the first, so every program call here must
    // do nothing.
    for (VstInt32 program : {16, -1}) {
        plug.setProgram(program);
        plug.setCurrentProgramIndex(program);
        plug.setProgramNameIndexed("Lost", program);
        char text[32] = "untouched";
        // A refused name read returns false and leaves the buffer as it was given.
        EXPECT_FALSE(plug.getProgramNameIndexed(0, program, text, sizeof text));
        EXPECT_STREQ(text, "untouched");
    }
    EXPECT_EQ(plug.getProgram(), 0);
    EXPECT_EQ(currentValues(plug), before);
    EXPECT_TRUE(host.notifications().empty());
    EXPECT_TRUE(plug.recorder()->echoes().empty());
}

TEST(PlugBase, SetProgramAppliesReportsAndKeepsTheCurrentRow) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    // Program 2 gets its own values (its stored selector names row 0), then row 3 is selected
    // while program 0 is current.
    plug.setProgram(2);
    // setParameter writes into the current program, so program 2 keeps 0.9 after the switch away
    // from it.
    plug.setParameter(kIpTrim, 0.9f);
    plug.setProgram(0);
    // Program 0 was never edited, so it still holds the default.
    EXPECT_EQ(plug.getParameter(kIpTrim), plug.getDefaultValue(kIpTrim));
    plug.selectRow(3);
    host.clear();
    plug.recorder()->clear();

    // This program switch happens while row 3 is current.
    plug.setProgram(2);

    EXPECT_EQ(plug.getProgram(), 2);
    EXPECT_EQ(plug.getParameter(kIpTrim), 0.9f);
    // The current row receives the program; the selector keeps naming that row.
    EXPECT_EQ(plug.rowValue(3, kIpTrim), 0.9f);
    EXPECT_EQ(plug.getCurrentRow(), 3);
    EXPECT_EQ(plug.getParameter(kABBank), rowValue(3));
    // The editor's program change is reported as one gesture per parameter.
    expectEveryParameterReported(host.notifications(), currentValues(plug));
    const auto echoes = plug.recorder()->echoes();
    // The program's echoes are the last kNumParams, in index order, with the applied values.
    ASSERT_GE(echoes.size(), static_cast<std::size_t>(kNumParams));
    for (int i = 0; i < kNumParams; ++i) {
        const auto& echo = echoes[echoes.size() - kNumParams + i];
        EXPECT_EQ(echo.first, i);
        EXPECT_EQ(echo.second, plug.getParameter(i));
    }
    // The host echoes the selector value it was told: no row switch.
    plug.setParameter(kABBank, rowValue(3));
    EXPECT_EQ(plug.getParameter(kIpTrim), 0.9f);
}

TEST(PlugBase, ProgramNamesKeepTwentyThreeCharacters) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    // Thirty characters are set and 23 are kept.
    plug.setProgramName(thirty.c_str());
    char name[64];
    plug.getProgramName(name, sizeof name);
    EXPECT_EQ(std::string(name), thirty.substr(0, 23));
    plug.setProgramNameIndexed("Drum Bus", 15);
    EXPECT_EQ(programName(plug, 15), "Drum Bus");
    // The reader's own buffer size is respected.
    char small[5];
    // A 5-byte buffer takes 4 characters plus the terminator, and the read still succeeds.
    EXPECT_TRUE(plug.getProgramNameIndexed(0, 15, small, sizeof small));
    EXPECT_STREQ(small, "Drum");
    // Setting the current index applies nothing.
    plug.setCurrentProgramIndex(15);
    EXPECT_EQ(plug.getProgram(), 15);
    plug.getProgramName(name, sizeof name);
    EXPECT_STREQ(name, "Drum Bus");
}

TEST(PlugBase, EditorTagsAreEchoedAndNeverStored) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    const std::vector<float> before = currentValues(plug);
    const int updates = plug.updates;
    plug.recorder()->clear();
    // kGUIListen is an editor tag. It reaches the editor as an echo but changes no value and
    // causes no engine update.
    plug.setParameter(kGUIListen, 0.25f);
    EXPECT_EQ(currentValues(plug), before);
    EXPECT_EQ(plug.updates, updates);
    ASSERT_EQ(plug.recorder()->echoes().size(), 1u);
    EXPECT_EQ(plug.recorder()->echoes()[0], std::make_pair(VstInt32{kGUIListen}, 0.25f));
}

TEST(PlugBase, ParameterValuesAreClampedAndNonFiniteOnesDropped) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    struct Case {
        float value;
        float stored;
    };
    // Out-of-range values clamp to 0 or 1. NaN and infinity are dropped and not echoed, so the
    // stored value stays at the 0.3 set by the case before them.
    const Case cases[] = {{1.5f, 1.0f},
                          {-0.5f, 0.0f},
                          {0.3f, 0.3f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.3f},
                          {std::numeric_limits<float>::infinity(), 0.3f}};
    for (const Case& c : cases) {
        plug.recorder()->clear();
        plug.setParameter(kWetDry, c.value);
        EXPECT_EQ(plug.getParameter(kWetDry), c.stored) << c.value;
        EXPECT_EQ(plug.programValue(0, kWetDry), c.stored) << c.value;
        EXPECT_EQ(plug.rowValue(0, kWetDry), c.stored) << c.value;
        const auto echoes = plug.recorder()->echoes();
        if (std::isfinite(c.value)) {
            ASSERT_EQ(echoes.size(), 1u);
            EXPECT_EQ(echoes[0].second, c.stored);
        } else {
            EXPECT_TRUE(echoes.empty());
        }
    }
    // Queries outside the table answer 0 and write nothing.
    EXPECT_EQ(plug.getParameter(-1), 0.0f);
    EXPECT_EQ(plug.getParameterReal(kNumParams), 0.0f);
    char text[40] = "untouched";
    plug.getParameterDisplay(kNumParams, text, sizeof text);
    plug.getParameterName(-1, text, sizeof text);
    EXPECT_STREQ(text, "untouched");
}

TEST(PlugBase, AudioThreadChangesValuesAtOnceAndTheIdleTickDoesTheRest) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    fillRow(plug, 3);
    host.clear();
    plug.recorder()->clear();
    const int updates = plug.updates;
    {
        // Inside this scope, the calling thread counts as the audio thread.
        tallowmere::AudioThreadScope audioThread;
        plug.setParameter(kGain, 0.4f);
        plug.setParameter(kGUIVUZoom, 1.0f); // an editor tag has nowhere to go from here
        plug.setParameter(kABBank, rowValue(3));
        // Gestures are refused from the audio thread.
        EXPECT_FALSE(plug.beginEdit(kGain));
        EXPECT_FALSE(plug.endEdit(kGain));
        plug.undo();
        // Values are there at once; no host request, no echo, no update.
        EXPECT_EQ(plug.getCurrentRow(), 3);
        EXPECT_EQ(plug.getParameter(kIpTrim), distinctValue(3, kIpTrim));
        EXPECT_EQ(plug.getParameter(kABBank), rowValue(3));
        EXPECT_EQ(plug.programValue(0, kIpTrim), distinctValue(3, kIpTrim));
        EXPECT_TRUE(host.notifications().empty());
        EXPECT_TRUE(plug.recorder()->echoes().empty());
        EXPECT_EQ(plug.updates, updates);
        // Two engine updates are left for the idle tick instead.
        EXPECT_EQ(plug.deferredUpdates, 2);
        plug.idleTick(); // not from here
        EXPECT_EQ(plug.ticks, 0);
    }
    // Audio-thread changes leave no undo history.
    EXPECT_FALSE(plug.canUndo());

    // The tick on this thread hands over everything left: the row switch is reported parameter by
    // parameter, echoed to the editor, and applied with one engine update.
    plug.idleTick();
    expectEveryParameterReported(host.notifications(), currentValues(plug));
    EXPECT_EQ(plug.updates, updates + 1);
    EXPECT_EQ(plug.forcedUpdates, 1);
    const auto echoes = plug.recorder()->echoes();
    ASSERT_EQ(echoes.size(), static_cast<std::size_t>(kNumParams));
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ(echoes[i], std::make_pair(VstInt32{i}, plug.getParameter(i)));
    EXPECT_EQ(plug.ticks, 1);

    // Everything was handed over once.
    host.clear();
    plug.idleTick();
    EXPECT_TRUE(host.notifications().empty());
    EXPECT_EQ(plug.updates, updates + 1);
    EXPECT_EQ(plug.ticks, 2);
}

TEST(PlugBase, AudioThreadParameterChangeIsEchoedAndUpdatedByTheTick) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    plug.recorder()->clear();
    host.clear();
    {
        tallowmere::AudioThreadScope audioThread;
        plug.setParameter(kGain, 0.4f);
        // Two changes to one parameter before a tick become a single echo with the later value
        // 0.45.
        plug.setParameter(kGain, 0.45f);
    }
    const int updates = plug.updates, forced = plug.forcedUpdates;
    plug.idleTick();
    EXPECT_TRUE(host.notifications().empty());
    EXPECT_EQ(plug.updates, updates + 1);
    // A plain parameter change updates the engine without forcing the update.
    EXPECT_EQ(plug.forcedUpdates, forced);
    ASSERT_EQ(plug.recorder()->echoes().size(), 1u);
    EXPECT_EQ(plug.recorder()->echoes()[0], std::make_pair(VstInt32{kGain}, 0.45f));
}

TEST(PlugBase, ProgramChangeOnTheAudioThreadIsReportedByTheTick) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    plug.setProgram(4);
    plug.setParameter(kIpTrim, 0.1f);
    plug.setProgram(0);
    host.clear();
    {
        tallowmere::AudioThreadScope audioThread;
        // From the audio thread the program applies at once, and the selector keeps row 0's value.
        plug.setProgram(4);
        EXPECT_EQ(plug.getParameter(kIpTrim), 0.1f);
        EXPECT_EQ(plug.getParameter(kABBank), rowValue(0));
    }
    EXPECT_TRUE(host.notifications().empty());
    // Only the tick reports the program change, gesture by gesture.
    plug.idleTick();
    expectEveryParameterReported(host.notifications(), currentValues(plug));
}

// A program or row the host chose, on its UI thread or in a block: the values change, the host
// hears no edit, only one request to read them all again (from the idle tick after a block).
TEST(PlugBase, ChangesTheHostMadeAreNotReportedAsEdits) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    plug.setProgram(4);
    plug.setParameter(kIpTrim, 0.1f);
    plug.setProgram(0);
    fillRow(plug, 3);
    auto expectOneReread = [&] {
        const std::vector<HostCall> calls = host.notifications();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].opcode, audioMasterUpdateDisplay);
        host.clear();
    };
    host.clear();
    {
        // Inside HostChangeScope, a program change and a row switch each give one display update
        // and no edits.
        tallowmere::HostChangeScope hostsChoice;
        plug.setProgram(4);
        EXPECT_EQ(plug.getParameter(kIpTrim), 0.1f);
        expectOneReread();
        plug.setParameter(kABBank, rowValue(3)); // selects row 3
        EXPECT_EQ(plug.getCurrentRow(), 3);
        EXPECT_EQ(plug.getParameter(kIpTrim), distinctValue(3, kIpTrim));
        expectOneReread();
    }
    {
        tallowmere::AudioThreadScope audioThread;
        // With both scopes active, the changes wait for the idle tick, which then sends a single
        // display update for both.
        tallowmere::HostChangeScope automation;
        plug.setParameter(kABBank, rowValue(0));
        plug.setProgram(4);
        EXPECT_EQ(plug.getCurrentRow(), 0);
        EXPECT_EQ(plug.getParameter(kIpTrim), 0.1f);
    }
    EXPECT_TRUE(host.notifications().empty());
    plug.idleTick();
    expectOneReread();
    // A second tick finds nothing left to send.
    plug.idleTick();
    EXPECT_TRUE(host.notifications().empty());
    // The editor's own program change is the user's gesture: reported parameter by parameter.
    plug.setProgram(0);
    expectEveryParameterReported(host.notifications(), currentValues(plug));
}

TEST(PlugBase, ProcessEntriesRunOnAMarkedThreadAndCountFrames) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    float inF[2][511] = {}, outF[2][511];
    double inD[2][511] = {}, outD[2][511];
    float* inputsF[2] = {inF[0], inF[1]};
    float* outputsF[2] = {outF[0], outF[1]};
    double* inputsD[2] = {inD[0], inD[1]};
    double* outputsD[2] = {outD[0], outD[1]};
    // The four float calls count three blocks. Samples add up to 17 + 511 + 1 = 529, because the
    // zero and negative sizes add none.
    plug.processReplacing(inputsF, outputsF, 17);
    plug.processDoubleReplacing(inputsD, outputsD, 511);
    plug.process(inputsF, outputsF, 1);
    plug.processReplacing(inputsF, outputsF, -5);
    plug.processReplacing(inputsF, outputsF, 0);
    EXPECT_EQ(plug.floatBlocks, 3);
    EXPECT_EQ(plug.doubleBlocks, 1);
    // Every process entry marked its thread while it ran, and the mark is gone afterwards.
    EXPECT_EQ(plug.unmarkedBlocks, 0);
    EXPECT_EQ(plug.samplesCounted(), 17u + 511u + 1u);
    EXPECT_FALSE(tallowmere::onAudioThread());
}

TEST(PlugBase, ResumeAndSampleRateUpdateTheEngine) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    host.clear();
    // resume tells the host it wants MIDI and forces an engine update.
    plug.resume();
    ASSERT_EQ(host.notifications().size(), 1u);
    EXPECT_EQ(host.notifications()[0].opcode, audioMasterWantMidi);
    EXPECT_EQ(host.notifications()[0].value, 1);
    EXPECT_EQ(plug.forcedUpdates, 1);

    const int updates = plug.updates;
    // A valid rate updates the engine without forcing the update.
    plug.setSampleRate(96000.0f);
    EXPECT_EQ(plug.getSampleRate(), 96000.0f);
    EXPECT_EQ(plug.updates, updates + 1);
    EXPECT_EQ(plug.forcedUpdates, 1);
    // Zero, negative and NaN rates are refused, so the rate and the update count stay as they
    // were.
    for (float bad : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN()}) {
        plug.setSampleRate(bad);
        EXPECT_EQ(plug.getSampleRate(), 96000.0f);
    }
    EXPECT_EQ(plug.updates, updates + 1);
}

TEST(PlugBase, VendorSpecificHandsOnlyTheWheelToTheEditor) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    const VstIntPtr whee = fourCharCode("Whee");
    struct Case {
        VstInt32 index;
        VstIntPtr value;
        VstIntPtr answer;
    };
    // Only stCA, with its last letter in either case, together with the value Whee, answers 1 and
    // passes the float 2.0 to the editor's wheel.
    const Case cases[] = {{fourCharCode("stCA"), whee, 1},
                          {fourCharCode("stCa"), whee, 1},
                          {fourCharCode("stCA"), fourCharCode("Whea"), 0},
                          {fourCharCode("stCB"), whee, 0},
                          {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(plug.vendorSpecific(c.index, c.value, nullptr, 2.0f), c.answer) << c.index;
    EXPECT_EQ(plug.recorder()->lastWheel(), 2.0f);
    // With false as its second argument, the plug answers 0 even to the wheel request.
    TestPlug bare(&RecordingHost::callback, false);
    EXPECT_EQ(bare.vendorSpecific(fourCharCode("stCA"), whee, nullptr, 1.0f), 0);
}

TEST(PlugBase, AnswersItsOwnHostQueries) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    char text[64];
    EXPECT_TRUE(plug.getVendorString(text, sizeof text));
    EXPECT_STREQ(text, "Brindlex");
    EXPECT_EQ(plug.getPlugCategory(), kPlugCategEffect);
    EXPECT_FALSE(plug.providesValueInfo(kBypass));
    EXPECT_FALSE(plug.canChangeChannelCount());
    EXPECT_EQ(plug.getOutputLevel(0), -1.0f);
    EXPECT_EQ(plug.getGainReduction(1), -1.0f);
    EXPECT_FALSE(plug.getClipFlag());

    plug.getParameterName(kIpTrim, text, sizeof text);
    EXPECT_STREQ(text, "Ip Trim");
    plug.getParameterLabel(kIpTrim, text, sizeof text);
    EXPECT_STREQ(text, "dB");
    // 0.75 normalised is 12 on kIpTrim's real scale, displayed with two decimals and its label.
    plug.setParameter(kIpTrim, 0.75f);
    plug.getParameterDisplay(kIpTrim, text, sizeof text);
    EXPECT_STREQ(text, "12.00 dB");
    EXPECT_EQ(plug.getParameterReal(kIpTrim), 12.0f);
    // The row selector has 8 steps, one per row.
    EXPECT_EQ(plug.getNumSteps(kABBank), 8);
    EXPECT_EQ(plug.getStepSize(kDryLPFSlope), 12);

    // Pins: the input asks the host's vendor again.
    VstPinProperties pin;
    host.clear();
    EXPECT_TRUE(plug.getInputProperties(1, &pin));
    EXPECT_STREQ(pin.label, "Input 2");
    // Reading an input pin asks for the host's vendor string once.
    EXPECT_EQ(host.count(audioMasterGetVendorString), 1u);
    // Index 2 is past both the two inputs and the two outputs.
    EXPECT_FALSE(plug.getInputProperties(2, &pin));
    EXPECT_TRUE(plug.getOutputProperties(0, &pin));
    EXPECT_FALSE(plug.getOutputProperties(2, &pin));
}

TEST(PlugBase, RowSelectorIsChosenBySubclass) {
    RecordingHost host;
    TestPlug plug(&RecordingHost::callback);
    // -1 turns row selection off: the selector value is stored as given and the row stays 0.
    plug.setRowSelectorParameter(-1);
    plug.setParameter(kABBank, rowValue(5));
    EXPECT_EQ(plug.getCurrentRow(), 0);
    EXPECT_EQ(plug.getParameter(kABBank), rowValue(5));
    // Indexes that are no parameter leave the selector as it was.
    plug.setRowSelectorParameter(kNumParams);
    plug.setParameter(kABBank, rowValue(6));
    EXPECT_EQ(plug.getCurrentRow(), 0);
    // Back on kABBank, the same value 6 / 8 now selects row 6.
    plug.setRowSelectorParameter(kABBank);
    plug.setParameter(kABBank, rowValue(6));
    EXPECT_EQ(plug.getCurrentRow(), 6);
}
