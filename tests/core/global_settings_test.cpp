/*
 * Tests the per-user preferences and the start-up bank loader in GlobalSettings against an
 * in-memory settings store, which the fixture installs before each test and removes after it. The
 * preference tests feed the shipped defaults resource, or hand-written default texts, through
 * setDefaults. They then check what lands in the store's "globals" text, how many writes happen,
 * and how values are looked up by name, without regard to case, or by index. The start-up tests
 * write bank files into a fresh temporary folder, point the store's "Path" at it, and check which
 * bytes loadDefaultBank hands to a recording effect.
 */
#include "core/global_settings.h"

#include "core/bank_file.h"
#include "core/chunk_codec.h"
#include "platform/os/files.h"
#include "platform/os/resources.h"
#include "platform/os/settings_store.h"
#include "platform/vst2/audio_effect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using tallowmere::os::MemorySettingsStore;

namespace {

// The "globals" text a first run must store: every shipped preference with its default, in the
// order of the setup window.
const char* const kFirstRunGlobals =
    "{\"MouseWheel Sensitivity\":0,\"Hide Mouse\":0,\"Meter Type\":0,\"Meter Scale\":0,\"Meter Peak/Hold\":0,"
    "\"VU Zoom Range\":1,\"Clip threshold\":0,\"Number format\":0,\"Graph Display\":1,\"Hide Graph\":0,"
    "\"Output Colour\":1,\"Input Colour\":2,\"Input Opacity\":0,\"Threshold Bar Opacity\":0,"
    "\"Logging Speed\":0,\"A/B Automation\":1}";

// Reads the text of the resource found under the name defaults and type json, so these tests check
// the defaults that ship rather than a copy kept here.
std::string shippedDefaults() { return std::string(tallowmere::os::findResource("defaults", "json").text()); }

// Every GlobalSettings made in a test reads and writes this fixture's store, because SetUp
// installs it first. TearDown unhooks it so that no later code is left pointing at a destroyed
// member.
class GlobalSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { tallowmere::os::setSettingsStoreForTesting(&store); }
    void TearDown() override { tallowmere::os::setSettingsStoreForTesting(nullptr); }

    // Its values map keys such as "globals" and "Path" to text, and writes counts the stores,
    // which the tests use to prove that nothing was written.
    MemorySettingsStore store;
};

// Records what the start-up loader hands to the effect.
class ChunkRecorder : public AudioEffect {
public:
    ChunkRecorder() : AudioEffect(nullptr, 1, 1) {}
    void processReplacing(float**, float**, VstInt32) override {}
    // Keeps its own copy of the bytes so a test can compare them after the call, and returns
    // byteSize to report the whole chunk as taken.
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override {
        chunks.emplace_back(static_cast<const char*>(data), static_cast<std::size_t>(byteSize));
        presetFlags.push_back(isPreset);
        return byteSize;
    }
    std::vector<std::string> chunks;
    std::vector<bool> presetFlags;
};

// Builds a one-preset bank with no parameters and the given name, NUL-terminated before
// compression at level 9. The tests compare a received chunk with a fresh call, so equal names
// must give equal bytes.
std::string bankChunk(const char* name) {
    std::string text = std::string(R"({"presets":[{"parameters":{},"name":")") + name + "\"}]}";
    text.push_back('\0');
    std::string chunk;
    EXPECT_TRUE(tallowmere::compressChunk(text, 9, chunk));
    return chunk;
}

class StartupBankTest : public GlobalSettingsTest {
protected:
    void SetUp() override {
        GlobalSettingsTest::SetUp();
        // The random seed and the test name keep runs apart. The last folder, with a non-ASCII
        // letter and spaces, makes the loader handle such a path.
        folder = fs::temp_directory_path() /
                 ("tallowmere-banks-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
                 fs::path(u8"Bänke mit Leerzeichen");
        // Clears anything left by an earlier run with the same seed and name before the folder is
        // made again.
        fs::remove_all(folder.parent_path());
        fs::create_directories(folder);
        const std::u8string text = folder.u8string();
        // Stores the folder as UTF-8 bytes under "Path", the key that bankFolder reads, as
        // OtherValuesOfTheStore shows.
        store.values["Path"] = std::string(text.begin(), text.end());
    }
    void TearDown() override {
        fs::remove_all(folder.parent_path());
        GlobalSettingsTest::TearDown();
    }
    void writeBank(const char* file, const std::string& bytes) {
        // A failed ASSERT_TRUE in this helper ends only the helper, and the calling test goes on.
        ASSERT_TRUE(tallowmere::writeBankFile(folder / file, bytes));
    }

    fs::path folder;
    GlobalSettings settings;
    ChunkRecorder effect;
    // Out parameter of loadDefaultBank. The tests show it always names the default bank file, even
    // when another bank was loaded.
    fs::path bankPath;
};

} // namespace

