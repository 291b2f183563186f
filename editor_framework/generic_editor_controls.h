#pragma once
// The three controls of the generic editor (VGEditor::buildGenericEditor), one set per parameter:
// the parameter's name, a dial drawn with lines, and the value as text that also takes typed
// values. They draw in the glyph font into rasters of their own size, with the host highlight
// last. Copies (newCopy) get rasters of their own.
#include "editor_framework/glyph_font.h"
#include "editor_framework/highlight_control.h"
#include "editor_framework/ncontrol.h"
#include "platform/vstgui/cknob.h"
#include "platform/vstgui/ctext_edit.h"

class CDIB;
class VGEditor;

// The parameter's name (from the editor) in white, centred, cut to the view's width.
class CParamName : public nControl, public CHighlightControl {
public:
    CParamName(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontBitmap, VGEditor* editor);

    void draw(CDrawContext* context) override;
    // Takes the ancestor's background under the view.
    bool attached(CView* parent) override;
    const char* getName() const { return name; }

    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

private:
    VGEditor* editor;
    char name[256] = {};
    GlyphFont font;
};

// A dial: a grey arc from lower left over the top to lower right, and a white needle at
// value x 270 + 45 degrees (0 points to the lower left), on black. Turned as the kit's knob.
class CLineDial : public CKnob, public CHighlightControl {
public:
    CLineDial(const CRect& size, CControlListener* listener, int32_t tag);
    CLineDial(const CLineDial& other);
    ~CLineDial() override;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

private:
    int32_t width;
    int32_t height;
    CDIB* drawDib;
    CDIB* backgroundDib; // black
};

// The parameter's display text in white on black. A press opens the kit's entry box on it (the
// gesture begins); Return hands the typed text to the editor's setParameterFromText, any other
// end restores the display text; either way the gesture ends there.
class CText : public CTextEdit, public CHighlightControl {
public:
    CText(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontBitmap, VGEditor* editor);
    CText(const CText& other);
    ~CText() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    void looseFocus() override;
    // Leaving the frame mid-entry ends the entry's gesture.
    bool removed(CView* parent) override;
    // The value, and its display text from the editor.
    void setValue(float val) override;
    // Its own listener: the kit's text field reports the end of an entry with the old value,
    // which this control must not pass on.
    CControlListener* getListener() const override { return ownListener; }

    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

private:
    VGEditor* editor;
    CControlListener* ownListener;
    GlyphFont font;
    int32_t width;
    int32_t height;
    CDIB* drawDib;
    CDIB* backgroundDib;      // black
    bool entryActive = false; // between the press that opened the entry and its end
};
