// The effect's editor in the RTAS host's window, in process: the counted window class, the child
// window opened and closed through the view port, the editor's size changes reaching the host
// (never from inside the host's own call), and hit-testing of the editor's controls.
#include "adapters/rtas/template_custom_ui.h"
#include "core/param_enum.h"
#include "editor/plug_ed.h"
#include "platform/rtas/rtas_window.h"
#include "tests/adapters/rtas/support/rtas_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

using tallowmere::rtashost::HostProcess;

namespace {

// A top-level window of the host's: a real one on Windows, any handle elsewhere.
class HostWindow {
public:
    HostWindow() {
#ifdef _WIN32
        window = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
#else
        window = &storage;
#endif
    }
    ~HostWindow() {
#ifdef _WIN32
        if (window)
            DestroyWindow(static_cast<HWND>(window));
#endif
    }
    void* handle() const { return window; }

private:
    void* window = nullptr;
    [[maybe_unused]] int storage = 0;
};

class RtasView : public testing::Test {
protected:
    static void SetUpTestSuite() { installProductEditor(); }

    // Opens the view of `h` in the host window through a port; the custom UI it made.
    static CTemplateCustomUI& openView(HostProcess& h, HostWindow& window) {
        h.port.nativeWindow = window.handle();
        h.viewRect();
        EXPECT_NE(h.plugInView(), nullptr);
        EXPECT_EQ(h.setViewPort(&h.port), kRTAS_NoErr);
        return customUIOf(h);
    }
    static CTemplateCustomUI& customUIOf(HostProcess& h) {
        return dynamic_cast<CTemplateCustomUI&>(*rtastest::adapterOf(h).getCustomUI());
    }
    static void* module() { return RTAS_ModuleHandle(); }
};

TEST_F(RtasView, TheWindowClassStaysWhileAnyCustomUIOfTheModuleExists) {
    HostWindow window;
    auto first = rtastest::makeProcess("RTST");
    auto second = rtastest::makeProcess("RTMN");
    EXPECT_FALSE(rtas_window::isClassRegistered(CTemplateCustomUI::kWindowClass, module()));
    openView(*first, window);
    EXPECT_TRUE(rtas_window::isClassRegistered(CTemplateCustomUI::kWindowClass, module()));
    // The second registration finds the class there and accepts it.
    openView(*second, window);
    EXPECT_EQ(CTemplateCustomUI::classUsers(), 2);
    first.reset();
    EXPECT_EQ(CTemplateCustomUI::classUsers(), 1);
    EXPECT_TRUE(rtas_window::isClassRegistered(CTemplateCustomUI::kWindowClass, module()));
    // The remaining one still opens windows of the class.
    ASSERT_EQ(second->setViewPort(nullptr), kRTAS_NoErr);
    ASSERT_EQ(second->setViewPort(&second->port), kRTAS_NoErr);
    EXPECT_TRUE(rtas_window::isWindow(customUIOf(*second).getWindow()));
    second.reset();
    EXPECT_EQ(CTemplateCustomUI::classUsers(), 0);
    EXPECT_FALSE(rtas_window::isClassRegistered(CTemplateCustomUI::kWindowClass, module()));
}

TEST_F(RtasView, OpeningAgainReplacesTheChildWindowAndANullPortClosesIt) {
    HostWindow window;
    auto h = rtastest::makeProcess("RTST");
    CTemplateCustomUI& ui = openView(*h, window);
    void* firstWindow = ui.getWindow();
    ASSERT_TRUE(rtas_window::isWindow(firstWindow));
    EXPECT_EQ(ui.getParentWindow(), window.handle());
    auto* root = static_cast<CNoResourceView*>(h->plugInView());
    EXPECT_EQ(root->GetSubView(0)->GetState(), 1);
    // The editor is open in the child window and runs its idle through the host's token idle.
    AEffEditor* editor = rtastest::coreOf(*h).getEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isOpen());
    h->idle();
    RTAS_Rect all{0, 0, 368, 789};
    root->Draw(all);

    ASSERT_EQ(h->setViewPort(&h->port), kRTAS_NoErr);
    EXPECT_FALSE(rtas_window::isWindow(firstWindow));
    EXPECT_TRUE(rtas_window::isWindow(ui.getWindow()));
    void* secondWindow = ui.getWindow();
    ASSERT_EQ(h->setViewPort(nullptr), kRTAS_NoErr);
    EXPECT_FALSE(rtas_window::isWindow(secondWindow));
    EXPECT_EQ(ui.getWindow(), nullptr);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(root->GetSubView(0)->GetState(), 0);
    // A port without a native window opens nothing.
    h->port.nativeWindow = nullptr;
    ASSERT_EQ(h->setViewPort(&h->port), kRTAS_NoErr);
    EXPECT_EQ(ui.getWindow(), nullptr);
    EXPECT_FALSE(ui.open(nullptr, 0));
}

TEST_F(RtasView, TheEditorsSizeChangesReachTheHostOnceEach) {
    HostWindow window;
    auto h = rtastest::makeProcess("RTST");
    openView(*h, window);
    auto& editor = dynamic_cast<PlugEd&>(*rtastest::coreOf(*h).getEditor());
    auto& tokens = tallowmere::rtashost::hostLibraryLog().tokens;
    tokens.clear();
    struct Step {
        int32_t mode;
        int16_t height;
        std::size_t tokens;
    };
    // Full, full again (no change: nothing sent), compact.
    const Step steps[] = {{1, PlugEd::kFullHeight, 1}, {1, PlugEd::kFullHeight, 1}, {0, PlugEd::kCompactHeight, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.mode);
        editor.setModUiState(kGUIMode, s.mode);
        h->idle();
        EXPECT_EQ(tokens.size(), s.tokens);
        EXPECT_EQ(h->viewRect().bottom, s.height);
        auto* root = h->process().GetOwnView();
        EXPECT_EQ(root->GetBounds().bottom, s.height);
    }
    const RTAS_ViewSizeToken& token = tokens.back();
    EXPECT_EQ(token.hostReference, h->process().GetHostReference());
    EXPECT_EQ(token.selector, RTAS_FourCC("SETV"));
    EXPECT_EQ(token.operation, RTAS_FourCC("WNRS"));
    EXPECT_EQ(token.maker, RTAS_FourCC("DGDN"));
    EXPECT_EQ(token.target, RTAS_FourCC("Proc"));
    EXPECT_EQ(token.hostReferenceAgain, h->process().GetHostReference());
    EXPECT_EQ(token.zero1, 0);
    EXPECT_EQ(token.zero2, 0);
    EXPECT_EQ(token.kind, 38);
}

