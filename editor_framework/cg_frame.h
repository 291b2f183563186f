#pragma once
// The editor's frame: the kit frame that offers every mouse-down on a control to the host through
// the frame callback first, delivers the wheel also while a button is held, and lets the control
// registry walk its child list. Its native window takes part in the wheel hook
// (editor_framework/wheel_hook.h): listed while the frame lives, and its activation installs or
// removes the hook.
#include "editor_framework/icg_interface.h"
#include "platform/vstgui/cframe.h"

class iVSTFrameCallbackInterface;

class CGFrame : public CFrame, public iCGinterface {
public:
    CGFrame(const CRect& size, void* parentWindow, VSTGUIEditorInterface* editor,
            iVSTFrameCallbackInterface* callback = nullptr);
    // Leaves the wheel hook's list before the kit destroys the window.
    ~CGFrame() override;

    // Not owned; null for none.
    void setFrameCallback(iVSTFrameCallbackInterface* callback) { frameCallback = callback; }
    iVSTFrameCallbackInterface* getFrameCallback() const { return frameCallback; }

    // A press on a control whose tag the callback takes (frameEvent(0, tag) true) is answered 3
    // and reaches no view; every other press goes to the kit frame.
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    // To the focus view, else to the direct child under the point, whatever buttons are held.
    bool onWheel(const CPoint& where, CMouseWheelAxis axis, float distance, CButtonState buttons) override;
    CCView* getFirstChildEntry() override { return getChildList(); }
    void platformActivated(bool active) override;

private:
    iVSTFrameCallbackInterface* frameCallback;
};
