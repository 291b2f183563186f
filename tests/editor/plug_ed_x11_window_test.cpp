// The product editor in real X11 windows, under a private Xvfb server: opened into a host's
// window full and compact, again and again. Skipped, with a message, where no server can start.
#include <gtest/gtest.h>

#if defined(TALLOWMERE_HAVE_X11)
#include "core/plug.h"
#include "editor/plug_ed.h"
#include "editor_framework/cg_frame.h"
#include "platform/vstgui/x11/x11_window_system.h"
#include "tests/core/support/recording_host.h"
#include "tests/support/x11_host_window.h"
#include "tests/support/xvfb_server.h"

#include <X11/Xlib.h>

#include <cjson/cJSON.h>

#include <memory>
#include <string>

using testsupport::XvfbServer;

TEST(ProductEditorX11, OpensFullAndCompactIntoAHostWindowAgainAndAgain) {
    XvfbServer server;
    // An empty name means no server started, so the test skips here instead of failing.
    if (server.name.empty())
        GTEST_SKIP() << "no X server could be started (Xvfb missing or failing): X11 windows not exercised";
    // The editor's window must come out 789 wide, the host's width, in both modes.
    testsupport::X11HostWindow hostWindow(server.name, 789, 603);
    ASSERT_TRUE(hostWindow.connected());
    CX11WindowSystem& system = hostWindow.system;
    Display* d = hostWindow.display;
    const Window parent = hostWindow.parent;
    {
        RecordingHost host;
        // The factory is installed before the effect is made, so getEditor yields a PlugEd. It is
        // cleared only after the effect is gone.
        installProductEditor();
        std::unique_ptr<AudioEffect> effect(createEffectInstance(&RecordingHost::callback));
        auto* editor = dynamic_cast<PlugEd*>(effect->getEditor());
        ASSERT_NE(editor, nullptr);
        for (int round = 0; round < 4; ++round) {
            // Rounds go 0, 1, 0, 1. Page 0 expects the compact height and page 1 the full height.
            const int mode = round % 2;
            cJSON* state =
                cJSON_Parse(mode ? R"({"settings": {"currentPage": 1}})" : R"({"settings": {"currentPage": 0}})");
            // The state is read before open, so the chosen page sets the size of the window being
            // made.
            editor->readGuiState(state, true);
            cJSON_Delete(state);
            ASSERT_TRUE(editor->open(reinterpret_cast<void*>(parent)));
            // Several idle, sync and event passes let the child window settle before it is
            // measured.
            for (int i = 0; i < 5; ++i) {
                editor->idle();
                XSync(d, False);
                system.processEvents();
            }
            // A handle of 0 would mean no X window was created.
            const Window child = reinterpret_cast<Window>(editor->getFrame()->getPlatformWindow()->getNativeHandle());
            ASSERT_NE(child, 0u);
            XWindowAttributes a;
            ASSERT_TRUE(XGetWindowAttributes(d, child, &a));
            EXPECT_EQ(a.width, 789);
            EXPECT_EQ(a.height, mode ? PlugEd::kFullHeight : PlugEd::kCompactHeight);
            editor->close();
            XSync(d, False);
            system.processEvents();
        }
        // The effect is reset before the factory is cleared, the same order EditorSession's
        // destructor keeps.
        effect.reset();
        Plug::setEditorFactory(nullptr);
    }
}

#endif
