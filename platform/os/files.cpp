/*
 * Reads, lists and creates files and folders through std::filesystem calls that take an
 * error_code, so filesystem failures come back as results or false rather than exceptions. Paths
 * convert to and from UTF-8 text through u8string.
 */
#include "platform/os/files.h"

#include "platform/os/backend.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <system_error>

namespace tallowmere::os {

FileReadResult readFile(const std::filesystem::path& path, std::string& out, std::size_t maxBytes) {
    out.clear();
    std::error_code ec;
    // Anything that exists but is not a regular file, such as a folder, is an error; an entry that
    // is absent, or whose state cannot be read, is notFound.
    if (!std::filesystem::is_regular_file(path, ec))
        return std::filesystem::exists(path, ec) ? FileReadResult::error : FileReadResult::notFound;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return FileReadResult::error;
    if (size > maxBytes)
        return FileReadResult::tooLarge;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return FileReadResult::error;
    // Read one byte past the cap in case the file grew since its size was taken.
    std::string data(static_cast<std::size_t>(size) + 1, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    // Reading one byte past the size normally hits end of file, which only sets eof and fail, so
    // only bad counts as an error.
    if (in.bad())
        return FileReadResult::error;
    // Example: size 10 with maxBytes 10, but the file has grown to 12 since: 11 bytes come back,
    // which is more than the cap, so the result is tooLarge.
    if (got > maxBytes)
        return FileReadResult::tooLarge;
    data.resize(got);
    out = std::move(data);
    return FileReadResult::ok;
}

std::vector<FolderEntry> listFolder(const std::filesystem::path& folder) {
    std::vector<FolderEntry> entries;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    // An error opening or advancing ends the listing with whatever was gathered so far.
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // An entry whose type cannot be read lists as a file, since is_directory with an error
        // code gives false.
        entries.push_back({it->path().filename(), it->is_directory(typeError)});
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

bool createFolders(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The result comes from checking afterwards, so a folder that already existed also gives true.
    return std::filesystem::is_directory(folder, ec);
}

std::filesystem::path pathFromUtf8(std::string_view utf8) {
    try {
        return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
    } catch (const std::exception&) {
        return {};
    }
}

std::string pathToUtf8(const std::filesystem::path& path) {
    try {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    } catch (const std::exception&) {
        return {};
    }
}

std::filesystem::path defaultBankFolder() { return backend::defaultBankFolder(); }

} // namespace tallowmere::os
