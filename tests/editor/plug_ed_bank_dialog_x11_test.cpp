// Loading a bank through the desktop's own chooser: the product editor in a real X11 window under a
// private Xvfb, its Load button opening zenity, a path typed into zenity as a user would (xdotool),
// and the chosen bank replacing the effect's state. Skipped, with a message, where zenity, xdotool
// or an X server is missing.
#include <gtest/gtest.h>

#if defined(TALLOWMERE_HAVE_X11)
#include "core/param_enum.h"
#include "core/plug.h"
#include "editor/plug_ed.h"
#include "editor_framework/cg_frame.h"
#include "platform/os/files.h"
#include "platform/vstgui/x11/desktop_file_dialog.h"
#include "platform/vstgui/x11/x11_window_system.h"
#include "tests/core/support/recording_host.h"
#include "tests/support/x11_host_window.h"
#include "tests/support/xvfb_server.h"

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using testsupport::XvfbServer;

namespace {

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / program;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs a program (through PATH) to its end; its exit status (-1 when it could not run), and its
// standard output in `output`.
int run(const std::vector<std::string>& arguments, std::string* output = nullptr) {
    std::string collected;
    int status = -1;
    if (!x11dialog::runProgram(arguments, collected, status))
        return -1;
    if (output)
        *output += collected;
    return status;
}

// Ends the choosers this test process started, so that a chooser that cannot be driven fails the
// test instead of leaving it waiting.
void endOurChoosers() {
    DIR* proc = opendir("/proc");
    if (!proc)
        return;
    while (const dirent* entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        std::ifstream stat(fs::path("/proc") / entry->d_name / "stat");
        std::string pidText, name, state;
        int parent = 0;
        if (pid > 0 && stat >> pidText >> name >> state >> parent && parent == getpid() && name == "(zenity)")
            kill(pid, SIGTERM);
    }
    closedir(proc);
}

// An environment variable set while the object lives.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name(name) {
        if (const char* old = std::getenv(name))
            previous = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

// Plays the user at the chooser on a thread of its own while the editor waits for its answer:
// waits for the chooser's window, types `path` into it and presses Return. Each wait is bounded;
// past a bound the chooser is ended and `failure` says why.
class ChooserUser {
public:
    ChooserUser(std::string title, std::string path)
        : title(std::move(title)),
          path(std::move(path)),
          thread([this] { act(); }) {}
    ~ChooserUser() { finish(); }
    ChooserUser(const ChooserUser&) = delete;
    ChooserUser& operator=(const ChooserUser&) = delete;

    // The editor has its answer: the chooser is gone.
    void finish() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            answered = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

    std::string failure;

private:
    static constexpr std::chrono::seconds kPatience{60};

    // Waits up to `limit` for the editor's answer; true when it came.
    bool answeredWithin(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [this] { return answered; });
    }

    std::string findWindow() {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            std::string ids;
            if (run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, &ids) == 0 && !ids.empty())
                return ids.substr(0, ids.find('\n'));
            // Polls the server until the window is mapped; an early answer means the chooser is gone.
            if (answeredWithin(std::chrono::milliseconds(100)))
                return {};
        }
        return {};
    }

    void act() {
        const std::string window = findWindow();
        if (window.empty())
            failure = "no chooser window titled \"" + title + "\" appeared";
        // Keys go to the window with the input focus; typing "/" opens the chooser's location entry.
        else if (run({"xdotool", "windowfocus", window}) != 0 ||
                 run({"xdotool", "type", "--delay", "10", "--", path}) != 0)
            failure = "xdotool could not type into the chooser";
        else
            confirm();
        if (!failure.empty())
            endOurChoosers();
    }

    // Return opens the typed file. The chooser still completing the typed name in the background
    // may take a Return for itself, so Return is pressed again until the chooser answers.
    void confirm() {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (run({"xdotool", "key", "Return"}) != 0) {
                failure = "xdotool could not press Return";
                return;
            }
            if (answeredWithin(std::chrono::seconds(1)))
                return;
        }
        failure = "the chooser was still open after the path was typed";
    }

    const std::string title;
    const std::string path;
    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false;
    std::thread thread;
};

std::string programName(Plug& plug) {
    char name[64] = {};
    plug.getProgramName(name, sizeof name);
    return name;
}

} // namespace

TEST(ProductEditorX11, LoadsABankChosenInTheDesktopChooser) {
    if (!onPath("zenity") || !onPath("xdotool"))
        GTEST_SKIP() << "zenity or xdotool not installed: the desktop chooser is not exercised";
    XvfbServer server;
    if (server.name.empty())
        GTEST_SKIP() << "no X server could be started (Xvfb missing or failing): the desktop chooser is not exercised";
    // The chooser and xdotool reach the test's own server; the chooser's settings are its defaults,
    // kept in memory, whatever the machine's desktop stored.
    ScopedEnvironment display("DISPLAY", server.name);
    ScopedEnvironment settings("GSETTINGS_BACKEND", "memory");
    ScopedEnvironment accessibility("NO_AT_BRIDGE", "1");

    testsupport::X11HostWindow hostWindow(server.name, 789, 603);
    ASSERT_TRUE(hostWindow.connected());
    CX11WindowSystem& system = hostWindow.system;
    Display* d = hostWindow.display;
    const Window parent = hostWindow.parent;
    {
        RecordingHost host;
        installProductEditor();
        std::unique_ptr<AudioEffect> effect(createEffectInstance(&RecordingHost::callback));
        auto* plug = dynamic_cast<Plug*>(effect.get());
        ASSERT_NE(plug, nullptr);
        auto* editor = dynamic_cast<PlugEd*>(plug->getEditor());
        ASSERT_NE(editor, nullptr);

        // A bank saved with a threshold and a program name of its own, in a folder of its own (the
        // chooser completes typed names, so no other file may share the name's start).
        const fs::path folder = fs::temp_directory_path() / ("chooser-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path bank = folder / "Chosen bank.vxb";
        plug->setParameter(kDynThresh, 0.25f);
        plug->setProgramName("From the chooser");
        void* data = nullptr;
        const VstInt32 size = plug->getChunk(&data, false);
        ASSERT_GT(size, 0);
        ASSERT_TRUE(tallowmere::os::writeFileAtomic(
            bank, std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size))));
        plug->setParameter(kDynThresh, 0.75f);
        plug->setProgramName("Changed since");

        ASSERT_TRUE(editor->open(reinterpret_cast<void*>(parent)));
        const int32_t load = editor->findNextControl(kGUILoad, -1);
        ASSERT_GE(load, 0);
        CControl* button = editor->getControl(load);
        {
            ChooserUser user("Select preset file", bank.string());
            // The Load button's press waits, as a modal dialog does, for the chooser's answer.
            button->setValue(1.0f);
            editor->valueChanged(button);
            button->setValue(0.0f);
            user.finish();
            EXPECT_EQ(user.failure, "");
        }
        EXPECT_FLOAT_EQ(plug->getParameter(kDynThresh), 0.25f);
        EXPECT_EQ(programName(*plug), "From the chooser");

        editor->close();
        XSync(d, False);
        system.processEvents();
        effect.reset();
        Plug::setEditorFactory(nullptr);
        fs::remove_all(folder);
    }
}

#endif
