/*
 * Captures a window's client area into a CBitmap by copying it through a 32-bit top-down DIB
 * section, and compares two such pictures pixel by pixel. comparePictures fills a
 * PictureDifference with the number of differing pixels, the largest colour-byte step and their
 * bounding rectangle, which describe turns into one sentence. The functions share no state.
 */
#include "tools/vst3_view_host_win/window_picture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tallowmere::viewhost {

std::unique_ptr<CBitmap> captureWindow(HWND window) {
    RECT client = {};
    // GetClientRect gives a rectangle at the origin, so right and bottom are the width and height;
    // an empty area yields null.
    if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0)
        return nullptr;
    const int width = client.right;
    const int height = client.bottom;
    HDC windowDc = GetDC(window);
    if (!windowDc)
        return nullptr;
    HDC memory = CreateCompatibleDC(windowDc);
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down, as the kit's bitmaps
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // A failed memory DC skips the DIB, and each handle obtained is released below whether or not
    // the copy succeeds.
    HBITMAP dib = memory ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    std::unique_ptr<CBitmap> picture;
    if (dib && bits) {
        HGDIOBJ old = SelectObject(memory, dib);
        if (BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY)) {
            // GdiFlush makes sure the BitBlt has finished writing the DIB bits before they are
            // read.
            GdiFlush();
            // Both are rows of blue, green, red and a fourth byte, top row first.
            picture = std::make_unique<CBitmap>(width, height);
            // One block copy relies on the CBitmap holding exactly width*4 bytes per row, as this
            // DIB does.
            std::memcpy(picture->getBits(), bits, static_cast<std::size_t>(width) * height * 4);
        }
        // The old bitmap is selected back so the DIB is no longer selected when deleted.
        SelectObject(memory, old);
    }
    if (dib)
        DeleteObject(dib);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(window, windowDc);
    return picture;
}

PictureDifference comparePictures(const CBitmap& shown, const CBitmap& reference) {
    PictureDifference d;
    d.sameSize = shown.getWidth() == reference.getWidth() && shown.getHeight() == reference.getHeight() &&
                 shown.getBits() && reference.getBits();
    if (!d.sameSize)
        return d;
    // Bounds start inverted so the first differing pixel sets all four edges; with no differences
    // they stay inverted.
    d.bounds = {shown.getWidth(), shown.getHeight(), -1, -1};
    for (int y = 0; y < shown.getHeight(); ++y) {
        const uint8_t* a = shown.getBits() + y * shown.getBitsStride();
        const uint8_t* b = reference.getBits() + y * reference.getBitsStride();
        for (int x = 0; x < shown.getWidth(); ++x, a += 4, b += 4) {
            int step = 0;
            // The step is the largest of the three absolute differences: bytes 10,200,50 against
            // 13,190,50 give 10.
            for (int c = 0; c < 3; ++c)
                step = std::max(step, std::abs(a[c] - b[c]));
            if (step == 0)
                continue;
            ++d.differing;
            d.largestStep = std::max(d.largestStep, step);
            d.bounds.left = std::min<LONG>(d.bounds.left, x);
            d.bounds.top = std::min<LONG>(d.bounds.top, y);
            // Right and bottom are exclusive, one past the last differing pixel.
            d.bounds.right = std::max<LONG>(d.bounds.right, x + 1);
            d.bounds.bottom = std::max<LONG>(d.bounds.bottom, y + 1);
        }
    }
    return d;
}

std::string describe(const PictureDifference& d) {
    if (!d.sameSize)
        return "the pictures differ in size";
    if (d.differing == 0)
        return "the pictures are the same";
    // Reads, for example, "3 pixels differ (by up to 10) inside x 4..7, y 0..1".
    return std::to_string(d.differing) + " pixels differ (by up to " + std::to_string(d.largestStep) + ") inside x " +
           std::to_string(d.bounds.left) + ".." + std::to_string(d.bounds.right) + ", y " +
           std::to_string(d.bounds.top) + ".." + std::to_string(d.bounds.bottom);
}

} // namespace tallowmere::viewhost
