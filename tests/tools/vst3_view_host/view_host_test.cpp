// The module's editor view in X11 windows as a Linux host shows it: attached into a top-level
// window under a private Xvfb, its timer and X events run through the host's run loop, driven by
// mouse events the server delivers. Skipped, with a message, where no X server can start.
// GoogleTest before Xlib, whose macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "tests/support/xvfb_server.h"
#include "tools/headless_reference/headless_reference.h"
#include "tools/vst3_host/effect_session.h"
#include "tools/vst3_host/host_run_loop.h"
#include "tools/vst3_view_host/view_host_window.h"

#include "core/param_enum.h"
#include "core/plug.h"
#include "editor/plug_ed.h"
#include "editor_framework/cg_frame.h"
#include "platform/vstgui/cbitmap.h"
#include "platform/vstgui/headless/headless_window_system.h"
#include "platform/vstgui/x11/desktop_file_dialog.h"

#include "pluginterfaces/vst/ivstplugview.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace tallowmere::vst3host;

namespace {

// Places in the editor's layout (ui.xml): the threshold knob's centre, the mode button's, and a
// spot on the bare background between the panels.
constexpr int kKnobX = 174, kKnobY = 310;
constexpr int kValueTextX = 174, kValueTextY = 343;
constexpr int kModeX = 733, kModeY = 235;
constexpr int kBareX = 4, kBareY = 262;
constexpr int kWidth = 789;
constexpr int kTimeoutMs = 10000;

// The threshold's normalised default: 0 dB on its linear -80..24 dB scale.
constexpr double kThresholdDefault = 80.0 / 104.0;

class ViewHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (server.name.empty())
            GTEST_SKIP() << "no X server could be started (Xvfb missing or failing): the view's X11 windows "
                            "not exercised";
        // The module's editor connects to the display the host runs on.
        setenv("DISPLAY", server.name.c_str(), 1);
        display = XOpenDisplay(server.name.c_str());
        ASSERT_NE(display, nullptr);
        // The real pointer waits in a corner, away from the windows the test sends events to.
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 1020, 760);
        XSync(display, False);
        std::string error;
        session = EffectSession::open(TALLOWMERE_VST3_BUNDLE, "Tallowmere view host", error);
        ASSERT_TRUE(session) << error;
        loop = owned(new HostRunLoop);
        window = owned(new ViewHostWindow(display, loop));
    }
    void TearDown() override {
        if (window)
            window->detach();
        window = nullptr;
        session.reset();
        if (display)
            XCloseDisplay(display);
    }

    int height() {
        int w = 0, h = 0;
        window->size(w, h);
        return h;
    }
    // The picture once the editor has drawn everything: two captures in a row that agree.
    Picture settled() {
        Picture now, before;
        for (int i = 0; i < 100; ++i) {
            loop->runFor(50);
            if (window->capture(now) && now == before)
                return now;
            before = now;
        }
        ADD_FAILURE() << "the editor's picture did not settle";
        return now;
    }
    // Clicks the mode button and waits until the host's window has the other height.
    void switchMode() {
        const int before = height();
        window->press(kModeX, kModeY);
        window->release(kModeX, kModeY);
        ASSERT_TRUE(loop->runUntil([&] { return height() != before; }, kTimeoutMs));
    }
    bool editEnded(ParamID id) { return count(EditRecorder::Edit::kEnd, id) > 0; }
    int count(EditRecorder::Edit::Kind kind, ParamID id) {
        int n = 0;
        for (const EditRecorder::Edit& e : session->edits->edits())
            n += e.kind == kind && e.id == id;
        return n;
    }

    testsupport::XvfbServer server;
    Display* display = nullptr;
    std::unique_ptr<EffectSession> session;
    IPtr<HostRunLoop> loop;
    IPtr<ViewHostWindow> window;
};

