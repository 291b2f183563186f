/*
 * Runs the desktop's file chooser as a child process. zenityArguments and kdialogArguments turn
 * one request into argument vectors, and runDesktopFileDialog hands each in turn to runProgram.
 * The first chooser that starts decides the answer. runProgram sends the child's standard output
 * into a pipe, reads it to the end and reaps the child, so the call blocks until the user closes
 * the chooser. Start folders come from the request's initial path with "~" expanded, then from
 * HOME, then "/".
 */
#include "platform/vstgui/x11/desktop_file_dialog.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawnp so the chooser inherits this process's environment, including the
// variables it needs to find the display.
extern char** environ;

namespace x11dialog {

namespace {

// A path is one line of text; anything longer than this is no answer.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

// Returns the folder or file the chooser opens on. An empty initial path falls back to HOME, and
// to "/" when HOME is unset.
std::string startFolderOf(const CFileSelectRequest& request) {
    std::string start = expandHome(request.initialPath);
    if (start.empty()) {
        const char* home = std::getenv("HOME");
        start = home ? home : "/";
    }
    return start;
}

} // namespace

bool runProgram(const std::vector<std::string>& arguments, std::string& output, int& status) {
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    // Both pipe ends are close-on-exec, so no other spawned program inherits them. The child's
    // only copy of the write end is the one duplicated onto descriptor 1, which dup2 leaves open
    // across exec.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading. Otherwise the read loop would never
    // see end of file, because a writer would still exist.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }
    char buffer[4096];
    while (true) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Past the limit the loop keeps reading and drops the bytes. This drains the pipe so the
        // child never blocks on a full pipe and can exit.
        if (output.size() < kMaxAnswerBytes)
            output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int wstatus = 0;
    // Reaps the child, retrying when a signal interrupts the wait, so no zombie is left behind.
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // A chooser killed by a signal reports -1. runDesktopFileDialog treats that the same as a
    // cancel.
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return true;
}

std::string expandHome(const std::string& path) {
    // Only "~" alone or "~/..." is expanded. For example, "~other/x" and "/tmp/~" come back
    // unchanged.
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/'))
        return path;
    const char* home = std::getenv("HOME");
    return home ? std::string(home) + path.substr(1) : path;
}

std::vector<std::string> zenityArguments(const CFileSelectRequest& request) {
    std::vector<std::string> a = {"zenity", "--file-selection", "--title=" + request.title};
    const std::string start = startFolderOf(request);
    switch (request.command) {
    case CFileSelectRequest::kSave:
        a.push_back("--save");
        a.push_back("--confirm-overwrite");
        a.push_back("--filename=" + start);
        break;
    case CFileSelectRequest::kSelectFolder:
        a.push_back("--directory");
        a.push_back("--filename=" + start + "/");
        break;
    case CFileSelectRequest::kLoad:
        // A trailing slash opens the folder itself rather than selecting it.
        a.push_back("--filename=" + (start.back() == '/' ? start : start + "/"));
        break;
    }
    if (request.command != CFileSelectRequest::kSelectFolder) {
        for (const CFileSelectRequest::FileType& type : request.types) {
            if (!type.extension.empty())
                a.push_back("--file-filter=" + type.name + " | *." + type.extension);
        }
        // The catch-all filter is added only when the request lists types. A type with an empty
        // extension still counts here even though it got no filter line of its own.
        if (!request.types.empty())
            a.push_back("--file-filter=All files | *");
    }
    return a;
}

std::vector<std::string> kdialogArguments(const CFileSelectRequest& request) {
    std::vector<std::string> a = {"kdialog", "--title", request.title};
    std::string filter;
    for (const CFileSelectRequest::FileType& type : request.types) {
        if (!type.extension.empty())
            filter += (filter.empty() ? "" : "\n") + std::string("*.") + type.extension + "|" + type.name;
    }
    const std::string start = startFolderOf(request);
    switch (request.command) {
    case CFileSelectRequest::kSave:
        a.insert(a.end(), {"--getsavefilename", start});
        break;
    case CFileSelectRequest::kSelectFolder:
        a.insert(a.end(), {"--getexistingdirectory", start});
        // Folder requests return before the filter is appended, so kdialog gets no filter for
        // them.
        return a;
    case CFileSelectRequest::kLoad:
        a.insert(a.end(), {"--getopenfilename", start});
        break;
    }
    if (!filter.empty())
        a.push_back(filter);
    return a;
}

bool runDesktopFileDialog(const CFileSelectRequest& request, std::string& path) {
    path.clear();
    // Zenity is tried first. kdialog is run only when zenity cannot be started at all.
    for (const auto& arguments : {zenityArguments(request), kdialogArguments(request)}) {
        std::string output;
        int status = -1;
        if (!runProgram(arguments, output, status))
            continue; // not installed: try the next chooser
        if (status != 0)
            return false; // cancelled (or failed): the user saw a chooser, so no second one
        // Strips the chooser's line ending, so "/tmp/a.wav\n" becomes "/tmp/a.wav" before the
        // checks below.
        while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
            output.pop_back();
        // One absolute path on one line, or nothing.
        if (output.empty() || output[0] != '/' || output.find('\n') != std::string::npos ||
            output.find('\0') != std::string::npos)
            return false;
        path = output;
        return true;
    }
    return false;
}

} // namespace x11dialog
