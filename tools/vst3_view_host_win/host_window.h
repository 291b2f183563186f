#pragma once
// The host's side of an editor view on Windows: a top-level window whose client area holds the
// view, and the plug frame through which the view asks for another size. The window follows every
// size the view asks for; each request is recorded for the checks.
#include "platform/vst3/ref_count.h"

#include "pluginterfaces/gui/iplugview.h"

#include <windows.h>

#include <vector>

namespace tallowmere::viewhost {

class HostWindow : public Steinberg::IPlugFrame {
public:
    HostWindow() = default;
    virtual ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // A visible window with a client area of width x height at (x, y) on the screen; false when
    // none can be made.
    bool create(int x, int y, int width, int height);
    HWND handle() const { return window; }
    // Destroys the window now, as a host closing it would (its child windows go with it).
    void destroy();
    // The outer size of a host window whose client area is width x height.
    static SIZE outerSize(int width, int height);
    // The client area's size.
    SIZE clientSize() const;
    // The view's window: the first child of the client area (null when there is none).
    HWND viewWindow() const { return GetWindow(window, GW_CHILD); }

    // Sizes the view asked for, in order.
    const std::vector<Steinberg::ViewRect>& resizeRequests() const { return requests; }

    // ---- FUnknown ----
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refCount.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return refCount.release(); } // owned by the caller

    // ---- IPlugFrame ----
    // Resizes the window so its client area has the new size, then tells the view (onSize), as
    // hosts do.
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

private:
    tallowmere::vst3::RefCount refCount;
    HWND window = nullptr;
    std::vector<Steinberg::ViewRect> requests;
};

// Dispatches the thread's waiting messages (timers, paints, posted input) for about `ms`.
void pumpMessages(int ms);
// Dispatches messages until `done` answers true or about `limitMs` passed; the last answer.
template <class Done>
bool pumpUntil(Done done, int limitMs) {
    for (int waited = 0; waited < limitMs; waited += 10) {
        if (done())
            return true;
        pumpMessages(10);
    }
    return done();
}

} // namespace tallowmere::viewhost
