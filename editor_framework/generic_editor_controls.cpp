#include "editor_framework/generic_editor_controls.h"

#include "editor_framework/cdib.h"
#include "editor_framework/vg_editor.h"
#include "platform/vstgui/cframe.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kWhite = 0xFFFFFF;
constexpr float kDegree = 3.14159265358979f / 180.0f;

// A blank raster of the same size with the same pixels.
CDIB* copyRaster(const CDIB* source) {
    auto* copy = new CDIB(source->getWidth(), source->getHeight());
    if (copy->hasPixels() && source->hasPixels())
        std::memcpy(copy->getPixels(), source->getPixels(),
                    static_cast<std::size_t>(source->getStride()) * static_cast<std::size_t>(source->getHeight()));
    return copy;
}

void copyPixels(CDIB& to, const CDIB& from) {
    if (to.hasPixels() && from.hasPixels() && to.getStride() == from.getStride() && to.getHeight() == from.getHeight())
        std::memcpy(to.getPixels(), from.getPixels(),
                    static_cast<std::size_t>(from.getStride()) * static_cast<std::size_t>(from.getHeight()));
}

// The text, shortened from its end until it fits the width (and then without a trailing "."),
// drawn white and centred; text rows start (height - 10) / 2 down.
void drawFittedText(CDIB& target, const GlyphFont& font, const char* text, int32_t width, int32_t height) {
    char shown[256];
    std::strncpy(shown, text, sizeof shown - 1);
    shown[sizeof shown - 1] = 0;
    std::size_t length = std::strlen(shown);
    while (length > 0 && font.textWidth(shown) > width) {
        shown[--length] = 0;
        if (length > 0 && shown[length - 1] == '.')
            shown[--length] = 0;
    }
    font.drawText(target, (width - font.textWidth(shown)) / 2, (height - 10) / 2, shown, kWhite, 1.0f);
}

} // namespace

// ---- CParamName ----

CParamName::CParamName(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontBitmap, VGEditor* editor)
    : nControl(size, listener, tag),
      editor(editor),
      font(fontBitmap) {
    if (editor)
        editor->getParameterName(tag, name, sizeof name);
}

bool CParamName::attached(CView* parent) {
    const bool done = nControl::attached(parent);
    copyParentBackground(this, backgroundDib);
    return done;
}

void CParamName::draw(CDrawContext* context) {
    copyPixels(*drawDib, *backgroundDib);
    drawFittedText(*drawDib, font, name, width, height);
    drawDib->draw(context, size);
    drawHighlight(context, size);
}

bool CParamName::isTypeOf(const char* type) const { return kitTypeIs(type, "CParamName") || nControl::isTypeOf(type); }

CView* CParamName::newCopy() const { return new CParamName(*this); }

// ---- CLineDial ----

CLineDial::CLineDial(const CRect& size, CControlListener* listener, int32_t tag)
    : CKnob(size, listener, tag, nullptr, nullptr),
      width(size.width()),
      height(size.height()),
      drawDib(new CDIB(size.width(), size.height())),
      backgroundDib(new CDIB(size.width(), size.height())) {}

CLineDial::CLineDial(const CLineDial& other)
    : CKnob(other),
      CHighlightControl(other),
      width(other.width),
      height(other.height),
      drawDib(copyRaster(other.drawDib)),
      backgroundDib(copyRaster(other.backgroundDib)) {}

CLineDial::~CLineDial() {
    backgroundDib->forget();
    drawDib->forget();
}

