#pragma once
// Shared by the mods and menu tests: a fresh temporary folder per test, a mods target over the
// core's test effect that records what the editor would be told, and small file helpers.
#include "core/param_enum.h"
#include "editor/mods/mod_target.h"
#include "platform/os/files.h"
#include "tests/core/support/recording_host.h"
#include "tests/core/support/test_plug.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace modstest {

namespace fs = std::filesystem;

// A folder of its own for the running test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = fs::temp_directory_path() /
               (std::string("tallowmere-mods-") + info->test_suite_name() + "-" + info->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    fs::path path;
};

inline void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(tallowmere::os::writeFileAtomic(path, text)) << path;
}

inline std::string readText(const fs::path& path) {
    std::string text;
    tallowmere::os::readFile(path, text, 1u << 24);
    return text;
}

// Every file below root (links not followed), as paths relative to root.
inline std::vector<std::string> filesBelow(const fs::path& root) {
    std::vector<std::string> found;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_symlink())
            it.disable_recursion_pending();
        if (it->is_regular_file() && !it->is_symlink())
            found.push_back(fs::relative(it->path(), root).generic_string());
    }
    return found;
}

// The editor side of applying mods, over a test effect.
class RecordingTarget : public ModTarget {
public:
    RecordingTarget() : plug(std::make_unique<TestPlug>(&RecordingHost::callback, true)) {}

    AudioEffect* getModEffect() override { return plug.get(); }
    void setModUiState(int32_t tag, int32_t value) override { uiStates.emplace_back(tag, value); }
    void modApplied(const cJSON* node, const char* title) override {
        lastNode = node;
        titles.push_back(title ? title : "(null)");
    }

    RecordingHost host;
    std::unique_ptr<TestPlug> plug;
    std::vector<std::pair<int32_t, int32_t>> uiStates;
    std::vector<std::string> titles;
    const cJSON* lastNode = nullptr;
};

} // namespace modstest
