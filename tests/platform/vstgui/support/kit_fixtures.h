#pragma once
// Shared by the GUI kit tests: a headless window system installed for one test, views that
// record what reaches them, an editor and listener that record edit gestures in order, and pixel
// access to what a headless window shows.
#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/ccontrol.h"
#include "platform/vstgui/cdraw_context.h"
#include "platform/vstgui/cframe.h"
#include "platform/vstgui/headless/headless_window_system.h"
#include "platform/vstgui/vstgui_editor_interface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kittest {

// Installs a fresh headless window system for the life of the object.
using HeadlessScope = CHeadlessWindowScope;

inline CHeadlessWindow& headless(CFrame& frame) { return *static_cast<CHeadlessWindow*>(frame.getPlatformWindow()); }

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline Rgb pixel(const CBitmap& bitmap, int x, int y) {
    const uint8_t* p = bitmap.getBits() + y * bitmap.getBitsStride() + x * 4;
    return {p[2], p[1], p[0]};
}

inline Rgb rgb(const CColor& c) { return {c.red, c.green, c.blue}; }

// Gestures and changes in the order they arrived: "begin 7", "changed 7 0.5", "end 7".
class Recorder : public VSTGUIEditorInterface, public CControlListener {
public:
    void beginEdit(int32_t index) override { log.push_back("begin " + std::to_string(index)); }
    void endEdit(int32_t index) override { log.push_back("end " + std::to_string(index)); }
    void valueChanged(CControl* control) override {
        char text[64];
        std::snprintf(text, sizeof text, "changed %d %g", control->getTag(), static_cast<double>(control->getValue()));
        log.push_back(text);
    }
    int32_t getKnobMode() const override { return knobMode; }

    std::vector<std::string> log;
    int32_t knobMode = kCircularMode;
};

// A view filled with one colour that records the events that reach it, with their points.
class ProbeView : public CView {
public:
    ProbeView(const CRect& size, const CColor& colour, CMouseEventResult answer = kMouseEventHandled)
        : CView(size),
          colour(colour),
          answer(answer) {}

    void draw(CDrawContext* context) override {
        context->setFillColor(colour);
        context->fillRect(size);
        ++draws;
    }
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override { return record("down", where); }
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override {
        return record("moved", where);
    }
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override { return record("up", where); }
    CMouseEventResult onMouseEntered(const CPoint& where, CButtonState buttons) override {
        return record("entered", where);
    }
    CMouseEventResult onMouseExited(const CPoint& where, CButtonState buttons) override {
        return record("exited", where);
    }
    bool onWheel(const CPoint& where, float distance, CButtonState buttons) override {
        record("wheel", where);
        wheelDistance += distance;
        return true;
    }
    // "key <character>", then " virt <key>" and " mod <modifiers>" when there are any.
    int32_t onKeyDown(VstKeyCode& key) override {
        std::string event = "key " + std::to_string(key.character);
        if (key.virt)
            event += " virt " + std::to_string(key.virt);
        if (key.modifier)
            event += " mod " + std::to_string(key.modifier);
        events.push_back(event);
        return 1;
    }

    CColor colour;
    CMouseEventResult answer;
    std::vector<std::string> events;
    std::vector<CPoint> points;
    float wheelDistance = 0;
    int draws = 0;

private:
    CMouseEventResult record(const char* what, const CPoint& where) {
        events.push_back(what);
        points.push_back(where);
        return answer;
    }
};

} // namespace kittest
