/*
 * Builds a PlugBaseJSON effect over the shared parameter table with kNumPrograms programs and 8
 * rows, and reads its whole state back for comparison. snapshot gathers names and program values,
 * then row values, then the live table and the current program and row.
 */
#include "tests/core/support/json_test_plug.h"

#include "core/param_info.h"

JsonTestPlug::JsonTestPlug(audioMasterCallback host, bool withEditor)
    : PlugBaseJSON(host, kNumPrograms, kNumParams, fourCharCode("ZRTq"), staticParamTable(), 8) {
    setRowSelectorParameter(kABBank);
    if (withEditor) {
        // The raw pointer is kept for recorder() after the editor is handed to the effect.
        editorRecorder = new RecordingEditor(this);
        setEditor(editorRecorder);
    }
}

void JsonTestPlug::updateEngine(bool force) {
    // Only forced updates are counted; ordinary ones change nothing.
    if (force)
        ++forcedUpdates;
}

std::string JsonTestPlug::programName(VstInt32 program) {
    // Zeroed so the name is an empty string if nothing is written into it.
    char name[ProgramSlot::kNameSize] = {};
    getProgramNameIndexed(0, program, name, sizeof name);
    return name;
}

JsonTestPlug::Snapshot JsonTestPlug::snapshot() {
    Snapshot s;
    for (VstInt32 p = 0; p < kNumPrograms; ++p) {
        s.names.push_back(programName(p));
        s.programs.emplace_back();
        for (VstInt32 i = 0; i < kNumParams; ++i)
            s.programs.back().push_back(programValue(p, i));
    }
    for (VstInt32 r = 0; r < getRowCount(); ++r) {
        s.rows.emplace_back();
        for (VstInt32 i = 0; i < kNumParams; ++i)
            s.rows.back().push_back(rowValue(r, i));
    }
    for (VstInt32 i = 0; i < kNumParams; ++i)
        s.table.push_back(getParameter(i));
    s.program = getProgram();
    s.row = getCurrentRow();
    return s;
}
