#pragma once
// Pictures of what a window shows, read back through its device context, and their comparison
// with the pictures the editor draws without a display.
#include "platform/vstgui/cbitmap.h"

#include <windows.h>

#include <memory>
#include <string>

namespace tallowmere::viewhost {

// The window's client area as it is on the screen, copied through a 32-bit DIB section; null
// when it cannot be read.
std::unique_ptr<CBitmap> captureWindow(HWND window);

// How two pictures differ in colour (the fourth byte is not compared).
struct PictureDifference {
    bool sameSize = false;
    int differing = 0;   // pixels whose colour differs
    RECT bounds = {};    // around the differing pixels
    int largestStep = 0; // the largest difference of one colour byte
};
PictureDifference comparePictures(const CBitmap& shown, const CBitmap& reference);
std::string describe(const PictureDifference& difference);

} // namespace tallowmere::viewhost
