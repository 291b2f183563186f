/*
 * Draws a parameter's display text centred over a private copy of background pixels. The view owns
 * two rasters of its own size. backgroundDib is filled by copyBackgroundFrom. drawDib receives a
 * fresh copy of the background on each draw, then the text, and is then drawn to the context.
 * setValue refreshes the text from the editor, so the text shown changes only when a value is set.
 */
#include "editor/pages/row_value_text.h"

#include "editor_framework/cdib.h"
#include "editor_framework/vg_editor.h"

#include <algorithm>
#include <cstring>

namespace {

// The copy has the source's size. Pixels are copied only when both rasters have them; otherwise
// the copy keeps whatever the new raster starts with.
CDIB* copyRaster(const CDIB& source) {
    auto* copy = new CDIB(source.getWidth(), source.getHeight());
    if (copy->hasPixels() && source.hasPixels())
        std::memcpy(copy->getPixels(), source.getPixels(),
                    static_cast<std::size_t>(source.getStride()) * static_cast<std::size_t>(source.getHeight()));
    return copy;
}

} // namespace

RowValueText::RowValueText(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontBitmap,
                           VGEditor* editor)
    : CControl(size, listener, tag),
      editor(editor),
      font(fontBitmap),
      drawDib(new CDIB(size.width(), size.height())),
      backgroundDib(new CDIB(size.width(), size.height())) {
    // Spaces add no width to the centred text.
    font.spaceWidth = 0;
}

RowValueText::RowValueText(const RowValueText& other)
    : CControl(other),
      editor(other.editor),
      font(other.font),
      drawDib(copyRaster(*other.drawDib)),
      backgroundDib(copyRaster(*other.backgroundDib)) {
    std::memcpy(text, other.text, sizeof text);
}

RowValueText::~RowValueText() {
    drawDib->forget();
    backgroundDib->forget();
}

void RowValueText::setValue(float v) {
    CControl::setValue(v);
    // Without an editor the text stays as it was, which is empty for a newly made view.
    if (editor)
        editor->getParameterDisplay(tag, text, sizeof text);
}

void RowValueText::copyBackgroundFrom(const CDIB& source, const CRect& from) {
    if (!source.hasPixels() || !backgroundDib->hasPixels())
        return;
    // Pixels are copied one at a time, 4 bytes each. Positions that fall outside the source leave
    // that background pixel unchanged, so a rectangle reaching past the source's edge still fills
    // the part that overlaps.
    for (CCoord y = 0; y < backgroundDib->getHeight(); ++y) {
        const CCoord sy = from.top + y;
        if (sy < 0 || sy >= source.getHeight())
            continue;
        for (CCoord x = 0; x < backgroundDib->getWidth(); ++x) {
            const CCoord sx = from.left + x;
            if (sx < 0 || sx >= source.getWidth())
                continue;
            std::memcpy(backgroundDib->getPixels() + y * backgroundDib->getStride() + x * 4,
                        source.getPixels() + sy * source.getStride() + sx * 4, 4);
        }
    }
}

void RowValueText::draw(CDrawContext* context) {
    if (drawDib->hasPixels() && backgroundDib->hasPixels())
        std::memcpy(drawDib->getPixels(), backgroundDib->getPixels(),
                    static_cast<std::size_t>(drawDib->getStride()) * static_cast<std::size_t>(drawDib->getHeight()));
    const int32_t w = drawDib->getWidth();
    const int32_t h = drawDib->getHeight();
    // The text is centred on both axes using 7 as the glyph height. In a 40 by 15 view, text 20
    // wide starts at x 10 and y 4.
    font.drawText(*drawDib, (w - font.textWidth(text)) / 2, (h - 7) / 2, text, 0xFFFFFF, 1.0f);
    drawDib->draw(context, size);
    setDirty(false);
}

bool RowValueText::isTypeOf(const char* type) const {
    return kitTypeIs(type, "RowValueText") || CControl::isTypeOf(type);
}

CView* RowValueText::newCopy() const { return new RowValueText(*this); }
