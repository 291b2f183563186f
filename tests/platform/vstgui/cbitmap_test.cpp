/*
 * Checks CBitmap against PNGs built in memory with libpng. It covers decoding to premultiplied
 * BGRA rows, refusing truncated, corrupt, oversized or non-PNG data with an empty bitmap, loading
 * numbered resources, zero-filled blank bitmaps and their size limits, and the reference count
 * that views add and drop when they take a bitmap as background. The two helpers make the PNG
 * inputs: one encodes RGBA pixels, and the other rewrites the header size so the decoder sees a
 * huge image without the data to match.
 */
#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cview.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <vector>

namespace {

// PNG bytes of an image given as straight-alpha RGBA rows.
std::vector<unsigned char> encodeRgba(int width, int height, const std::vector<unsigned char>& rgba) {
    png_image image;
    // libpng's simplified API needs the struct zeroed, with its opaque pointer null, before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer the call only stores the needed byte count in size; the second call then
    // writes into a buffer of that size.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
    std::vector<unsigned char> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
    // Trims to the length the second call reports.
    out.resize(size);
    return out;
}

// Rewrites the size in the header chunk (and its checksum), leaving the image data as it was.
void patchSize(std::vector<unsigned char>& png, uint32_t width, uint32_t height) {
    auto put = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
    };
    // Offsets follow the PNG layout: an 8-byte signature, the IHDR length at 8 and its type at 12,
    // then width at 16 and height at 20, big-endian; 100000 becomes 00 01 86 A0.
    put(16, width);
    put(20, height);
    // The CRC at 29 covers the chunk type and its 13 data bytes, 17 bytes from offset 12, so the
    // header still passes its checksum and only the size is out of reach.
    put(29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
}

} // namespace

TEST(CBitmap, DecodesPngToPremultipliedBgra) {
    // Four pixels: opaque red, half-transparent white, transparent green, opaque grey.
    const std::vector<unsigned char> rgba = {255, 0, 0, 255, 255, 255, 255, 128, 0, 255, 0, 0, 90, 90, 90, 255};
    const std::vector<unsigned char> png = encodeRgba(2, 2, rgba);
    CBitmap bitmap(png.data(), png.size());
    ASSERT_TRUE(bitmap.isLoaded());
    EXPECT_EQ(bitmap.getWidth(), 2);
    EXPECT_EQ(bitmap.getHeight(), 2);
    // Stride counts bytes per row: 2 pixels of 4 bytes.
    EXPECT_EQ(bitmap.getBitsStride(), 8);
    // 255 * 128 / 255 = 128 for the premultiplied white.
    const unsigned char expected[] = {0, 0, 255, 255, 128, 128, 128, 128, 0, 0, 0, 0, 90, 90, 90, 255};
    // Bytes run blue, green, red, alpha, so opaque red reads 0, 0, 255, 255 and the transparent
    // green premultiplies to all zeros.
    EXPECT_EQ(std::memcmp(bitmap.getBits(), expected, sizeof expected), 0);
}

TEST(CBitmap, BadPngGivesAnUnloadedBitmap) {
    const std::vector<unsigned char> good = encodeRgba(2, 1, {1, 2, 3, 255, 4, 5, 6, 255});
    // Keeps the first half of the file, cutting the image data short.
    std::vector<unsigned char> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<unsigned char> corrupt = good;
    corrupt[good.size() - 20] ^= 0xFF; // inside the image data: checksum and stream fail
    std::vector<unsigned char> huge = good;
    patchSize(huge, 100000, 100000); // a header promising 40 GB must not be allocated
    std::vector<unsigned char> notPng(64, 'x');
    const std::vector<unsigned char>* cases[] = {&truncated, &corrupt, &huge, &notPng};
    for (const auto* bytes : cases) {
        CBitmap bitmap(bytes->data(), bytes->size());
        EXPECT_FALSE(bitmap.isLoaded());
        EXPECT_EQ(bitmap.getWidth(), 0);
        EXPECT_EQ(bitmap.getHeight(), 0);
        EXPECT_EQ(bitmap.getBits(), nullptr);
    }
    // A null pointer with zero length is refused the same way.
    CBitmap none(nullptr, 0);
    EXPECT_FALSE(none.isLoaded());
}

TEST(CBitmap, LoadsPngResourcesByNumber) {
    CBitmap strip(101);
    ASSERT_TRUE(strip.isLoaded());
    EXPECT_EQ(strip.getResourceID(), 101);
    EXPECT_EQ(strip.getWidth(), 483);
    EXPECT_EQ(strip.getHeight(), 9);
    // Byte 3 is the alpha of the first pixel.
    EXPECT_EQ(strip.getBits()[3], 255); // the strips are opaque

    CBitmap missing(99999);
    EXPECT_FALSE(missing.isLoaded());
    // The number is kept even when no resource was found under it.
    EXPECT_EQ(missing.getResourceID(), 99999);
}

TEST(CBitmap, BlankBitmapsAreZeroedOrRefused) {
    struct Case {
        int32_t width, height;
        bool loaded;
    };
    // Sizes of zero or below are refused, and so are the two large ones: 16384 by 8192 is 512 MiB
    // of pixels, and INT32_MAX squared does not fit in 32 bits.
    const Case cases[] = {{3, 2, true},
                          {1, 1, true},
                          {0, 5, false},
                          {5, 0, false},
                          {-3, 4, false},
                          {1 << 14, 1 << 13, false},
                          {INT32_MAX, INT32_MAX, false}};
    for (const Case& c : cases) {
        CBitmap bitmap(c.width, c.height);
        EXPECT_EQ(bitmap.isLoaded(), c.loaded) << c.width << "x" << c.height;
        if (!c.loaded) {
            EXPECT_EQ(bitmap.getWidth(), 0);
            continue;
        }
        EXPECT_EQ(bitmap.getWidth(), c.width);
        // Widened to size_t before multiplying so the byte count cannot overflow int.
        std::vector<uint8_t> zeros(static_cast<std::size_t>(c.width) * c.height * 4, 0);
        EXPECT_EQ(std::memcmp(bitmap.getBits(), zeros.data(), zeros.size()), 0);
    }
}

TEST(CBitmap, ViewsShareBackgroundsByReference) {
    auto* bitmap = new CBitmap(2, 2);
    {
        CView a(CRect(0, 0, 10, 10));
        CView b(CRect(0, 0, 10, 10));
        a.setBackground(bitmap);
        b.setBackground(bitmap);
        // Three references: the test's own from new and one for each view.
        EXPECT_EQ(bitmap->getNbReference(), 3);
        b.setBackground(nullptr);
        EXPECT_EQ(bitmap->getNbReference(), 2);
        a.setBackground(bitmap); // the same bitmap again keeps its count
        EXPECT_EQ(bitmap->getNbReference(), 2);
    }
    // Destroying the views at the end of the block released their references.
    EXPECT_EQ(bitmap->getNbReference(), 1);
    // Drops the last reference, the test's own.
    bitmap->forget();
}
