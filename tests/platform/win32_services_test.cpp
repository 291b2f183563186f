// The Win32 side of the OS services, checked against the system itself (under wine in CI).
#ifdef _WIN32

#include "platform/os/files.h"
#include "platform/os/resources.h"
#include "platform/os/settings_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace fs = std::filesystem;
using namespace tallowmere::os;

namespace {

// The product store writes under kProductKey, which the first test reads directly; the fixture's
// store uses the separate kTestKey, which it may delete freely.
constexpr const wchar_t* kProductKey = L"SOFTWARE\\Brindlex\\Tallowmere";
constexpr const wchar_t* kTestKey = L"SOFTWARE\\Brindlex\\Tallowmere Tests";

struct RawValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

// Straight from the registry, past the store: what another program would see.
std::optional<RawValue> queryRaw(const wchar_t* keyPath, const wchar_t* name) {
    // The value is read in two calls: the first, with no buffer, gets the type and size, and the
    // second fills a buffer of that size. The final resize keeps only the bytes the second call
    // reports. A missing key or value, or a failure of either call, gives nullopt.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    RawValue v;
    DWORD size = 0;
    LSTATUS s = RegQueryValueExW(key, name, nullptr, &v.type, nullptr, &size);
    if (s == ERROR_SUCCESS) {
        v.bytes.resize(size);
        s = RegQueryValueExW(key, name, nullptr, &v.type, v.bytes.data(), &size);
        v.bytes.resize(size);
    }
    RegCloseKey(key);
    if (s != ERROR_SUCCESS)
        return std::nullopt;
    return v;
}

// The key is created when it is missing. Because this function returns void, a failing ASSERT here
// leaves only setRaw, not the calling test.
void setRaw(const wchar_t* keyPath, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
}

std::wstring wideOf(const RawValue& v) {
    // The byte count is divided by the size of wchar_t, so a trailing odd byte is dropped, and a
    // stored terminator stays in the result.
    return std::wstring(reinterpret_cast<const wchar_t*>(v.bytes.data()), v.bytes.size() / sizeof(wchar_t));
}

std::string utf8Of(const fs::path& p) { return pathToUtf8(p); }

// A failed lookup gives a null pointer, which the callers check before making the call.
template <class Function>
Function symbol(HMODULE module, const char* name) {
    // Through the generic function pointer type, which any function pointer converts to and from.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Puts the product key's values back as they were, so a run on a real machine leaves no trace.
class ProductKeyGuard {
public:
    // The guard must be built before anything writes to the product key. It records whether the
    // key existed and the raw contents of each named value, or that the value was absent.
    explicit ProductKeyGuard(std::vector<const wchar_t*> names) : names_(std::move(names)) {
        HKEY key = nullptr;
        keyExisted_ = RegOpenKeyExW(HKEY_CURRENT_USER, kProductKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (keyExisted_)
            RegCloseKey(key);
        for (const wchar_t* name : names_)
            saved_.push_back(queryRaw(kProductKey, name));
    }
    // When the key did not exist before, the whole key is deleted, including anything else written
    // under it. When it did exist, only the named values are put back or removed, and other values
    // stay as the test left them.
    ~ProductKeyGuard() {
        if (!keyExisted_) {
            RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
            return;
        }
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (saved_[i])
                setRaw(kProductKey, names_[i], saved_[i]->type, saved_[i]->bytes.data(),
                       static_cast<DWORD>(saved_[i]->bytes.size()));
            else
                RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, names_[i]);
        }
    }

private:
    std::vector<const wchar_t*> names_;
    std::vector<std::optional<RawValue>> saved_;
    bool keyExisted_ = false;
};

class Win32RegistryStore : public ::testing::Test {
protected:
    // Deleting the test key before and after each test means every test starts with no key at all.
    // The store member is built in the fixture's constructor, which runs before SetUp.
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }
    std::unique_ptr<SettingsStore> store = makeRegistrySettingsStore("SOFTWARE\\Brindlex\\Tallowmere Tests");
};

} // namespace

