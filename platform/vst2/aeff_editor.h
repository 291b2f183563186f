#pragma once
// The editor interface an effect owns and a hosting adapter drives: open into a parent window,
// size, idle, draw, keys and wheel; the effect echoes parameter values into it.
#include "platform/vst2/vst_records.h"

class AudioEffect;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
    // An editor deleted by anyone but its effect first leaves the effect, so the effect never
    // deletes it twice.
    virtual ~AEffEditor();
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    virtual AudioEffect* getEffect() { return effect; }
    // Hands out the editor's rectangle (null and false when it has none).
    virtual bool getRect(ERect** rect);
    // Opens into the parent window given by the host; remembers it.
    virtual bool open(void* parentWindow);
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}
    virtual bool onKeyDown(VstKeyCode& keyCode) { return false; }
    virtual bool onKeyUp(VstKeyCode& keyCode) { return false; }
    // A mouse-wheel turn by `distance` notches; true when taken.
    virtual bool onWheel(float distance) { return false; }
    virtual bool setKnobMode(VstInt32 mode) { return false; }
    // A parameter (or editor tag) changed in the effect: its normalised value.
    virtual void setParameter(VstInt32 index, float value) {}
    virtual void draw(ERect* rect) {}

protected:
    AudioEffect* effect = nullptr;
    void* systemWindow = nullptr; // the parent window while open
};
