/*
 * Creates and releases the two rasters each nControl carries. The constructor sizes both to the
 * control's rectangle, the copy constructor gives the copy fresh rasters holding the original's
 * pixels, and the destructor releases both with forget.
 */
#include "editor_framework/ncontrol.h"

#include "editor_framework/cdib.h"

#include <cstring>

namespace {

CDIB* copyOf(const CDIB& raster) {
    auto* copy = new CDIB(raster.getWidth(), raster.getHeight());
    // When either raster has no pixels, the copy is left as a blank raster of the same size.
    if (copy->hasPixels() && raster.hasPixels())
        std::memcpy(copy->getPixels(), raster.getPixels(),
                    static_cast<std::size_t>(raster.getStride()) * raster.getHeight());
    return copy;
}

} // namespace

nControl::nControl(const CRect& size, CControlListener* listener, int32_t tag)
    : CControl(size, listener, tag, nullptr),
      left(size.left),
      top(size.top),
      right(size.right),
      bottom(size.bottom),
      width(size.width()),
      height(size.height()),
      drawDib(new CDIB(width, height)),
      backgroundDib(new CDIB(width, height)) {
    // A blank raster starts with every byte 0: the background is transparent black.
    stride = backgroundDib->getStride();
}

nControl::nControl(const nControl& other)
    : CControl(other),
      left(other.left),
      top(other.top),
      right(other.right),
      bottom(other.bottom),
      width(other.width),
      height(other.height),
      stride(other.stride),
      drawDib(copyOf(*other.drawDib)),
      backgroundDib(copyOf(*other.backgroundDib)) {}

nControl::~nControl() {
    // Released through forget, the kit's reference release, rather than delete.
    backgroundDib->forget();
    drawDib->forget();
}
