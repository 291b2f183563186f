/*
 * Draws and edits one effect parameter as a row: a centred name, then either a line of option
 * labels that a click picks from or a segmented bar that a drag sets. The constructor chooses the
 * discrete layout from the step count and from whether named options fit their share of the width.
 * Non-discrete rows own a child valueText (option names or a number), which gets mouse, wheel,
 * value and placement calls forwarded to it. nAdvancedParameter2 moves the layout down, takes its
 * background from a page bitmap, and sends pageTag to the listener on a double-click over its
 * name.
 */
#include "editor/pages/n_advanced_parameter.h"

#include "core/plug.h"
#include "editor/controls/comp_text.h"
#include "editor/plug_ed.h"
#include "editor_framework/cdib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void copyPixels(CDIB& to, const CDIB& from) {
    // Copies only when both buffers have pixels of the same stride and height; otherwise the
    // target keeps whatever it held.
    if (to.hasPixels() && from.hasPixels() && to.getStride() == from.getStride() && to.getHeight() == from.getHeight())
        std::memcpy(to.getPixels(), from.getPixels(),
                    static_cast<std::size_t>(from.getStride()) * static_cast<std::size_t>(from.getHeight()));
}

// NaN and both infinities become 0, so even +inf does not map to 1.
float clampUnit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// The font's glyphs trimmed at their last visibly inked column: the read-out strips keep every
// glyph a full cell wide (a fixed pitch for numbers), which would crowd four labels into a row.
GlyphFont inkMeasured(const GlyphFont& font) {
    GlyphFont measured = font;
    // A column counts as inked when the first byte of some pixel in it reaches kVisible.
    constexpr uint8_t kVisible = 24;
    for (int32_t cell = 0; cell < measured.glyphCount; ++cell) {
        int32_t w = measured.cellWidth;
        // Scans from the rightmost column leftwards; a blank glyph stops at width 1, never 0.
        while (w > 1) {
            // Glyph cells sit side by side in one strip of 4-byte pixels, so column w-1 of a cell
            // starts at x = cell * cellWidth + w - 1; rows are stride bytes apart.
            const uint8_t* column = measured.pixels + (cell * measured.cellWidth + w - 1) * 4;
            bool empty = true;
            for (int32_t row = 0; row < measured.glyphHeight && empty; ++row)
                empty = column[row * measured.stride] < kVisible;
            if (!empty)
                break;
            --w;
        }
        measured.widths[cell] = static_cast<uint8_t>(w);
    }
    return measured;
}

// The real value of a stepped parameter's option: options count up from the lowest value in
// steps of the parameter's step size (a slope of 6/12/18/24 dB starts at 6).
float optionValue(Plug& plug, int32_t tag, int32_t option) {
    // Worked example: lowest value 6 and step 6 make option 3 come out as 6 + 18 = 24.
    return plug.normalisedToReal(tag, 0.0f) + static_cast<float>(option * plug.getStepSize(tag));
}

// Which of `count` options the parameter's current value is; -1 when none.
int32_t currentOptionOf(const PlugEd* editor, int32_t tag, int32_t count) {
    if (!editor || !editor->getPlug())
        return -1;
    Plug& plug = *editor->getPlug();
    const float real = plug.getParameterReal(tag);
    // Values are compared after truncation to integers, so a reading of 18.7 matches the option
    // whose value truncates to 18; a non-finite reading counts as 0.
    const int32_t current = std::isfinite(real) ? static_cast<int32_t>(real) : 0;
    for (int32_t f = 0; f < count; ++f)
        if (static_cast<int32_t>(optionValue(plug, tag, f)) == current)
            return f;
    return -1;
}

// The value text of a row whose options are too many to stand side by side: the current option's
// name in place of the number followed by the whole option list.
class OptionNameText : public CCompText {
public:
    OptionNameText(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontBitmap, PlugEd* editor,
                   int32_t options)
        : CCompText(size, listener, tag, fontBitmap, editor, false),
          plugEd(editor),
          options(options) {}

