// The product editor in real X11 windows, under a private Xvfb server: opened into a host's
// window full and compact, again and again. Skipped, with a message, where no server can start.
#include <gtest/gtest.h>

#if defined(TALLOWMERE_HAVE_X11)
#include "core/plug.h"
#include "editor/plug_ed.h"
#include "editor_framework/cg_frame.h"
#include "platform/vstgui/x11/x11_window_system.h"
#include "tests/core/support/recording_host.h"

#include <X11/Xlib.h>

#include <cjson/cJSON.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// An Xvfb on a display number it picks itself (-displayfd), stopped when the object goes.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen", "0",
                              "1024x768x24", "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const bool spawned =
            posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (!spawned) {
            pid = -1;
            close(fds[0]);
            return;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty())
            name = ":" + number;
    }
    ~Xvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    std::string name;

private:
    pid_t pid = -1;
};

} // namespace

TEST(ProductEditorX11, OpensFullAndCompactIntoAHostWindowAgainAndAgain) {
    Xvfb server;
    if (server.name.empty())
        GTEST_SKIP() << "no X server could be started (Xvfb missing or failing): X11 windows not exercised";
    CX11WindowSystem system(server.name.c_str());
    ASSERT_TRUE(system.connect());
    CWindowSystem* previous = setWindowSystem(&system);
    Display* d = static_cast<Display*>(system.getDisplay());
    const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 789, 603, 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);
    {
        RecordingHost host;
        installProductEditor();
        std::unique_ptr<AudioEffect> effect(createEffectInstance(&RecordingHost::callback));
        auto* editor = dynamic_cast<PlugEd*>(effect->getEditor());
        ASSERT_NE(editor, nullptr);
        for (int round = 0; round < 4; ++round) {
            const int mode = round % 2;
            cJSON* state =
                cJSON_Parse(mode ? R"({"settings": {"currentPage": 1}})" : R"({"settings": {"currentPage": 0}})");
            editor->readGuiState(state, true);
            cJSON_Delete(state);
            ASSERT_TRUE(editor->open(reinterpret_cast<void*>(parent)));
            for (int i = 0; i < 5; ++i) {
                editor->idle();
                XSync(d, False);
                system.processEvents();
            }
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
        effect.reset();
        Plug::setEditorFactory(nullptr);
    }
    XDestroyWindow(d, parent);
    XSync(d, False);
    setWindowSystem(previous);
}

#endif
