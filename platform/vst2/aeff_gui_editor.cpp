/*
 * Registers a GUI-kit editor with its effect at construction, hands out its stored rectangle,
 * keeps one knob mode for the process and forwards edit gestures to the effect's host requests.
 */
#include "platform/vst2/aeff_gui_editor.h"

#include "platform/os/clock.h"
#include "platform/vst2/audio_effect.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect), lastTicks(getTicks()) {
    if (effect)
        effect->setEditor(this);
}

bool AEffGUIEditor::getRect(ERect** out) {
    if (!out)
        return false;
    *out = &rect;
    return true;
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode) {
    knobMode = mode;
    return true;
}

bool AEffGUIEditor::beginEdit(VstInt32 index) { return effect ? effect->beginEdit(index) : false; }

bool AEffGUIEditor::endEdit(VstInt32 index) { return effect ? effect->endEdit(index) : false; }

std::uint64_t AEffGUIEditor::getTicks() { return tallowmere::os::monotonicMilliseconds(); }