    // The base first writes the numeric text; the option's name replaces it only when an option
    // matches and its name is found, otherwise the number stays.
    void setValue(float v) override {
        CCompText::setValue(v);
        char name[32];
        const int32_t option = currentOptionOf(plugEd, tag, options);
        // option is -1 whenever plugEd or its plug is null, so plugEd is only used here when it is
        // non-null.
        if (option >= 0 && plugEd->getOptionName(tag, option, name, sizeof name))
            std::snprintf(text, sizeof text, "%s", name);
    }

private:
    PlugEd* plugEd;
    int32_t options;
};

// A control of the row's own for telling the listener another tag's value.
class TellControl : public CControl {
public:
    // A zero-size control with no listener of its own, carrying only a tag and value; the listener
    // is handed one so it reacts as if that control had changed.
    TellControl(int32_t tag, float v) : CControl(CRect(), nullptr, tag) { value = v; }
};

} // namespace

nAdvancedParameter::nAdvancedParameter(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontBitmap,
                                       PlugEd* editor, const char* givenName)
    : nControl(size, listener, tag),
      editor(editor),
      font(fontBitmap),
      optionFont(inkMeasured(font)) {
    // A given non-empty name wins over the editor's parameter name; zeroing the last byte
    // terminates the name even when strncpy filled the whole buffer.
    if (givenName && *givenName)
        std::strncpy(name, givenName, sizeof name - 1);
    else if (editor)
        editor->getParameterName(tag, name, sizeof name);
    name[sizeof name - 1] = 0;
    steps = editor ? editor->getParameterSteps(tag) : 0;
    // Named options need at least two steps and getOptionName returning true for every one of
    // them.
    namedOptions = steps >= 2;
    char label[8];
    for (int32_t f = 0; f < steps && namedOptions; ++f)
        namedOptions = editor->getOptionName(tag, f, label, sizeof label);
    // Up to four options always stand side by side; more only while each fits its share of the row.
    discrete = (steps >= 1 && steps <= 4) || (namedOptions && optionsFit());
    const CRect textRect(size.left, size.top + textY, size.right, size.top + textY + 16);
    // Discrete rows have no valueText; every later use of valueText checks it for null.
    if (discrete)
        return;
    if (namedOptions)
        valueText = new OptionNameText(textRect, listener, tag, fontBitmap, editor, steps);
    else
        valueText = new CCompText(textRect, listener, tag, fontBitmap, editor, true);
}

// The child value text is copied through newCopy, so each row releases its own child in the
// destructor.
nAdvancedParameter::nAdvancedParameter(const nAdvancedParameter& other)
    : nControl(other),
      nControlMouse(other),
      textY(other.textY),
      barY(other.barY),
      nameY(other.nameY),
      optionsY(other.optionsY),
      valueText(other.valueText ? static_cast<CControl*>(other.valueText->newCopy()) : nullptr),
      editor(other.editor),
      font(other.font),
      optionFont(other.optionFont),
      steps(other.steps),
      namedOptions(other.namedOptions),
      discrete(other.discrete) {
    std::memcpy(name, other.name, sizeof name);
}

nAdvancedParameter::~nAdvancedParameter() {
    if (valueText)
        valueText->forget();
}

// ---- Options of a discrete row ----

int32_t nAdvancedParameter::optionCount() const { return std::max(steps, 2); }

void nAdvancedParameter::optionLabel(int32_t option, char* text, std::size_t size) const {
    if (size == 0)
        return;
    text[0] = 0;
    // No steps or one step is shown as an Off/On pair, matching optionCount's minimum of 2.
    if (steps < 2 || !editor) {
        std::strncpy(text, option == 0 ? "Off" : "On", size - 1);
        text[size - 1] = 0;
        return;
    }
    // At most seven characters of a name.
    char name[32];
    editor->getOptionName(tag, option, name, sizeof name);
    std::snprintf(text, size, "%.7s", name);
}

// Returns -1 when no option matches the current value; draw then lights no label.
int32_t nAdvancedParameter::currentOption() const { return currentOptionOf(editor, tag, optionCount()); }

