#pragma once
// The value read-out of a continuous advanced row: the parameter's display text in the small
// glyph font, centred over the row's background. (Typing and dragging in the read-out belong to
// the product's value text; until that class is built the read-out only shows the value.)
#include "editor_framework/glyph_font.h"
#include "platform/vstgui/ccontrol.h"

class CDIB;
class VGEditor;

class RowValueText : public CControl {
public:
    RowValueText(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontBitmap, VGEditor* editor);
    RowValueText(const RowValueText& other);
    ~RowValueText() override;

    void draw(CDrawContext* context) override;
    // The text follows the value.
    void setValue(float value) override;
    // The pixels of source under the rectangle (source coordinates) become the background.
    void copyBackgroundFrom(const CDIB& source, const CRect& from);
    const char* getText() const { return text; }
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

private:
    VGEditor* editor;
    GlyphFont font;
    CDIB* drawDib;
    CDIB* backgroundDib;
    char text[64] = {};
};
