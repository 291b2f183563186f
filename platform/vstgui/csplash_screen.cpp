/*
 * Shows the control's background as a modal picture over the frame and takes it away again,
 * reporting each change through the listener. A left press creates a SplashView in the display
 * rectangle, adds it to the frame as the modal view and sets vmax; a press on that picture calls
 * unSplash, which closes it and sets vmin. The control holds one extra reference to the picture,
 * dropped by closeSplash from the destructor, removed and unSplash after the view leaves the
 * frame.
 */
#include "platform/vstgui/csplash_screen.h"

#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cframe.h"

namespace {

// The picture over the frame; a press on it hides it again.
class SplashView : public CView {
public:
    SplashView(const CRect& size, CSplashScreen& owner, CBitmap* picture, const CPoint& offset)
        : CView(size),
          owner(&owner),
          offset(offset) {
        setBackground(picture);
    }
    void draw(CDrawContext* context) override {
        if (pBackground)
            pBackground->draw(context, size, offset);
    }
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override {
        if (owner)
            owner->unSplash();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    void disown() { owner = nullptr; }

private:
    CSplashScreen* owner;
    CPoint offset;
};

} // namespace

CSplashScreen::CSplashScreen(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                             const CRect& toDisplay, const CPoint& offset)
    : CControl(size, listener, tag, background),
      toDisplay(toDisplay) {
    setBackOffset(offset);
}

CSplashScreen::CSplashScreen(const CSplashScreen& other) : CControl(other), toDisplay(other.toDisplay) {}

CSplashScreen::~CSplashScreen() { closeSplash(); }

CMouseEventResult CSplashScreen::onMouseDown(const CPoint& where, CButtonState buttons) {
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    CFrame* frame = getFrame();
    if (!frame || splash)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // The splash pointer doubles as the shown flag, so the check above keeps a second press from
    // stacking another picture.
    splash = new SplashView(toDisplay, *this, pBackground, backOffset);
    splash->remember();
    frame->addView(splash);
    frame->setModalView(splash);
    beginEdit();
    value = vmax;
    if (listener)
        listener->valueChanged(this);
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CSplashScreen::closeSplash() {
    if (!splash)
        return;
    CView* view = splash;
    // Cleared before the frame is touched, so a nested call into closeSplash or unSplash finds
    // nothing shown and returns.
    splash = nullptr;
    // Disowned first, so a late press on a picture still in the frame no longer calls back into
    // this control.
    static_cast<SplashView*>(view)->disown();
    if (CFrame* frame = view->getFrame())
        frame->removeView(view);
    view->forget();
}

void CSplashScreen::unSplash() {
    if (!splash)
        return;
    closeSplash();
    beginEdit();
    value = vmin;
    if (listener)
        listener->valueChanged(this);
    endEdit();
}

bool CSplashScreen::removed(CView* parent) {
    closeSplash();
    return CControl::removed(parent);
}

bool CSplashScreen::isTypeOf(const char* type) const {
    return kitTypeIs(type, "CSplashScreen") || CControl::isTypeOf(type);
}

CView* CSplashScreen::newCopy() const { return new CSplashScreen(*this); }
