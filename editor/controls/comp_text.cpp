/*
 * Draws the parameter's display text into an off-screen raster over a saved copy of the background
 * under the view, then copies that raster to the screen. The constructor loads the fonts and
 * rasters, and attached() fills the background copy. The mouse, wheel and entry handlers change
 * the value and report it through ownListener. The dragging and entryGesture flags track which
 * beginEdit is still open, so that onMouseUp, looseFocus and removed() each close it once with
 * endEdit.
 */
#include "editor/controls/comp_text.h"

#include "editor/controls/control_steps.h"
#include "editor_framework/bitmap_cache.h"
#include "editor_framework/cdib.h"
#include "editor_framework/vg_editor.h"
#include "platform/vstgui/cframe.h"

#include <algorithm>
#include <cstring>

namespace {

// Text rows start this far above the middle of the view.
constexpr int32_t kTextRise = 7;
// The small glyph font, 9 pixels high, which fits about a quarter more characters than the large.
constexpr int32_t kSmallFontBitmap = 101;

// These characters make up the leading number in splitText, so "-12.0 dB" splits into "-12.0" and
// " dB".
bool isNumberCharacter(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// Copies only when both rasters have pixels and the same stride and height; otherwise the target
// keeps the pixels it had.
void copyPixels(CDIB& to, const CDIB& from) {
    if (to.hasPixels() && from.hasPixels() && to.getStride() == from.getStride() && to.getHeight() == from.getHeight())
        std::memcpy(to.getPixels(), from.getPixels(),
                    static_cast<std::size_t>(from.getStride()) * static_cast<std::size_t>(from.getHeight()));
}

} // namespace

// The listener goes into ownListener instead of the kit base, which is given null.
CCompText::CCompText(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontBitmap, VGEditor* editor,
                     bool splitColours)
    : CTextEdit(size, nullptr, tag, nullptr, nullptr, 0),
      editor(editor),
      font(fontBitmap),
      ownListener(listener),
      width(size.width()),
      height(size.height()),
      stride(0),
      split(splitColours) {
    // The destructor's forget() releases this remember(), and the same pairing holds for the small
    // font's bitmap.
    if (fontBitmap)
        fontBitmap->remember();
    // "-20.00 dB" is wider than a 70-pixel field in the large font; such texts use the small one.
    if (CDIB* small = getCachedBitmap(kSmallFontBitmap); small && small != fontBitmap) {
        // The small font is kept only when its glyphs are shorter than the field's own; otherwise
        // narrowFont is initialised with null instead.
        narrowFont.initialise(small);
        if (narrowFont.glyphHeight < font.glyphHeight)
            small->remember();
        else
            narrowFont.initialise(nullptr);
    }
    // With split colours a space is only as wide as the spacing, so "-12.0 dB" stays compact.
    if (split) {
        // Applied to both fonts, so the text stays equally compact whichever font fontFor picks.
        font.spaceWidth = 0;
        narrowFont.spaceWidth = 0;
    }
    // What the kit's own entry box shows while a value is typed.
    setFont(kNormalFont);
    setFontColor(kBlackCColor);
    setBackColor(kWhiteCColor);
    // Creates the drawing and background rasters at the view's initial size.
    sizeRasters();
}

CCompText::~CCompText() {
    if (drawDib)
        drawDib->forget();
    if (backgroundDib)
        backgroundDib->forget();
    if (font.bitmap)
        font.bitmap->forget();
    if (narrowFont.bitmap)
        narrowFont.bitmap->forget();
}

// Picks the small font only when it has glyphs and the text is wider than the field in the own
// font; for example, a 70-pixel field with an 80-pixel text gets the small font, even if the text
// is still too wide in it.
const GlyphFont& CCompText::fontFor(const char* shown) const {
    if (narrowFont.glyphCount > 0 && font.textWidth(shown) > width)
        return narrowFont;
    return font;
}

// Keeps the rasters while the size is unchanged; otherwise both are replaced, so the new
// background holds no copied pixels until attached() or copyBackgroundFrom fills it.
void CCompText::sizeRasters() {
    width = size.width();
    height = size.height();
    if (drawDib && drawDib->getWidth() == width && drawDib->getHeight() == height)
        return;
    if (drawDib)
        drawDib->forget();
    if (backgroundDib)
        backgroundDib->forget();
    drawDib = new CDIB(width, height);
    backgroundDib = new CDIB(width, height);
    stride = backgroundDib->getStride();
}

// Examples: "Inf dB" gives "Inf" and " dB"; "1:2.5" first gives "1" and ":2.5", then "1:" and
// "2.5" with swapped set; a null or empty text gives two empty parts.
CCompText::SplitText CCompText::splitText(const char* text) {
    SplitText s;
    const std::string all = text ? text : "";
    std::size_t numberLength = 0;
    if (all.compare(0, 3, "Inf") == 0) {
        numberLength = 3;
    } else {
        while (numberLength < all.size() && isNumberCharacter(all[numberLength]))
            ++numberLength;
    }
    s.number = all.substr(0, numberLength);
    s.unit = all.substr(numberLength);
    // A ratio "1:2.5": the "1:" is the unit-like part, the ratio the number.
    if (s.number == "1" && !s.unit.empty() && s.unit.front() == ':') {
        s.number += ':';
        s.unit.erase(0, 1);
        s.swapped = true;
    }
    return s;
}

// Used by the greyed variant: the background with no text, plus the highlight.
void CCompText::drawBackgroundOnly(CDrawContext* context) {
    copyPixels(*drawDib, *backgroundDib);
    drawDib->draw(context, size);
    drawHighlight(context, size);
}

void CCompText::draw(CDrawContext* context) {
    if (isEntryOpen())
        return; // the entry box shows the text
    copyPixels(*drawDib, *backgroundDib);
    // The text row's top; for example, a height of 20 gives y = 6.
    const int32_t y = (height - kTextRise) / 2;
    if (split) {
        const SplitText s = splitText(text);
        const GlyphFont& f = fontFor(text);
        const int32_t numberColour = s.swapped ? kUnitColour : textColour;
        const int32_t unitColour = s.swapped ? textColour : kUnitColour;
        const int32_t numberWidth = f.textWidth(s.number.c_str());
        const int32_t unitWidth = f.textWidth(s.unit.c_str());
        // Clamped at 0, so a text wider than the field starts at the left edge instead of at a
        // negative x.
        const int32_t x = std::max((width - numberWidth - unitWidth) / 2, 0);
        f.drawText(*drawDib, x, y, s.number.c_str(), numberColour, 1.0f);
        f.drawText(*drawDib, x + numberWidth, y, s.unit.c_str(), unitColour, 1.0f);
    } else {
        char shown[256];
        copyKitText(shown, text, sizeof shown);
        std::size_t length = std::strlen(shown);
        // The loop measures with the field's own font, so once it has shortened a text, fontFor
        // keeps that font.
        while (shortenToFit && length > 0 && font.textWidth(shown) > width)
            shown[--length] = 0;
        const GlyphFont& f = fontFor(shown);
        f.drawText(*drawDib, std::max((width - f.textWidth(shown)) / 2, 0), y, shown, textColour, 1.0f);
    }
    drawDib->draw(context, size);
    drawHighlight(context, size);
}

CMouseEventResult CCompText::onMouseDown(const CPoint& where, CButtonState buttons) {
    // Presses with kApple are left unhandled so they go elsewhere.
    if (buttons & kApple)
        return kMouseEventNotImplemented;
    if ((buttons & kLButton) && (buttons & (kAlt | kControl))) {
        resetToDefault();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    CFrame* frame = getFrame();
    if ((buttons & kDoubleClick) && !(frame && frame->getFocusView() == this)) {
        beginEdit();
        entryGesture = true;
        if (editor)
            editor->getParameterDisplay(tag, text, sizeof text);
        if (stripNumberOnEntry) {
            // For example, "-12 dB" skips "-12 " and leaves "dB"; memmove copies the terminator
            // too, because the two ranges overlap.
            const std::size_t skip = std::strspn(text, "0123456789 -");
            std::memmove(text, text + skip, std::strlen(text + skip) + 1);
        }
        takeFocus();
        if (!isEntryOpen()) {
            // No frame to open the box in: the entry ends before it began.
            entryGesture = false;
            endEdit();
        }
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (buttons & kLButton) {
        // Stored so that each move applies only the distance since the previous event.
        lastDragY = where.y;
        beginEdit();
        dragging = true;
        setCursorShown(false, true);
        if (buttons & kShift)
            return kMouseEventHandled;
        // Without Shift the press is passed on as a move at the same point, which gives a zero
        // step.
        return onMouseMoved(where, buttons);
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CCompText::onMouseMoved(const CPoint& where, CButtonState buttons) {
    if (!(buttons & kLButton))
        return kMouseEventHandled;
    const CCoord dy = where.y - lastDragY;
    lastDragY = where.y;
    // Moving up 40 pixels gives dy = -40 and step -0.1, so the value rises by 0.1, or by 0.01 with
    // Shift, and keepInRange clamps the result to vmin..vmax.
    const float step = static_cast<float>(dy) / 400.0f;
    const float factor = (buttons & kShift) ? 0.1f : 1.0f;
    value = controlsteps::keepInRange(value - step * factor, value, vmin, vmax);
    if (isDirty() && ownListener)
        ownListener->valueChanged(this);
    return kMouseEventHandled;
}

CMouseEventResult CCompText::onMouseUp(const CPoint& where, CButtonState buttons) {
    // endEdit runs only for a drag this control began, so a release without a press opens no
    // unmatched gesture.
    if (dragging) {
        dragging = false;
        endEdit();
    }
    setCursorShown(true, true);
    return kMouseEventHandled;
}

bool CCompText::onWheel(const CPoint& where, float distance, CButtonState buttons) {
    return controlsteps::wheelStep(*this, where, distance, buttons);
}

void CCompText::resetToDefault() { controlsteps::resetToDefault(*this, false); }

void CCompText::looseFocus() {
    setCursorShown(true, true);
    CFrame* frame = getFrame();
    // The frame's setFocusView calls looseFocus again, and that second call does the closing
    // below.
    if (frame && frame->getFocusView() == this) {
        frame->setFocusView(nullptr); // comes back here with the focus cleared
        return;
    }
    // Read before the kit's looseFocus, which can close the box.
    const bool wasOpen = isEntryOpen();
    CTextEdit::looseFocus();
    if (!wasOpen)
        return;
    if (wasReturnPressed()) {
        if (editor)
            editor->setParameterFromText(tag, text);
        if (ownListener)
            ownListener->valueChanged(this);
    } else {
        // Passing the unchanged value makes the editor write the display text again, which
        // replaces what was typed.
        setValue(value); // the display text of the current value again
        setDirty();
    }
    if (entryGesture) {
        entryGesture = false;
        endEdit();
    }
}

void CCompText::setValue(float val) {
    value = controlsteps::keepInRange(val, value, vmin, vmax);
    if (editor)
        editor->getParameterDisplay(tag, text, sizeof text);
}

bool CCompText::attached(CView* parent) {
    CTextEdit::attached(parent);
    // The rasters are sized first, so the background copy lands in rasters of the current size.
    sizeRasters();
    copyParentBackground(this, backgroundDib);
    return true;
}

bool CCompText::removed(CView* parent) {
    // Leaving the frame mid-drag or mid-entry ends the gesture while the editor can be reached.
    if (dragging || entryGesture) {
        dragging = false;
        entryGesture = false;
        setCursorShown(true, true);
        endEdit();
    }
    return CTextEdit::removed(parent);
}

// Columns are clipped to the source's width, and rows outside it are skipped and keep their old
// pixels; at 4 bytes per pixel, a view with left -5 and right 60 on a 50-wide source copies 50
// pixels into the row at offset 5.
void CCompText::copyBackgroundFrom(const CDIB* source) {
    sizeRasters();
    if (!source || !source->hasPixels() || !backgroundDib->hasPixels())
        return;
    const int32_t left = std::max<int32_t>(size.left, 0);
    const int32_t right = std::min<int32_t>(size.right, source->getWidth());
    if (right <= left)
        return;
    for (int32_t row = 0; row < height; ++row) {
        const int32_t sy = size.top + row;
        if (sy < 0 || sy >= source->getHeight())
            continue;
        std::memcpy(backgroundDib->getPixels() + row * stride + (left - size.left) * 4,
                    source->getPixels() + sy * source->getStride() + left * 4,
                    static_cast<std::size_t>(right - left) * 4);
    }
}

// ---- CCompTextG ----

void CCompTextG::draw(CDrawContext* context) {
    if (greyed)
        drawBackgroundOnly(context);
    else
        CCompText::draw(context);
}

CMouseEventResult CCompTextG::onMouseDown(const CPoint& where, CButtonState buttons) {
    return greyed ? kMouseEventNotHandled : CCompText::onMouseDown(where, buttons);
}

bool CCompTextG::onWheel(const CPoint& where, float distance, CButtonState buttons) {
    return greyed ? false : CCompText::onWheel(where, distance, buttons);
}

// Marks the view dirty so it is redrawn in its new state: background only when greyed.
void CCompTextG::setGreyed(bool grey) {
    nGreyable::setGreyed(grey);
    setDirty();
}
