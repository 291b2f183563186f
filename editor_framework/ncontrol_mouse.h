#pragma once
// Hides the mouse cursor while a control is dragged and puts it back where the drag began. Only
// requests that change the state count; with hide mouse off nothing touches the cursor. A cursor
// still hidden when the control goes away (the editor closes mid-drag) is shown again.
#include <cstdint>

class nControlMouse {
public:
    explicit nControlMouse(bool hideMouse = true) : hideMouse(hideMouse) {}
    virtual ~nControlMouse();

    virtual void setHideMouse(bool hide) { hideMouse = hide; }
    // show false hides (saving the position first when withPosition); show true shows (restoring
    // the position first when withPosition).
    virtual void setCursorShown(bool show, bool withPosition);
    virtual void saveCursorPosition();
    virtual void restoreCursorPosition();
    virtual void showCursor(bool show);
    // Adds to the saved position, each sum truncated to an integer.
    virtual void moveSavedCursor(float dx, float dy);

    bool getHideMouse() const { return hideMouse; }
    bool isCursorHidden() const { return cursorHidden; }

protected:
    bool hideMouse;
    bool cursorHidden = false;
    int32_t savedX = 0; // screen coordinates
    int32_t savedY = 0;
};