TEST(Win32SettingsStore, ProductStoreLandsInTheRegistryAsTerminatedUnicodeText) {
    // Both names written below are guarded, so their earlier values, or their absence, come back
    // when the test ends.
    ProductKeyGuard guard({L"globals", L"Path"});
    const std::string path = "C:\\Users\\Zo\xC3\xAB\\B\xC3\xA4nke \xE9\x9F\xB3"; // "C:\Users\Zoë\Bänke 音"
    const std::string globals = "{\"Meter Type\":2}";
    ASSERT_TRUE(settingsStore().write("Path", path));
    ASSERT_TRUE(settingsStore().write("globals", globals));

    const auto raw = queryRaw(kProductKey, L"Path");
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ));
    const std::wstring expected = L"C:\\Users\\Zo\u00EB\\B\u00E4nke \u97F3";
    // For n characters, (n + 1) * 2 bytes are expected: for example, 18 characters give 38 bytes,
    // because the terminating zero is stored with the text.
    EXPECT_EQ(raw->bytes.size(), (expected.size() + 1) * sizeof(wchar_t)); // the terminator is stored
    EXPECT_EQ(wideOf(*raw), expected + L'\0');

    std::string back;
    EXPECT_EQ(settingsStore().read("Path", back), SettingsReadResult::ok);
    EXPECT_EQ(back, path);
    EXPECT_EQ(settingsStore().read("globals", back), SettingsReadResult::ok);
    EXPECT_EQ(back, globals);
}

TEST_F(Win32RegistryStore, CreatesTheKeyOnFirstWrite) {
    ASSERT_TRUE(store);
    std::string value = "stale";
    // The store reports missing and also empties the output, so the "stale" text placed in it
    // beforehand does not survive.
    EXPECT_EQ(store->read("globals", value), SettingsReadResult::missing);
    EXPECT_TRUE(value.empty());
    ASSERT_TRUE(store->write("globals", "{}"));
    EXPECT_EQ(store->read("globals", value), SettingsReadResult::ok);
    EXPECT_EQ(value, "{}");
    EXPECT_EQ(store->read("Path", value), SettingsReadResult::missing);
    ASSERT_TRUE(store->write("globals", "")); // an empty text is a value, not a missing one
    EXPECT_EQ(store->read("globals", value), SettingsReadResult::ok);
    EXPECT_EQ(value, "");
}

TEST_F(Win32RegistryStore, ReadsValuesOthersWroteByTheirRealSize) {
    // The cap counts bytes of the UTF-8 result, not stored bytes. For example, 5000 'ä' take 10002
    // bytes in the registry but 10000 in UTF-8, so a cap of 10000 reads them and 9999 reports
    // tooLarge; 100000 'x' need exactly 100000 bytes, one more than a cap of 99999.
    const std::wstring big(100000, L'x');
    const std::wstring umlauts(5000, L'\u00E4'); // 5000 units, 10000 bytes of UTF-8
    // Values written by other programs need not end as expected. Unterminated text is read in full
    // ("abc"), text is cut at its first zero ("ab"), and an odd byte count loses the last half
    // unit: the bytes 'a', 0, 'b' make one wide 'a' and a leftover byte, which gives "a".
    const wchar_t unterminated[] = {L'a', L'b', L'c'};
    const wchar_t cut[] = {L'a', L'b', L'\0', L'c', L'd', L'\0'};
    // A lone high surrogate cannot become UTF-8, and a DWORD is not text; both are unreadable, and
    // the output is emptied rather than keeping "stale".
    const wchar_t loneSurrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'\0'};
    const DWORD number = 7;
    const char odd[] = {'a', '\0', 'b'};
    struct Case {
        const wchar_t* name;
        DWORD type;
        const void* data;
        DWORD size;
        std::size_t cap;
        SettingsReadResult expected;
        std::string value;
    };
    const Case cases[] = {
        {L"big", REG_SZ, big.c_str(), DWORD((big.size() + 1) * 2), 1 << 20, SettingsReadResult::ok,
         std::string(100000, 'x')},
        {L"big", REG_SZ, big.c_str(), DWORD((big.size() + 1) * 2), 99999, SettingsReadResult::tooLarge, ""},
        {L"umlauts", REG_SZ, umlauts.c_str(), DWORD((umlauts.size() + 1) * 2), 9999, SettingsReadResult::tooLarge, ""},
        {L"umlauts", REG_SZ, umlauts.c_str(), DWORD((umlauts.size() + 1) * 2), 10000, SettingsReadResult::ok,
         [] {
             std::string s;
             for (int i = 0; i < 5000; ++i)
                 s += "\xC3\xA4";
             return s;
         }()},
        {L"unterminated", REG_SZ, unterminated, sizeof unterminated, 100, SettingsReadResult::ok, "abc"},
        {L"cut", REG_SZ, cut, sizeof cut, 100, SettingsReadResult::ok, "ab"},
        {L"odd", REG_SZ, odd, sizeof odd, 100, SettingsReadResult::ok, "a"},
        {L"surrogate", REG_SZ, loneSurrogate, sizeof loneSurrogate, 100, SettingsReadResult::unreadable, ""},
        {L"number", REG_DWORD, &number, sizeof number, 100, SettingsReadResult::unreadable, ""},
    };
    for (const Case& c : cases) {
        setRaw(kTestKey, c.name, c.type, c.data, c.size);
        std::string name;
        // The wide case names are plain ASCII, so narrowing each unit to char gives the same name
        // the store expects.
        for (const wchar_t* p = c.name; *p; ++p)
            name += static_cast<char>(*p);
        std::string value = "stale";
        EXPECT_EQ(store->read(name, value, c.cap), c.expected) << name << " cap " << c.cap;
        EXPECT_EQ(value, c.value) << name;
    }
}

