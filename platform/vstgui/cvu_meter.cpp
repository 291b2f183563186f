/*
 * Implements the LED meter: litLeds turns the control's value into a count of LEDs. draw paints
 * the off bitmap over the whole view, then the on bitmap over the lit share. Each meter holds a
 * reference on both bitmaps and releases them in its destructor.
 */
#include "platform/vstgui/cvu_meter.h"

#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cdraw_context.h"

#include <algorithm>

CVuMeter::CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int32_t nbLed, int32_t style)
    : CControl(size),
      onBitmap(onBitmap),
      offBitmap(offBitmap),
      nbLed(std::max(nbLed, 1)),
      style(style) {
    if (onBitmap)
        onBitmap->remember();
    if (offBitmap)
        offBitmap->remember();
    setMouseEnabled(false);
}

CVuMeter::CVuMeter(const CVuMeter& other)
    : CControl(other),
      onBitmap(other.onBitmap),
      offBitmap(other.offBitmap),
      nbLed(other.nbLed),
      style(other.style) {
    if (onBitmap)
        onBitmap->remember();
    if (offBitmap)
        offBitmap->remember();
}

CVuMeter::~CVuMeter() {
    if (onBitmap)
        onBitmap->forget();
    if (offBitmap)
        offBitmap->forget();
}

int32_t CVuMeter::litLeds() const {
    const float norm = vmax > vmin ? (value - vmin) / (vmax - vmin) : 0.0f;
    // The negated test also gives zero when norm is NaN. Example: range 0..1, value 0.55 and 10
    // LEDs give 5.5 + 0.5, truncated to 6. Values above the range stop at nbLed.
    if (!(norm > 0.0f))
        return 0;
    return std::min(static_cast<int32_t>(norm * static_cast<float>(nbLed) + 0.5f), nbLed);
}

void CVuMeter::draw(CDrawContext* context) {
    if (offBitmap)
        offBitmap->draw(context, size);
    if (!onBitmap)
        return;
    const int32_t lit = litLeds();
    CRect on = size;
    if (style & kHorizontal) {
        // The product is taken in 64 bits before dividing. For example, width 100 with 6 of 10 lit
        // gives a lit part 60 wide.
        on.right = size.left + static_cast<CCoord>(int64_t{size.width()} * lit / nbLed);
        onBitmap->draw(context, on);
    } else {
        on.top = size.bottom - static_cast<CCoord>(int64_t{size.height()} * lit / nbLed);
        // The bitmap is offset by the lit part's distance from the view's top, so each lit row
        // shows the bitmap row that matches its place in the view.
        onBitmap->draw(context, on, CPoint(0, on.top - size.top));
    }
}

bool CVuMeter::isTypeOf(const char* type) const { return kitTypeIs(type, "CVuMeter") || CControl::isTypeOf(type); }

CView* CVuMeter::newCopy() const { return new CVuMeter(*this); }
