#pragma once
// A file dialog over a frame's window: load or save one file, or choose a folder. The window
// system runs it (a native dialog on Windows; the desktop's chooser on X11, "cancelled" without one; answers from
// a script on the headless system).
#include "platform/vstgui/cplatform_window.h"

#include <cstddef>
#include <string>
#include <vector>

class CFileSelector {
public:
    explicit CFileSelector(CFrame* frame) : frame(frame) {}

    // Copies the chosen path into result (at most resultSize - 1 characters, always terminated)
    // and answers 1; answers 0 when nothing was chosen (result then holds "") or when the path
    // does not fit.
    int32_t run(const CFileSelectRequest& request, char* result, std::size_t resultSize);

    // The last path chosen.
    const std::string& getPath() const { return path; }

private:
    CFrame* frame;
    std::string path;
};
