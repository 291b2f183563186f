/*
 * Builds bitmaps from a PNG resource, from PNG bytes, or as a zeroed blank of a given size, and
 * draws them into a draw context. loadPng decodes with libpng's simplified API to BGRA and
 * premultiplies the colours. It replaces pixels and size only after a decode succeeds. draw maps
 * the requested rectangle into context coordinates, clips it to the bitmap and the clip rect, then
 * copies blank rows or blends decoded ones.
 */
#include "platform/vstgui/cbitmap.h"

#include "platform/os/resources.h"
#include "platform/vstgui/cdraw_context.h"

#include <png.h>

#include <cstring>

CBitmap::CBitmap(int32_t resourceID) : resourceID(resourceID) {
    const tallowmere::os::Resource res = tallowmere::os::findResource(resourceID, "PNG");
    if (res)
        loadPng(res.data, res.size);
}

CBitmap::CBitmap(int32_t w, int32_t h) : blank(true) {
    // The product is taken in 64 bits: 10000 x 10000 = 100000000 exceeds 2^26 = 67108864, so that
    // bitmap stays unloaded at 0 x 0 but is still marked blank.
    if (w <= 0 || h <= 0 || int64_t{w} * h > kMaxPixels)
        return;
    bits.assign(static_cast<std::size_t>(w) * h * 4, 0);
    width = w;
    height = h;
}

CBitmap::CBitmap(const unsigned char* pngData, std::size_t size) {
    if (pngData)
        loadPng(pngData, size);
}

bool CBitmap::loadPng(const unsigned char* data, std::size_t size) {
    // libpng's simplified reader reports errors through its return values, so no longjmp crosses
    // our frames; it converts every colour type and bit depth to 8-bit BGRA with straight alpha.
    png_image image;
    // The simplified API needs a zeroed structure with the version set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return false;
    const int64_t pixels = int64_t{image.width} * image.height;
    // Each early exit frees the image and leaves bits, width and height untouched.
    if (image.width == 0 || image.height == 0 || pixels > kMaxPixels) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> decoded(static_cast<std::size_t>(pixels) * 4);
    const png_int_32 stride = static_cast<png_int_32>(image.width * 4);
    if (!png_image_finish_read(&image, nullptr, decoded.data(), stride, nullptr)) {
        png_image_free(&image);
        return false;
    }
    // Opaque pixels are unchanged by premultiplication and are skipped.
    for (std::size_t i = 0; i < decoded.size(); i += 4) {
        const unsigned a = decoded[i + 3];
        if (a == 255)
            continue;
        // Rounded premultiplication: c * a / 255 to the nearest integer.
        for (std::size_t c = 0; c < 3; ++c) {
            // Adding 128, then v >> 8, then shifting by 8 divides by 255 with rounding: c = 200, a
            // = 128 gives v = 25728, then (25728 + 100) >> 8 = 100, and 200 * 128 / 255 = 100.4.
            const unsigned v = decoded[i + c] * a + 128;
            decoded[i + c] = static_cast<uint8_t>((v + (v >> 8)) >> 8);
        }
    }
    bits = std::move(decoded);
    width = static_cast<int32_t>(image.width);
    height = static_cast<int32_t>(image.height);
    return true;
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) const {
    if (!context || bits.empty())
        return;
    const CPoint& origin = context->getOffset();
    CRect dest = rect;
    // From view to context coordinates.
    dest.offset(origin.x, origin.y);
    // Source pixel (sx, sy) lands on dest (sx - offset.x + dest.left, sy - offset.y + dest.top).
    const CCoord shiftX = dest.left - offset.x;
    const CCoord shiftY = dest.top - offset.y;
    // Example: rect (10,10,50,50), offset (0,40) and origin (0,0) give shiftY = -30. The bitmap's
    // rect then starts at y -30, dest keeps top 10, and row 10 reads source row 40.
    dest.bound(CRect(0, 0, width, height).offset(shiftX, shiftY));
    dest.bound(context->getClipRect());
    if (dest.isEmpty())
        return;
    const std::size_t stride = static_cast<std::size_t>(getBitsStride());
    const std::size_t count = static_cast<std::size_t>(dest.width());
    for (CCoord y = dest.top; y < dest.bottom; ++y) {
        // After both bounds, y - shiftY and dest.left - shiftX fall inside the bitmap.
        const uint8_t* from = bits.data() + (y - shiftY) * stride + static_cast<std::size_t>(dest.left - shiftX) * 4;
        uint8_t* to = context->pixelAt(dest.left, y);
        // Blank rasters are copied byte for byte, alpha included; decoded PNGs are blended.
        if (blank)
            std::memcpy(to, from, count * 4);
        else
            CDrawContext::blendPremultiplied(to, from, count);
    }
}
