#pragma once
// A text field. takeFocus opens the kit's inline entry box over the field (a view of the frame,
// drawn by the kit in the field's font and colours) and makes the field the frame's focus view.
// The box opens with its whole text selected, as a native one does, so typing replaces it; Left,
// Right, Home and End end the selection and move the caret, Backspace and Delete remove the
// selection or a character, Ctrl+A selects everything again. Return or Enter ends the entry;
// Escape restores the text it started with; a press elsewhere in the frame ends it too. When the
// entry ends (looseFocus) the box closes, its text becomes the field's and the listener is told.
#include "platform/vstgui/cparam_display.h"

#include <string>

class CTextEditBox;

class CTextEdit : public CParamDisplay {
public:
    CTextEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* text = nullptr,
              CBitmap* background = nullptr, int32_t style = 0);
    CTextEdit(const CTextEdit& other);
    ~CTextEdit() override;

    // Up to 255 characters are kept.
    virtual void setText(const char* text);
    const char* getText() const { return text; }

    void draw(CDrawContext* context) override;
    // Left button (a double click with kDoubleClickStyle): opens the entry.
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    // While the entry is open: characters, Ctrl+A, Backspace, Delete, arrows, Home, End, Return,
    // Enter and Escape (1); anything else is not handled (-1).
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    void takeFocus() override;
    // While the frame's focus view is still this field, clearing it (which comes back here) is
    // all that happens; otherwise the entry closes, its text is taken and the listener is told.
    void looseFocus() override;
    // Leaving the tree closes an open entry without taking its text.
    bool removed(CView* parent) override;

    bool isEntryOpen() const { return box != nullptr; }
    // The text in the open entry ("" when closed).
    std::string getEntryText() const;
    // The last entry ended with Return or Enter.
    bool wasReturnPressed() const { return bWasReturnPressed; }

    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

protected:
    char text[256] = {};
    bool bWasReturnPressed = false;

private:
    void closeBox();

    CTextEditBox* box = nullptr;
};
