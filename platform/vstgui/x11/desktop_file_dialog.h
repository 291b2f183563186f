#pragma once
// The desktop's own file chooser for the X11 backend: zenity, else kdialog, run as a child process
// with its arguments passed as a vector (never through a shell), its answer read from its output.
// The call waits for the user, as a modal dialog does.
#include "platform/vstgui/cplatform_window.h"

#include <string>
#include <vector>

namespace x11dialog {

// The argument vectors (program name first) for one request.
std::vector<std::string> zenityArguments(const CFileSelectRequest& request);
std::vector<std::string> kdialogArguments(const CFileSelectRequest& request);

// "~" and "~/..." with the home folder; other paths as they are.
std::string expandHome(const std::string& path);

// Runs arguments[0] (found through PATH, standard input and errors on /dev/null) to its end and
// collects its standard output (up to 64 KiB). False when it cannot be started; `status` is its
// exit status otherwise (-1 when it did not exit normally).
bool runProgram(const std::vector<std::string>& arguments, std::string& output, int& status);

// The chosen path; false when the user cancelled or no chooser is installed.
bool runDesktopFileDialog(const CFileSelectRequest& request, std::string& path);

} // namespace x11dialog
