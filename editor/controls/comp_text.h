#pragma once
// The product editor's value read-out: the parameter's display text in the glyph font, centred
// over the background that lies under it. It is also a control: a vertical drag (400 pixels for
// the whole range, upwards increasing, ten times finer with Shift), the wheel, Alt or Control with
// the left button for the default, and a double click to type a value (Return sets it through the
// editor; leaving the box any other way restores the display text). Each of these is one edit
// gesture, the typed entry from the double click until the box closes.
//
// With split colours the number and its unit are drawn in two colours ("-12.0" and "dB"; for a
// ratio "1:" in the unit colour and the ratio itself in the text colour). CCompTextG can be
// greyed: it then shows only its background and lets clicks and the wheel pass.
//
// A value too wide for the field in the large glyph font is written in the small one, and a text
// that still does not fit starts at the left edge, so the number is never lost.
#include "editor_framework/glyph_font.h"
#include "editor_framework/highlight_control.h"
#include "editor_framework/ncontrol_mouse.h"
#include "editor_framework/ngreyable.h"
#include "platform/vstgui/ctext_edit.h"

#include <string>

class CDIB;
class VGEditor;

class CCompText : public CTextEdit, public CHighlightControl, public nControlMouse {
public:
    // Glyph colours, 0x00BBGGRR.
    static constexpr int32_t kDefaultTextColour = 0xFFFFFF;
    static constexpr int32_t kUnitColour = 0xA68557; // red 87, green 133, blue 166

    // editor: supplies display texts and reads typed ones; null for a plain display.
    CCompText(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontBitmap, VGEditor* editor,
              bool splitColours);
    ~CCompText() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    bool onWheel(const CPoint& where, float distance, CButtonState buttons) override;
    void looseFocus() override;
    // Takes the background under the view.
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    // The value (kept in 0..1, not-a-number ignored) and, with an editor, its display text. No
    // redraw is asked for.
    void setValue(float val) override;
    // The kit field has no listener of its own; every notification goes to this one.
    CControlListener* getListener() const override { return ownListener; }

    // The default value as one gesture.
    virtual void resetToDefault();
    // The pixels of source under the view's rectangle (source coordinates) become its background.
    virtual void copyBackgroundFrom(const CDIB* source);

    void setTextColour(int32_t colour) {
        textColour = colour;
        setDirty();
    }
    int32_t getTextColour() const { return textColour; }
    // Leading digits, spaces and "-" are taken off the text when an entry opens.
    void setStripNumberOnEntry(bool on) { stripNumberOnEntry = on; }
    // Without split colours: the text loses characters from its end until it fits.
    void setShortenToFit(bool on) { shortenToFit = on; }
    bool isSplit() const { return split; }
    const GlyphFont& getGlyphFont() const { return font; }
    // The font a text is drawn in: the field's own, or the small one when the own is too wide.
    const GlyphFont& fontFor(const char* text) const;
    const CDIB* getBackgroundCopy() const { return backgroundDib; }

    // A display text as drawn with split colours: the number part and the unit part, and whether
    // the colours swap (the "1:" of a ratio is drawn in the unit colour).
    struct SplitText {
        std::string number;
        std::string unit;
        bool swapped = false;
    };
    static SplitText splitText(const char* text);

protected:
    // Rasters of the view's current size (new ones when it changed).
    void sizeRasters();
    void drawBackgroundOnly(CDrawContext* context);

    VGEditor* editor;
    GlyphFont font;
    GlyphFont narrowFont; // the small glyph font, for texts too wide in the large one
    CControlListener* ownListener;
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t textColour = kDefaultTextColour;
    CDIB* drawDib = nullptr;
    CDIB* backgroundDib = nullptr;
    bool split;
    bool stripNumberOnEntry = false;
    bool shortenToFit = false;
    CCoord lastDragY = 0;
    bool dragging = false;     // between a drag's press and its release
    bool entryGesture = false; // from the double click until the entry box closes
};

class CCompTextG : public CCompText, public nGreyable {
public:
    using CCompText::CCompText;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    bool onWheel(const CPoint& where, float distance, CButtonState buttons) override;
    void setGreyed(bool grey) override;
};
