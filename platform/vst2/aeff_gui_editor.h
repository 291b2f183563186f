#pragma once
// The editor base for editors built with the GUI kit: registers itself as its effect's editor,
// keeps the rectangle, the kit's frame and the idle bookkeeping, and passes edit gestures on to
// the effect. The frame belongs to the GUI kit, which this layer does not know: an editor that
// owns a frame overrides open, close, idle and draw to run it. The editor holds OLE for the
// thread that makes it (its file dialogs need it there) and gives it back when it is deleted.
#include "platform/os/thread_ole.h"
#include "platform/vst2/aeff_editor.h"

#include <atomic>
#include <cstdint>

class CFrame;

class AEffGUIEditor : public AEffEditor {
public:
    // Becomes the effect's editor (the effect owns it from now on; effFlagsHasEditor is set).
    explicit AEffGUIEditor(AudioEffect* effect);

    bool getRect(ERect** rect) override;
    // The knob mode is one value for the whole process.
    bool setKnobMode(VstInt32 mode) override;
    static VstInt32 getKnobMode() { return knobMode; }

    // Forwarded to the effect's; false without an effect.
    bool beginEdit(VstInt32 index);
    bool endEdit(VstInt32 index);

    // The kit's frame while the editor is open, else null (a hosting view follows its size).
    CFrame* getFrame() const { return frame; }

    // Milliseconds on the monotonic clock.
    static std::uint64_t getTicks();

protected:
    CFrame* frame = nullptr;
    ERect rect;
    std::uint64_t lastTicks = 0; // taken at construction
    bool inIdle = false;         // set while the frame idles, so an idle reached from there returns

private:
    tallowmere::os::ThreadOle ole;
    static inline std::atomic<VstInt32> knobMode{0};
};
