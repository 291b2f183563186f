/*
 * Implements the recording editor and the PlugBase test effect. The editor logs every parameter
 * echo and keeps the last wheel distance. The effect counts updates, blocks and blocks run on
 * unmarked threads, while copying input to output.
 */
#include "tests/core/support/test_plug.h"

#include "core/audio_thread_scope.h"
#include "core/param_info.h"

void RecordingEditor::setParameter(VstInt32 index, float value) {
    // Locked because echoes can arrive from any thread that sets a parameter while a test reads
    // them.
    std::lock_guard lock(mutex);
    log.emplace_back(index, value);
}

bool RecordingEditor::onWheel(float distance) {
    // Always takes the wheel, keeping only the latest distance.
    wheel = distance;
    return true;
}

std::vector<std::pair<VstInt32, float>> RecordingEditor::echoes() const {
    std::lock_guard lock(mutex);
    return log;
}

void RecordingEditor::clear() {
    std::lock_guard lock(mutex);
    log.clear();
}

TestPlug::TestPlug(audioMasterCallback host, bool withEditor, bool registered)
    : PlugBase(host, kNumPrograms, kNumParams, fourCharCode("ZRTq"), staticParamTable(), 8),
      isRegistered(registered) {
    setRowSelectorParameter(kABBank);
    if (withEditor) {
        editorRecorder = new RecordingEditor(this);
        setEditor(editorRecorder);
    }
    // Registered only after the editor is set, and unregistered in the destructor only in that
    // case.
    if (registered)
        registerInstance(this);
}

TestPlug::~TestPlug() {
    if (isRegistered)
        unregisterInstance(this);
}

void TestPlug::updateEngine(bool force) {
    ++updateSerial;
    ++updates;
    if (force)
        ++forcedUpdates;
    for (VstInt32 i = 0; i < kNumParams; ++i) {
        const float n = params.getNormalised(i);
        // Written as a negated range test so that a NaN, which fails both comparisons, also counts
        // as bad.
        if (!(n >= 0.0f && n <= 1.0f))
            ++badValues;
    }
}

template <class Sample>
void TestPlug::passThrough(Sample** inputs, Sample** outputs, VstInt32 frames) {
    if (!tallowmere::onAudioThread())
        ++unmarkedBlocks;
    // Copies exactly two channels, so the host must supply at least two inputs and two outputs.
    for (VstInt32 c = 0; c < 2; ++c)
        for (VstInt32 s = 0; s < frames; ++s)
            outputs[c][s] = inputs[c][s];
}

void TestPlug::processFloat(float** inputs, float** outputs, VstInt32 frames) {
    ++floatBlocks;
    passThrough(inputs, outputs, frames);
}

void TestPlug::processDouble(double** inputs, double** outputs, VstInt32 frames) {
    ++doubleBlocks;
    passThrough(inputs, outputs, frames);
}