CRect nAdvancedParameter::optionBox(int32_t option) const {
    // Each label is centred in its share of the row, the part a press picks it in.
    const int32_t n = optionCount();
    char label[8];
    optionLabel(option, label, sizeof label);
    // The font's spacing is taken off the measured width, and the result is floored at 0 for an
    // empty label.
    const int32_t inked = std::max(optionFont.textWidth(label) - optionFont.spacing, 0);
    // Centre of the option's share minus half the inked width. Example: width 90, three options,
    // option 1 is centred at 3 * 90 / 6 = 45.
    const int32_t x = (2 * option + 1) * width / (2 * n) - inked / 2;
    return CRect(size.left + x, size.top + optionsY, size.left + x + inked,
                 size.top + optionsY + optionFont.glyphHeight);
}

bool nAdvancedParameter::optionsFit() const {
    // Two pixels of air on either side of each label within its share.
    const int32_t n = optionCount();
    // Example: width 90 with four options gives a share of 22, so a label of 19 inked pixels fails
    // (19 + 4 > 22).
    const int32_t share = width / n;
    char label[8];
    for (int32_t f = 0; f < n; ++f) {
        optionLabel(f, label, sizeof label);
        if (optionFont.textWidth(label) - optionFont.spacing + 4 > share)
            return false;
    }
    return true;
}

// ---- Drawing ----

void nAdvancedParameter::draw(CDrawContext* context) {
    // Every draw starts from the saved background, which wipes the previous labels and segments
    // before redrawing.
    copyPixels(*drawDib, *backgroundDib);
    font.drawText(*drawDib, (width - font.textWidth(name)) / 2, nameY, name, kOnColour, 1.0f);
    if (discrete) {
        const int32_t n = optionCount();
        const int32_t current = currentOption();
        for (int32_t f = 0; f < n; ++f) {
            char label[8];
            optionLabel(f, label, sizeof label);
            const CRect box = optionBox(f);
            // box.left is in view coordinates; subtracting size.left gives the x inside drawDib.
            optionFont.drawText(*drawDib, static_cast<int32_t>(box.left - size.left), optionsY, label,
                                f == current ? kOnColour : kOffColour, 1.0f);
        }
    } else {
        // lit is the truncated product, so a value of 1.0 lights every segment. Segments are one
        // pixel wide and two pixels apart, starting at x 7.
        const int32_t lit = static_cast<int32_t>(clampUnit(value) * kSegments);
        for (int32_t j = 0; j < kSegments; ++j)
            drawDib->drawLine(7 + 2 * j, barY, 7 + 2 * j, barY + 6, j < lit ? kOnColour : kOffColour);
    }
    drawDib->draw(context, size);
    if (valueText)
        valueText->draw(context);
    setDirty(false);
}

// ---- Mouse ----

