#pragma once
// A minimal effect on PlugBaseJSON for tests of the state readers and writers: the product's
// table, 16 programs and 8 rows with kABBank as the row selector, an editor that records echoes,
// and a snapshot of everything that makes up the state.
#include "core/param_enum.h"
#include "core/plug_base_json.h"
#include "tests/core/support/test_plug.h"

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

class JsonTestPlug : public PlugBaseJSON {
public:
    explicit JsonTestPlug(audioMasterCallback host, bool withEditor = true);

    // Everything a loaded state can change: names, programs, rows, the table, the current
    // program and row.
    struct Snapshot {
        std::vector<std::string> names;
        std::vector<std::vector<float>> programs;
        std::vector<std::vector<float>> rows;
        std::vector<float> table;
        VstInt32 program = 0;
        VstInt32 row = 0;
        bool operator==(const Snapshot&) const = default;
        // What a failed comparison shows: where the two differ is found by comparing fields.
        friend void PrintTo(const Snapshot& s, std::ostream* out) {
            *out << "program " << s.program << ", row " << s.row << ", first name \"" << s.names.at(0) << "\"";
        }
    };
    Snapshot snapshot();

    std::string programName(VstInt32 program);
    float programValue(VstInt32 program, VstInt32 index) { return programSlot(program)->getValue(index); }
    float rowValue(VstInt32 row, VstInt32 index) { return rowSlot(row)->getValue(index); }
    void setRowValue(VstInt32 row, VstInt32 index, float value) { rowSlot(row)->setValue(index, value); }
    RecordingEditor* recorder() const { return editorRecorder; }

    std::atomic<int> forcedUpdates{0};

protected:
    void updateEngine(bool force) override;
    void processFloat(float** inputs, float** outputs, VstInt32 frames) override {}
    void processDouble(double** inputs, double** outputs, VstInt32 frames) override {}

private:
    RecordingEditor* editorRecorder = nullptr;
};
