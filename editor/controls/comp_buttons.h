#pragma once
// The product editor's buttons. nCompButton is the kit's two-state picture button that answers
// only the left button. CBandButton shows one band of a filter in a picture of one column per
// band and four rows (on, off, on with the alternate on, off with the alternate on); with an
// alternate tag it also switches a second parameter with Control or the right button, through an
// invisible button of that tag laid over it.
#include "platform/vstgui/cbutton.h"

class nCompButton : public CMovieButton {
public:
    nCompButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                CCoord heightOfOneImage, const CPoint& offset);

    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    // Kept in 0..1; a value that is not a number is ignored.
    void setValue(float val) override;
};

class CBandButton : public CMovieButton {
public:
    // alternateTag: 0 or less for none.
    CBandButton(const CRect& size, CControlListener* listener, int32_t tag, int32_t alternateTag, int32_t band,
                CBitmap* background);
    ~CBandButton() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    // Kept in 0..1; a value that is not a number is ignored.
    void setValue(float val) override;
    // Lays the alternate button over this one in the same parent, the first time.
    bool attached(CView* parent) override;

    int32_t getBand() const { return band; }
    int32_t getAlternateTag() const { return alternateTag; }
    CMovieButton* getAlternateButton() const { return alternate; }

private:
    bool forwardsTo(CButtonState buttons) const { return alternate && (buttons & (kControl | kRButton)); }

    int32_t band;
    int32_t alternateTag;
    CMovieButton* alternate = nullptr; // the parent's; we keep a reference of our own too
    bool forwarding = false;           // the current press went to the alternate button
};
