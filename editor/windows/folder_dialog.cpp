/*
 * Runs the kit's file selector for a folder, or for one file of a single type to load or save. The
 * two public calls fill a request, and run shows it in the frame, copies the answer out of a
 * zeroed 4096-byte buffer and turns it into a path. It gives nothing for a null frame, a cancel or
 * an empty path.
 */
#include "editor/windows/folder_dialog.h"

#include "platform/os/files.h"
#include "platform/vstgui/cfile_selector.h"

namespace {

std::optional<std::filesystem::path> run(CFrame* frame, const CFileSelectRequest& request) {
    if (!frame)
        return std::nullopt;
    std::string chosen(4096, '\0');
    CFileSelector selector(frame);
    if (!selector.run(request, chosen.data(), chosen.size()))
        return std::nullopt;
    // Keeps the text up to the first zero byte and drops the buffer's unused tail.
    chosen.resize(chosen.find('\0'));
    std::filesystem::path path = tallowmere::os::pathFromUtf8(chosen);
    if (path.empty())
        return std::nullopt;
    return path;
}

} // namespace

std::optional<std::filesystem::path> selectFolder(CFrame* frame, const char* title) {
    CFileSelectRequest request;
    request.command = CFileSelectRequest::kSelectFolder;
    request.title = title ? title : "";
    return run(frame, request);
}

std::optional<std::filesystem::path> selectFile(CFrame* frame, bool load, const char* title,
                                                const std::string& initialPath, const char* extension) {
    CFileSelectRequest request;
    request.command = load ? CFileSelectRequest::kLoad : CFileSelectRequest::kSave;
    request.title = title ? title : "";
    request.initialPath = initialPath;
    // The extension fills both fields of the single file type.
    request.types.push_back({extension, extension});
    return run(frame, request);
}
