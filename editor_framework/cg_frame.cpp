/*
 * Hooks the editor frame into the wheel router and puts the frame callback ahead of the kit on
 * mouse-downs. The constructor lists the native window, the destructor unlists it and activation
 * changes are passed on. A press is offered to the callback by the tag under the point; only a
 * press it does not take reaches the kit frame.
 */
#include "editor_framework/cg_frame.h"

#include "editor_framework/ivst_frame_callback_interface.h"
#include "editor_framework/wheel_hook.h"
#include "platform/vstgui/cplatform_window.h"

CGFrame::CGFrame(const CRect& size, void* parentWindow, VSTGUIEditorInterface* editor,
                 iVSTFrameCallbackInterface* callback)
    : CFrame(size, parentWindow, editor),
      frameCallback(callback) {
    tallowmere::wheelRouter().addFrameWindow(getPlatformWindow()->getNativeHandle());
}

CGFrame::~CGFrame() {
    // A wheel turn must not reach a window that is being destroyed.
    tallowmere::wheelRouter().removeFrameWindow(getPlatformWindow()->getNativeHandle());
}

void CGFrame::platformActivated(bool active) { tallowmere::wheelRouter().activated(active); }

CMouseEventResult CGFrame::onMouseDown(const CPoint& where, CButtonState buttons) {
    if (frameCallback) {
        int32_t tag = -1;
        frameCallback->getTagAtPoint(where.x, where.y, &tag);
        // The tag stays -1 when no control lies under the point; a press the callback takes
        // reaches no view, nor do its later moves or release.
        if (tag != -1 && frameCallback->frameEvent(0, tag))
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return CFrame::onMouseDown(where, buttons);
}

bool CGFrame::onWheel(const CPoint& where, CMouseWheelAxis axis, float distance, CButtonState buttons) {
    return wheelToFocusOrChild(where, axis, distance, buttons);
}
