#pragma once
// The host's side of an editor view on X11: a top-level window the view is attached into, and
// the plug frame (IPlugFrame) through which the view asks for a new size and finds the host's run
// loop. For tests and pictures it also sends the view's window mouse events, as the X server
// would deliver them, and reads the window's pixels back.
#include "platform/vst3/ref_count.h"
#include "tools/vst3_host/host_run_loop.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tallowmere::vst3host {

// A window's pixels, red, green and blue bytes row after row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    bool operator==(const Picture&) const = default;
    // As an 8-bit RGB PNG file; false when it cannot be written.
    bool savePng(const std::string& path) const;
};

class ViewHostWindow : public Steinberg::IPlugFrame {
public:
    // The window lives on `display` (not owned); `loop` is offered to views as the run loop.
    ViewHostWindow(Display* display, HostRunLoop* loop);
    virtual ~ViewHostWindow();

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refCount.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override;

    // The top-level window takes the new size and the view is told (onSize). Counted.
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    // As a host attaches a view: the frame first, then a window of the view's size, mapped, and
    // the view attached into it. The answer is attached()'s.
    Steinberg::tresult attach(Steinberg::IPlugView* view);
    // removed() and the frame taken back; the window stays for the next attach.
    Steinberg::tresult detach();

    Window topLevel() const { return window; }
    // The view's own window inside the top-level one (0 when there is none).
    Window viewWindow() const;
    // The top-level window's size as the server has it.
    bool size(int& width, int& height) const;
    int resizeRequests() const { return resizes; }

    // Mouse events in the view window's coordinates, as the server sends them (button 1; hover
    // moves with no button held, wheel turns a notch up for distance > 0).
    void hover(int x, int y);
    void wheel(int x, int y, int distance);
    void press(int x, int y);
    void drag(int x, int y);
    void release(int x, int y);
    // A double click of button 1 (two presses the server stamps with the same time).
    void doubleClick(int x, int y);
    void leave();
    // A key pressed and let go, as the keyboard focus window gets it (an X keysym).
    void key(unsigned long keysym);
    // What the view's window shows now.
    bool capture(Picture& picture) const;

private:
    void sendToView(XEvent& event, long mask);

    tallowmere::vst3::RefCount refCount;
    Display* display;
    Steinberg::IPtr<HostRunLoop> loop;
    Steinberg::IPtr<Steinberg::IPlugView> attachedView;
    Window window = 0;
    int resizes = 0;
};

} // namespace tallowmere::vst3host