void CLineDial::draw(CDrawContext* context) {
    copyPixels(*drawDib, *backgroundDib);
    const int32_t r = width / 2 - 2;
    const float cx = static_cast<float>(width / 2);
    const float cy = static_cast<float>(height / 2);
    // The arc, added light: whole degrees from 45 to 314, the gap at the bottom.
    for (int32_t a = 45; a <= 314; ++a) {
        const float s = std::sin(static_cast<float>(a) * kDegree);
        const float c = std::cos(static_cast<float>(a) * kDegree);
        drawDib->blendPixel(cx - static_cast<float>(r) * s, cy + static_cast<float>(r) * c, 128, 128, 128, 0, 0, 0);
    }
    // The needle in opaque white between two faint side lines.
    const float t = (std::isfinite(value) ? value : 0.0f) * 270.0f + 45.0f;
    const float st = std::sin(t * kDegree);
    const float ct = std::cos(t * kDegree);
    for (int32_t step = 0; step < r; ++step) {
        const float s = static_cast<float>(step);
        drawDib->blendPixel(cx - s * st, cy + s * ct, 255, 255, 255, 255, 255, 255);
        drawDib->blendPixel(cx + ct - s * st, cy - st + s * ct, 64, 64, 64, 0, 0, 0);
        drawDib->blendPixel(cx - ct - s * st, cy + st + s * ct, 64, 64, 64, 0, 0, 0);
    }
    drawDib->draw(context, size);
    drawHighlight(context, size);
}

bool CLineDial::isTypeOf(const char* type) const { return kitTypeIs(type, "CLineDial") || CKnob::isTypeOf(type); }

CView* CLineDial::newCopy() const { return new CLineDial(*this); }

// ---- CText ----

CText::CText(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontBitmap, VGEditor* editor)
    : CTextEdit(size, nullptr, tag, nullptr, nullptr, 0),
      editor(editor),
      ownListener(listener),
      font(fontBitmap),
      width(size.width()),
      height(size.height()),
      drawDib(new CDIB(size.width(), size.height())),
      backgroundDib(new CDIB(size.width(), size.height())) {
    // What the kit's entry box shows while a value is typed.
    setFont(kNormalFontSmall);
    setFontColor(kBlackCColor);
    setBackColor(kWhiteCColor);
    setHoriAlign(kCenterText);
}

CText::CText(const CText& other)
    : CTextEdit(other),
      CHighlightControl(other),
      editor(other.editor),
      ownListener(other.ownListener),
      font(other.font),
      width(other.width),
      height(other.height),
      drawDib(copyRaster(other.drawDib)),
      backgroundDib(copyRaster(other.backgroundDib)) {}

CText::~CText() {
    backgroundDib->forget();
    drawDib->forget();
}

void CText::setValue(float val) {
    value = val;
    if (editor)
        editor->getParameterDisplay(tag, text, sizeof text);
}

void CText::draw(CDrawContext* context) {
    if (isEntryOpen()) {
        CTextEdit::draw(context);
        return;
    }
    copyPixels(*drawDib, *backgroundDib);
    drawFittedText(*drawDib, font, text, width, height);
    drawDib->draw(context, size);
    drawHighlight(context, size);
}

CMouseEventResult CText::onMouseDown(const CPoint& where, CButtonState buttons) {
    CFrame* frame = getFrame();
    if (!(buttons & kLButton) || !frame || frame->getFocusView() == this)
        return kMouseEventNotHandled;
    beginEdit();
    entryActive = true;
    if (editor)
        editor->getParameterDisplay(tag, text, sizeof text);
    takeFocus();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CText::looseFocus() {
    CTextEdit::looseFocus();
    // The kit's field first hands the focus back (which comes here again) and closes the entry
    // on that inner call; the entry's end is handled once, by whichever call saw it close.
    if (isEntryOpen() || !entryActive)
        return;
    entryActive = false;
    if (wasReturnPressed()) {
        if (editor)
            editor->setParameterFromText(tag, text);
        if (ownListener)
            ownListener->valueChanged(this);
    } else {
        setValue(value);
    }
    setDirty(true);
    // The press that opened the entry began a gesture; without this it would stay open.
    endEdit();
}

bool CText::removed(CView* parent) {
    if (entryActive) {
        entryActive = false;
        endEdit(); // while the frame, and through it the editor, can still be reached
    }
    return CTextEdit::removed(parent);
}

// Its own name, then those of the kit control and view, as every generic control answers.
bool CText::isTypeOf(const char* type) const { return kitTypeIs(type, "CText") || CControl::isTypeOf(type); }

CView* CText::newCopy() const { return new CText(*this); }
