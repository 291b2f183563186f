/*
 * Tracks the cursor of a dragged control through the platform window system. setCursorShown acts
 * only when hideMouse is on and the request changes the state, saves or restores the position
 * around it, and records cursorHidden so the destructor can show a cursor left hidden.
 */
#include "editor_framework/ncontrol_mouse.h"

#include "platform/vstgui/cplatform_window.h"

#include <cmath>

nControlMouse::~nControlMouse() {
    if (cursorHidden)
        getWindowSystem().showCursor(true);
}

void nControlMouse::setCursorShown(bool show, bool withPosition) {
    // Proceeds only when show equals cursorHidden: hiding a shown cursor or showing a hidden one;
    // a second hide returns here.
    if (!hideMouse || show != cursorHidden)
        return;
    if (withPosition) {
        if (show)
            restoreCursorPosition();
        else
            saveCursorPosition();
    }
    showCursor(show);
    cursorHidden = !show;
}

void nControlMouse::saveCursorPosition() {
    const CPoint p = getWindowSystem().getCursorPosition();
    savedX = p.x;
    savedY = p.y;
}

void nControlMouse::restoreCursorPosition() { getWindowSystem().setCursorPosition(CPoint(savedX, savedY)); }

void nControlMouse::showCursor(bool show) { getWindowSystem().showCursor(show); }

void nControlMouse::moveSavedCursor(float dx, float dy) {
    // A non-finite delta leaves the saved position as it is.
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return;
    // The cast truncates toward zero: 100 + 2.7 gives 102, 100 - 2.7 gives 97.
    savedX = static_cast<int32_t>(static_cast<float>(savedX) + dx);
    savedY = static_cast<int32_t>(static_cast<float>(savedY) + dy);
}