// With nothing stored, setDefaults writes all sixteen defaults in one store. Later calls find
// stored values and write nothing, even for a defaults text naming some other preference, and the
// count stays at 16.
TEST_F(GlobalSettingsTest, FirstRunStoresExactlyTheSixteenDefaultsInOrder) {
    GlobalSettings settings;
    settings.load();
    EXPECT_FALSE(settings.hasStoredValues());
    settings.setDefaults(shippedDefaults());
    EXPECT_TRUE(settings.hasStoredValues());
    EXPECT_EQ(store.values["globals"], kFirstRunGlobals);
    EXPECT_EQ(store.writes, 1);
    // Later effects keep what is stored and write nothing.
    settings.setDefaults(shippedDefaults());
    settings.setDefaults("{\"Other\":{\"value\":3}}");
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(settings.getCount(), 16);
}

// Index 2 is "Meter Type" in the stored order. Its option 3 is "BBC" and the last, so option 4
// gives nullopt. Indices outside 0..15 give nullopt, zero options and page 0. An unknown name
// reads as -2.
TEST_F(GlobalSettingsTest, PreferencesByNameAndIndex) {
    GlobalSettings settings;
    settings.setDefaults(shippedDefaults());
    EXPECT_EQ(settings.getValue("meter type"), settings.getValue("Meter Type"));
    EXPECT_EQ(settings.getValue("input colour"), 2);
    EXPECT_EQ(settings.getValue("Volume"), -2);
    EXPECT_EQ(settings.getCount(), 16);
    EXPECT_EQ(settings.getName(0), "MouseWheel Sensitivity");
    EXPECT_EQ(settings.getName(15), "A/B Automation");
    EXPECT_EQ(settings.getName(16), std::nullopt);
    EXPECT_EQ(settings.getName(-1), std::nullopt);
    EXPECT_EQ(settings.getOptionText(2, 3), "BBC");
    EXPECT_EQ(settings.getOptionText(2, 4), std::nullopt);
    EXPECT_EQ(settings.getOptionText(2, -1), std::nullopt);
    EXPECT_EQ(settings.getNumOptions(4), 3);
    EXPECT_EQ(settings.getNumOptions(16), 0);
    EXPECT_EQ(settings.getPage(15), 1);
    EXPECT_EQ(settings.getPage(0), 0);
    EXPECT_EQ(settings.getPage(99), 0);
}

// A name in another case updates the existing member under its stored spelling, while an unknown
// name is appended. The load before the checks proves that both reached the store.
TEST_F(GlobalSettingsTest, SetValueIsStoredAndReadBack) {
    GlobalSettings settings;
    settings.setDefaults(shippedDefaults());
    settings.setValue("meter TYPE", 2);
    settings.setValue("New One", 7);
    settings.load();
    EXPECT_EQ(settings.getValue("Meter Type"), 2);
    EXPECT_EQ(settings.getValue("new one"), 7);
    // The stored member keeps its own spelling; the new one goes last.
    const std::string& text = store.values["globals"];
    EXPECT_NE(text.find("\"Meter Type\":2"), std::string::npos);
    // The last 12 characters are exactly "\"New One\":7}", so the new member sits at the very end.
    EXPECT_EQ(text.substr(text.size() - 12), "\"New One\":7}");
}

// Leading whitespace is accepted. A stored number beats its default, a text falls back to the
// default, and 1e999 overflows to infinity and falls back too. -4.7 is cut toward zero to -4, and
// "Extra" is readable though no default names it. Merging defaults over stored values writes
// nothing.
TEST_F(GlobalSettingsTest, StoredValuesWinOverDefaultsAndWrongTypesFallBack) {
    store.values["globals"] = " \n\t{\"Meter Type\":3,\"Hide Mouse\":\"yes\",\"Hide Graph\":1e999,\"Extra\":-4.7}";
    GlobalSettings settings;
    settings.load();
    settings.setDefaults(shippedDefaults());
    EXPECT_EQ(settings.getValue("Meter Type"), 3);
    EXPECT_EQ(settings.getValue("Hide Mouse"), 0); // a text: the default
    EXPECT_EQ(settings.getValue("Hide Graph"), 0); // not finite: the default
    EXPECT_EQ(settings.getValue("Extra"), -4);
    EXPECT_EQ(store.writes, 0);
}

