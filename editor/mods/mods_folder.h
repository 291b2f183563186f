#pragma once
// The mods folder: the "Mods" sub-folder of the bank folder, one per process. It is worked out on
// first use from the stored bank folder and changes only when the user relocates it. Scans of it
// (and of any folder a user exports) read mod files that people download and share, so they
// follow no links and stop at fixed limits.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tallowmere::mods {

// Limits of one scan or unpack of a mods tree: folder depth below the root, folder entries looked
// at (all levels together), and bytes of one mod file and of all files read by one scan.
inline constexpr int kMaxDepth = 8;
inline constexpr std::size_t kMaxEntries = 4096;
inline constexpr std::size_t kMaxFileBytes = 16u << 20;
inline constexpr std::size_t kMaxTreeBytes = 16u << 20;

std::filesystem::path getModsFolder();
// Makes base the bank folder (stored as the setting "Path" for later sessions) and its "Mods"
// sub-folder the mods folder of this process. False when the setting could not be stored; the
// mods folder of this session moves anyway.
bool relocateModsFolder(const std::filesystem::path& base);
// Forgets the folder worked out, so the next use reads the setting again.
void resetModsFolderForTesting();

struct ScannedEntry {
    std::string name; // UTF-8
    std::filesystem::path path;
    bool isFolder = false;
    std::uintmax_t size = 0; // files only
};

// What is left of a scan's limits; shared by the levels of one scan.
struct ScanBudget {
    std::size_t entriesLeft = kMaxEntries;
    std::size_t bytesLeft = kMaxTreeBytes;
};

// The folders and plain files in folder, sorted by name. Links (and anything that is neither a
// folder nor a plain file) are left out; the scan stops when the budget's entries run out.
std::vector<ScannedEntry> scanFolder(const std::filesystem::path& folder, ScanBudget& budget);

} // namespace tallowmere::mods