// Runs a program through PATH to its end; its exit status, -1 when it could not run.
int run(const std::vector<std::string>& arguments) {
    std::string output;
    int status = -1;
    return x11dialog::runProgram(arguments, output, status) ? status : -1;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        if (end > start && access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// What the product editor shows headless for a state document: the same drawing code without X.
Picture headlessPicture(const std::vector<char>& state) {
    std::string error;
    const std::unique_ptr<CBitmap> shown = tallowmere::viewhost::drawHeadless(state, error);
    Plug::setEditorFactory(nullptr);
    Picture picture;
    if (!shown)
        return picture;
    picture.width = shown->getWidth();
    picture.height = shown->getHeight();
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = shown->getBits() + y * shown->getBitsStride() + x * 4; // blue, green, red
            picture.rgb.insert(picture.rgb.end(), {p[2], p[1], p[0]});
        }
    return picture;
}

} // namespace

TEST_F(ViewHostTest, KnobDragWheelAndViewModeReachTheHostAndThePictureIsTheHeadlessOne) {
    IPtr<IPlugView> view = session->createView();
    ASSERT_TRUE(view);
    ASSERT_EQ(window->attach(view), kResultOk);
    settled();
    int width = 0, opened = 0;
    ASSERT_TRUE(window->size(width, opened));
    EXPECT_EQ(width, kWidth);

    // The parameter under a point: the knob's index; nothing on the bare background.
    FUnknownPtr<IParameterFinder> finder(view);
    ASSERT_TRUE(finder);
    ParamID found = 9999;
    EXPECT_EQ(finder->findParameter(kKnobX, kKnobY, found), kResultOk);
    EXPECT_EQ(found, static_cast<ParamID>(kDynThresh));
    EXPECT_EQ(finder->findParameter(kBareX, kBareY, found), kResultFalse);

    // A drag down the knob lowers the threshold; the host hears one gesture and ends up with the
    // value the controller holds.
    ASSERT_NEAR(session->controller->getParamNormalized(kDynThresh), kThresholdDefault, 1e-6);
    window->press(kKnobX, kKnobY);
    window->drag(kKnobX, kKnobY + 20);
    window->drag(kKnobX, kKnobY + 40);
    window->release(kKnobX, kKnobY + 40);
    ASSERT_TRUE(loop->runUntil([&] { return editEnded(kDynThresh); }, kTimeoutMs));
    const auto& edits = session->edits->edits();
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front().kind, EditRecorder::Edit::kBegin);
    EXPECT_EQ(edits.front().id, static_cast<ParamID>(kDynThresh));
    const EditRecorder::Edit& last = edits[edits.size() - 2];
    ASSERT_EQ(last.kind, EditRecorder::Edit::kPerform);
    const double dragged = session->controller->getParamNormalized(kDynThresh);
    EXPECT_LT(dragged, kThresholdDefault);
    EXPECT_NEAR(dragged, last.value, 1e-6);

    // The host's wheel goes to the control under the pointer; over the bare background nothing
    // takes it.
    window->hover(kKnobX, kKnobY);
    loop->runFor(100);
    EXPECT_EQ(view->onWheel(1.0f), kResultTrue);
    const double wheeled = session->controller->getParamNormalized(kDynThresh);
    EXPECT_GT(wheeled, dragged);
    // A wheel turn the server delivers to the window goes the same way.
    window->wheel(kKnobX, kKnobY, 1);
    EXPECT_TRUE(
        loop->runUntil([&] { return session->controller->getParamNormalized(kDynThresh) > wheeled; }, kTimeoutMs));
    window->hover(kBareX, kBareY);
    loop->runFor(100);
    EXPECT_EQ(view->onWheel(1.0f), kResultFalse);

    // The mode button: the host's window takes the other height and comes back.
    const int resizesBefore = window->resizeRequests();
    switchMode();
    const int other = height();
    EXPECT_EQ(opened == PlugEd::kCompactHeight ? PlugEd::kFullHeight : PlugEd::kCompactHeight, other);
    ViewRect size;
    view->getSize(&size);
    EXPECT_EQ(size.getWidth(), kWidth);
    EXPECT_EQ(size.getHeight(), other);
    switchMode();
    EXPECT_EQ(height(), opened);
    EXPECT_EQ(window->resizeRequests(), resizesBefore + 2);
    if (opened != PlugEd::kFullHeight)
        switchMode();
    ASSERT_EQ(height(), PlugEd::kFullHeight);

    // The window shows exactly what the headless system draws for the same state.
    window->leave();
    const Picture shown = settled();
    const Picture reference = headlessPicture(session->state());
    ASSERT_EQ(shown.width, reference.width);
    ASSERT_EQ(shown.height, reference.height);
    int differing = 0;
    for (std::size_t i = 0; i < shown.rgb.size(); i += 3)
        differing += shown.rgb[i] != reference.rgb[i] || shown.rgb[i + 1] != reference.rgb[i + 1] ||
                     shown.rgb[i + 2] != reference.rgb[i + 2];
    EXPECT_EQ(differing, 0) << "pixels differ";
    if (const char* folder = std::getenv("TALLOWMERE_VIEW_PICTURES")) {
        shown.savePng(std::string(folder) + "/view-x11.png");
        reference.savePng(std::string(folder) + "/view-headless.png");
    }

    // Removed, the view leaves nothing registered with the host's run loop.
    EXPECT_EQ(window->detach(), kResultOk);
    EXPECT_EQ(loop->timerCount(), 0u);
    EXPECT_EQ(loop->eventHandlerCount(), 0u);
}

