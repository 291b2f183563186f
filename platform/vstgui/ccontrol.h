#pragma once
// A view that carries a value between its minimum and maximum, a tag and a listener. Every change
// the user makes is bracketed by beginEdit and endEdit, which reach the frame's editor, and told
// to the listener with valueChanged.
#include "platform/vstgui/cview.h"

#include <cstdint>

class CControl;

class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CControl* control) = 0;
};

// Style bits of the stock controls.
enum CControlStyle : int32_t {
    kHorizontal = 1 << 0,
    kVertical = 1 << 1,
    kShadowText = 1 << 2,
    kLeft = 1 << 3,   // slider minimum at the left
    kRight = 1 << 4,  // ... at the right
    kTop = 1 << 5,    // ... at the top
    kBottom = 1 << 6, // ... at the bottom
    k3DIn = 1 << 7,
    k3DOut = 1 << 8,
    kCheckStyle = 1 << 10, // an option menu's popup marks the current entry
    kNoTextStyle = 1 << 11,
    kNoDrawStyle = 1 << 12,
    kDoubleClickStyle = 1 << 13, // a text edit opens only on a double click
    kNoFrame = 1 << 14,
};

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, int32_t tag = 0, CBitmap* background = nullptr);
    CControl(const CControl& other);

    // The background bitmap from the back offset, if there is one.
    void draw(CDrawContext* context) override;
    // Dirty also while the value differs from the one last reported (drawn); clearing the flag
    // makes the current value the last reported one.
    bool isDirty() const override;
    void setDirty(bool val = true) override;

    virtual void setValue(float val) { value = val; }
    virtual float getValue() const { return value; }
    void setMin(float val) { vmin = val; }
    float getMin() const { return vmin; }
    void setMax(float val) { vmax = val; }
    float getMax() const { return vmax; }
    void setDefaultValue(float val) { defaultValue = val; }
    float getDefaultValue() const { return defaultValue; }
    float getOldValue() const { return oldValue; }
    virtual void setTag(int32_t val) { tag = val; }
    virtual int32_t getTag() const { return tag; }
    virtual CControlListener* getListener() const { return listener; }
    void setListener(CControlListener* l) { listener = l; }
    void setBackOffset(const CPoint& offset) { backOffset = offset; }
    const CPoint& getBackOffset() const { return backOffset; }
    virtual void setWheelInc(float val) { wheelInc = val; }
    float getWheelInc() const { return wheelInc; }

    // Tell the frame's editor that an edit gesture of this tag begins or ends.
    virtual void beginEdit();
    virtual void endEdit();
    // Keeps the value between minimum and maximum.
    virtual void bounceValue();
    // With Control and the left button exactly: the value becomes the default and the listener
    // hears of it when that changed it; answers true. Otherwise false and nothing happens.
    virtual bool checkDefaultValue(CButtonState buttons);

    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

protected:
    // One wheel step for controls that take the wheel: value += distance x wheel increment (a
    // tenth of it with Shift), kept in range; a change is one whole gesture. Answers true unless
    // the control takes no mouse.
    bool stepByWheel(float distance, CButtonState buttons);
    // The start of a drag with the left button: opens the edit gesture, and when `resettable`
    // takes the reset click (checkDefaultValue), which closes the gesture again at once.
    // kMouseEventHandled when the drag goes on; otherwise the answer for onMouseDown to give.
    CMouseEventResult openDragEdit(CButtonState buttons, bool resettable = true);
    // openDragEdit, and when the drag goes on the press taken as its first move (onMouseMoved).
    CMouseEventResult openDragEditAt(const CPoint& where, CButtonState buttons, bool resettable = true);
    // The end of that drag, for onMouseUp: closes the gesture.
    CMouseEventResult closeDragEdit();
    // Tells the listener when this step changed the value (before: the value it started from).
    // Only real changes count, so no event repeats a notification.
    void notifyIfChanged(float before);

    CControlListener* listener = nullptr;
    int32_t tag = 0;
    float oldValue = 1.0f;
    float defaultValue = 0.5f;
    float value = 0.0f;
    float vmin = 0.0f;
    float vmax = 1.0f;
    float wheelInc = 0.1f;
    CPoint backOffset;
};
