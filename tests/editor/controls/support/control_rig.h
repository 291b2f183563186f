#pragma once
// The product controls inside a real editor: an editor base with an empty layout over the test
// effect and its recording host, headless. Controls added here are registered with the editor, so
// their changes reach the effect and the host, and the effect's echoes reach them.
#include "editor_framework/cdib.h"
#include "tests/editor_framework/support/editor_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace controltest {

using Log = std::vector<std::string>;

// One gesture of the tag, with one report of the value between its begin and end when given.
inline Log oneGesture(int32_t tag, const char* value = nullptr) {
    const std::string t = std::to_string(tag);
    if (value)
        return {"begin " + t, "automate " + t + " " + value, "end " + t};
    return {"begin " + t, "end " + t};
}

struct ControlRig {
    ControlRig() : rig("<ui></ui>") { rig.open(); }

    // Added to `parent` (the frame by default), registered, drawn once (the value as built counts
    // as reported); the host's log starts empty.
    template <class T>
    T* add(T* view, CViewContainer* parent = nullptr) {
        (parent ? *parent : static_cast<CViewContainer&>(frame())).addView(view);
        rig.editor->rebuildControlRegistry();
        rig.editor->idle();
        rig.host.clear();
        return view;
    }
    // The effect takes the value and its echo reaches the controls of that tag, which are drawn;
    // the host's log starts empty.
    void set(int32_t tag, float value) {
        rig.plug->setParameter(tag, value);
        rig.editor->idle();
        rig.host.clear();
    }
    CGFrame& frame() const { return rig.frame(); }
    CHeadlessWindow& window() const { return rig.window(); }
    VGEditor& editor() const { return *rig.editor; }
    TestPlug& plug() const { return *rig.plug; }
    bool cursorShown() const { return rig.windows.system.isCursorShown(); }

    // What reached the host: "begin 17", "automate 17 0.25", "end 17".
    Log hostLog() const {
        Log log;
        for (const HostCall& c : rig.host.notifications()) {
            char text[64];
            if (c.opcode == audioMasterBeginEdit)
                std::snprintf(text, sizeof text, "begin %d", c.index);
            else if (c.opcode == audioMasterEndEdit)
                std::snprintf(text, sizeof text, "end %d", c.index);
            else if (c.opcode == audioMasterAutomate)
                std::snprintf(text, sizeof text, "automate %d %g", c.index, static_cast<double>(c.opt));
            else
                std::snprintf(text, sizeof text, "request %d", c.opcode);
            log.push_back(text);
        }
        return log;
    }
    // The host's log with every automate entry taken out.
    Log gestures() const {
        Log log;
        for (const std::string& s : hostLog())
            if (s.rfind("automate", 0) != 0)
                log.push_back(s);
        return log;
    }
    void clearHost() { rig.host.clear(); }

    editortest::EditorRig rig;
};

// A knob strip whose frame k is filled with the colour (blue k & 255, green k >> 8, red 77), so
// the frame shown can be read back from any pixel.
inline CDIB* makeNumberedStrip(int32_t frames = 360, int32_t side = 45) {
    auto* strip = new CDIB(side, side * frames);
    for (int32_t y = 0; y < side * frames; ++y)
        for (int32_t x = 0; x < side; ++x) {
            uint8_t* p = strip->getPixels() + y * strip->getStride() + x * 4;
            const int32_t k = y / side;
            p[0] = static_cast<uint8_t>(k & 255);
            p[1] = static_cast<uint8_t>(k >> 8);
            p[2] = 77;
            p[3] = 255;
        }
    return strip;
}

// The numbered frame a window pixel shows; -1 when it shows none.
inline int32_t shownFrame(const CHeadlessWindow& w, int x, int y) {
    const kittest::Rgb p = kittest::pixel(w.getShown(), x, y);
    return p.r == 77 ? p.b + 256 * p.g : -1;
}

} // namespace controltest