TEST_F(Win32RegistryStore, RefusesTextItCouldNotReadBackAndKeepsTheOldValue) {
    ASSERT_TRUE(store->write("Path", "C:\\banks"));
    // Each refused write is followed by a read of the first value, which shows that a failed write
    // leaves the stored text as it was. A name with a zero inside is not shortened to "Path"; it
    // is simply not found.
    EXPECT_FALSE(store->write("Path", std::string("C:\\a\0b", 6))); // REG_SZ would cut it
    EXPECT_FALSE(store->write("Path", "C:\\\xFF\xFE"));             // not UTF-8
    EXPECT_FALSE(store->write(std::string("Pa\0th", 5), "x"));
    std::string value;
    EXPECT_EQ(store->read("Path", value), SettingsReadResult::ok);
    EXPECT_EQ(value, "C:\\banks");
    EXPECT_EQ(store->read(std::string("Path\0x", 6), value), SettingsReadResult::missing);
}

TEST(Win32Resources, FoundOnTheModuleByNameTypeAndNumber) {
    std::string layout, png;
    // Both expected contents come from the test data files, with a 64 KiB cap, and are compared
    // with what the resource lookup returns.
    ASSERT_EQ(readFile(fs::path(TALLOWMERE_TEST_DATA) / "layout.xml", layout, 1 << 16), FileReadResult::ok);
    ASSERT_EQ(readFile(fs::path(TALLOWMERE_TEST_DATA) / "pixel.png", png, 1 << 16), FileReadResult::ok);
    struct Case {
        Resource found;
        const std::string* expected; // null: not found
    };
    const Case cases[] = {
        {findResource("testlayout", "xml"), &layout},
        {findResource("testlayout", "XML"), &layout}, // types ignore case
        {findResource(4242, "PNG"), &png},
        {findResource(4242, "png"), &png},
        {findResource("testlayout", "PNG"), nullptr},
        {findResource(4242, "xml"), nullptr},
        {findResource("#4242", "PNG"), nullptr}, // names are text, never numbers in disguise
        {findResource("4242", "PNG"), nullptr},
        {findResource("", "xml"), nullptr},
        {findResource("testlayout", ""), nullptr},
        {findResource(4242 + 65536, "PNG"), nullptr}, // beyond what a resource number can be
        {findResource(0, "PNG"), nullptr},
        {findResource(-1, "PNG"), nullptr},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // A Resource converts to true only when it was found, and that must match whether the case
        // expects content.
        ASSERT_EQ(static_cast<bool>(c.found), c.expected != nullptr) << "case " << i;
        if (c.expected) {
            EXPECT_EQ(std::string(c.found.text()), *c.expected) << "case " << i; // binary, zeros included
            // The byte just past the end must be zero, so the data can also be read as terminated
            // text.
            EXPECT_EQ(c.found.data[c.found.size], 0) << "case " << i;
        }
    }
    // The product's own resources sit in the same module.
    EXPECT_TRUE(findResource("defaults", "json"));
}

