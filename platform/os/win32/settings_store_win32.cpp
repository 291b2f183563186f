// Settings kept as REG_SZ values of one key under HKEY_CURRENT_USER. Wide calls throughout, so any
// text (a bank folder with non-ASCII letters, say) survives; our side of the store speaks UTF-8.
#include "platform/os/settings_store.h"
#include "platform/os/win32/wide_text.h"

#include <windows.h>

namespace tallowmere::os {
namespace {

class RegistrySettingsStore : public SettingsStore {
public:
    explicit RegistrySettingsStore(std::wstring keyPath) : keyPath_(std::move(keyPath)) {}

    SettingsReadResult read(std::string_view name, std::string& value, std::size_t maxBytes) override {
        value.clear();
        std::wstring wideName;
        if (!validName(name, wideName))
            return SettingsReadResult::missing;
        HKEY key = nullptr;
        const LSTATUS s = RegOpenKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, KEY_QUERY_VALUE, &key);
        if (s == ERROR_FILE_NOT_FOUND)
            return SettingsReadResult::missing;
        if (s != ERROR_SUCCESS)
            return SettingsReadResult::unreadable;
        const SettingsReadResult r = readValue(key, wideName.c_str(), value, maxBytes);
        RegCloseKey(key);
        return r;
    }

    bool write(std::string_view name, std::string_view value) override {
        std::wstring wideName, wideValue;
        // A REG_SZ ends at its first zero: a value holding one could not be read back whole.
        if (!validName(name, wideName) || value.find('\0') != std::string_view::npos ||
            !win32::utf8ToWide(value, wideValue))
            return false;
        const std::size_t bytes = (wideValue.size() + 1) * sizeof(wchar_t);
        if (bytes > MAXDWORD)
            return false;
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
        const LSTATUS s = RegSetValueExW(key, wideName.c_str(), 0, REG_SZ,
                                         reinterpret_cast<const BYTE*>(wideValue.c_str()), static_cast<DWORD>(bytes));
        RegCloseKey(key);
        return s == ERROR_SUCCESS;
    }

private:
    static bool validName(std::string_view name, std::wstring& wide) {
        return name.find('\0') == std::string_view::npos && win32::utf8ToWide(name, wide);
    }

    static SettingsReadResult readValue(HKEY key, const wchar_t* name, std::string& value, std::size_t maxBytes) {
        // The value may change between asking its size and reading it: ask again a few times.
        for (int attempt = 0; attempt < 4; ++attempt) {
            DWORD type = 0, size = 0;
            LSTATUS s = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
            if (s == ERROR_FILE_NOT_FOUND)
                return SettingsReadResult::missing;
            if (s != ERROR_SUCCESS || type != REG_SZ)
                return SettingsReadResult::unreadable;
            // Every UTF-16 unit but a terminator gives at least one byte of UTF-8. A writer may have
            // stored an odd number of bytes: round up so the buffer takes them all.
            const std::size_t units = (std::size_t(size) + 1) / sizeof(wchar_t);
            if (units > 1 && units - 1 > maxBytes)
                return SettingsReadResult::tooLarge;
            // One unit more than stored, so the text ends in a zero even if the writer left it out.
            std::wstring text(units + 1, L'\0');
            DWORD got = static_cast<DWORD>(units * sizeof(wchar_t));
            s = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &got);
            if (s == ERROR_MORE_DATA)
                continue;
            if (s == ERROR_FILE_NOT_FOUND)
                return SettingsReadResult::missing;
            if (s != ERROR_SUCCESS || type != REG_SZ)
                return SettingsReadResult::unreadable;
            text.resize(got / sizeof(wchar_t));
            text.resize(std::wstring_view(text.c_str()).size()); // up to the first zero
            std::string utf8;
            if (!win32::wideToUtf8(text, utf8))
                return SettingsReadResult::unreadable;
            if (utf8.size() > maxBytes)
                return SettingsReadResult::tooLarge;
            value = std::move(utf8);
            return SettingsReadResult::ok;
        }
        return SettingsReadResult::unreadable;
    }

    std::wstring keyPath_;
};

} // namespace

std::unique_ptr<SettingsStore> makeRegistrySettingsStore(std::string_view keyPath) {
    std::wstring wide;
    if (!win32::utf8ToWide(keyPath, wide) || wide.empty())
        return nullptr;
    return std::make_unique<RegistrySettingsStore>(std::move(wide));
}

} // namespace tallowmere::os