TEST_F(ViewHostTest, OpensAHundredTimesWithTheSameEditorAndClosingMidDragEndsTheGesture) {
    IPtr<IPlugView> view = session->createView();
    IPtr<IPlugView> early = session->createView(); // still has the size of the first view mode
    ASSERT_TRUE(view && early);
    ASSERT_EQ(window->attach(view), kResultOk);
    settled();
    const int opened = height();
    switchMode();
    const int switched = height();
    ASSERT_NE(switched, opened);

    // Closed in the middle of a drag: the host hears the gesture end.
    window->press(kKnobX, kKnobY);
    window->drag(kKnobX, kKnobY + 30);
    ASSERT_TRUE(loop->runUntil([&] { return !session->edits->edits().empty(); }, kTimeoutMs));
    EXPECT_FALSE(editEnded(kDynThresh));
    ASSERT_EQ(window->detach(), kResultOk);
    EXPECT_TRUE(editEnded(kDynThresh));
    const double value = session->controller->getParamNormalized(kDynThresh);

    // Again and again, now and then through a new view: the editor keeps its view mode and the
    // value, and the host gets its size from the start.
    for (int round = 0; round < 100; ++round) {
        if (round % 10 == 9) {
            view = session->createView();
            ASSERT_TRUE(view);
        }
        ViewRect size;
        view->getSize(&size);
        ASSERT_EQ(size.getHeight(), switched) << "round " << round;
        ASSERT_EQ(window->attach(view), kResultOk) << "round " << round;
        loop->iterate(0);
        ASSERT_EQ(height(), switched);
        ASSERT_EQ(window->detach(), kResultOk);
    }
    EXPECT_EQ(session->controller->getParamNormalized(kDynThresh), value);
    EXPECT_EQ(loop->timerCount(), 0u);
    EXPECT_EQ(loop->eventHandlerCount(), 0u);

    // A view made before the switch tells its old size, and asks for the editor's as it attaches.
    ViewRect stale;
    early->getSize(&stale);
    EXPECT_EQ(stale.getHeight(), opened);
    const int resizes = window->resizeRequests();
    ASSERT_EQ(window->attach(early), kResultOk);
    EXPECT_EQ(window->resizeRequests(), resizes + 1);
    EXPECT_EQ(height(), switched);
    ASSERT_EQ(window->detach(), kResultOk);
    early = nullptr;

    // The host terminated the effect and dropped every other reference: the view still works.
    session->controller->setComponentHandler(nullptr);
    session->component->terminate();
    session->controller = nullptr;
    session->component = nullptr;
    ASSERT_EQ(window->attach(view), kResultOk);
    settled();
    switchMode();
    FUnknownPtr<IParameterFinder> finder(view);
    ParamID found = 0;
    EXPECT_EQ(finder->findParameter(kKnobX, kKnobY, found), kResultOk);
    window->hover(kKnobX, kKnobY);
    loop->runFor(50);
    EXPECT_EQ(view->onWheel(-1.0f), kResultTrue);
    EXPECT_EQ(window->detach(), kResultOk);
    view = nullptr;
}

