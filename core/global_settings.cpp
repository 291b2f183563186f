/*
 * Keeps two cJSON trees under one mutex: `defaults`, parsed once from the resource text, and
 * `stored`, the user's values read from the store's "globals" value. Lookups try `stored` first
 * and fall back to `defaults`, and every change writes the whole `stored` tree back at once.
 * Public members take the lock and the *Locked helpers expect it held. The bank folder, raw text
 * values and the start-up bank go straight to the settings store and bank files without touching
 * either tree.
 */
#include "core/global_settings.h"

#include "core/bank_file.h"
#include "core/state_document.h"
#include "platform/os/files.h"
#include "platform/os/settings_store.h"
#include "platform/vst2/audio_effect.h"

#include <algorithm>
#include <cmath>
#include <limits>

using tallowmere::findMember;
using tallowmere::JsonPtr;
namespace os = tallowmere::os;

namespace {

constexpr const char* kGlobalsValue = "globals";
constexpr const char* kPathValue = "Path";

// A finite JSON number as a whole number, saturated to 32 bits.
std::optional<std::int32_t> wholeNumber(const cJSON* item) {
    // Non-numbers, NaN and infinities give nothing; out-of-range values saturate; fractions inside
    // the range truncate toward zero through the cast, so 2.9 gives 2 and -2.9 gives -2.
    if (!cJSON_IsNumber(item) || !std::isfinite(item->valuedouble))
        return std::nullopt;
    const double v = item->valuedouble;
    if (v <= std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    if (v >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

const cJSON* member(const cJSON* object, std::string_view name) {
    // Copied into a std::string because findMember takes a terminated C string and a string_view
    // need not end in one.
    return findMember(object, std::string(name).c_str());
}

} // namespace

GlobalSettings& GlobalSettings::instance() {
    static GlobalSettings settings;
    // The static bool's initializer runs load() exactly once, on the first call and after
    // `settings` is built; the language's rules for local statics keep concurrent first calls from
    // loading twice.
    static const bool loaded = (settings.load(), true);
    (void)loaded;
    return settings;
}

void GlobalSettings::load() {
    std::lock_guard lock(mutex);
    loadLocked();
}

void GlobalSettings::loadLocked() {
    // Reset first so every early return leaves no earlier tree behind: a missing or blank value
    // leaves `stored` null, which lets setDefaults create and save one.
    stored.reset();
    storedUnreadable = false;
    std::string text;
    switch (os::settingsStore().read(kGlobalsValue, text)) {
    case os::SettingsReadResult::ok: {
        // Leading control characters and blanks go; a value of nothing else counts as none.
        const auto start =
            std::find_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 32; });
        if (start == text.end())
            return;
        const auto offset = static_cast<std::size_t>(start - text.begin());
        JsonPtr parsed = tallowmere::parseJson(std::string_view(text).substr(offset));
        // A failed parse gives null, which is no object either, so both it and a valid non-object
        // (an array, a bare number) count as unreadable.
        if (cJSON_IsObject(parsed.get()))
            stored = std::move(parsed);
        else
            storedUnreadable = true;
        break;
    }
    case os::SettingsReadResult::missing:
        return;
    case os::SettingsReadResult::unreadable:
    case os::SettingsReadResult::tooLarge:
        storedUnreadable = true;
        break;
    }
    // The defaults then fill `stored` in memory only, because saveLocked refuses to write while
    // `storedUnreadable` is set. If no defaults exist yet, `stored` stays null and a later
    // setDefaults builds it, still without saving.
    if (storedUnreadable)
        storeDefaultsLocked();
}

void GlobalSettings::save() {
    std::lock_guard lock(mutex);
    saveLocked();
}

void GlobalSettings::saveLocked() {
    if (!stored || storedUnreadable)
        return;
    // A failed write is not reported: the values then live in memory until the next load.
    os::settingsStore().write(kGlobalsValue, tallowmere::printJson(stored.get(), false));
}

// Stored values made from the defaults, in their order; none without defaults.
void GlobalSettings::storeDefaultsLocked() {
    // Each named default becomes a number from its "value" member, 0 when that is absent or not a
    // number. If any add fails, `fresh` is dropped and `stored` stays as it was.
    if (!defaults)
        return;
    JsonPtr fresh(cJSON_CreateObject());
    if (!fresh)
        return;
    for (const cJSON* preference = defaults->child; preference; preference = preference->next) {
        if (!preference->string)
            continue;
        const std::int32_t value = wholeNumber(findMember(preference, "value")).value_or(0);
        if (!cJSON_AddNumberToObject(fresh.get(), preference->string, value))
            return;
    }
    stored = std::move(fresh);
}

void GlobalSettings::setDefaults(std::string_view text) {
    std::lock_guard lock(mutex);
    // Only the first text that parses as an object is kept; later calls cannot replace it but can
    // still create the stored values.
    if (!defaults) {
        JsonPtr parsed = tallowmere::parseJson(text);
        if (cJSON_IsObject(parsed.get()))
            defaults = std::move(parsed);
    }
    // Existing stored values, whether loaded or made from defaults after an unreadable load, are
    // never overwritten here.
    if (stored || !defaults)
        return;
    storeDefaultsLocked();
    saveLocked();
}

std::int32_t GlobalSettings::getValue(std::string_view name) const {
    std::lock_guard lock(mutex);
    // A stored member that is not a number falls through to the defaults, as if it were absent.
    if (const auto value = wholeNumber(member(stored.get(), name)))
        return *value;
    // This check comes before the name lookup, so without defaults even an unknown name gives 0,
    // not -2.
    if (!defaults)
        return 0;
    const cJSON* preference = member(defaults.get(), name);
    if (!preference)
        return -2;
    return wholeNumber(findMember(preference, "value")).value_or(-3);
}

void GlobalSettings::setValue(std::string_view name, std::int32_t value) {
    std::lock_guard lock(mutex);
    if (!stored)
        return;
    // The cast is sound because `stored` is a tree this object owns and may change; member only
    // returns a const pointer.
    cJSON* existing = const_cast<cJSON*>(member(stored.get(), name));
    // A number is changed in place; a member of another type is swapped for a new number; on a
    // failed swap the new item is freed and nothing is saved.
    if (cJSON_IsNumber(existing)) {
        cJSON_SetNumberValue(existing, value);
    } else if (existing) {
        cJSON* number = cJSON_CreateNumber(value);
        if (!number || !cJSON_ReplaceItemViaPointer(stored.get(), existing, number)) {
            cJSON_Delete(number);
            return;
        }
    } else if (!cJSON_AddNumberToObject(stored.get(), std::string(name).c_str(), value)) {
        return;
    }
    saveLocked();
}

bool GlobalSettings::hasStoredValues() const {
    std::lock_guard lock(mutex);
    return stored != nullptr;
}

const cJSON* GlobalSettings::preferenceAt(std::int32_t index) const {
    // Called with the lock already held. Walks the child list from the start each time; an index
    // past the end gives null.
    if (!defaults || index < 0)
        return nullptr;
    const cJSON* preference = defaults->child;
    for (std::int32_t i = 0; preference && i < index; ++i)
        preference = preference->next;
    return preference;
}

std::int32_t GlobalSettings::getCount() const {
    std::lock_guard lock(mutex);
    // cJSON_GetArraySize counts the children of any item, so it also counts the members of the
    // defaults object.
    return defaults ? cJSON_GetArraySize(defaults.get()) : 0;
}

std::optional<std::string> GlobalSettings::getName(std::int32_t index) const {
    std::lock_guard lock(mutex);
    const cJSON* preference = preferenceAt(index);
    if (!preference || !preference->string)
        return std::nullopt;
    return std::string(preference->string);
}

std::int32_t GlobalSettings::getPage(std::int32_t index) const {
    std::lock_guard lock(mutex);
    return wholeNumber(findMember(preferenceAt(index), "page")).value_or(0);
}

std::int32_t GlobalSettings::getNumOptions(std::int32_t index) const {
    std::lock_guard lock(mutex);
    const cJSON* options = tallowmere::memberArray(preferenceAt(index), "values");
    return options ? cJSON_GetArraySize(options) : 0;
}

std::optional<std::string> GlobalSettings::getOptionText(std::int32_t index, std::int32_t option) const {
    std::lock_guard lock(mutex);
    const cJSON* options = tallowmere::memberArray(preferenceAt(index), "values");
    if (!options || option < 0)
        return std::nullopt;
    // An option past the end of the array gives null and so nothing.
    const cJSON* text = cJSON_GetArrayItem(options, option);
    if (!cJSON_IsString(text) || !text->valuestring)
        return std::nullopt;
    return std::string(text->valuestring);
}

std::optional<std::string> GlobalSettings::readString(std::string_view valueName) const {
    // Reads the store directly, without the lock, and never touches `stored` or `defaults`.
    std::string text;
    if (os::settingsStore().read(valueName, text) != os::SettingsReadResult::ok)
        return std::nullopt;
    return text;
}

bool GlobalSettings::writeString(std::string_view valueName, std::string_view text) {
    return os::settingsStore().write(valueName, text);
}

std::filesystem::path GlobalSettings::bankFolder() const {
    // A stored folder that is not valid text names no folder: the default one serves instead.
    const std::optional<std::string> path = readString(kPathValue);
    // An unset or unreadable "Path" leaves `folder` empty, which selects the default folder.
    std::filesystem::path folder = path ? os::pathFromUtf8(*path) : std::filesystem::path();
    return folder.empty() ? os::defaultBankFolder() : folder;
}

bool GlobalSettings::setBankFolder(const std::filesystem::path& folder) {
    const std::string text = os::pathToUtf8(folder);
    // A path that converts to empty text is refused without writing anything.
    return !text.empty() && writeString(kPathValue, text);
}

GlobalSettings::StartupBank GlobalSettings::loadDefaultBank(const char* defaultName, const char* factoryName,
                                                            AudioEffect& effect, std::filesystem::path& pathOut) {
    const std::filesystem::path folder = bankFolder();
    // Set before any file is read, so `pathOut` names the default bank even when another one
    // loads; a null `defaultName` leaves it naming the folder itself.
    pathOut = folder / os::pathFromUtf8(defaultName ? defaultName : "");

    std::string bytes;
    StartupBank loaded = StartupBank::none;
    if (defaultName && tallowmere::readBankFile(pathOut, bytes) == tallowmere::BankFileResult::ok) {
        loaded = StartupBank::defaultBank;
    } else if (factoryName && tallowmere::readBankFile(folder / os::pathFromUtf8(factoryName), bytes) ==
                                  tallowmere::BankFileResult::ok) {
        loaded = StartupBank::factoryBank;
    } else if (const std::string_view builtIn = tallowmere::builtInFactoryBank(); tallowmere::isLoadableBank(builtIn)) {
        bytes.assign(builtIn);
        loaded = StartupBank::builtInFactoryBank;
    } else {
        // The effect's setChunk is never called here, so it keeps its defaults; `pathOut` is still
        // set.
        return StartupBank::none;
    }
    // The false flag passes the bytes as a whole bank, not as a single preset.
    effect.setChunk(bytes.data(), static_cast<VstInt32>(bytes.size()), false);
    return loaded;
}
