// The effect's editor in the RTAS host's window, in process: the counted window class, the child
// window opened and closed through the view port, the editor's size changes reaching the host
// (never from inside the host's own call), hit-testing of the editor's controls, and the
// owner-draw requests and host clicks that the editor's frame windows hand to the host's
// top-level window.
#include "adapters/rtas/frame_window_forwarding.h"
#include "adapters/rtas/template_custom_ui.h"
#include "core/param_enum.h"
#include "editor/plug_ed.h"
#include "editor_framework/cg_frame.h"
#include "platform/rtas/rtas_host_library.h"
#include "platform/rtas/rtas_window.h"
#include "platform/vstgui/cplatform_window.h"
#include "tests/adapters/rtas/support/rtas_rig.h"
#include "tools/rtas_host/host_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

using tallowmere::rtashost::HostProcess;
using tallowmere::rtashost::HostWindow;

namespace {

class RtasView : public testing::Test {
protected:
    static void SetUpTestSuite() { installProductEditor(); }

    // Opens the view of `h` in the host window through a port; the custom UI it made.
    static CTemplateCustomUI& openView(HostProcess& h, HostWindow& window) { return openView(h, window.handle()); }
    // The same in any window of the host's.
    static CTemplateCustomUI& openView(HostProcess& h, void* portWindow) {
        h.port.nativeWindow = portWindow;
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

// Key map bytes worked out by hand: key code k is bit k mod 8 of byte k / 8, so 55 is 0x80 in
// byte 6 and 59 is 0x08 in byte 7.
TEST(RtasFrameWindow, TheHostTakesAClickOnlyWithBothOfItsKeysHeld) {
    rtastest::group(); // the host's routines are installed
    struct Case {
        const char* name;
        std::array<unsigned char, 16> keys;
        bool taken;
    };
    std::array<unsigned char, 16> all;
    all.fill(0xFF);
    auto allBut = [&](int byte, unsigned char value) {
        std::array<unsigned char, 16> k = all;
        k[byte] = value;
        return k;
    };
    const Case cases[] = {
        {"none", {}, false},
        {"55 only", {0, 0, 0, 0, 0, 0, 0x80, 0}, false},
        {"59 only", {0, 0, 0, 0, 0, 0, 0, 0x08}, false},
        {"55 and 59", {0, 0, 0, 0, 0, 0, 0x80, 0x08}, true},
        {"their neighbours 54 and 60", {0, 0, 0, 0, 0, 0, 0x40, 0x10}, false},
        {"55 and 59 among others", {1, 0, 0, 0, 0, 0, 0x81, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0x80}, true},
        {"every key", all, true},
        {"every key but 55", allBut(6, 0x7F), false},
        {"every key but 59", allBut(7, 0xF7), false},
    };
    unsigned char(&keys)[16] = tallowmere::rtashost::hostLibraryLog().keys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memcpy(keys, c.keys.data(), 16);
        EXPECT_EQ(rtas_frame::hostTakesClick(), c.taken);
    }
    // A host that gives no key map holds no keys.
    RTAS_HostLibrary withoutKeys = tallowmere::rtashost::hostLibrary();
    withoutKeys.keyMap = nullptr;
    RTAS_SetHostLibrary(&withoutKeys);
    EXPECT_FALSE(rtas_frame::hostTakesClick());
    RTAS_SetHostLibrary(&tallowmere::rtashost::hostLibrary());
    std::memset(keys, 0, 16);
}

#ifdef _WIN32
// The host's key map holds the given key codes for the life of the object, and nothing after.
class HeldKeys {
public:
    explicit HeldKeys(const std::vector<int>& codes) {
        std::memset(keys(), 0, 16);
        for (int code : codes)
            keys()[code / 8] |= static_cast<unsigned char>(1 << (code % 8));
    }
    ~HeldKeys() { std::memset(keys(), 0, 16); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    static unsigned char* keys() { return tallowmere::rtashost::hostLibraryLog().keys; }
};

// The editor opened the way a host with a panel shows it: the port's window is a panel at
// (30, 20) in the host's top-level window, scrolled so that the view sits 40 pixels down the
// panel. The editor's frame window is then at (30, 60) in the top-level window's client area.
class RtasFrameWindowForwarding : public RtasView {
protected:
    static constexpr int kFrameX = 30;
    static constexpr int kFrameY = 20 + 40;

    void SetUp() override {
        ASSERT_NE(host.handle(), nullptr);
        panel = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 30, 20, 820, 640,
                                static_cast<HWND>(host.handle()), nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(panel, nullptr);
        h = rtastest::makeProcess("RTST");
        h->port.originVertical = -40;
        openView(*h, panel);
        editor = dynamic_cast<VGEditor*>(rtastest::coreOf(*h).getEditor());
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->getFrame(), nullptr);
        frame = static_cast<HWND>(editor->getFrame()->getPlatformWindow()->getNativeHandle());
        ASSERT_EQ(GetAncestor(frame, GA_ROOT), host.handle());
        // The threshold knob of the compact view is under the click position.
        int32_t tag = -1;
        editor->getTagAtPoint(kKnobX, kKnobY, &tag);
        ASSERT_EQ(tag, kDynThresh);
        host.forget();
    }
    void TearDown() override {
        h.reset();
        if (panel)
            DestroyWindow(panel);
    }