TEST_F(RtasView, WhatOpeningOrClosingTheViewQueuesArrivesAtTheNextIdleOnce) {
    // The test host holds its lock around SetViewPort and its callbacks take it: a gesture's end
    // or a size token sent from inside the call fails the test with a message naming both.
    using Request = HostProcess::Request;
    struct Case {
        const char* what;
        std::function<void(HostProcess&, HostWindow&)> prepare;
        std::function<void(HostProcess&)> hostCall;
        std::vector<Request> requests;
        std::size_t tokens;
        int16_t heightAfter;
    };
    const Case cases[] = {
        {"the host closes the view while the user holds a knob",
         [](HostProcess& h, HostWindow& window) {
             openView(h, window);
             // The editor's press on the knob: the host hears it at once, from the editor.
             dynamic_cast<PlugEd&>(*rtastest::coreOf(h).getEditor()).beginEdit(kDynThresh);
             ASSERT_EQ(h.requests.size(), 1u);
             EXPECT_EQ(h.requests[0].kind, Request::touch);
         },
         [](HostProcess& h) { ASSERT_EQ(h.setViewPort(nullptr), kRTAS_NoErr); },
         {{Request::release, kDynThresh + 1, 0}},
         0,
         PlugEd::kCompactHeight},
        {"the host opens the view after restoring a state in the full view",
         [](HostProcess& h, HostWindow& window) {
             auto other = rtastest::makeProcess("RTST");
             dynamic_cast<PlugEd&>(*rtastest::coreOf(*other).getEditor()).setModUiState(kGUIMode, 1);
             const std::vector<unsigned char> state = other->saveChunk(RTAS_FourCC("ZRTq"));
             // The host knew the compact view, then restored the state while the view was closed.
             h.port.nativeWindow = window.handle();
             EXPECT_EQ(h.viewRect().bottom, PlugEd::kCompactHeight);
             EXPECT_NE(h.plugInView(), nullptr);
             ASSERT_EQ(h.restoreChunk(RTAS_FourCC("ZRTq"), state), kRTAS_NoErr);
         },
         [](HostProcess& h) { ASSERT_EQ(h.setViewPort(&h.port), kRTAS_NoErr); },
         {},
         1,
         PlugEd::kFullHeight},
    };
    auto& tokens = tallowmere::rtashost::hostLibraryLog().tokens;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostWindow window;
        auto process = rtastest::makeProcess("RTST");
        HostProcess& h = *process;
        c.prepare(h, window);
        h.requests.clear();
        tokens.clear();

        c.hostCall(h);
        EXPECT_TRUE(h.requests.empty());
        EXPECT_TRUE(tokens.empty());
        for (int i = 0; i < 3; ++i)
            h.idle();
        EXPECT_EQ(h.requests.size(), c.requests.size());
        for (std::size_t i = 0; i < std::min(h.requests.size(), c.requests.size()); ++i) {
            EXPECT_EQ(h.requests[i].kind, c.requests[i].kind);
            EXPECT_EQ(h.requests[i].index, c.requests[i].index);
        }
        EXPECT_EQ(tokens.size(), c.tokens);
        EXPECT_EQ(h.viewRect().bottom, c.heightAfter);
    }
}

TEST_F(RtasView, ClicksOnParameterControlsNameTheirControlAndHighlightsReachThem) {
    HostWindow window;
    auto h = rtastest::makeProcess("RTST");
    openView(*h, window);
    auto& editor = dynamic_cast<VGEditor&>(*rtastest::coreOf(*h).getEditor());
    const auto pack = [](int32_t x, int32_t y) {
        return static_cast<int32_t>((static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) & 0xFFFF));
    };
    // Over the whole editor: where the editor finds a parameter's control the host gets that
    // control, and nothing anywhere else (editor-only tags name no host control).
    bool sawControl = false;
    bool sawNothing = false;
    for (int32_t y = 0; y < 368; y += 3) {
        for (int32_t x = 0; x < 789; x += 3) {
            int32_t tag = -1;
            editor.getTagAtPoint(x, y, &tag);
            int32_t index = -1;
            ASSERT_EQ(h->process().GetControlIndexFromPoint(pack(x, y), &index), kRTAS_NoErr);
            const int32_t expected = tag >= 0 && tag < kNumParams ? tag + 1 : 0;
            ASSERT_EQ(index, expected) << x << "," << y;
            sawControl = sawControl || index > 0;
            sawNothing = sawNothing || index == 0;
        }
    }
    EXPECT_TRUE(sawControl);
    EXPECT_TRUE(sawNothing);
    // A host highlight of control k lights parameter k - 1.
    EXPECT_EQ(h->process().SetControlHighlightInfo(kDynThresh + 1, 1, 2), kRTAS_NoErr);
    EXPECT_EQ(h->process().UpdateControlGraphic(kDynThresh + 1, 0), kRTAS_NoErr);
}

} // namespace