// A default with no value whose name is not stored reads as -3, unlike the -2 of an unknown name.
TEST_F(GlobalSettingsTest, PreferenceWithoutDefaultAndNotStored) {
    store.values["globals"] = "{\"A\":1}";
    GlobalSettings settings;
    settings.load();
    settings.setDefaults("{\"A\":{\"value\":0},\"B\":{\"page\":1}}");
    EXPECT_EQ(settings.getValue("A"), 1);
    EXPECT_EQ(settings.getValue("B"), -3);
}

// The loop grows the text past 20000 characters. The value after the first member must still be
// found, and the whole text must be left as it was.
TEST_F(GlobalSettingsTest, LargeGlobalsAreReadWhole) {
    std::string text = "{\"Meter Type\":2";
    for (int i = 0; text.size() < 20000; ++i)
        text += ",\"Unused preference " + std::to_string(i) + "\":1";
    text += "}";
    store.values["globals"] = text;
    GlobalSettings settings;
    settings.load();
    settings.setDefaults(shippedDefaults());
    EXPECT_EQ(settings.getValue("Meter Type"), 2);
    EXPECT_EQ(store.writes, 0);
    EXPECT_EQ(store.values["globals"], text);
}

// A truncated object, an array, a bare number and non-JSON all count as stored, so the defaults
// are never written over them. Changes live only in memory, save writes nothing, and reloading the
// same text gives 0 for "Meter Type".
TEST_F(GlobalSettingsTest, UnreadableGlobalsAreNeverReplaced) {
    for (const char* text : {"{\"Meter Type\":2", "[1,2]", "42", "not json"}) {
        store.values["globals"] = text;
        // Reset for each text, so each case is checked on its own writes.
        store.writes = 0;
        GlobalSettings settings;
        settings.load();
        settings.setDefaults(shippedDefaults());
        // The session runs on the defaults ...
        EXPECT_TRUE(settings.hasStoredValues()) << text;
        EXPECT_EQ(settings.getValue("Input Colour"), 2) << text;
        settings.setValue("Meter Type", 1);
        EXPECT_EQ(settings.getValue("Meter Type"), 1) << text;
        settings.save();
        // ... while what the user has stays as it was.
        EXPECT_EQ(store.writes, 0) << text;
        EXPECT_EQ(store.values["globals"], text);
        settings.load();
        EXPECT_EQ(settings.getValue("Meter Type"), 0) << text;
    }
}

// Whitespace alone counts as nothing stored, so the first-run defaults are written in full.
TEST_F(GlobalSettingsTest, EmptyGlobalsCountAsNone) {
    store.values["globals"] = " ";
    GlobalSettings settings;
    settings.load();
    settings.setDefaults(shippedDefaults());
    EXPECT_EQ(store.values["globals"], kFirstRunGlobals);
}

// A truncated text and an array give no preferences. Then getValue gives 0, getName gives nullopt
// and setValue stores nothing.
TEST_F(GlobalSettingsTest, WithoutUsableDefaultsThereAreNoPreferences) {
    GlobalSettings settings;
    settings.setDefaults("{\"Meter Type\":");
    settings.setDefaults("[]");
    EXPECT_FALSE(settings.hasStoredValues());
    EXPECT_EQ(settings.getCount(), 0);
    EXPECT_EQ(settings.getValue("Meter Type"), 0);
    EXPECT_EQ(settings.getName(0), std::nullopt);
    settings.setValue("Meter Type", 2); // no stored values: nothing happens
    EXPECT_EQ(store.writes, 0);
    // A later usable text still counts.
    settings.setDefaults("{\"A\":{\"VALUE\":2,\"Page\":1,\"Values\":[\"x\",\"y\",\"z\"]},\"B\":{\"page\":1}}");
    EXPECT_EQ(settings.getValue("a"), 2);
    EXPECT_EQ(settings.getOptionText(0, 2), "z");
    EXPECT_EQ(settings.getPage(0), 1);
    EXPECT_EQ(store.values["globals"], "{\"A\":2,\"B\":0}");
}

// With "Path" missing or empty, bankFolder falls back to the platform's default folder.
// setBankFolder writes "Path", and bankFolder then reads it back.
TEST_F(GlobalSettingsTest, OtherValuesOfTheStore) {
    GlobalSettings settings;
    EXPECT_EQ(settings.readString("Path"), std::nullopt);
    EXPECT_EQ(settings.bankFolder(), tallowmere::os::defaultBankFolder());
    ASSERT_TRUE(settings.setBankFolder(fs::path("/data/My Banks")));
    EXPECT_EQ(settings.readString("Path"), "/data/My Banks");
    EXPECT_EQ(settings.bankFolder(), fs::path("/data/My Banks"));
    store.values["Path"] = "";
    EXPECT_EQ(settings.bankFolder(), tallowmere::os::defaultBankFolder());
}

