#pragma once
// The one set of mouse-button and modifier flags used by every view, control and window backend,
// and the answers mouse handlers give.
#include <cstdint>

// Buttons held and modifiers down during a mouse or wheel event.
using CButtonState = int32_t;

enum CButton : CButtonState {
    kLButton = 1 << 0,
    kMButton = 1 << 1,
    kRButton = 1 << 2,
    kShift = 1 << 3,
    kControl = 1 << 4,
    kAlt = 1 << 5,
    kApple = 1 << 6,       // the Mac control key; no Windows or X11 key sets it
    kDoubleClick = 1 << 7, // the press is the second of a double click
};

inline constexpr CButtonState kMouseButtons = kLButton | kMButton | kRButton;

enum CMouseEventResult : int32_t {
    kMouseEventNotImplemented = 0,
    kMouseEventHandled = 1,    // further move and up events of this press come here
    kMouseEventNotHandled = 2, // the press goes on to the views below
    kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3,
};

enum CMouseWheelAxis : int32_t {
    kMouseWheelAxisX = 0,
    kMouseWheelAxisY = 1,
};
