#pragma once
// What the kit asks of the editor that owns a frame: the knob mode and the begin and end of an
// edit gesture, which controls call around every change the user makes.
#include <cstdint>

enum CKnobMode : int32_t {
    kCircularMode = 0,
    kRelativCircularMode = 1,
    kLinearMode = 2,
};

class VSTGUIEditorInterface {
public:
    virtual ~VSTGUIEditorInterface() = default;

    virtual int32_t getKnobMode() const { return kCircularMode; }
    virtual void beginEdit(int32_t index) {}
    virtual void endEdit(int32_t index) {}
};