TEST_F(ViewHostTest, TypedTextReachesTheEntryAndClosingMidEntryEndsItsGesture) {
    IPtr<IPlugView> view = session->createView();
    ASSERT_TRUE(view);
    ASSERT_EQ(window->attach(view), kResultOk);
    settled();

    // A double click opens the threshold's text entry; what is typed there sets it.
    window->doubleClick(kValueTextX, kValueTextY);
    loop->runFor(100);
    for (int i = 0; i < 16; ++i)
        window->key(XK_BackSpace);
    for (KeySym k : {XK_minus, XK_2, XK_0, XK_Return})
        window->key(k);
    const double typed = 60.0 / 104.0; // -20 dB on the -80..24 dB scale
    ASSERT_TRUE(loop->runUntil(
        [&] { return std::abs(session->controller->getParamNormalized(kDynThresh) - typed) < 1e-6; }, kTimeoutMs));
    loop->runFor(50);
    EXPECT_EQ(count(EditRecorder::Edit::kBegin, kDynThresh), count(EditRecorder::Edit::kEnd, kDynThresh));

    // Opened again and the view closed while it is open: the host hears its gesture end.
    const int endsBefore = count(EditRecorder::Edit::kEnd, kDynThresh);
    window->doubleClick(kValueTextX, kValueTextY);
    ASSERT_TRUE(loop->runUntil(
        [&] { return count(EditRecorder::Edit::kBegin, kDynThresh) > count(EditRecorder::Edit::kEnd, kDynThresh); },
        kTimeoutMs));
    ASSERT_EQ(window->detach(), kResultOk);
    EXPECT_GT(count(EditRecorder::Edit::kEnd, kDynThresh), endsBefore);
    EXPECT_EQ(count(EditRecorder::Edit::kBegin, kDynThresh), count(EditRecorder::Edit::kEnd, kDynThresh));
    EXPECT_NEAR(session->controller->getParamNormalized(kDynThresh), typed, 1e-6);
}

