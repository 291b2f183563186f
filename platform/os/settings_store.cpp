/*
 * Keeps product settings as string values in one JSON object, held in a file or, for tests, in
 * memory. settingsStore returns a store installed for testing when one is set, else the product
 * store built on first use. The file store reads and parses the whole file on every read and
 * write. Each write changes one key, prints the whole object, creates the parent folder and
 * replaces the file atomically.
 */
#include "platform/os/settings_store.h"

#include "platform/os/backend.h"
#include "platform/os/files.h"

#include <atomic>
#include <cjson/cJSON.h>

namespace tallowmere::os {
namespace {

// Not owned here: a test keeps its store alive while it is installed, and storing null brings back
// the product store.
std::atomic<SettingsStore*> gTestStore{nullptr};

// Settings of the product kept as one JSON object of strings in a file.
class FileSettingsStore : public SettingsStore {
public:
    explicit FileSettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

    SettingsReadResult read(std::string_view name, std::string& value, std::size_t maxBytes) override {
        value.clear();
        cJSON* root = nullptr;
        SettingsReadResult r = load(root);
        if (r != SettingsReadResult::ok)
            return r;
        // Keys match case-sensitively; a name holding a zero byte is cut short at it by c_str.
        const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, std::string(name).c_str());
        if (!item)
            r = SettingsReadResult::missing;
        else if (!cJSON_IsString(item) || !item->valuestring)
            r = SettingsReadResult::unreadable;
        else if (std::string_view(item->valuestring).size() > maxBytes)
            r = SettingsReadResult::tooLarge;
        else
            value = item->valuestring;
        cJSON_Delete(root);
        return r;
    }

    bool write(std::string_view name, std::string_view value) override {
        cJSON* root = nullptr;
        const SettingsReadResult r = load(root);
        if (r == SettingsReadResult::missing)
            root = cJSON_CreateObject();
        else if (r != SettingsReadResult::ok)
            return false; // never replace what we could not read
        const std::string key(name);
        cJSON* text = cJSON_CreateString(std::string(value).c_str());
        bool ok = root && text;
        if (ok) {
            if (cJSON_GetObjectItemCaseSensitive(root, key.c_str()))
                ok = cJSON_ReplaceItemInObjectCaseSensitive(root, key.c_str(), text);
            else
                ok = cJSON_AddItemToObject(root, key.c_str(), text);
            // Once added, the object owns text, so the pointer is cleared to keep cJSON_Delete
            // below from freeing it a second time.
            if (ok)
                text = nullptr;
        }
        cJSON_Delete(text);
        char* printed = ok ? cJSON_Print(root) : nullptr;
        cJSON_Delete(root);
        ok = printed && createFolders(file_.parent_path()) && writeFileAtomic(file_, printed);
        cJSON_free(printed);
        return ok;
    }

private:
    SettingsReadResult load(cJSON*& root) {
        root = nullptr;
        std::string text;
        // A file larger than kDefaultMaxBytes counts as unreadable, so write refuses to overwrite
        // it.
        switch (readFile(file_, text, kDefaultMaxBytes)) {
        case FileReadResult::ok:
            break;
        case FileReadResult::notFound:
            return SettingsReadResult::missing;
        case FileReadResult::tooLarge:
        case FileReadResult::error:
            return SettingsReadResult::unreadable;
        }
        root = cJSON_ParseWithLength(text.data(), text.size());
        // Valid JSON that is not an object, such as an array, is unreadable too; cJSON_IsObject
        // also rejects a failed parse.
        if (!cJSON_IsObject(root)) {
            cJSON_Delete(root);
            root = nullptr;
            return SettingsReadResult::unreadable;
        }
        return SettingsReadResult::ok;
    }

    std::filesystem::path file_;
};

} // namespace

SettingsStore& settingsStore() {
    if (SettingsStore* store = gTestStore.load())
        return *store;
    // Built once, on the first call made without a test store, and kept for the rest of the
    // process.
    static const std::unique_ptr<SettingsStore> product = backend::makeProductSettingsStore();
    return *product;
}

void setSettingsStoreForTesting(SettingsStore* store) { gTestStore.store(store); }

std::unique_ptr<SettingsStore> makeFileSettingsStore(const std::filesystem::path& file) {
    return std::make_unique<FileSettingsStore>(file);
}

// Gives the same results as the file store, except that unreadable never occurs here.
SettingsReadResult MemorySettingsStore::read(std::string_view name, std::string& value, std::size_t maxBytes) {
    value.clear();
    auto it = values.find(name);
    if (it == values.end())
        return SettingsReadResult::missing;
    if (it->second.size() > maxBytes)
        return SettingsReadResult::tooLarge;
    value = it->second;
    return SettingsReadResult::ok;
}

bool MemorySettingsStore::write(std::string_view name, std::string_view value) {
    values[std::string(name)] = std::string(value);
    // Counts every call, including one that writes the same value again.
    ++writes;
    return true;
}

} // namespace tallowmere::os
