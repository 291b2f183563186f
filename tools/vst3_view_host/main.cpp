// tallowmere-vst3-view-host [--full] BUNDLE OUT.png
// Opens the module's editor in an X11 window as a Linux host does (the view attached into a
// top-level window, its timers and X events run through our run loop) and saves what the window
// shows as a PNG. The editor opens in the view mode it remembers; --full switches to the full
// view first with a click on the mode button when it opened compact. Needs $DISPLAY.
#include "tools/vst3_host/effect_session.h"
#include "tools/vst3_host/host_run_loop.h"
#include "tools/vst3_view_host/view_host_window.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace tallowmere::vst3host;

namespace {

// The centre of the mode button (full / compact) in the editor's layout.
constexpr int kModeButtonX = 733;
constexpr int kModeButtonY = 235;
constexpr int kFullHeight = 603;

int usage() {
    std::fprintf(stderr, "usage: tallowmere-vst3-view-host [--full] BUNDLE OUT.png\n");
    return 2;
}

// Until the editor has drawn everything: two pictures in a row that agree.
bool settle(HostRunLoop& loop, ViewHostWindow& window, Picture& picture) {
    Picture previous;
    for (int i = 0; i < 100; ++i) {
        loop.runFor(100);
        if (window.capture(picture) && picture == previous)
            return true;
        previous = picture;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    bool full = false;
    std::string bundle, out;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--full") == 0)
            full = true;
        else if (argv[i][0] == '-')
            return usage();
        else if (bundle.empty())
            bundle = argv[i];
        else if (out.empty())
            out = argv[i];
        else
            return usage();
    }
    if (bundle.empty() || out.empty())
        return usage();

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    int status = 1;
    {
        std::string error;
        std::unique_ptr<EffectSession> session = EffectSession::open(bundle, "Tallowmere view host", error);
        if (!session) {
            std::fprintf(stderr, "cannot open %s: %s\n", bundle.c_str(), error.c_str());
            XCloseDisplay(display);
            return 1;
        }
        Steinberg::IPtr<HostRunLoop> loop = Steinberg::owned(new HostRunLoop);
        Steinberg::IPtr<ViewHostWindow> window = Steinberg::owned(new ViewHostWindow(display, loop));
        Steinberg::IPtr<Steinberg::IPlugView> view = session->createView();
        Picture picture;
        if (!view) {
            std::fprintf(stderr, "the effect has no editor view\n");
        } else if (window->attach(view) != Steinberg::kResultOk) {
            std::fprintf(stderr, "the view refused the window\n");
        } else {
            int width = 0, height = 0;
            settle(*loop, *window, picture);
            if (full && window->size(width, height) && height != kFullHeight) {
                window->press(kModeButtonX, kModeButtonY);
                window->release(kModeButtonX, kModeButtonY);
                window->leave();
                loop->runUntil([&] { return window->size(width, height) && height == kFullHeight; }, 5000);
            }
            if (!settle(*loop, *window, picture))
                std::fprintf(stderr, "the picture did not settle\n");
            if (picture.savePng(out))
                status = 0;
            else
                std::fprintf(stderr, "cannot write %s\n", out.c_str());
            window->detach();
        }
        view = nullptr;
        window = nullptr;
    }
    XCloseDisplay(display);
    return status;
}
