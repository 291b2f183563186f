/*
 * Tests the file helpers in throwaway folders under the system temp directory. It covers creating
 * folders, atomic writes that replace a file and leave no temporary files, capped reads with
 * result codes, folder listing, writeNewFile's refusal of existing names or links, UTF-8 path
 * round trips, and the XDG rule for the default bank folder.
 */
#include "platform/os/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;
using namespace tallowmere::os;

namespace {

// Removes anything left by an earlier run but doesn't create the folder, so each test starts from
// nothing.
fs::path freshFolder(const char* name) {
    fs::path p = fs::temp_directory_path() / ("tallowmere-files-" + std::string(name));
    fs::remove_all(p);
    return p;
}

} // namespace

TEST(Files, ReadWriteListAndCreate) {
    const fs::path root = freshFolder("basic");
    ASSERT_TRUE(createFolders(root / "a" / "b"));
    EXPECT_TRUE(createFolders(root / "a" / "b")); // already there

    // The explicit length of 18 keeps the embedded zero byte, so the round trip checks binary
    // content, not a C string.
    const std::string bytes("zero\0byte and more", 18);
    ASSERT_TRUE(writeFileAtomic(root / "a" / "bank.vxb", bytes));
    ASSERT_TRUE(writeFileAtomic(root / "a" / "bank.vxb", bytes)); // replaces
    std::string back;
    EXPECT_EQ(readFile(root / "a" / "bank.vxb", back, 1024), FileReadResult::ok);
    EXPECT_EQ(back, bytes);

    struct Case {
        fs::path path;
        std::size_t cap;
        FileReadResult expected;
    };
    // A cap equal to the file size reads fine, while one byte less reports tooLarge. A missing
    // file and a folder give different codes.
    const Case cases[] = {
        {root / "a" / "bank.vxb", bytes.size(), FileReadResult::ok},
        {root / "a" / "bank.vxb", bytes.size() - 1, FileReadResult::tooLarge},
        {root / "a" / "missing.vxb", 1024, FileReadResult::notFound},
        {root / "a" / "b", 1024, FileReadResult::error}, // a folder
    };
    for (const Case& c : cases) {
        back = "stale";
        EXPECT_EQ(readFile(c.path, back, c.cap), c.expected) << c.path;
        if (c.expected != FileReadResult::ok) {
            // Any result other than ok leaves the output empty, never the stale text.
            EXPECT_TRUE(back.empty());
        }
    }

    const auto entries = listFolder(root / "a");
    ASSERT_EQ(entries.size(), 2u); // no temporary files left behind
    // The test expects "b" ahead of "bank.vxb", each marked as folder or file.
    EXPECT_EQ(entries[0].name, "b");
    EXPECT_TRUE(entries[0].isFolder);
    EXPECT_EQ(entries[1].name, "bank.vxb");
    EXPECT_FALSE(entries[1].isFolder);
    EXPECT_TRUE(listFolder(root / "nothing").empty());
    fs::remove_all(root);
}

TEST(Files, FailedWriteKeepsTheOldFile) {
    const fs::path root = freshFolder("failed");
    ASSERT_TRUE(createFolders(root));
    ASSERT_TRUE(writeFileAtomic(root / "keep.txt", "old"));
    // The write into a folder that doesn't exist fails, and the earlier file must keep its
    // content.
    EXPECT_FALSE(writeFileAtomic(root / "no-such-folder" / "x.txt", "new"));
    std::string back;
    EXPECT_EQ(readFile(root / "keep.txt", back, 100), FileReadResult::ok);
    EXPECT_EQ(back, "old");
    fs::remove_all(root);
}

TEST(Files, NewFileNeverReplacesAnExistingName) {
    const fs::path root = freshFolder("new");
    ASSERT_TRUE(createFolders(root));
    ASSERT_TRUE(writeFileAtomic(root / "kept.mod", "old"));
    EXPECT_FALSE(writeNewFile(root / "kept.mod", "new"));
    EXPECT_FALSE(writeNewFile(root / "missing-folder" / "x.mod", "new"));
    EXPECT_TRUE(writeNewFile(root / "fresh.mod", "fresh"));
    std::string back;
    EXPECT_EQ(readFile(root / "kept.mod", back, 100), FileReadResult::ok);
    EXPECT_EQ(back, "old");
    EXPECT_EQ(readFile(root / "fresh.mod", back, 100), FileReadResult::ok);
    EXPECT_EQ(back, "fresh");
#ifndef _WIN32
    // A link (even one to nowhere) is a name taken: nothing is written where it points.
    fs::create_symlink(root / "elsewhere.mod", root / "link.mod");
    EXPECT_FALSE(writeNewFile(root / "link.mod", "new"));
    EXPECT_FALSE(fs::exists(root / "elsewhere.mod"));
#endif
    fs::remove_all(root);
}

TEST(Files, PathsRoundTripThroughUtf8) {
    const std::string text = "banks/B\xC3\xA4nke \xE9\x9F\xB3/Default Bank.vxb"; // "Bänke 音"
    const fs::path path = pathFromUtf8(text);
    EXPECT_EQ(path.filename(), fs::path("Default Bank.vxb"));
    EXPECT_EQ(pathToUtf8(path.parent_path().filename()), "B\xC3\xA4nke \xE9\x9F\xB3");
    // Converting to a path and back gives the same bytes for the whole string.
    EXPECT_EQ(pathToUtf8(path), text);

    const fs::path root = freshFolder("utf8");
    const fs::path file = root / pathFromUtf8("B\xC3\xA4nke \xE9\x9F\xB3") / "a.vxb";
    ASSERT_TRUE(createFolders(file.parent_path()));
    ASSERT_TRUE(writeFileAtomic(file, "bank"));
    const auto entries = listFolder(root);
    ASSERT_EQ(entries.size(), 1u);
    // Names read back from the folder come out as the same UTF-8 bytes.
    EXPECT_EQ(pathToUtf8(entries[0].name), "B\xC3\xA4nke \xE9\x9F\xB3");
    fs::remove_all(root);
}

#ifndef _WIN32
// An absolute XDG_DATA_HOME is used as the base; otherwise the folder falls back to
// HOME/.local/share. In both cases "Brindlex/Tallowmere" is appended.
TEST(Files, DefaultBankFolderFollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(defaultBankFolder(), fs::path("/data/home/Brindlex/Tallowmere"));
    ::setenv("XDG_DATA_HOME", "relative", 1); // not absolute: ignored, as XDG requires
    ::setenv("HOME", "/home/user", 1);
    EXPECT_EQ(defaultBankFolder(), fs::path("/home/user/.local/share/Brindlex/Tallowmere"));
    // XDG_DATA_HOME is put back as it was, or removed if it had been unset.
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}
#endif
