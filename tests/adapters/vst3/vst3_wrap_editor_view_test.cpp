// The editor view over a stand-in effect with a stand-in editor: what a host sees before and
// without a window. Opening into real windows is tested with the module under Xvfb
// (tools/vst3_view_host) and under wine.
#include "adapters/vst3/vst3_wrap.h"
#include "platform/vst2/aeff_gui_editor.h"
#include "platform/vst3/host_application.h"
#include "tests/adapters/vst3/support/fake_effect.h"
#include "tests/adapters/vst3/support/recording_handler.h"
#include "tests/adapters/vst3/support/run_loop_host.h"
#include "tools/vst3_host/host_ptr.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstplugview.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#if SMTG_OS_LINUX && defined(TALLOWMERE_HAVE_X11)
#include "tests/support/xvfb_server.h"

#include <X11/Xlib.h>
#endif

using namespace Steinberg;
using namespace Steinberg::Vst;
using tallowmere::vst3::HostApplication;
using tallowmere::vst3host::HostPtr;

namespace {

// Counts what the view asks of it; deleted by its effect.
class CountingEditor : public AEffGUIEditor {
public:
    explicit CountingEditor(AudioEffect* effect, bool* deleted) : AEffGUIEditor(effect), deleted(deleted) {
        rect.right = 320;
        rect.bottom = 200;
    }
    ~CountingEditor() override { *deleted = true; }
    // Opens without a window of its own.
    bool open(void* parent) override {
        ++opens;
        AEffGUIEditor::open(parent);
        return true;
    }
    int opens = 0;

private:
    bool* deleted;
};

// A host frame that resizes nothing; it offers the run loop of `loop` when given one.
class BareFrame : public IPlugFrame {
public:
    explicit BareFrame(FUnknown* loop = nullptr) : loop(loop) {}
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (loop && tallowmere::vst3::queryInterfaces<IPlugFrame>(this, iid, obj) != kResultOk)
            return loop->queryInterface(iid, obj);
        return tallowmere::vst3::queryInterfaces<IPlugFrame>(this, iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultTrue; }

private:
    FUnknown* loop;
};

#if defined(_WIN32)
const FIDString kNative = kPlatformTypeHWND;
const FIDString kForeign = kPlatformTypeX11EmbedWindowID;
#else
const FIDString kNative = kPlatformTypeX11EmbedWindowID;
const FIDString kForeign = kPlatformTypeHWND;
#endif

struct Instance {
    explicit Instance(const char* hostName = "Test host") : host(owned(new HostApplication(hostName))) {
        FakeEffect::nextOptions = {};
        wrap = owned(new VST3Wrap(&createFakeEffect));
        effect = FakeEffect::latest;
        wrap->initialize(host);
    }
    IPtr<HostApplication> host;
    IPtr<VST3Wrap> wrap;
    FakeEffect* effect = nullptr;
};

} // namespace

TEST(VST3WrapEditorView, AViewOfTheEffectsEditorWithItsSizeAndParameterFinder) {
    Instance instance;
    bool deleted = false;
    new CountingEditor(instance.effect, &deleted);
    IPtr<IPlugView> view = owned(instance.wrap->createView("editor"));
    ASSERT_TRUE(view);
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 320);
    EXPECT_EQ(size.getHeight(), 200);
#if defined(_WIN32) || defined(TALLOWMERE_HAVE_X11)
    EXPECT_EQ(view->isPlatformTypeSupported(kNative), kResultTrue);
#endif
    EXPECT_EQ(view->isPlatformTypeSupported(kForeign), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeNSView), kResultFalse);

    IParameterFinder* finder = nullptr;
    ASSERT_EQ(view->queryInterface(IParameterFinder::iid, reinterpret_cast<void**>(&finder)), kResultOk);
    ParamID tag = 12345;
    // Nothing is shown yet: no parameter under any point, and no wheel taken.
    EXPECT_EQ(finder->findParameter(10, 10, tag), kResultFalse);
    EXPECT_EQ(tag, 12345u);
    EXPECT_EQ(view->onWheel(1.0f), kResultFalse);
    finder->release();
    instance.wrap->terminate();
}

TEST(VST3WrapEditorView, KeepsItsEffectAndEditorAliveUntilItIsReleased) {
    bool deleted = false;
    IPtr<IPlugView> view;
    {
        Instance instance;
        new CountingEditor(instance.effect, &deleted);
        view = owned(instance.wrap->createView("editor"));
        instance.wrap->terminate();
    }
    // The host dropped every reference but the view's.
    EXPECT_FALSE(deleted);
    ViewRect size;
    EXPECT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(view->removed(), kResultFalse);
    view = nullptr;
    EXPECT_TRUE(deleted);
}

