#pragma once
// A minimal effect on PlugBase for tests of the base: the product's table, programs and rows,
// an editor that records the echoes it receives, a block process that copies input to output,
// and counters of engine updates and ticks.
#include "core/param_enum.h"
#include "core/plug_base.h"
#include "platform/vst2/aeff_editor.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

class RecordingEditor : public AEffEditor {
public:
    explicit RecordingEditor(AudioEffect* effect) : AEffEditor(effect) {}

    void setParameter(VstInt32 index, float value) override;
    bool onWheel(float distance) override;

    std::vector<std::pair<VstInt32, float>> echoes() const;
    void clear();
    float lastWheel() const { return wheel; }

private:
    mutable std::mutex mutex;
    std::vector<std::pair<VstInt32, float>> log;
    std::atomic<float> wheel{0.0f};
};

class TestPlug : public PlugBase {
public:
    // With `withEditor` a RecordingEditor becomes the effect's editor; with `registered` the
    // instance joins the shared idle timer as the product's effect does at the end of its
    // construction.
    explicit TestPlug(audioMasterCallback host, bool withEditor = true, bool registered = false);
    ~TestPlug() override;

    RecordingEditor* recorder() const { return editorRecorder; }
    // Program p's and row r's stored values.
    float programValue(VstInt32 program, VstInt32 index) { return programSlot(program)->getValue(index); }
    float rowValue(VstInt32 row, VstInt32 index) { return rowSlot(row)->getValue(index); }
    void setRowValue(VstInt32 row, VstInt32 index, float value) { rowSlot(row)->setValue(index, value); }
    void setAutomateRowChanges(bool on) { automateRowChanges = on; }
    std::uint32_t samplesCounted() const { return samplesSinceUpdate; }

    std::atomic<int> updates{0};
    std::atomic<int> forcedUpdates{0};
    std::atomic<int> deferredUpdates{0};
    std::atomic<int> ticks{0};
    std::atomic<int> floatBlocks{0};
    std::atomic<int> doubleBlocks{0};
    // Reads of the table inside updates that found a value outside 0..1.
    std::atomic<int> badValues{0};
    // Blocks that ran without their thread marked as the audio thread.
    std::atomic<int> unmarkedBlocks{0};

protected:
    void updateEngine(bool force) override;
    void updateEngineDeferred(bool force) override { ++deferredUpdates; }
    void processFloat(float** inputs, float** outputs, VstInt32 frames) override;
    void processDouble(double** inputs, double** outputs, VstInt32 frames) override;
    void timerTick() override { ++ticks; }

private:
    // Main inputs to outputs unchanged, counting a block whose thread is not marked.
    template <class Sample>
    void passThrough(Sample** inputs, Sample** outputs, VstInt32 frames);

    RecordingEditor* editorRecorder = nullptr;
    bool isRegistered;
    // Written only inside updates: the update lock makes this plain field safe.
    std::int64_t updateSerial = 0;
};
