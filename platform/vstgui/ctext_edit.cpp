/*
 * Implements a text field that edits in a separate box view added to the frame. takeFocus builds a
 * CTextEditBox over the field from the stored text, keeps a reference, adds it to the frame and
 * makes the field the focus view. onKeyDown hands keys to the box's edit; Return, Enter and Escape
 * clear the frame's focus. looseFocus copies the box's buffer into the 256-byte text, closes the
 * box and tells the listener. The box's selection is the span between its caret and anchor
 * indices, empty when they are equal.
 */
#include "platform/vstgui/ctext_edit.h"

#include "platform/vstgui/cdraw_context.h"
#include "platform/vstgui/cframe.h"

#include <algorithm>

// The entry box: the typed text, its caret and a selection, drawn over the field. Like a native
// entry box it opens with the whole text selected, so what is typed replaces it.
class CTextEditBox : public CView {
public:
    // The box keeps a reference to the field for its font and colours; closeBox takes it out of
    // the frame before the field goes.
    CTextEditBox(const CRect& size, const CTextEdit& field, const char* text)
        : CView(size),
          field(field),
          buffer(text),
          caret(buffer.size()),
          anchor(0) {}

    void draw(CDrawContext* context) override {
        context->setFillColor(field.getBackColor());
        context->fillRect(size);
        context->setFrameColor(kGreyCColor);
        context->drawRect(CRect(size.left, size.top, size.right - 1, size.bottom - 1));
        context->setFont(field.getFont());
        context->setFontColor(field.getFontColor());
        const CRect inner(size.left + 2, size.top, size.right - 2, size.bottom);
        const CCoord full = context->getStringWidth(buffer.c_str());
        const CCoord toCaret = context->getStringWidth(buffer.substr(0, caret).c_str());
        CRect textRect = inner;
        CHoriTxtAlign align = field.getHoriAlign();
        if (full > inner.width()) {
            // Too long to show whole: left-aligned, scrolled so the caret stays in view.
            align = kLeftText;
            // Shifts the text left just enough that the caret sits one pixel inside the right
            // edge; e.g. a caret at 150 in a 100-wide inner rect moves the text 51 pixels left,
            // and a caret already in view moves nothing.
            textRect.left -= std::max<CCoord>(0, toCaret - inner.width() + 1);
            textRect.right = textRect.left + full;
        }
        const CRect savedClip = context->getClipRect();
        CRect clip = inner;
        // The clip rect is in context coordinates while size is local, hence the offset before
        // bounding by the clip already in force.
        clip.offset(context->getOffset().x, context->getOffset().y);
        clip.bound(savedClip);
        context->setClipRect(clip);
        context->drawString(buffer.c_str(), textRect, align);
        // The start is recomputed for the alignment actually used, so caret and selection x
        // positions line up with the drawn glyphs.
        CCoord start = textRect.left;
        if (align == kCenterText)
            start = textRect.left + (textRect.width() - full) / 2;
        else if (align == kRightText)
            start = textRect.right - full;
        if (hasSelection()) {
            // The selected part again, light on the selection colour.
            const CCoord from = start + context->getStringWidth(buffer.substr(0, selectionStart()).c_str());
            const CCoord to = start + context->getStringWidth(buffer.substr(0, selectionEnd()).c_str());
            CRect selected(from, size.top + 2, to, size.bottom - 2);
            context->setFillColor(kSelectionCColor);
            context->fillRect(selected);
            selected.offset(context->getOffset().x, context->getOffset().y);
            selected.bound(clip);
            // Redrawing the whole string clipped to the selection paints only the selected
            // characters white over the fill.
            context->setClipRect(selected);
            context->setFontColor(kWhiteCColor);
            context->drawString(buffer.c_str(), textRect, align);
        } else {
            context->setFrameColor(field.getFontColor());
            context->drawLine(CPoint(start + toCaret, size.top + 2), CPoint(start + toCaret, size.bottom - 3));
        }
        context->setClipRect(savedClip);
    }

    // A press inside the box only keeps the entry open, with the caret at the end.
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override {
        caret = anchor = buffer.size();
        setDirty();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }

    bool edit(const VstKeyCode& key) {
        // Control or Command turn off plain character input and allow only Ctrl+A below.
        const bool control = (key.modifier & (MODIFIER_CONTROL | MODIFIER_COMMAND)) != 0;
        switch (key.virt) {
        case VKEY_BACK:
            if (hasSelection())
                eraseSelection();
            else if (caret > 0)
                buffer.erase(--caret, 1);
            break;
        case VKEY_DELETE:
            if (hasSelection())
                eraseSelection();
            else if (caret < buffer.size())
                buffer.erase(caret, 1);
            break;
        case VKEY_LEFT:
            // A selection ends at its start; otherwise one character back.
            caret = hasSelection() ? selectionStart() : (caret > 0 ? caret - 1 : 0);
            break;
        case VKEY_RIGHT:
            caret = hasSelection() ? selectionEnd() : std::min(caret + 1, buffer.size());
            break;
        case VKEY_HOME:
            caret = 0;
            break;
        case VKEY_END:
            caret = buffer.size();
            break;
        // A virtual code of 0 carries a typed character; Space may arrive without its character,
        // which is then taken as a blank.
        case 0:
        case VKEY_SPACE: {
            const int32_t c = key.virt == VKEY_SPACE && key.character == 0 ? ' ' : key.character;
            if (control && (c == 'a' || c == 'A') && key.virt == 0) {
                anchor = 0;
                caret = buffer.size();
                setDirty();
                return true;
            }
            // Only printable single-byte characters are inserted; control codes, DEL and anything
            // with Control held go unhandled, so onKeyDown returns -1.
            if (c < 32 || c > 255 || c == 127 || control)
                return false;
            // Typing replaces a selection; with none, nothing is erased.
            eraseSelection();
            // Capped at 255 characters to fit the field's 256-byte text with its terminator; a
            // character beyond that is handled but dropped.
            if (buffer.size() < 255)
                buffer.insert(caret++, 1, static_cast<char>(c));
            break;
        }
        default:
            return false;
        }
        anchor = caret;
        setDirty();
        return true;
    }

    bool hasSelection() const { return anchor != caret; }
    std::size_t selectionStart() const { return std::min(anchor, caret); }
    std::size_t selectionEnd() const { return std::max(anchor, caret); }
    void eraseSelection() {
        const std::size_t from = selectionStart();
        buffer.erase(from, selectionEnd() - from);
        caret = anchor = from;
    }

    const CTextEdit& field;
    std::string buffer;
    std::size_t caret;  // where typing goes
    std::size_t anchor; // the other end of the selection; the caret's place when none
};

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* txt, CBitmap* background,
                     int32_t style)
    : CParamDisplay(size, background, style) {
    this->listener = listener;
    this->tag = tag;
    copyKitText(text, txt, sizeof text);
}

CTextEdit::CTextEdit(const CTextEdit& other) : CParamDisplay(other), bWasReturnPressed(other.bWasReturnPressed) {
    copyKitText(text, other.text, sizeof text);
}

CTextEdit::~CTextEdit() { closeBox(); }

void CTextEdit::setText(const char* txt) {
    copyKitText(text, txt, sizeof text);
    setDirty();
}

void CTextEdit::draw(CDrawContext* context) { drawText(context, text); }

CMouseEventResult CTextEdit::onMouseDown(const CPoint& where, CButtonState buttons) {
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    if ((style & kDoubleClickStyle) && !(buttons & kDoubleClick))
        return kMouseEventNotHandled;
    // A press while the box is open does not reopen it but still counts as handled.
    if (!box)
        takeFocus();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

int32_t CTextEdit::onKeyDown(VstKeyCode& keyCode) {
    if (!box)
        return -1;
    CFrame* frame = getFrame();
    if (keyCode.virt == VKEY_RETURN || keyCode.virt == VKEY_ENTER) {
        bWasReturnPressed = true;
        if (frame)
            frame->setFocusView(nullptr);
        return 1;
    }
    if (keyCode.virt == VKEY_ESCAPE) {
        // Escape puts back the field's stored text, so the looseFocus that ends the entry copies
        // the same text back.
        box->buffer = text;
        box->caret = box->anchor = box->buffer.size();
        bWasReturnPressed = false;
        if (frame)
            frame->setFocusView(nullptr);
        return 1;
    }
    return box->edit(keyCode) ? 1 : -1;
}

void CTextEdit::takeFocus() {
    CFrame* frame = getFrame();
    if (!frame || box)
        return;
    bWasReturnPressed = false;
    box = new CTextEditBox(getFrameRect(), *this, text);
    box->remember(); // ours, besides the frame's
    frame->addView(box);
    frame->setFocusView(this);
    setDirty();
}

void CTextEdit::looseFocus() {
    if (!box)
        return;
    CFrame* frame = getFrame();
    // While this field is still the focus view, only the focus is cleared; the text is taken on a
    // later call, once the field no longer holds focus.
    if (frame && frame->getFocusView() == this) {
        frame->setFocusView(nullptr);
        return;
    }
    // Copied before closeBox drops the box's reference.
    copyKitText(text, box->buffer.c_str(), sizeof text);
    closeBox();
    setDirty();
    if (listener)
        listener->valueChanged(this);
}

void CTextEdit::closeBox() {
    if (!box)
        return;
    CTextEditBox* b = box;
    box = nullptr;
    if (CFrame* frame = b->getFrame())
        frame->removeView(b);
    b->forget();
}

bool CTextEdit::removed(CView* parent) {
    // Closed without copying the buffer, so the typed text is lost and the listener hears nothing.
    closeBox();
    return CParamDisplay::removed(parent);
}

std::string CTextEdit::getEntryText() const { return box ? box->buffer : std::string(); }

bool CTextEdit::isTypeOf(const char* type) const {
    return kitTypeIs(type, "CTextEdit") || CParamDisplay::isTypeOf(type);
}

CView* CTextEdit::newCopy() const { return new CTextEdit(*this); }