    static constexpr int kKnobX = 174;
    static constexpr int kKnobY = 310;

    HostWindow host;
    HWND panel = nullptr;
    std::unique_ptr<HostProcess> h;
    VGEditor* editor = nullptr;
    HWND frame = nullptr;
};

TEST_F(RtasFrameWindowForwarding, OwnerDrawRequestsGoUnchangedToTheTopLevelWindowAndTheDefaultProcedureAnswers) {
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_BUTTON;
    draw.CtlID = 7;
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_MENU;
    measure.itemID = 9;
    struct Request {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Request requests[] = {{WM_DRAWITEM, 7, reinterpret_cast<LPARAM>(&draw)},
                                {WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)}};
    // The keys of the host's click make no difference to them.
    for (const bool keysHeld : {false, true}) {
        HeldKeys keys(keysHeld ? std::vector<int>{55, 59} : std::vector<int>{});
        for (const Request& r : requests) {
            SCOPED_TRACE(testing::Message() << "message " << r.message << (keysHeld ? " with keys" : ""));
            host.forget();
            const LRESULT answer = SendMessageA(frame, r.message, r.wParam, r.lParam);
            const auto got = host.received(r.message);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].wParam, r.wParam);
            EXPECT_EQ(got[0].lParam, r.lParam);
            // The host said it drew; the frame answers what the default procedure does.
            EXPECT_EQ(answer, DefWindowProcA(frame, r.message, r.wParam, r.lParam));
            EXPECT_NE(answer, HostWindow::kOwnerDrawAnswer);
        }
    }
    EXPECT_EQ(draw.CtlID, 7u);
}

TEST_F(RtasFrameWindowForwarding, PressesWithTheHostsKeysHeldGoToTheTopLevelWindowAtTheSamePlace) {
    struct Press {
        UINT message;
        WPARAM wParam;
    };
    const Press presses[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON},
        {WM_LBUTTONDBLCLK, MK_LBUTTON | MK_SHIFT},
        {WM_RBUTTONDOWN, MK_RBUTTON},
        {WM_RBUTTONDBLCLK, MK_RBUTTON | MK_CONTROL},
        {WM_MBUTTONDOWN, MK_MBUTTON},
        {WM_MBUTTONDBLCLK, MK_MBUTTON},
        {WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON1, XBUTTON1)},
        {WM_XBUTTONDBLCLK, MAKEWPARAM(MK_XBUTTON2, XBUTTON2)},
    };
    HeldKeys keys({55, 59, 3});
    for (const Press& p : presses) {
        SCOPED_TRACE(testing::Message() << "message " << p.message);
        host.forget();
        SendMessageA(frame, p.message, p.wParam, MAKELPARAM(kKnobX, kKnobY));
        const auto got = host.received(p.message);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].wParam, p.wParam);
        EXPECT_EQ(got[0].lParam, MAKELPARAM(kKnobX + kFrameX, kKnobY + kFrameY));
        // The editor saw no press: the frame never had the pointer, the knob began no edit.
        EXPECT_EQ(editor->getFrame()->getCurrentMouseLocation(), CPoint(-1, -1));
        EXPECT_TRUE(h->requests.empty());
    }
    // A release is the editor's whatever keys are held.
    SendMessageA(frame, WM_LBUTTONUP, 0, MAKELPARAM(kKnobX, kKnobY));
    EXPECT_TRUE(host.received(WM_LBUTTONUP).empty());
}

TEST_F(RtasFrameWindowForwarding, PressesWithoutBothKeysAreTheEditors) {
    using Request = HostProcess::Request;
    const std::vector<int> keyMaps[] = {{}, {55}, {59}, {54, 59}, {55, 60}};
    for (const std::vector<int>& codes : keyMaps) {
        SCOPED_TRACE(testing::Message() << "keys held: " << codes.size());
        HeldKeys keys(codes);
        h->requests.clear();
        SendMessageA(frame, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kKnobX, kKnobY));
        SendMessageA(frame, WM_LBUTTONUP, 0, MAKELPARAM(kKnobX, kKnobY));
        EXPECT_TRUE(host.received(WM_LBUTTONDOWN).empty());
        EXPECT_EQ(editor->getFrame()->getCurrentMouseLocation(), CPoint(kKnobX, kKnobY));
        // The knob's gesture reached the host as its control's touch and release.
        ASSERT_GE(h->requests.size(), 2u);
        EXPECT_EQ(h->requests.front().kind, Request::touch);
        EXPECT_EQ(h->requests.front().index, kDynThresh + 1);
        EXPECT_EQ(h->requests.back().kind, Request::release);
        EXPECT_EQ(h->requests.back().index, kDynThresh + 1);
    }
}
#endif

} // namespace
