// tallowmere-vst3-view-host-win BUNDLE OUTDIR [--cycles N]
// A Windows host for the module's editor view, run under wine by the Windows test run: it opens
// the view in a top-level window of its own, drags the threshold knob, types values into its text
// and switches the editor between full and compact view with mouse and key messages to the
// editor's window, checks that the controller saw the edits and that the window followed the
// editor's size, compares what the window shows (read through its device context) with the
// editor drawn without a display for the same state, closes and reopens the view N times (24
// unless told), and finally unloads and loads the module again and reopens. The pictures go to
// OUTDIR. Prints one line per check; exits 1 when any failed.
#include "tools/headless_reference/headless_reference.h"
#include "tools/vst3_host/effect_session.h"
#include "tools/vst3_view_host_win/host_window.h"
#include "tools/vst3_view_host_win/window_picture.h"

#include "core/param_enum.h"
#include "editor/plug_ed.h"
#include "platform/vstgui/headless/headless_window_system.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstplugview.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace tallowmere::viewhost;
using tallowmere::vst3host::EditRecorder;
using tallowmere::vst3host::EffectSession;

namespace {

constexpr const char* kHostName = "tallowmere-vst3-view-host-win";

// Places in the editor, in its own coordinates (the layout resource): the threshold knob (45 x 45
// at 152, 288) and its value text (100 x 14 at 124, 336), the full/compact switch (52 x 22 at
// 707, 224) and a spot of bare background beside the level meter, left of the response graphs.
constexpr int kKnobLeft = 152;
constexpr int kKnobTop = 288;
constexpr int kKnobSize = 45;
constexpr POINT kThresholdText = {174, 343};
constexpr POINT kModeSwitch = {733, 235};
constexpr POINT kBareSpot = {460, 160};
constexpr int kWidth = 789;

// The host's window sits in the lower right corner of the screen, clear of the windows other tests
// on the same display open in the upper left, and the mouse pointer is parked in the upper right
// one, so the display's own pointer never moves over the editor.
POINT windowPlace() {
    const SIZE outer = HostWindow::outerSize(kWidth, PlugEd::kFullHeight);
    const int margin = 8;
    return {std::max(0L, GetSystemMetrics(SM_CXSCREEN) - outer.cx - margin),
            std::max(0L, GetSystemMetrics(SM_CYSCREEN) - outer.cy - margin)};
}

int failures = 0;

bool check(bool ok, const std::string& what, const std::string& detail = "") {
    std::printf("%s %s%s%s\n", ok ? "ok    " : "FAILED", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    std::fflush(stdout);
    if (!ok)
        ++failures;
    return ok;
}

std::string sizeText(long width, long height) { return std::to_string(width) + " x " + std::to_string(height); }

// The knob's value for the pointer at (x, y), worked out from the geometry: the knob turns
// clockwise through 270 degrees, from the lower left (value 0) over the top (0.5) to the lower
// right (1), and takes the angle of the pointer around its centre.
double knobValueAt(int x, int y) {
    const double half = kKnobSize / 2.0;
    const double dx = (x - kKnobLeft) - half;
    const double dy = half - (y - kKnobTop);
    const double pointerDegrees = std::atan2(dy, dx) * 180.0 / M_PI;
    double travelled = 225.0 - pointerDegrees;
    travelled = std::fmod(travelled + 360.0, 360.0);
    return travelled / 270.0;
}

LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

// Mouse messages as the system would post them to the editor's window, dispatched by the pump.
void postMouse(HWND window, UINT message, WPARAM keys, int x, int y) { PostMessageA(window, message, keys, at(x, y)); }

void clickAt(HWND window, POINT p) {
    postMouse(window, WM_MOUSEMOVE, 0, p.x, p.y);
    postMouse(window, WM_LBUTTONDOWN, MK_LBUTTON, p.x, p.y);
    postMouse(window, WM_LBUTTONUP, 0, p.x, p.y);
    pumpMessages(30);
}

// A double click as the system delivers it to a window of a class with double clicks.
void doubleClickAt(HWND window, POINT p) {
    postMouse(window, WM_LBUTTONDOWN, MK_LBUTTON, p.x, p.y);
    postMouse(window, WM_LBUTTONUP, 0, p.x, p.y);
    postMouse(window, WM_LBUTTONDBLCLK, MK_LBUTTON, p.x, p.y);
    postMouse(window, WM_LBUTTONUP, 0, p.x, p.y);
    pumpMessages(30);
}

void pressKey(HWND window, WPARAM key) {
    PostMessageA(window, WM_KEYDOWN, key, 1);
    PostMessageA(window, WM_KEYUP, key, 1);
}

// Empties the text entry that has the focus and types `text` into it, a character at a time.
void retype(HWND window, const char* text) {
    for (int i = 0; i < 40; ++i)
        pressKey(window, VK_BACK);
    for (const char* c = text; *c; ++c)
        PostMessageA(window, WM_CHAR, static_cast<unsigned char>(*c), 1);
    pumpMessages(30);
}

// Types `text` into the window that has the focus, a character at a time, as the keyboard would.
void type(HWND window, const char* text) {
    for (const char* c = text; *c; ++c)
        PostMessageA(window, WM_CHAR, static_cast<unsigned char>(*c), 1);
    pumpMessages(30);
}

// The controller's text for the parameter's value.
std::string shownText(IEditController* controller, ParamID id) {
    String128 text = {};
    if (controller->getParamStringByValue(id, controller->getParamNormalized(id), text) != kResultOk)
        return "";
    std::string narrow;
    for (int i = 0; i < 127 && text[i]; ++i)
        narrow.push_back(static_cast<char>(text[i]));
    return narrow;
}

// The edits of `id` from `first` on end with one gesture that carries only `value`: begin, the
// value (once or repeated), end; gestures before it carry no value (a press without a move).
bool endsWithOneGestureOf(const std::vector<EditRecorder::Edit>& edits, std::size_t first, ParamID id, double value) {
    std::vector<std::vector<EditRecorder::Edit>> gestures;
    for (std::size_t i = first; i < edits.size(); ++i) {
        if (edits[i].id != id)
            continue;
        if (edits[i].kind == EditRecorder::Edit::kBegin)
            gestures.emplace_back();
        if (gestures.empty())
            return false;
        gestures.back().push_back(edits[i]);
    }
    if (gestures.empty())
        return false;
    for (std::size_t g = 0; g + 1 < gestures.size(); ++g) {
        if (gestures[g].size() != 2 || gestures[g][1].kind != EditRecorder::Edit::kEnd)
            return false;
    }
    const std::vector<EditRecorder::Edit>& last = gestures.back();
    if (last.size() < 3 || last.back().kind != EditRecorder::Edit::kEnd)
        return false;
    for (std::size_t i = 1; i + 1 < last.size(); ++i) {
        if (last[i].kind != EditRecorder::Edit::kPerform || std::fabs(last[i].value - value) > 1e-6)
            return false;
    }
    return true;
}

// The number at the start of the controller's text for the parameter's value.
double shownNumber(IEditController* controller, ParamID id) {
    String128 text = {};
    if (controller->getParamStringByValue(id, controller->getParamNormalized(id), text) != kResultOk)
        return NAN;
    char narrow[128] = {};
    for (int i = 0; i < 127 && text[i]; ++i)
        narrow[i] = static_cast<char>(text[i]);
    char* end = nullptr;
    const double number = std::strtod(narrow, &end);
    return end == narrow ? NAN : number;
}

// The pointer leaves the editor: no control keeps a hover look in the picture.
void leaveEditor(HWND window) {
    postMouse(window, WM_MOUSEMOVE, 0, kBareSpot.x, kBareSpot.y);
    PostMessageA(window, WM_MOUSELEAVE, 0, 0);
    pumpMessages(30);
}

// Drags the threshold knob from its top round to its right edge, a step at a time; answers the
// last point.
POINT dragKnob(HWND window) {
    const double cx = kKnobLeft + kKnobSize / 2.0;
    const double cy = kKnobTop + kKnobSize / 2.0;
    POINT p = {static_cast<int>(cx), kKnobTop + 4};
    postMouse(window, WM_MOUSEMOVE, 0, p.x, p.y);
    postMouse(window, WM_LBUTTONDOWN, MK_LBUTTON, p.x, p.y);
    pumpMessages(20);
    for (int degrees = 80; degrees >= 0; degrees -= 10) {
        const double a = degrees * M_PI / 180.0;
        p = {static_cast<int>(std::lround(cx + 18.0 * std::cos(a))),
             static_cast<int>(std::lround(cy - 18.0 * std::sin(a)))};
        postMouse(window, WM_MOUSEMOVE, MK_LBUTTON, p.x, p.y);
        pumpMessages(10);
    }
    postMouse(window, WM_LBUTTONUP, 0, p.x, p.y);
    pumpMessages(30);
    return p;
}

// Compares what the view's window shows with the headless drawing of the effect's state; both
// pictures are written to outDir as name.png and name-headless.png.
void comparePicture(EffectSession& effect, HWND viewWindow, const std::string& outDir, const std::string& name) {
    std::unique_ptr<CBitmap> shown = captureWindow(viewWindow);
    if (!check(shown != nullptr, name + ": the window's picture can be read"))
        return;
    writePng(*shown, (outDir + "/" + name + ".png").c_str());
    std::string error;
    std::unique_ptr<CBitmap> reference = drawHeadless(effect.state(), error);
    if (!check(reference != nullptr, name + ": the editor draws without a display", error))
        return;
    writePng(*reference, (outDir + "/" + name + "-headless.png").c_str());
    const PictureDifference difference = comparePictures(*shown, *reference);
    check(difference.sameSize && difference.differing == 0,
          name + ": the window shows the editor's picture (" + sizeText(shown->getWidth(), shown->getHeight()) + ")",
          describe(difference));
}

// The view in the host's window from attached to removed.
class Attachment {
public:
    Attachment(IPlugView* view, HostWindow& host) : view(view) {
        ok = view->attached(host.handle(), kPlatformTypeHWND) == kResultOk;
    }
    ~Attachment() {
        if (ok)
            view->removed();
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    bool ok = false;

private:
    IPlugView* view;
};

bool viewWindowHasSize(HostWindow& host, long width, long height) {
    RECT r = {};
    const HWND child = host.viewWindow();
    return child && GetClientRect(child, &r) && r.right == width && r.bottom == height;
}

// Clicks the full/compact switch and waits for the host's window to take the editor's other size.
void switchViewSize(HostWindow& host, IPlugView* view, long expectedHeight) {
    const std::size_t before = host.resizeRequests().size();
    clickAt(host.viewWindow(), kModeSwitch);
    const bool asked = pumpUntil([&] { return host.resizeRequests().size() > before; }, 5000);
    const std::string name = "the switch to " + sizeText(kWidth, expectedHeight);
    if (!check(asked, name + ": the view asks the host for a new size"))
        return;
    const ViewRect& wanted = host.resizeRequests().back();
    check(wanted.left == 0 && wanted.top == 0 && wanted.getWidth() == kWidth && wanted.getHeight() == expectedHeight,
          name + ": the size asked for", sizeText(wanted.getWidth(), wanted.getHeight()));
    const SIZE client = host.clientSize();
    check(client.cx == kWidth && client.cy == expectedHeight, name + ": the host's window follows",
          sizeText(client.cx, client.cy));
    check(viewWindowHasSize(host, kWidth, expectedHeight), name + ": the editor's window has the size too");
    ViewRect reported;
    const bool known = view->getSize(&reported) == kResultOk;
    check(known && reported.getWidth() == kWidth && reported.getHeight() == expectedHeight,
          name + ": the view reports it", sizeText(reported.getWidth(), reported.getHeight()));
    check(host.resizeRequests().size() == before + 1, name + ": one request for one switch",
          std::to_string(host.resizeRequests().size() - before));
}

// A copy of the bundle under another name (its binary named after the folder, as bundles are);
// the copy's folder, or empty with `error` saying why.
std::string copyBundle(const std::string& bundle, const std::string& copy, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path binary = tallowmere::vst3host::Vst3Module::binaryInBundle(bundle);
    const fs::path target = tallowmere::vst3host::Vst3Module::binaryInBundle(copy);
    fs::remove_all(copy, ec);
    fs::create_directories(target.parent_path(), ec);
    if (ec || !fs::copy_file(binary, target, ec)) {
        error = "cannot copy " + binary.string() + " to " + target.string();
        return "";
    }
    return copy;
}

// The module whose code lies at `address`.
HMODULE moduleAt(const void* address) {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCSTR>(address), &module);
    return module;
}

// A new view of the effect opened into the host's window, served by the effect's own module and
// showing the editor's picture, then closed and released.
void showEditor(EffectSession& effect, HostWindow& host, const std::string& name, const std::string& outDir,
                const std::string& picture) {
    IPtr<IPlugView> view = owned(effect.controller->createView(ViewType::kEditor));
    if (!check(view != nullptr, name + ": the effect gives a view"))
        return;
    view->setFrame(&host);
    {
        Attachment attachment(view, host);
        const HWND window = host.viewWindow();
        if (check(attachment.ok && window != nullptr, name + ": the editor opens")) {
            const auto procedure = reinterpret_cast<const void*>(GetClassLongPtrA(window, GCLP_WNDPROC));
            const HMODULE own = moduleAt(effect.moduleExport("GetPluginFactory"));
            check(own != nullptr && moduleAt(procedure) == own, name + ": its window runs on the module's own code");
            pumpMessages(100);
            leaveEditor(window);
            comparePicture(effect, window, outDir, picture);
        }
    }
    view->setFrame(nullptr);
}

int usage() {
    std::fprintf(stderr, "usage: tallowmere-vst3-view-host-win BUNDLE OUTDIR [--cycles N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string bundle, outDir;
    int cycles = 24;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cycles" && i + 1 < argc)
            cycles = std::atoi(argv[++i]);
        else if (bundle.empty())
            bundle = arg;
        else if (outDir.empty())
            outDir = arg;
        else
            return usage();
    }
    if (bundle.empty() || outDir.empty() || cycles < 1)
        return usage();
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);

    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, 0);

