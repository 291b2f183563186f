/*
 * Tests the file-backed settings store from makeFileSettingsStore against a JSON file in a nested
 * folder that doesn't exist yet. Values round-trip through a reopened store with exact names. A
 * file that doesn't parse is never overwritten, and reads over the cap fail with the output
 * cleared. A second test swaps a MemorySettingsStore in as the global store and clears it again.
 */
#include "platform/os/settings_store.h"

#include "platform/os/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace tallowmere::os;

namespace {

class FileSettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random seed and the test name keep runs and tests from sharing a folder.
        folder = fs::temp_directory_path() /
                 ("tallowmere-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        // The nested folder is absent at first, so the first write has to create it.
        file = folder / "nested" / "settings.json";
        store = makeFileSettingsStore(file);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes bytes straight to the store's file, bypassing the store, to plant malformed content.
    void writeRaw(const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::string readRaw() {
        std::string text;
        // Reads back with a 1 MiB cap.
        EXPECT_EQ(readFile(file, text, 1 << 20), FileReadResult::ok);
        return text;
    }

    fs::path folder, file;
    std::unique_ptr<SettingsStore> store;
};

} // namespace

TEST_F(FileSettingsStoreTest, RoundTripsValuesAndCreatesFolders) {
    std::string value;
    EXPECT_EQ(store->read("globals", value), SettingsReadResult::missing);
    ASSERT_TRUE(store->write("globals", "{\"Meter Type\":2}"));
    ASSERT_TRUE(store->write("Path", "/home/u/Bänke \"q\""));
    ASSERT_TRUE(store->write("globals", "{}")); // replacing keeps the other value

    auto reopened = makeFileSettingsStore(file);
    EXPECT_EQ(reopened->read("globals", value), SettingsReadResult::ok);
    EXPECT_EQ(value, "{}");
    EXPECT_EQ(reopened->read("Path", value), SettingsReadResult::ok);
    EXPECT_EQ(value, "/home/u/Bänke \"q\"");
    EXPECT_EQ(reopened->read("path", value), SettingsReadResult::missing); // names are exact
}

TEST_F(FileSettingsStoreTest, UnreadableStoreIsNeverOverwritten) {
    struct Case {
        const char* text;
        SettingsReadResult expected;
        bool writable; // a store file that does not parse is never replaced
    };
    const Case cases[] = {
        {"{\"globals\": ", SettingsReadResult::unreadable, false},   // truncated
        {"[1,2]", SettingsReadResult::unreadable, false},            // not an object
        {"{\"globals\": 12}", SettingsReadResult::unreadable, true}, // the value is not text
        {"{\"other\": \"x\"}", SettingsReadResult::missing, true},
    };
    for (const Case& c : cases) {
        writeRaw(c.text);
        std::string value = "stale";
        EXPECT_EQ(store->read("globals", value), c.expected) << c.text;
        // Every result but ok clears the output.
        EXPECT_TRUE(value.empty());
        EXPECT_EQ(store->write("Path", "/p"), c.writable) << c.text;
        if (!c.writable) {
            EXPECT_EQ(readRaw(), c.text);
        }
    }
}

TEST_F(FileSettingsStoreTest, ReadsAreCappedAndLeaveTheValue) {
    ASSERT_TRUE(store->write("globals", std::string(9000, 'x')));
    std::string value;
    // 9000 bytes exceed the 8192 cap, but a cap of exactly 9000 reads, so the cap is inclusive.
    EXPECT_EQ(store->read("globals", value, 8192), SettingsReadResult::tooLarge);
    EXPECT_TRUE(value.empty());
    EXPECT_EQ(store->read("globals", value, 9000), SettingsReadResult::ok);
    EXPECT_EQ(value.size(), 9000u);
}

TEST(MemorySettingsStore, ServesAsTheProductStoreInTests) {
    MemorySettingsStore memory;
    setSettingsStoreForTesting(&memory);
    EXPECT_TRUE(settingsStore().write("Path", "/banks"));
    std::string value;
    EXPECT_EQ(settingsStore().read("Path", value), SettingsReadResult::ok);
    EXPECT_EQ(value, "/banks");
    EXPECT_EQ(settingsStore().read("globals", value), SettingsReadResult::missing);
    setSettingsStoreForTesting(nullptr);
    // After nullptr, settingsStore no longer returns the memory store.
    EXPECT_NE(&settingsStore(), &memory);
}
