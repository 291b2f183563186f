#pragma once
// The X server connection that the module's editor windows share while any of them is open in a
// host (Linux). While it lives, the kit's X11 window system is the installed one, so an editor's
// frame opens its window as a child of the host's X window. Its events and the kit's timers are
// handled from the host's run loop, on the host's UI thread: the connection's file descriptor
// wakes the loop, and a 10 ms timer catches what Xlib has already read into its queue while it
// was drawing. Nothing runs on a thread of ours.
//
// UI thread only.
#include "pluginterfaces/base/funknown.h"

#include <memory>

class CWindowSystem;
class CX11WindowSystem;

namespace tallowmere::vst3 {

class UiThreadTimer;

class X11EditorConnection {
public:
    // The shared connection, made on first use with the run loop `runLoopSource` offers (a host's
    // plug frame). Null when no X server answers or the source has no run loop.
    static std::shared_ptr<X11EditorConnection> acquire(Steinberg::FUnknown* runLoopSource);
    // The previous window system is installed again and the connection closed.
    ~X11EditorConnection();
    X11EditorConnection(const X11EditorConnection&) = delete;
    X11EditorConnection& operator=(const X11EditorConnection&) = delete;

    // Handles every waiting event and fires the kit timers that are due.
    void pump();

private:
    X11EditorConnection();

    std::unique_ptr<CX11WindowSystem> system;
    std::unique_ptr<UiThreadTimer> loop;
    CWindowSystem* previous = nullptr;
};

} // namespace tallowmere::vst3
