// The X11 backend's file dialog through the desktop's chooser, with stand-in choosers on PATH that
// record the arguments they were given.
#include <gtest/gtest.h>

#if defined(TALLOWMERE_HAVE_X11)
#include "platform/vstgui/x11/desktop_file_dialog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder with stand-in choosers that is the whole PATH while the object lives.
class FakeChoosers {
public:
    FakeChoosers() {
        // The process id in the name keeps parallel test runs apart, and removing first clears
        // anything an earlier run left behind.
        folder = fs::temp_directory_path() / ("tallowmere-choosers-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        const char* old = std::getenv("PATH");
        oldPath = old ? old : "";
        // PATH holds only this folder, so the dialog can find just the scripts added here, or none
        // at all.
        setenv("PATH", folder.c_str(), 1);
    }
    ~FakeChoosers() {
        // Restores the old PATH, empty if there was none, before the folder is removed.
        setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(folder);
    }
    // A chooser that writes each argument on a line of args.txt, prints `answer` and exits with
    // `status`.
    void add(const char* name, const std::string& answer, int status) {
        const fs::path script = folder / name;
        // Opening truncates, so adding a name twice replaces the earlier script; args.txt is
        // likewise rewritten on every run by the redirect.
        std::ofstream out(script);
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (folder / "args.txt").string()
            << "'\nprintf '%s' '" << answer << "'\nexit " << status << "\n";
        out.close();
        // Sets the mode to owner read, write and execute so the script can be run.
        fs::permissions(script, fs::perms::owner_all);
    }
    std::vector<std::string> arguments() const {
        // A missing args.txt yields an empty list.
        std::ifstream in(folder / "args.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    fs::path folder;
    std::string oldPath;
};

CFileSelectRequest loadRequest(const char* title) {
    CFileSelectRequest request;
    request.command = CFileSelectRequest::kLoad;
    request.title = title;
    request.initialPath = "/tmp/banks";
    // One filter whose description and extension are both vxb; the expected arguments show it
    // ahead of an added All files filter.
    request.types.push_back({"vxb", "vxb"});
    return request;
}

} // namespace

TEST(DesktopFileDialog, ArgumentsReachTheChooserAsTheyAreWithoutAShell) {
    FakeChoosers choosers;
    choosers.add("zenity", "/home/user/My Bank.vxb\n", 0);
    const char* hostile = "Select \"preset\" $(touch /tmp/x) `id`; rm -rf ~ | * ?";
    std::string path;
    // The title carries shell quoting, substitution and glob characters; the expected list shows
    // it arriving as one unchanged argument.
    ASSERT_TRUE(x11dialog::runDesktopFileDialog(loadRequest(hostile), path));
    // The chooser's trailing newline is stripped from the answer.
    EXPECT_EQ(path, "/home/user/My Bank.vxb");
    // The initial path gains a trailing slash, and each request type becomes one filter argument.
    const std::vector<std::string> expected = {"--file-selection", std::string("--title=") + hostile,
                                               "--filename=/tmp/banks/", "--file-filter=vxb | *.vxb",
                                               "--file-filter=All files | *"};
    EXPECT_EQ(choosers.arguments(), expected);

    CFileSelectRequest save;
    save.command = CFileSelectRequest::kSave;
    save.title = "Choose destination filename";
    save.initialPath = "~/Desktop/Tallowmere bank.vxb";
    ASSERT_TRUE(x11dialog::runDesktopFileDialog(save, path));
    // A leading ~ is expanded from HOME; a save also asks for overwrite confirmation and gets no
    // filters, since the request has no types.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    EXPECT_EQ(choosers.arguments(),
              (std::vector<std::string>{"--file-selection", "--title=Choose destination filename", "--save",
                                        "--confirm-overwrite", "--filename=" + home + "/Desktop/Tallowmere bank.vxb"}));
}

TEST(DesktopFileDialog, CancelledOddAnswersAndNoChooserGiveNoPath) {
    FakeChoosers choosers;
    std::string path = "stale";
    // With only an empty folder on PATH no chooser is found, and the call fails and clears the
    // stale path.
    EXPECT_FALSE(x11dialog::runDesktopFileDialog(loadRequest("t"), path)); // none installed
    EXPECT_EQ(path, "");

    choosers.add("zenity", "", 1);
    // A non-zero exit status counts as cancelled.
    EXPECT_FALSE(x11dialog::runDesktopFileDialog(loadRequest("t"), path)); // cancelled
    choosers.add("zenity", "relative/path.vxb", 0);
    // Answers that are relative, or that name more than one file, are refused as well.
    EXPECT_FALSE(x11dialog::runDesktopFileDialog(loadRequest("t"), path));
    choosers.add("zenity", "/a.vxb\n/b.vxb", 0);
    EXPECT_FALSE(x11dialog::runDesktopFileDialog(loadRequest("t"), path));

    // Without zenity, kdialog.
    fs::remove(choosers.folder / "zenity");
    choosers.add("kdialog", "/home/user/mods\n", 0);
    CFileSelectRequest folder;
    folder.command = CFileSelectRequest::kSelectFolder;
    folder.title = "Select New Mods Base Folder:";
    folder.initialPath = "/srv";
    // kdialog gets the title and the initial folder as separate arguments, in the order shown
    // below.
    ASSERT_TRUE(x11dialog::runDesktopFileDialog(folder, path));
    EXPECT_EQ(path, "/home/user/mods");
    EXPECT_EQ(choosers.arguments(),
              (std::vector<std::string>{"--title", "Select New Mods Base Folder:", "--getexistingdirectory", "/srv"}));
}

#else
// Builds without the X11 backend report this test as skipped.
TEST(DesktopFileDialog, NeedsX11) { GTEST_SKIP() << "no X11 backend in this build"; }
#endif
