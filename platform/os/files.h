#pragma once
// Files and folders. Paths are std::filesystem paths (wide on Windows, so any user folder works).
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tallowmere::os {

enum class FileReadResult { ok, notFound, tooLarge, error };

// Reads a whole file of at most maxBytes; out is cleared unless the result is ok.
FileReadResult readFile(const std::filesystem::path& path, std::string& out, std::size_t maxBytes);

// Writes through a temporary file in the same folder and renames it over the target, so a reader
// never sees a half-written file and a failed write leaves the old file as it was.
bool writeFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// Creates a new file with these bytes only when nothing has that name yet (not even a dangling
// link): an existing file is never replaced and a link is never followed. A failed write removes
// the half-written file.
bool writeNewFile(const std::filesystem::path& path, std::string_view bytes);

struct FolderEntry {
    std::filesystem::path name; // the entry's own name, not the full path
    bool isFolder = false;
};
// Entries sorted by name; an absent or unreadable folder gives none.
std::vector<FolderEntry> listFolder(const std::filesystem::path& folder);

// Creates the folder and any missing parents; true when it exists afterwards.
bool createFolders(const std::filesystem::path& folder);

// Paths to and from the UTF-8 text that settings and documents hold (the path is wide on Windows).
// A conversion that fails (on Windows: text that is not UTF-8, a path with no UTF-8 form) gives an
// empty result.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string pathToUtf8(const std::filesystem::path& path);

// Where banks and mods live when the user has chosen no other folder:
// Windows "C:\Program Files\Brindlex\Tallowmere", elsewhere $XDG_DATA_HOME/Brindlex/Tallowmere.
std::filesystem::path defaultBankFolder();

} // namespace tallowmere::os