TEST(Win32Module, ResourcesComeFromTheModuleThatAsks) {
    const HMODULE module = LoadLibraryW(pathFromUtf8(TALLOWMERE_TEST_MODULE).c_str());
    ASSERT_NE(module, nullptr);
    // The DLL's function reports the size of a resource it finds from inside the DLL, or -1 when
    // it finds none.
    const auto resourceSize = symbol<long long (*)(const char*, const char*)>(module, "moduleResourceSize");
    ASSERT_NE(resourceSize, nullptr);
    // The DLL finds its own defaults resource, which has the same size as the one in the
    // executable.
    EXPECT_EQ(resourceSize("defaults", "json"), static_cast<long long>(findResource("defaults", "json").size));
    EXPECT_EQ(resourceSize("testlayout", "xml"), -1); // the executable's, not the DLL's
    FreeLibrary(module);
}

TEST(Win32Module, RunningTimerKeepsItsModuleLoadedUntilItStops) {
    const HMODULE module = LoadLibraryW(pathFromUtf8(TALLOWMERE_TEST_MODULE).c_str());
    ASSERT_NE(module, nullptr);
    wchar_t file[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(module, file, MAX_PATH), 0u);
    const auto start = symbol<bool (*)(std::atomic<int>*, std::atomic<bool>*)>(module, "startHeldTimer");
    ASSERT_NE(start, nullptr);
    std::atomic<int> ticks{0};
    std::atomic<bool> release{false};
    ASSERT_TRUE(start(&ticks, &release));
    // This call drops the only reference the test holds; the checks below show the module stays
    // loaded while its timer keeps running.
    FreeLibrary(module); // a host letting go while an instance's timer still runs
    const auto loaded = [&] { return GetModuleHandleW(file) != nullptr; };
    EXPECT_TRUE(loaded());
    const int seen = ticks;
    // The loop waits up to about 500 sleeps of 2 ms for three more ticks and stops early once they
    // come.
    for (int i = 0; i < 500 && ticks < seen + 3; ++i)
        Sleep(2);
    EXPECT_GE(ticks, seen + 3); // still ticking, from code that is still there
    EXPECT_TRUE(loaded());

    release = true; // the last client leaves: the timer stops, and the module goes with it
    // After release is set, the loop waits on the same bound for the module to unload.
    for (int i = 0; i < 500 && loaded(); ++i)
        Sleep(2);
    EXPECT_FALSE(loaded());
}

TEST(Win32Files, BankFolderAndNonAsciiPaths) {
    EXPECT_EQ(defaultBankFolder().wstring(), L"C:\\Program Files\\Brindlex\\Tallowmere");

    // The folder name holds non-ASCII characters, and any earlier run's leftovers are removed
    // before the test starts.
    const fs::path root = fs::temp_directory_path() / L"tallowmere-win32-\u00E4\u97F3";
    fs::remove_all(root);
    // The path is built as UTF-8 text and converted back; the next line checks it against the wide
    // path built directly.
    const fs::path file = pathFromUtf8(utf8Of(root) + "\\B\xC3\xA4nke\\Default Bank.vxb");
    EXPECT_EQ(file.wstring(), root.wstring() + L"\\B\u00E4nke\\Default Bank.vxb");
    ASSERT_TRUE(createFolders(file.parent_path()));
    ASSERT_TRUE(writeFileAtomic(file, "first"));
    // The second write replaces the first. The folder is later expected to hold a single entry, so
    // the atomic writes leave no extra file behind.
    ASSERT_TRUE(writeFileAtomic(file, "second"));
    // The file has exactly the wide name we meant, as the system sees it.
    EXPECT_NE(GetFileAttributesW((root.wstring() + L"\\B\u00E4nke\\Default Bank.vxb").c_str()),
              INVALID_FILE_ATTRIBUTES);
    std::string back;
    EXPECT_EQ(readFile(file, back, 100), FileReadResult::ok);
    EXPECT_EQ(back, "second");
    EXPECT_EQ(listFolder(file.parent_path()).size(), 1u);
    // Bytes that are not valid UTF-8 give an empty path instead of a partly converted one.
    EXPECT_TRUE(pathFromUtf8("C:\\\xFF").empty());
    fs::remove_all(root);
}

#endif // _WIN32