    std::string error;
    std::unique_ptr<EffectSession> effect = EffectSession::open(bundle, kHostName, error);
    if (!check(effect != nullptr, "the module's effect is made", error))
        return 1;
    IEditController* controller = effect->controller.get();
    IPtr<IPlugView> view = owned(controller->createView(ViewType::kEditor));
    if (!check(view != nullptr, "createView(\"editor\") gives a view"))
        return 1;
    check(view->isPlatformTypeSupported(kPlatformTypeHWND) == kResultTrue, "the view takes an HWND");
    check(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) == kResultFalse,
          "the view refuses an X11 window here");
    ViewRect initial;
    const bool sized = view->getSize(&initial) == kResultOk;
    check(sized && initial.getWidth() == kWidth &&
              (initial.getHeight() == PlugEd::kFullHeight || initial.getHeight() == PlugEd::kCompactHeight),
          "the view's size before it opens", sizeText(initial.getWidth(), initial.getHeight()));
    const long firstHeight = initial.getHeight();
    const long otherHeight = firstHeight == PlugEd::kFullHeight ? PlugEd::kCompactHeight : PlugEd::kFullHeight;

    HostWindow host;
    const POINT place = windowPlace();
    if (!check(host.create(place.x, place.y, initial.getWidth(), initial.getHeight()), "the host's window is made"))
        return 1;
    view->setFrame(&host);
    const double thresholdBefore = controller->getParamNormalized(kDynThresh);
    double thresholdAfter = -1.0;
    {
        Attachment attachment(view, host);
        if (!check(attachment.ok, "attached(HWND) opens the editor"))
            return 1;
        const HWND editorWindow = host.viewWindow();
        check(editorWindow != nullptr && GetParent(editorWindow) == host.handle(),
              "the editor's window is a child of the host's");
        check(viewWindowHasSize(host, kWidth, firstHeight), "the editor's window has the view's size");
        check(view->attached(host.handle(), kPlatformTypeHWND) == kResultFalse, "a second attach is refused");
        pumpMessages(100);
        comparePicture(*effect, editorWindow, outDir, "editor-hwnd-first");

        // The parameter finder: the knob's parameter under the knob, nothing over bare background.
        FUnknownPtr<IParameterFinder> finder(view);
        if (check(finder != nullptr, "the view offers a parameter finder")) {
            ParamID found = 12345;
            const tresult overKnob = finder->findParameter(kKnobLeft + 22, kKnobTop + 22, found);
            check(overKnob == kResultOk && found == kDynThresh, "findParameter over the threshold knob",
                  std::to_string(found));
            const tresult overBackground = finder->findParameter(kBareSpot.x, kBareSpot.y, found);
            check(overBackground == kResultFalse, "findParameter over bare background finds nothing");
        }

        // Drag the knob: the controller learns the value the pointer's angle gives.
        const POINT last = dragKnob(editorWindow);
        const double expected = knobValueAt(last.x, last.y);
        pumpUntil([&] { return effect->edits->wholeGesturesOf(kDynThresh); }, 3000);
        thresholdAfter = controller->getParamNormalized(kDynThresh);
        check(std::fabs(thresholdAfter - expected) < 1e-4 && std::fabs(thresholdBefore - expected) > 0.01,
              "dragging the threshold knob sets the parameter",
              std::to_string(thresholdBefore) + " -> " + std::to_string(thresholdAfter) +
                  ", the pointer's angle gives " + std::to_string(expected));
        check(effect->edits->wholeGesturesOf(kDynThresh), "the drag reaches the host as begin, edits and end");
        check(std::fabs(effect->edits->lastValueOf(kDynThresh) - thresholdAfter) < 1e-6,
              "the host's last edit is the controller's value");

        // The host's wheel turns reach the control under the pointer, and nothing once it left.
        postMouse(editorWindow, WM_MOUSEMOVE, 0, kKnobLeft + 22, kKnobTop + 22);
        pumpMessages(20);
        const tresult overKnob = view->onWheel(1.0f);
        pumpMessages(20);
        const double turned = controller->getParamNormalized(kDynThresh);
        check(overKnob == kResultTrue && turned > thresholdAfter, "a wheel turn over the knob raises its value",
              std::to_string(thresholdAfter) + " -> " + std::to_string(turned));
        thresholdAfter = turned;
        leaveEditor(editorWindow);
        const tresult outside = view->onWheel(1.0f);
        pumpMessages(20);
        check(outside == kResultFalse && controller->getParamNormalized(kDynThresh) == turned,
              "a wheel turn with the pointer outside the editor is not used");

        // A typed value: a double click on the value text opens the entry, the keys reach it.
        doubleClickAt(editorWindow, kThresholdText);
        retype(editorWindow, "-12");
        pressKey(editorWindow, VK_RETURN);
        pumpUntil([&] { return effect->edits->wholeGesturesOf(kDynThresh); }, 3000);
        const double typed = shownNumber(controller, kDynThresh);
        check(std::fabs(typed + 12.0) < 0.005 && effect->edits->wholeGesturesOf(kDynThresh),
              "a value typed into the threshold text reaches the controller", std::to_string(typed));
        // The entry offers the value's text all selected: what is typed replaces it.
        const std::size_t editsBefore = effect->edits->edits().size();
        doubleClickAt(editorWindow, kThresholdText);
        type(editorWindow, "-30");
        pressKey(editorWindow, VK_RETURN);
        const double typedOver = 50.0 / 104.0; // -30 dB on the -80..24 dB scale
        pumpUntil([&] { return std::fabs(controller->getParamNormalized(kDynThresh) - typedOver) < 1e-6; }, 3000);
        pumpMessages(30);
        check(shownText(controller, kDynThresh) == "-30.00 dB", "a value typed over the offered text replaces it",
              shownText(controller, kDynThresh));
        check(endsWithOneGestureOf(effect->edits->edits(), editsBefore, kDynThresh, typedOver),
              "the typed value reaches the host as one gesture: begin, the value, end");
        thresholdAfter = controller->getParamNormalized(kDynThresh);
        leaveEditor(editorWindow);
        comparePicture(*effect, editorWindow, outDir, "editor-hwnd-edited");

        // The full/compact switch: the host's window follows the editor there and back.
        switchViewSize(host, view, otherHeight);
        leaveEditor(editorWindow);
        comparePicture(*effect, editorWindow, outDir,
                       otherHeight == PlugEd::kCompactHeight ? "editor-hwnd-compact" : "editor-hwnd-full");
        switchViewSize(host, view, firstHeight);
        leaveEditor(editorWindow);
    }
    check(host.viewWindow() == nullptr, "removed() takes the editor's window away");

    // Closing the view in the middle of a drag or a text entry ends the host's gesture.
    for (const bool entry : {false, true}) {
        const std::string what = entry ? "a text entry" : "a drag";
        const int begunBefore = effect->edits->gesturesBegunOf(kDynThresh);
        {
            Attachment attachment(view, host);
            if (!check(attachment.ok, "the editor opens again for " + what))
                continue;
            const HWND window = host.viewWindow();
            pumpMessages(30);
            if (entry) {
                doubleClickAt(window, kThresholdText);
                retype(window, "-3");
            } else {
                postMouse(window, WM_LBUTTONDOWN, MK_LBUTTON, kKnobLeft + 22, kKnobTop + 4);
                postMouse(window, WM_MOUSEMOVE, MK_LBUTTON, kKnobLeft + 30, kKnobTop + 6);
                pumpMessages(30);
            }
        }
        const bool ended = pumpUntil([&] { return effect->edits->wholeGesturesOf(kDynThresh); }, 3000);
        const int begun = effect->edits->gesturesBegunOf(kDynThresh) - begunBefore;
        check(ended && begun >= 1, "closing the view during " + what + " ends its gesture",
              std::to_string(begun) + " begun");
        check(GetCapture() == nullptr, "no window keeps the mouse after closing during " + what);
    }
    thresholdAfter = controller->getParamNormalized(kDynThresh);

    // Close and reopen: the same editor, with its state, every time.
    int reopened = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        Attachment attachment(view, host);
        if (!attachment.ok || !viewWindowHasSize(host, kWidth, firstHeight))
            break;
        pumpMessages(cycle + 1 == cycles ? 100 : 20);
        if (cycle + 1 == cycles) {
            leaveEditor(host.viewWindow());
            comparePicture(*effect, host.viewWindow(), outDir, "editor-hwnd-reopened");
        }
        ++reopened;
    }
    check(reopened == cycles, "closed and reopened " + std::to_string(cycles) + " times",
          std::to_string(reopened) + " opened");
    check(host.viewWindow() == nullptr, "no editor window is left after the last close");
    check(controller->getParamNormalized(kDynThresh) == thresholdAfter, "the edit outlives the reopening");

    // Some hosts destroy their window before they remove the view: the view is removed all the
    // same and opens again in another window.
    {
        HostWindow doomed;
        if (check(doomed.create(place.x, place.y, kWidth, firstHeight), "a second host window is made")) {
            view->setFrame(&doomed);
            const bool opened = view->attached(doomed.handle(), kPlatformTypeHWND) == kResultOk;
            pumpMessages(50);
            doomed.destroy();
            pumpMessages(50);
            const bool removed = opened && view->removed() == kResultOk;
            check(removed, "the view is removed after the host destroyed its window");
        }
    }
    view->setFrame(&host);
    {
        Attachment attachment(view, host);
        if (check(attachment.ok, "and opens again in another window")) {
            pumpMessages(50);
            leaveEditor(host.viewWindow());
            comparePicture(*effect, host.viewWindow(), outDir, "editor-hwnd-after-destroyed-parent");
        }
    }
    view->setFrame(nullptr);
    view = nullptr;
    effect.reset(); // and with it the module

    // Hosts unload modules and load them again, and may hold two copies of one (two versions of a
    // plug-in): each copy's editor runs on its own code, whichever copies come and go.
    effect = EffectSession::open(bundle, kHostName, error);
    if (check(effect != nullptr, "the module loads again", error))
        showEditor(*effect, host, "the reloaded module", outDir, "editor-hwnd-reloaded");
    const std::string copy = copyBundle(bundle, outDir + "/TallowmereCopy.vst3", error);
    std::unique_ptr<EffectSession> second = copy.empty() ? nullptr : EffectSession::open(copy, kHostName, error);
    if (check(second != nullptr, "a second copy of the module loads beside the first", error)) {
        showEditor(*second, host, "the second copy", outDir, "editor-hwnd-second-copy");
        effect.reset();
        showEditor(*second, host, "the second copy after the first is unloaded", outDir,
                   "editor-hwnd-second-copy-alone");
    }
    second.reset();
    effect.reset();

    std::printf("%s: %d check%s failed; pictures in %s\n", failures ? "FAILED" : "passed", failures,
                failures == 1 ? "" : "s", outDir.c_str());
    return failures ? 1 : 0;
}
