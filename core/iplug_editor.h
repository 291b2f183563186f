#pragma once
// What the effect asks of its product editor beyond the generic editor interface: show the
// current program, apply changed preferences, and add or read its part of the state document.
// The product editor implements it beside AEffEditor; the effect finds it on the editor it owns.
// All four are called off the audio thread.
#include "platform/vst2/aeffect.h"

#include <cjson/cJSON.h>

class iPlugEditor {
public:
    virtual ~iPlugEditor() = default;
    // After every program change (program is in range).
    virtual void showCurrentProgram(VstInt32 program) = 0;
    // After the effect applied the global preferences.
    virtual void applyPreferences() = 0;
    // Adds the editor's state (member "settings") to a bank or preset document being saved.
    virtual void writeGuiState(cJSON* document, bool isPreset) = 0;
    // Reads it back from a loaded document; document is null when the state did not parse.
    virtual void readGuiState(const cJSON* document, bool isPreset) = 0;
};
