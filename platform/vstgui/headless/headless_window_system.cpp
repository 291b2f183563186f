/*
 * Implements a window system without a screen, for tests. A window copies the frame's back buffer
 * into its own shown bitmap on present, can save that bitmap as a PNG, and turns test calls into
 * the frame's platform mouse, wheel and key entry points. The system runs timers on a virtual
 * clock that moves only in advanceTime. It answers file selectors from a queue of prepared answers
 * and records each request.
 */
#include "platform/vstgui/headless/headless_window_system.h"

#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/cframe.h"
#include "platform/vstgui/cvstgui_timer.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

CHeadlessWindow::CHeadlessWindow(CFrame& frame)
    : frame(frame),
      shown(new CBitmap(frame.getWidth(), frame.getHeight())) {}

CHeadlessWindow::~CHeadlessWindow() { shown->forget(); }

void CHeadlessWindow::present(const CRect& rect) {
    const CBitmap* source = frame.getBackBuffer();
    if (!source || !source->isLoaded() || !shown->isLoaded())
        return;
    CRect r = rect;
    // Bounded by both bitmaps, so a frame and window of different sizes never copy outside either.
    // Each pixel is 4 bytes.
    r.bound(CRect(0, 0, std::min(source->getWidth(), shown->getWidth()),
                  std::min(source->getHeight(), shown->getHeight())));
    for (CCoord y = r.top; y < r.bottom; ++y) {
        std::memcpy(shown->getBits() + y * shown->getBitsStride() + r.left * 4,
                    source->getBits() + y * source->getBitsStride() + r.left * 4,
                    static_cast<std::size_t>(r.width()) * 4);
    }
    ++presentCount;
}

void CHeadlessWindow::resize(CCoord width, CCoord height) {
    shown->forget();
    shown = new CBitmap(width, height);
}

bool CHeadlessWindow::savePng(const char* path) const { return writePng(*shown, path); }

void CHeadlessWindow::mouseDown(CCoord x, CCoord y, CButtonState buttons) {
    frame.platformMouseDown(CPoint(x, y), buttons);
}

void CHeadlessWindow::mouseMove(CCoord x, CCoord y, CButtonState buttons) {
    frame.platformMouseMoved(CPoint(x, y), buttons);
}

void CHeadlessWindow::mouseUp(CCoord x, CCoord y, CButtonState buttons) {
    frame.platformMouseUp(CPoint(x, y), buttons);
}

void CHeadlessWindow::click(CCoord x, CCoord y, CButtonState buttons) {
    mouseDown(x, y, buttons);
    // Only the press carries the double-click flag; the release never does.
    mouseUp(x, y, buttons & ~kDoubleClick);
}

void CHeadlessWindow::mouseExit() { frame.platformMouseExited(); }

bool CHeadlessWindow::wheel(CCoord x, CCoord y, float distance, CButtonState buttons, CMouseWheelAxis axis) {
    return frame.platformWheel(CPoint(x, y), axis, distance, buttons);
}

int32_t CHeadlessWindow::keyDown(VstKeyCode key) { return frame.platformKeyDown(key); }

int32_t CHeadlessWindow::keyUp(VstKeyCode key) { return frame.platformKeyUp(key); }

void CHeadlessWindow::pressKey(unsigned char virtualKey, unsigned char modifier) {
    VstKeyCode key;
    key.virt = virtualKey;
    key.modifier = modifier;
    keyDown(key);
    keyUp(key);
}

void CHeadlessWindow::typeText(const char* text) {
    for (const char* c = text; c && *c; ++c) {
        VstKeyCode key;
        key.character = static_cast<unsigned char>(*c);
        keyDown(key);
        keyUp(key);
    }
}

CHeadlessWindowSystem::~CHeadlessWindowSystem() {
    // Timers still running here outlive their system; they must not call back into it.
    while (!timers.empty())
        timers.front().timer->stop();
}

std::unique_ptr<CPlatformWindow> CHeadlessWindowSystem::createWindow(CFrame& frame, void* parentWindow) {
    return std::make_unique<CHeadlessWindow>(frame);
}

void CHeadlessWindowSystem::startTimer(CVSTGUITimer& timer) {
    // The due time is the virtual clock plus the period, so a timer started at 0 with 100 ms first
    // fires at 100.
    timers.push_back({&timer, clockMs + timer.getFireTime()});
}

void CHeadlessWindowSystem::stopTimer(CVSTGUITimer& timer) {
    std::erase_if(timers, [&](const Running& r) { return r.timer == &timer; });
}

void CHeadlessWindowSystem::advanceTime(int64_t ms) {
    // Negative steps count as zero. Example: one 100 ms timer due at 100 and advanceTime(250) from
    // 0 fire it at 100 and 200, then leave the clock at 250 with the timer due at 300.
    const int64_t end = clockMs + std::max<int64_t>(ms, 0);
    for (;;) {
        // The earliest due timer; the list may change in each notification.
        auto next = std::min_element(timers.begin(), timers.end(),
                                     [](const Running& a, const Running& b) { return a.due < b.due; });
        if (next == timers.end() || next->due > end)
            break;
        clockMs = next->due;
        // The next due time is set before fire, because the notification may start or stop timers
        // and so move or erase this entry.
        next->due += next->timer->getFireTime();
        next->timer->fire();
    }
    clockMs = end;
}

bool CHeadlessWindowSystem::runFileSelector(CFrame* frame, const CFileSelectRequest& request, std::string& path) {
    fileRequests.push_back(request);
    // No prepared answer, or an empty optional one, acts as a cancelled dialog.
    if (fileAnswers.empty())
        return false;
    std::optional<std::string> answer = std::move(fileAnswers.front());
    fileAnswers.pop_front();
    if (!answer)
        return false;
    path = *answer;
    return true;
}

bool writePng(const CBitmap& bitmap, const char* path) {
    if (!bitmap.isLoaded() || !path)
        return false;
    // The frame buffer's fourth byte is not a meaningful alpha: write the colours only.
    const int32_t w = bitmap.getWidth();
    const int32_t h = bitmap.getHeight();
    std::vector<uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = bitmap.getBits() + y * bitmap.getBitsStride();
        uint8_t* dst = rgb.data() + static_cast<std::size_t>(y) * w * 3;
        for (int32_t x = 0; x < w; ++x) {
            // Source bytes come blue, green, red in memory and are reordered to red, green, blue.
            dst[x * 3] = src[x * 4 + 2];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4];
        }
    }
    png_image image;
    // The simplified libpng write API needs a zeroed image structure. The row stride of 0 passed
    // below means rows are packed at width * 3 bytes.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
}
