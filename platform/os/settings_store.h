#pragma once
// Named string values kept for the user across sessions: the registry key
// HKEY_CURRENT_USER "SOFTWARE\Brindlex\Tallowmere" on Windows, a JSON file under
// $XDG_CONFIG_HOME/Brindlex/Tallowmere/ elsewhere.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tallowmere::os {

enum class SettingsReadResult {
    ok,
    missing,    // no such value (or no store yet)
    unreadable, // the value or the store exists but cannot be read; callers must not replace it
    tooLarge,   // larger than the caller's cap; left untouched
};

class SettingsStore {
public:
    static constexpr std::size_t kDefaultMaxBytes = 16u << 20;

    virtual ~SettingsStore() = default;
    // On ok, value holds the whole stored text; otherwise value is cleared.
    virtual SettingsReadResult read(std::string_view name, std::string& value,
                                    std::size_t maxBytes = kDefaultMaxBytes) = 0;
    // Creates the store when missing. Refuses (false) to overwrite a store that exists but is unreadable.
    virtual bool write(std::string_view name, std::string_view value) = 0;
};

// The product's store. Tests replace it with setSettingsStoreForTesting (null restores the real one).
SettingsStore& settingsStore();
void setSettingsStoreForTesting(SettingsStore* store);

// The JSON-file store the POSIX build uses, at any path (tests point it into a temporary folder).
std::unique_ptr<SettingsStore> makeFileSettingsStore(const std::filesystem::path& file);

#ifdef _WIN32
// The registry store the Windows build uses: REG_SZ values of HKEY_CURRENT_USER\<keyPath>, the key
// created by the first write (tests point it at a key of their own). Null for a key path that is
// not UTF-8.
std::unique_ptr<SettingsStore> makeRegistrySettingsStore(std::string_view keyPath);
#endif

// A store held in memory, for tests.
class MemorySettingsStore : public SettingsStore {
public:
    SettingsReadResult read(std::string_view name, std::string& value, std::size_t maxBytes) override;
    bool write(std::string_view name, std::string_view value) override;
    std::map<std::string, std::string, std::less<>> values;
    int writes = 0;
};

} // namespace tallowmere::os