TEST_F(ViewHostTest, AValueTypedThroughTheServersKeyboardReplacesTheOfferedTextAsOneGesture) {
    if (!onPath("xdotool"))
        GTEST_SKIP() << "xdotool not installed: typing through the server's keyboard is not exercised";
    IPtr<IPlugView> view = session->createView();
    ASSERT_TRUE(view);
    ASSERT_EQ(window->attach(view), kResultOk);
    settled();
    session->edits->clear();

    // The user's double click and keys, as the server delivers real input (XTEST): the pointer
    // moves onto the threshold's value text, clicks twice, and the keyboard types over the text
    // the entry offers ("0.00 dB", all of it selected).
    const std::string viewWindow = std::to_string(window->viewWindow());
    ASSERT_EQ(run({"xdotool", "mousemove", "--sync", "--window", viewWindow, std::to_string(kValueTextX),
                   std::to_string(kValueTextY)}),
              0);
    ASSERT_EQ(run({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"}), 0);
    ASSERT_TRUE(loop->runUntil([&] { return count(EditRecorder::Edit::kBegin, kDynThresh) > 0; }, kTimeoutMs));
    loop->runFor(100);
    ASSERT_EQ(run({"xdotool", "type", "--delay", "30", "--", "-30"}), 0);
    loop->runFor(100);
    ASSERT_EQ(run({"xdotool", "key", "Return"}), 0);
    const double typed = 50.0 / 104.0; // -30 dB on the -80..24 dB scale
    ASSERT_TRUE(loop->runUntil(
        [&] { return std::abs(session->controller->getParamNormalized(kDynThresh) - typed) < 1e-6; }, kTimeoutMs));
    loop->runFor(100);
    String128 shown = {};
    ASSERT_EQ(session->controller->getParamStringByValue(kDynThresh, typed, shown), kResultOk);
    std::string narrow;
    for (int i = 0; shown[i]; ++i)
        narrow.push_back(static_cast<char>(shown[i]));
    EXPECT_EQ(narrow, "-30.00 dB");

    // The first press of the double click is a drag of no distance: a gesture without a value.
    // The typed value comes as one gesture: begin, the value (the text field hands it over once
    // parsed and once more through its listener, the same value), end.
    std::vector<std::vector<EditRecorder::Edit>> gestures;
    for (const EditRecorder::Edit& e : session->edits->edits()) {
        ASSERT_EQ(e.id, static_cast<ParamID>(kDynThresh));
        if (e.kind == EditRecorder::Edit::kBegin)
            gestures.emplace_back();
        ASSERT_FALSE(gestures.empty());
        gestures.back().push_back(e);
    }
    ASSERT_FALSE(gestures.empty());
    const std::vector<EditRecorder::Edit>& last = gestures.back();
    ASSERT_GE(last.size(), 3u);
    EXPECT_EQ(last.front().kind, EditRecorder::Edit::kBegin);
    EXPECT_EQ(last.back().kind, EditRecorder::Edit::kEnd);
    for (std::size_t i = 1; i + 1 < last.size(); ++i) {
        EXPECT_EQ(last[i].kind, EditRecorder::Edit::kPerform);
        EXPECT_NEAR(last[i].value, typed, 1e-6);
    }
    for (std::size_t g = 0; g + 1 < gestures.size(); ++g) {
        ASSERT_EQ(gestures[g].size(), 2u) << "gesture " << g;
        EXPECT_EQ(gestures[g][1].kind, EditRecorder::Edit::kEnd);
    }
    EXPECT_EQ(window->detach(), kResultOk);
}

TEST_F(ViewHostTest, TwoInstancesShowTheirEditorsAtOnceAndOneStaysLiveWhenTheOtherCloses) {
    std::string error;
    std::unique_ptr<EffectSession> second = EffectSession::open(TALLOWMERE_VST3_BUNDLE, "Tallowmere view host", error);
    ASSERT_TRUE(second) << error;
    IPtr<ViewHostWindow> secondWindow = owned(new ViewHostWindow(display, loop));
    IPtr<IPlugView> view = session->createView();
    IPtr<IPlugView> secondView = second->createView();
    ASSERT_TRUE(view && secondView);
    ASSERT_EQ(window->attach(view), kResultOk);
    ASSERT_EQ(secondWindow->attach(secondView), kResultOk);
    settled();

    // The first closes; the second still gets its events and follows its size.
    ASSERT_EQ(window->detach(), kResultOk);
    int width = 0, before = 0, after = 0;
    ASSERT_TRUE(secondWindow->size(width, before));
    secondWindow->press(kModeX, kModeY);
    secondWindow->release(kModeX, kModeY);
    EXPECT_TRUE(loop->runUntil([&] { return secondWindow->size(width, after) && after != before; }, kTimeoutMs));
    ASSERT_EQ(secondWindow->detach(), kResultOk);
    EXPECT_EQ(loop->timerCount(), 0u);
    EXPECT_EQ(loop->eventHandlerCount(), 0u);
    secondView = nullptr;
    secondWindow = nullptr;
}
