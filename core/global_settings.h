#pragma once
// The user's preferences, shared by every effect of the process: the list of preferences with
// their setup-window page, option texts and defaults comes from the "defaults" resource, the
// user's choices are stored as the "globals" value of the settings store. Also finds the bank
// folder ("Path") and loads the start-up bank of every new effect.
//
// Preference names compare without regard to letter case. Used from the threads that build
// effects and run the editor, never from the audio thread; calls are serialised inside.
#include "core/json_writer.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class AudioEffect;

class GlobalSettings {
public:
    // Which bank loadDefaultBank applied.
    enum class StartupBank { defaultBank, factoryBank, builtInFactoryBank, none };

    // Empty: no defaults, no stored values, nothing read yet. The product uses instance().
    GlobalSettings() = default;
    GlobalSettings(const GlobalSettings&) = delete;
    GlobalSettings& operator=(const GlobalSettings&) = delete;

    // The process-wide object, loaded from the store on first use.
    static GlobalSettings& instance();

    // Replaces the stored values by the store's "globals". A value that exists but cannot be
    // read or parsed is never overwritten: the preferences then run on the defaults for this
    // session and save() leaves the store alone until a later load() reads it.
    void load();
    // Writes the stored values (one line of JSON, members in the order they were added).
    void save();
    // Takes the "defaults" resource text (only the first that parses counts). When no stored
    // values exist, they are made from the defaults and saved: a user's first run writes them.
    void setDefaults(std::string_view text);

    // The stored value; else the default; 0 without defaults, -2 for a name that is no
    // preference, -3 for a preference without a default.
    std::int32_t getValue(std::string_view name) const;
    // Sets (or adds) a stored value and saves; nothing when no stored values exist.
    void setValue(std::string_view name, std::int32_t value);
    // Whether stored values exist (the effect applies -1 for every preference when not).
    bool hasStoredValues() const;

    // The preferences of the defaults in order: their count, name, setup page (0 when absent),
    // number of options and option texts. Out-of-range positions give 0 or nothing.
    std::int32_t getCount() const;
    std::optional<std::string> getName(std::int32_t index) const;
    std::int32_t getPage(std::int32_t index) const;
    std::int32_t getNumOptions(std::int32_t index) const;
    std::optional<std::string> getOptionText(std::int32_t index, std::int32_t option) const;

    // Any text value of the product's settings store, read whole.
    std::optional<std::string> readString(std::string_view valueName) const;
    bool writeString(std::string_view valueName, std::string_view text);

    // The folder of the bank files: "Path" when set, else the platform's default folder.
    std::filesystem::path bankFolder() const;
    // Stores `folder` as "Path" (the editor does when the user picks a folder).
    bool setBankFolder(const std::filesystem::path& folder);

    // Loads the start-up bank into `effect` through its setChunk, in this order: `defaultName`
    // in the bank folder, `factoryName` there, the factory bank built into the module. A missing
    // or damaged file falls through to the next; when none loads the effect keeps its defaults.
    // `pathOut` always names the default bank, whichever was loaded.
    StartupBank loadDefaultBank(const char* defaultName, const char* factoryName, AudioEffect& effect,
                                std::filesystem::path& pathOut);

private:
    void loadLocked();
    void saveLocked();
    void storeDefaultsLocked();
    const cJSON* preferenceAt(std::int32_t index) const;

    mutable std::mutex mutex;
    tallowmere::JsonPtr stored;
    tallowmere::JsonPtr defaults;
    bool storedUnreadable = false;
};
