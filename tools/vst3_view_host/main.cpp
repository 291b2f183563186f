// tallowmere-vst3-view-host [--full] [--program N] [--drums SECONDS] BUNDLE OUT.png
// Opens the module's editor in an X11 window as a Linux host does (the view attached into a
// top-level window, its timers and X events run through our run loop) and saves what the window
// shows as a PNG. --program chooses program N (1 to 16, as the render tool counts them) and
// --drums plays that many seconds of the render tool's drum loop through the effect first, so
// that the meter, the history and the gain reduction show it at work. The editor opens in the
// view mode it remembers; --full switches to the full view first with a click on the mode button
// when it opened compact. Needs $DISPLAY.
#include "tools/render/render_session.h"
#include "tools/render/test_signals.h"
#include "tools/vst3_host/host_run_loop.h"
#include "tools/vst3_view_host/view_host_window.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace tallowmere::vst3host;
using namespace tallowmere::render;

namespace {

// The centre of the mode button (full / compact) in the editor's layout.
constexpr int kModeButtonX = 733;
constexpr int kModeButtonY = 235;
constexpr int kFullHeight = 603;
constexpr double kRate = 48000.0;

int usage(const char* why = nullptr) {
    if (why)
        std::fprintf(stderr, "tallowmere-vst3-view-host: %s\n", why);
    std::fprintf(stderr, "usage: tallowmere-vst3-view-host [--full] [--program N] [--drums SECONDS] BUNDLE OUT.png\n");
    return 2;
}

// A number that is all of the text.
bool readNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// The drum loop through the effect, block by block as a host plays it.
void playDrums(RenderSession& session, double seconds, std::size_t block) {
    SignalSpec spec;
    spec.kind = SignalSpec::kDrums;
    spec.seconds = seconds;
    SignalGenerator drums(spec, kRate);
    Audio in;
    Audio out(2, std::vector<double>(block));
    while (const std::size_t n = drums.generate(in, block)) {
        for (auto& channel : in)
            channel.resize(block);
        session.process(in, nullptr, out, n);
    }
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
    double drumSeconds = 0.0;
    RenderOptions options;
    std::string bundle, out;
    for (int i = 1; i < argc; ++i) {
        double value = 0.0;
        if (std::strcmp(argv[i], "--full") == 0) {
            full = true;
        } else if (std::strcmp(argv[i], "--program") == 0) {
            if (i + 1 >= argc || !readNumber(argv[++i], value) || value != static_cast<int>(value) || value < 1 ||
                value > 16)
                return usage("--program takes a program number from 1 to 16");
            options.program = static_cast<int>(value);
        } else if (std::strcmp(argv[i], "--drums") == 0) {
            if (i + 1 >= argc || !readNumber(argv[++i], value) || !(value >= 0.0 && value <= 60.0))
                return usage("--drums takes a number of seconds from 0 to 60");
            drumSeconds = value;
        } else if (argv[i][0] == '-')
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
        std::vector<std::string> warnings;
        std::unique_ptr<RenderSession> session = RenderSession::open(options, bundle, 2, 0, kRate, error, warnings);
        if (!session) {
            std::fprintf(stderr, "cannot open %s: %s\n", bundle.c_str(), error.c_str());
            XCloseDisplay(display);
            return 1;
        }
        if (options.program)
            std::printf("Program %d: %s\n", *options.program, session->programName().c_str());
        playDrums(*session, drumSeconds, static_cast<std::size_t>(options.block));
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
