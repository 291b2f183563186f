/*
 * Two picture buttons for the editor. nCompButton narrows the kit button to left-button presses.
 * CBandButton draws its band's cell from a shared strip. Given an alternate tag, it lays an
 * invisible button over itself on first attach and forwards Control or right-button presses to it.
 * It remembers that choice so the release reaches the same button.
 */
#include "editor/controls/comp_buttons.h"

#include "editor/controls/control_steps.h"
#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cview_container.h"

// ---- nCompButton ----

nCompButton::nCompButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                         CCoord heightOfOneImage, const CPoint& offset)
    : CMovieButton(size, listener, tag, heightOfOneImage, background, offset) {}

CMouseEventResult nCompButton::onMouseDown(const CPoint& where, CButtonState buttons) {
    // A press with kApple is declined as not implemented, and one without the left button as not
    // handled, before the kit button sees it.
    if (buttons & kApple)
        return kMouseEventNotImplemented;
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    return CMovieButton::onMouseDown(where, buttons);
}

void nCompButton::setValue(float val) { value = controlsteps::keepInRange(val, value, vmin, vmax); }

// ---- CBandButton ----

CBandButton::CBandButton(const CRect& size, CControlListener* listener, int32_t tag, int32_t alternateTag, int32_t band,
                         CBitmap* background)
    : CMovieButton(size, listener, tag, size.height(), background),
      band(band),
      alternateTag(alternateTag > 0 ? alternateTag : 0) {}

CBandButton::~CBandButton() {
    if (alternate)
        alternate->forget();
}

void CBandButton::setValue(float val) { value = controlsteps::keepInRange(val, value, vmin, vmax); }

void CBandButton::draw(CDrawContext* context) {
    if (pBackground) {
        const CCoord h = size.height();
        // The row follows the state: on is 0, off is h, and an alternate that is on adds 2h; the
        // column is the band. Example: band 2, off, alternate on draws from (2 * width, 3 * h).
        CCoord y = value != 0.0f ? 0 : h;
        if (alternate && alternate->getValue() != 0.0f)
            y += 2 * h;
        pBackground->draw(context, size, CPoint(size.width() * band, y));
    }
    setDirty(false);
}

bool CBandButton::attached(CView* parent) {
    const bool done = CMovieButton::attached(parent);
    auto* container = dynamic_cast<CViewContainer*>(parent);
    // Done once, because a later attach finds alternate already set. remember takes this button's
    // own reference, released in the destructor, beside the one the container holds.
    if (done && alternateTag != 0 && !alternate && container) {
        alternate = new CMovieButton(size, listener, alternateTag, 0, nullptr);
        alternate->remember();
        alternate->setTransparency(true);
        alternate->setMouseEnabled(false);
        container->addView(alternate);
    }
    return done;
}

CMouseEventResult CBandButton::onMouseDown(const CPoint& where, CButtonState buttons) {
    if (buttons & kApple)
        return kMouseEventNotImplemented;
    if (forwardsTo(buttons)) {
        forwarding = true;
        // kLButton is added so the kit button treats a right-button or Control press as a click.
        // The forwarding flag sends the release there too.
        return alternate->onMouseDown(where, buttons | kLButton);
    }
    return CMovieButton::onMouseDown(where, buttons);
}

CMouseEventResult CBandButton::onMouseMoved(const CPoint& where, CButtonState buttons) {
    if (forwardsTo(buttons))
        return alternate->onMouseMoved(where, buttons | kLButton);
    return CMovieButton::onMouseMoved(where, buttons);
}

CMouseEventResult CBandButton::onMouseUp(const CPoint& where, CButtonState buttons) {
    if (forwarding) {
        forwarding = false;
        return alternate->onMouseUp(where, buttons);
    }
    // Without forwarding, the release only ends the edit gesture.
    endEdit();
    return kMouseEventHandled;
}