#if SMTG_OS_LINUX
TEST(VST3WrapEditorView, AHostWithoutARunLoopGetsNoEditor) {
    Instance instance;
    bool deleted = false;
    auto* editor = new CountingEditor(instance.effect, &deleted);
    IPtr<IPlugView> view = owned(instance.wrap->createView("editor"));
    void* window = reinterpret_cast<void*>(static_cast<uintptr_t>(0x400001));
    // Neither without a plug frame nor with one that offers no run loop.
    EXPECT_EQ(view->attached(window, kNative), kResultFalse);
    BareFrame frame;
    view->setFrame(&frame);
    EXPECT_EQ(view->attached(window, kNative), kResultFalse);
    EXPECT_EQ(editor->opens, 0);
    EXPECT_FALSE(editor->isOpen());
    view->setFrame(nullptr);
    instance.wrap->terminate();
}

TEST(VST3WrapEditorView, WithoutAnXServerTheViewRefusesAndLeavesTheRunLoopAsItWas) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    setenv("DISPLAY", "unix:59999", 1); // no server answers there
    {
        Instance instance;
        bool deleted = false;
        auto* editor = new CountingEditor(instance.effect, &deleted);
        IPtr<IPlugView> view = owned(instance.wrap->createView("editor"));
        IPtr<RunLoopHost> loop = owned(new RunLoopHost);
        BareFrame frame(loop->runLoop());
        view->setFrame(&frame);
        EXPECT_EQ(view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(0x400001)), kNative), kResultFalse);
        EXPECT_EQ(editor->opens, 0);
        EXPECT_EQ(loop->timerCount(), 0u);
        view->setFrame(nullptr);
        instance.wrap->terminate();
    }
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
#endif

#if SMTG_OS_LINUX && defined(TALLOWMERE_HAVE_X11)
// A host that offers its run loop only to views (neither its context nor its component handler
// answers for one) and holds its lock around its calls, as Ardour does: while a view is open what
// the effect queued goes out on the plug frame's run loop, on the UI thread, never inside the
// host's call; once the view is gone, from the module's own thread, with no further host call.
TEST(VST3WrapEditorView, WhileOpenThePlugFramesRunLoopCarriesWhatWaitsForTheHost) {
    testsupport::XvfbServer server;
    if (server.name.empty())
        GTEST_SKIP() << "no Xvfb to open the view in";
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    setenv("DISPLAY", server.name.c_str(), 1);
    Display* x = XOpenDisplay(server.name.c_str());
    ASSERT_NE(x, nullptr);
    const Window parent = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 320, 200, 0, 0, 0);
    XMapWindow(x, parent);
    XSync(x, False);
    {
        Instance instance("Ardour");
        IPtr<RecordingHandler> handler = owned(new RecordingHandler);
        HostPtr<VST3Wrap> wrap = instance.wrap;
        wrap.lockedAroundCalls();
        ASSERT_EQ(wrap->setComponentHandler(handler), kResultOk);
        bool deleted = false;
        new CountingEditor(instance.effect, &deleted);
        HostPtr<IPlugView> view = owned(wrap->createView("editor"));
        IPtr<RunLoopHost> loop = owned(new RunLoopHost);
        BareFrame frame(loop->runLoop());
        view->setFrame(&frame);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), kNative), kResultOk);
        const std::size_t viewTimers = 2; // the editor's idle and the X connection's pump
        EXPECT_EQ(loop->timerCount(), viewTimers + 1);
        loop->fire();

        ASSERT_EQ(wrap->setParamNormalized(VST3Wrap::kProgramParamId, 3.0 / 15), kResultOk);
        EXPECT_TRUE(handler->calls().empty());
        loop->fire();
        EXPECT_EQ(handler->restarts(kParamValuesChanged), 1u);
        EXPECT_EQ(handler->callsOffThread(std::this_thread::get_id()), 0u);

        EXPECT_EQ(view->removed(), kResultOk);
        EXPECT_EQ(loop->timerCount(), 0u);
        ASSERT_EQ(wrap->setParamNormalized(VST3Wrap::kProgramParamId, 4.0 / 15), kResultOk);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (handler->restarts(kParamValuesChanged) < 2 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto restarts = handler->restartCalls();
        ASSERT_EQ(restarts.size(), 2u);
        EXPECT_NE(restarts[1].thread, std::this_thread::get_id());
        EXPECT_DOUBLE_EQ(wrap->getParamNormalized(VST3Wrap::kProgramParamId), 4.0 / 15);
        EXPECT_EQ(handler->callsInsideHostCalls(), 0u);
        view->setFrame(nullptr);
        view = nullptr;
        wrap->setComponentHandler(nullptr);
        wrap->terminate();
    }
    XDestroyWindow(x, parent);
    XCloseDisplay(x);
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
#endif
