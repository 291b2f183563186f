// The effect's editor in the RTAS host's window, in process: the counted window class, the child
// window opened and closed through the view port, the editor's size changes reaching the host,
// and hit-testing of the editor's controls.
#include "adapters/rtas/template_custom_ui.h"
#include "core/param_enum.h"
#include "editor/plug_ed.h"
#include "platform/rtas/rtas_window.h"
#include "tests/adapters/rtas/support/rtas_rig.h"

#include <gtest/gtest.h>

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
        RTAS_Rect rect;
        EXPECT_EQ(h.process().GetViewRect(&rect), kRTAS_NoErr);
        EXPECT_NE(h.process().GetPlugInView(), nullptr);
        EXPECT_EQ(h.process().SetViewPort(&h.port), kRTAS_NoErr);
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
    ASSERT_EQ(second->process().SetViewPort(nullptr), kRTAS_NoErr);
    ASSERT_EQ(second->process().SetViewPort(&second->port), kRTAS_NoErr);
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
    auto* root = static_cast<CNoResourceView*>(h->process().GetPlugInView());
    EXPECT_EQ(root->GetSubView(0)->GetState(), 1);
    // The editor is open in the child window and runs its idle through the host's token idle.
    AEffEditor* editor = rtastest::coreOf(*h).getEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isOpen());
    h->process().TokenIdle();
    RTAS_Rect all{0, 0, 368, 789};
    root->Draw(all);

    ASSERT_EQ(h->process().SetViewPort(&h->port), kRTAS_NoErr);
    EXPECT_FALSE(rtas_window::isWindow(firstWindow));
    EXPECT_TRUE(rtas_window::isWindow(ui.getWindow()));
    void* secondWindow = ui.getWindow();
    ASSERT_EQ(h->process().SetViewPort(nullptr), kRTAS_NoErr);
    EXPECT_FALSE(rtas_window::isWindow(secondWindow));
    EXPECT_EQ(ui.getWindow(), nullptr);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(root->GetSubView(0)->GetState(), 0);
    // A port without a native window opens nothing.
    h->port.nativeWindow = nullptr;
    ASSERT_EQ(h->process().SetViewPort(&h->port), kRTAS_NoErr);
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
        h->process().TokenIdle();
        EXPECT_EQ(tokens.size(), s.tokens);
        RTAS_Rect rect;
        h->process().GetViewRect(&rect);
        EXPECT_EQ(rect.bottom, s.height);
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
