#pragma once
// A kit bitmap: width x height pixels that views draw. The pixels are kept as rows from top to
// bottom, 4 bytes per pixel in the order blue, green, red, alpha, with the colours premultiplied by
// alpha so that drawing over a background takes one multiply per channel.
//
// Drawing shows a decoded PNG blended over what lies below by its alpha; a blank bitmap (made by
// size, the software rasters of the editor) is copied exactly as it is, fourth byte ignored.
#include "platform/vstgui/crect.h"
#include "platform/vstgui/creference_counter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CDrawContext;

class CBitmap : public CReferenceCounter {
public:
    // The PNG bitmap resource of that number. A missing or undecodable resource gives a bitmap
    // that is not loaded: size 0 x 0 and no pixels.
    explicit CBitmap(int32_t resourceID);
    // A blank bitmap of that size, every byte 0. A size of 0 or less, or one above kMaxPixels,
    // gives a bitmap that is not loaded.
    CBitmap(int32_t width, int32_t height);
    // A bitmap decoded from PNG bytes held elsewhere (resource number 0).
    CBitmap(const unsigned char* pngData, std::size_t size);
    ~CBitmap() override = default;

    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    int32_t getResourceID() const { return resourceID; }
    bool isLoaded() const { return !bits.empty(); }
    // Made by size: drawn by copying, not blended.
    bool isBlank() const { return blank; }

    // Draws the part of the bitmap that starts at `offset` into `rect` (view coordinates: the
    // context's offset is added), cut to the context's clip and to the bitmap's own size.
    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint()) const;

    // The pixels (null when not loaded); getBitsStride() bytes per row.
    uint8_t* getBits() { return bits.empty() ? nullptr : bits.data(); }
    const uint8_t* getBits() const { return bits.empty() ? nullptr : bits.data(); }
    int32_t getBitsStride() const { return width * 4; }

    // The largest bitmap the kit makes or decodes (the knob strip has 729000 pixels); keeps
    // width x height x 4 well inside int32 arithmetic and refuses absurd PNG headers.
    static constexpr int64_t kMaxPixels = int64_t{1} << 26;

protected:
    int32_t resourceID = 0;
    int32_t width = 0;
    int32_t height = 0;

private:
    bool loadPng(const unsigned char* data, std::size_t size);

    std::vector<uint8_t> bits;
    bool blank = false;
};
