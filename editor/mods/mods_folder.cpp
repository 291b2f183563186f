/*
 * Keeps this process's mods folder path and lists one folder level for the scans of a mods tree.
 * getModsFolder works the path out on first call from the stored bank folder and caches it,
 * relocateModsFolder stores a new base and replaces the cache, and the reset clears the cache.
 * scanFolder spends the caller's shared budget on each entry it looks at and keeps only real
 * folders and plain files. It returns them sorted by their UTF-8 names.
 */
#include "editor/mods/mods_folder.h"

#include "core/global_settings.h"
#include "platform/os/files.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tallowmere::mods {

namespace {

std::mutex folderMutex;
// Empty until first worked out or after the reset; read and written only under folderMutex.
std::optional<std::filesystem::path> modsFolder;

// Links and junctions on Windows: the runtime's file types do not tell them apart there.
bool isReparsePoint(const std::filesystem::path& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    (void)path;
    return false;
#endif
}

} // namespace

std::filesystem::path getModsFolder() {
    std::lock_guard lock(folderMutex);
    if (!modsFolder)
        modsFolder = GlobalSettings::instance().bankFolder() / "Mods";
    return *modsFolder;
}

bool relocateModsFolder(const std::filesystem::path& base) {
    // The setting is written before the lock is taken, so the mutex is never held during the
    // settings call; the cached path moves even when storing fails.
    const bool stored = GlobalSettings::instance().setBankFolder(base);
    std::lock_guard lock(folderMutex);
    modsFolder = base / "Mods";
    return stored;
}

void resetModsFolderForTesting() {
    std::lock_guard lock(folderMutex);
    modsFolder.reset();
}

std::vector<ScannedEntry> scanFolder(const std::filesystem::path& folder, ScanBudget& budget) {
    std::vector<ScannedEntry> entries;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    // Every entry looked at costs one from the budget, skipped ones included, so a folder packed
    // with links still ends the scan once the shared count runs out. An error opening or advancing
    // the iterator ends the loop with what was gathered so far.
    for (; !ec && it != end && budget.entriesLeft > 0; it.increment(ec)) {
        --budget.entriesLeft;
        std::error_code typeError;
        // The entry itself, not what a link points to: a link could lead out of the folder or
        // round in a loop.
        const std::filesystem::file_status status = it->symlink_status(typeError);
        if (typeError || isReparsePoint(it->path()))
            continue;
        ScannedEntry entry;
        if (std::filesystem::is_directory(status)) {
            entry.isFolder = true;
        } else if (std::filesystem::is_regular_file(status)) {
            // A file whose size cannot be read is dropped rather than listed with size 0.
            entry.size = it->file_size(typeError);
            if (typeError)
                continue;
        } else {
            continue;
        }
        entry.path = it->path();
        entry.name = os::pathToUtf8(entry.path.filename());
        // A name that converts to an empty string is left out.
        if (entry.name.empty())
            continue;
        entries.push_back(std::move(entry));
    }
    // Byte order of the UTF-8 names gives the same order on every run, whatever order the
    // directory iterator used.
    std::sort(entries.begin(), entries.end(),
              [](const ScannedEntry& a, const ScannedEntry& b) { return a.name < b.name; });
    return entries;
}

} // namespace tallowmere::mods
