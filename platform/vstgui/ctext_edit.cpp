#include "platform/vstgui/ctext_edit.h"

#include "platform/vstgui/cdraw_context.h"
#include "platform/vstgui/cframe.h"

#include <algorithm>

// The entry box: the typed text and its caret, drawn over the field.
class CTextEditBox : public CView {
public:
    CTextEditBox(const CRect& size, const CTextEdit& field, const char* text)
        : CView(size),
          field(field),
          buffer(text),
          caret(buffer.size()) {}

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
            textRect.left -= std::max<CCoord>(0, toCaret - inner.width() + 1);
            textRect.right = textRect.left + full;
        }
        const CRect savedClip = context->getClipRect();
        CRect clip = inner;
        clip.offset(context->getOffset().x, context->getOffset().y);
        clip.bound(savedClip);
        context->setClipRect(clip);
        context->drawString(buffer.c_str(), textRect, align);
        CCoord start = textRect.left;
        if (align == kCenterText)
            start = textRect.left + (textRect.width() - full) / 2;
        else if (align == kRightText)
            start = textRect.right - full;
        context->setFrameColor(field.getFontColor());
        context->drawLine(CPoint(start + toCaret, size.top + 2), CPoint(start + toCaret, size.bottom - 3));
        context->setClipRect(savedClip);
    }

    // A press inside the box only keeps the entry open.
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override {
        caret = buffer.size();
        setDirty();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }

    bool edit(const VstKeyCode& key) {
        switch (key.virt) {
        case VKEY_BACK:
            if (caret > 0)
                buffer.erase(--caret, 1);
            break;
        case VKEY_DELETE:
            if (caret < buffer.size())
                buffer.erase(caret, 1);
            break;
        case VKEY_LEFT:
            caret = caret > 0 ? caret - 1 : 0;
            break;
        case VKEY_RIGHT:
            caret = std::min(caret + 1, buffer.size());
            break;
        case VKEY_HOME:
            caret = 0;
            break;
        case VKEY_END:
            caret = buffer.size();
            break;
        case 0:
        case VKEY_SPACE: {
            const int32_t c = key.virt == VKEY_SPACE && key.character == 0 ? ' ' : key.character;
            if (c < 32 || c > 255 || c == 127 || (key.modifier & (MODIFIER_CONTROL | MODIFIER_COMMAND)))
                return false;
            if (buffer.size() < 255)
                buffer.insert(caret++, 1, static_cast<char>(c));
            break;
        }
        default:
            return false;
        }
        setDirty();
        return true;
    }

    const CTextEdit& field;
    std::string buffer;
    std::size_t caret;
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
        box->buffer = text;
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
    if (frame && frame->getFocusView() == this) {
        frame->setFocusView(nullptr);
        return;
    }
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
    closeBox();
    return CParamDisplay::removed(parent);
}

std::string CTextEdit::getEntryText() const { return box ? box->buffer : std::string(); }

bool CTextEdit::isTypeOf(const char* type) const {
    return kitTypeIs(type, "CTextEdit") || CParamDisplay::isTypeOf(type);
}

CView* CTextEdit::newCopy() const { return new CTextEdit(*this); }
