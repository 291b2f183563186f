#pragma once
// The window backend without a display: a window is a copy of what the frame presented, events
// are injected by calls, the clock advances when told, and file dialogs answer from a script.
// Used by the tests and by the picture the demo writes to out/.
#include "platform/vst2/vst_records.h"
#include "platform/vstgui/cmouse_event.h"
#include "platform/vstgui/cplatform_window.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class CBitmap;

class CHeadlessWindow : public CPlatformWindow {
public:
    explicit CHeadlessWindow(CFrame& frame);
    ~CHeadlessWindow() override;

    void present(const CRect& rect) override;
    void resize(CCoord width, CCoord height) override;
    void* getNativeHandle() const override { return nullptr; }

    // What the window shows: the frame buffer as of the last present.
    const CBitmap& getShown() const { return *shown; }
    int32_t getPresentCount() const { return presentCount; }
    bool savePng(const char* path) const;

    // Events, in frame coordinates, as a window system would deliver them.
    void mouseDown(CCoord x, CCoord y, CButtonState buttons = kLButton);
    void mouseMove(CCoord x, CCoord y, CButtonState buttons = 0);
    void mouseUp(CCoord x, CCoord y, CButtonState buttons = kLButton);
    void click(CCoord x, CCoord y, CButtonState buttons = kLButton);
    void mouseExit();
    // distance in notches; true when a view took it.
    bool wheel(CCoord x, CCoord y, float distance, CButtonState buttons = 0, CMouseWheelAxis axis = kMouseWheelAxisY);
    int32_t keyDown(VstKeyCode key);
    int32_t keyUp(VstKeyCode key);
    // A virtual key (VstVirtualKey) pressed and released.
    void pressKey(unsigned char virtualKey, unsigned char modifier = 0);
    // Each character pressed and released.
    void typeText(const char* text);

private:
    CFrame& frame;
    CBitmap* shown;
    int32_t presentCount = 0;
};

class CHeadlessWindowSystem : public CWindowSystem {
public:
    CHeadlessWindowSystem() = default;
    ~CHeadlessWindowSystem() override;

    std::unique_ptr<CPlatformWindow> createWindow(CFrame& frame, void* parentWindow) override;

    CPoint getCursorPosition() override { return cursor; }
    void setCursorPosition(const CPoint& p) override { cursor = p; }
    void showCursor(bool show) override { cursorShown = show; }
    bool isCursorShown() const { return cursorShown; }

    void startTimer(CVSTGUITimer& timer) override;
    void stopTimer(CVSTGUITimer& timer) override;
    // Moves the clock on, firing every timer that falls due on the way, in time order.
    void advanceTime(int64_t ms);
    int64_t now() const { return clockMs; }

    // Answers the next file dialogs in order: a path, or nullopt for a cancelled dialog. With no
    // answer left a dialog is cancelled.
    void queueFileAnswer(std::optional<std::string> path) { fileAnswers.push_back(std::move(path)); }
    const std::vector<CFileSelectRequest>& getFileRequests() const { return fileRequests; }
    bool runFileSelector(CFrame* frame, const CFileSelectRequest& request, std::string& path) override;

private:
    struct Running {
        CVSTGUITimer* timer;
        int64_t due;
    };

    CPoint cursor;
    bool cursorShown = true;
    int64_t clockMs = 0;
    std::vector<Running> timers;
    std::deque<std::optional<std::string>> fileAnswers;
    std::vector<CFileSelectRequest> fileRequests;
};

// A fresh headless window system installed as the kit's for the life of the object (tests, and
// pictures drawn without a display); the one before comes back when the object goes.
class CHeadlessWindowScope {
public:
    CHeadlessWindowScope() : previous(setWindowSystem(&system)) {}
    ~CHeadlessWindowScope() { setWindowSystem(previous); }
    CHeadlessWindowScope(const CHeadlessWindowScope&) = delete;
    CHeadlessWindowScope& operator=(const CHeadlessWindowScope&) = delete;

    CHeadlessWindowSystem system;

private:
    CWindowSystem* previous;
};

// Writes the bitmap's colour bytes as an RGB PNG; false when it cannot.
bool writePng(const CBitmap& bitmap, const char* path);