CMouseEventResult nAdvancedParameter::onMouseDown(const CPoint& where, CButtonState buttons) {
    // A press with kApple held is refused.
    if (buttons & kApple)
        return kMouseEventNotImplemented;
    // An Alt- or Control-click goes to the value text; discrete rows have none, so it is not
    // handled.
    if ((buttons & kLButton) && (buttons & (kAlt | kControl)))
        return valueText ? valueText->onMouseDown(where, buttons) : kMouseEventNotHandled;
    if (discrete) {
        const int32_t n = optionCount();
        // The option is picked from the press's share of the full width. Example: width 90, three
        // options, x 50 gives floor(50 / 90 * 3) = 1; the clamp keeps presses on the edges in
        // range.
        const double at = std::floor(static_cast<double>(where.x - size.left) / size.width() * n);
        const int32_t index = static_cast<int32_t>(std::clamp(at, 0.0, static_cast<double>(n - 1)));
        if (editor && editor->getPlug()) {
            Plug& plug = *editor->getPlug();
            // A hair above the option's own value, so the stepped reading lands on it.
            value = std::min(1.0f, plug.realToNormalised(tag, optionValue(plug, tag, index)) + 0.001f);
        }
        // The value is sent as one complete edit, and no move or up events follow.
        beginEdit();
        if (listener)
            listener->valueChanged(this);
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (valueText && valueText->getViewSize().pointInsideInclusive(where)) {
        mouseInText = true;
        return valueText->onMouseDown(where, buttons);
    }
    // Above the bar (the name) a press does nothing.
    if (where.y < size.top + textY + 16)
        return kMouseEventNotHandled;
    mouseInText = false;
    // -1 marks the drag anchor as unset; the first move stores the value there.
    dragStartValue = -1.0f;
    dragButtons = buttons;
    beginEdit();
    // The cursor stays hidden for the drag and is shown again on mouse up or when the row is
    // removed.
    setCursorShown(false, true);
    // The press itself sets the value at once, through the same path as a drag.
    return onMouseMoved(where, buttons);
}

CMouseEventResult nAdvancedParameter::onMouseMoved(const CPoint& where, CButtonState buttons) {
    if (mouseInText)
        return valueText ? valueText->onMouseMoved(where, buttons) : kMouseEventNotHandled;
    // Only left-button drags on bar rows change the value here.
    if (!(buttons & kLButton) || discrete)
        return kMouseEventNotHandled;
    if (dragStartValue == -1.0f)
        dragStartValue = value;
    // A change in buttons re-anchors at the current value; holding Shift keeps that anchor while
    // the buttons stay the same. Without Shift the anchor follows the value on each move, so
    // pressing Shift mid-drag anchors at the value reached so far.
    if (buttons != dragButtons) {
        dragStartValue = value;
        if (buttons & kShift)
            dragButtons = buttons;
    } else if (!(buttons & kShift)) {
        dragStartValue = value;
    }
    // The bar spans x 7 to 90 of the row, so an offset of 48 gives 41 / 83 ≈ 0.49. With Shift,
    // only a tenth of the distance from the anchor counts: an anchor of 0.5 and a pointer at 0.6
    // give 0.51.
    float v = static_cast<float>(where.x - size.left - 7) / 83.0f;
    if (buttons & kShift)
        v = dragStartValue + (v - dragStartValue) / 10.0f;
    value = clampUnit(v);
    if (listener)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

CMouseEventResult nAdvancedParameter::onMouseUp(const CPoint& where, CButtonState buttons) {
    setCursorShown(true, true);
    // Presses handed to the value text never called this row's beginEdit, so only bar drags are
    // closed here with endEdit.
    if (mouseInText) {
        mouseInText = false;
        if (valueText)
            valueText->onMouseUp(where, buttons);
    } else {
        endEdit();
    }
    return kMouseEventHandled;
}

bool nAdvancedParameter::onWheel(const CPoint& where, float distance, CButtonState buttons) {
    if (valueText && valueText->getViewSize().pointInsideInclusive(where))
        return valueText->onWheel(where, distance, buttons);
    if (!getMouseEnabled() || !size.pointInsideInclusive(where))
        return false;
    // Example: wheelInc 1 and one notch give a change of 0.01, or 0.001 with Shift.
    float step = distance * wheelInc * 0.01f;
    if (buttons & kShift)
        step *= 0.1f;
    value = clampUnit(value + step);
    // The listener is told only when isDirty() is true, each time as a complete begin/end edit.
    if (isDirty() && listener) {
        beginEdit();
        listener->valueChanged(this);
        endEdit();
    }
    return true;
}

// ---- Placement ----

void nAdvancedParameter::placeValueText() {
    // Placing the value text waits until it is attached; attached() calls setViewSize again
    // afterwards.
    if (!valueText || !valueText->isAttached())
        return;
    const CRect r(size.left, size.top + textY, size.right, size.top + textY + 16);
    valueText->setViewSize(r, false);
    valueText->setMouseableArea(r);
}

void nAdvancedParameter::setViewSize(const CRect& rect, bool invalidate) {
    size = rect;
    if (invalidate)
        setDirty(true);
    placeValueText();
}

void nAdvancedParameter::fillValueTextBackground() {
    // The value text took the parent's pixels under it when it was attached.
}

bool nAdvancedParameter::attached(CView* parent) {
    nControl::attached(parent);
    if (valueText)
        valueText->attached(parent);
    // Runs after the child is attached, so placeValueText does not return early.
    setViewSize(size, false);
    // The parent's pixels are copied after placement, so the background matches the row's final
    // rectangle.
    copyParentBackground(this, backgroundDib);
    fillValueTextBackground();
    return true;
}

bool nAdvancedParameter::removed(CView* parent) {
    setCursorShown(true, true);
    if (valueText)
        valueText->removed(parent);
    return nControl::removed(parent);
}

bool nAdvancedParameter::isTypeOf(const char* type) const {
    return kitTypeIs(type, "nAdvancedParameter") || nControl::isTypeOf(type);
}

CView* nAdvancedParameter::newCopy() const { return new nAdvancedParameter(*this); }

void nAdvancedParameter::setValue(float v) {
    // A NaN keeps the previous value; infinities are clamped to 0.
    if (std::isnan(v))
        return;
    value = clampUnit(v);
    if (valueText)
        valueText->setValue(value);
}

void nAdvancedParameter::setWheelInc(float v) {
    nControl::setWheelInc(v);
    if (valueText)
        valueText->setWheelInc(v);
}

void nAdvancedParameter::setHideMouse(bool hide) {
    nControlMouse::setHideMouse(hide);
    // valueText is only told when it really is an nControlMouse.
    if (auto* mouse = dynamic_cast<nControlMouse*>(valueText))
        mouse->setHideMouse(hide);
}

// ---- nAdvancedParameter2 ----

nAdvancedParameter2::nAdvancedParameter2(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontBitmap,
                                         PlugEd* editor, const char* name, CDIB* backgroundBitmap, int32_t pageTag)
    : nAdvancedParameter(size, listener, tag, fontBitmap, editor, name),
      backgroundBitmap(backgroundBitmap),
      pageTag(pageTag) {
    // These offsets replace the base layout, and the base constructor placed valueText at the old
    // textY, so it is placed again here.
    nameY = 16;
    textY = 32;
    barY = 57;
    optionsY = 46;
    if (valueText) {
        const CRect r(size.left, size.top + textY, size.right, size.top + textY + 16);
        valueText->setViewSize(r, false);
        valueText->setMouseableArea(r);
    }
    // The detail page's background under the row, taken once.
    if (backgroundBitmap && backgroundBitmap->hasPixels() && backgroundDib->hasPixels()) {
        for (int32_t y = 0; y < height; ++y) {
            const int32_t sy = size.top + y;
            if (sy < 0 || sy >= backgroundBitmap->getHeight())
                continue;
            for (int32_t x = 0; x < width; ++x) {
                const int32_t sx = size.left + x;
                if (sx < 0 || sx >= backgroundBitmap->getWidth())
                    continue;
                std::memcpy(backgroundDib->getPixels() + y * backgroundDib->getStride() + x * 4,
                            backgroundBitmap->getPixels() + sy * backgroundBitmap->getStride() + sx * 4, 4);
            }
        }
    }
}

CMouseEventResult nAdvancedParameter2::onMouseDown(const CPoint& where, CButtonState buttons) {
    // A double-click in the top 26 pixels (the name) hands the listener a control tagged pageTag
    // with value 0, and the press goes no further.
    if ((buttons & kDoubleClick) && where.y < size.top + 26) {
        if (listener) {
            TellControl back(pageTag, 0.0f);
            listener->valueChanged(&back);
        }
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return nAdvancedParameter::onMouseDown(where, buttons);
}

void nAdvancedParameter2::fillValueTextBackground() {
    if (auto* text = dynamic_cast<CCompText*>(valueText); text && backgroundBitmap)
        text->copyBackgroundFrom(backgroundBitmap);
}

bool nAdvancedParameter2::attached(CView* parent) {
    // Unlike the base, the parent's pixels are not copied here: backgroundDib was filled from the
    // page bitmap in the constructor.
    nControl::attached(parent);
    if (valueText)
        valueText->attached(parent);
    setViewSize(size, false);
    fillValueTextBackground();
    return true;
}

bool nAdvancedParameter2::isTypeOf(const char* type) const {
    return kitTypeIs(type, "nAdvancedParameter2") || nAdvancedParameter::isTypeOf(type);
}

CView* nAdvancedParameter2::newCopy() const { return new nAdvancedParameter2(*this); }