// With both files loadable, the default bank wins. It is handed over once, as a bank and not a
// preset.
TEST_F(StartupBankTest, DefaultBankWinsWhenItLoads) {
    writeBank("Default Bank.vxb", bankChunk("Mine"));
    writeBank("Factory Bank.vxb", bankChunk("Factory"));
    EXPECT_EQ(settings.loadDefaultBank("Default Bank.vxb", "Factory Bank.vxb", effect, bankPath),
              GlobalSettings::StartupBank::defaultBank);
    ASSERT_EQ(effect.chunks.size(), 1u);
    EXPECT_EQ(effect.chunks[0], bankChunk("Mine"));
    EXPECT_FALSE(effect.presetFlags[0]);
    EXPECT_EQ(bankPath, folder / "Default Bank.vxb");
}

TEST_F(StartupBankTest, OnlyTheFactoryBankIsLoadedAndThePathStillNamesTheDefault) {
    writeBank("Factory Bank.vxb", bankChunk("Factory"));
    EXPECT_EQ(settings.loadDefaultBank("Default Bank.vxb", "Factory Bank.vxb", effect, bankPath),
              GlobalSettings::StartupBank::factoryBank);
    ASSERT_EQ(effect.chunks.size(), 1u);
    EXPECT_EQ(effect.chunks[0], bankChunk("Factory"));
    EXPECT_EQ(bankPath, folder / "Default Bank.vxb");
}

// The damaged cases are empty bytes, plain garbage, the four-byte tag alone, and the tag with the
// built-in bank's next two bytes followed by garbage. They also include a good bank cut short by
// three bytes, uncompressed JSON of the wrong shape, and JSON cut off after its opening. Each one
// must fall through to the factory file.
TEST_F(StartupBankTest, DamagedDefaultBankFallsBackToTheFactoryBank) {
    writeBank("Factory Bank.vxb", bankChunk("Factory"));
    const std::string good = bankChunk("Mine");
    const std::string damaged[] = {"",
                                   "garbage",
                                   "ZIP ",
                                   "ZIP \x78\xda garbage",
                                   good.substr(0, good.size() - 3),
                                   "{\"name\":5}",
                                   std::string(R"({"presets":[)") + '\0'};
    for (const std::string& bytes : damaged) {
        writeBank("Default Bank.vxb", bytes);
        effect.chunks.clear();
        EXPECT_EQ(settings.loadDefaultBank("Default Bank.vxb", "Factory Bank.vxb", effect, bankPath),
                  GlobalSettings::StartupBank::factoryBank);
        ASSERT_EQ(effect.chunks.size(), 1u);
        EXPECT_EQ(effect.chunks[0], bankChunk("Factory"));
    }
    // A folder where the default bank should be is no bank either.
    fs::remove(folder / "Default Bank.vxb");
    // A directory under the default bank's name must also be passed over.
    fs::create_directory(folder / "Default Bank.vxb");
    EXPECT_EQ(settings.loadDefaultBank("Default Bank.vxb", "Factory Bank.vxb", effect, bankPath),
              GlobalSettings::StartupBank::factoryBank);
}

// The factory file is damaged and no default file exists, so the exact compiled-in bytes are
// handed over.
TEST_F(StartupBankTest, WithNoBankFilesTheBuiltInFactoryBankLoads) {
    writeBank("Factory Bank.vxb", "damaged");
    EXPECT_EQ(settings.loadDefaultBank("Default Bank.vxb", "Factory Bank.vxb", effect, bankPath),
              GlobalSettings::StartupBank::builtInFactoryBank);
    ASSERT_EQ(effect.chunks.size(), 1u);
    EXPECT_EQ(effect.chunks[0], tallowmere::builtInFactoryBank());
    EXPECT_EQ(bankPath, folder / "Default Bank.vxb");
}

// Spaces pad a valid bank to one byte past kMaxStateBytes. The file is refused on its size, and
// the factory file loads instead.
TEST_F(StartupBankTest, OversizedBankFilesAreNotRead) {
    std::string huge = bankChunk("Huge");
    huge.resize(tallowmere::kMaxStateBytes + 1, ' ');
    writeBank("Default Bank.vxb", huge);
    writeBank("Factory Bank.vxb", bankChunk("Factory"));
    EXPECT_EQ(settings.loadDefaultBank("Default Bank.vxb", "Factory Bank.vxb", effect, bankPath),
              GlobalSettings::StartupBank::factoryBank);
}
