// tallowmere-editor-snapshot as the demo runs it: programs counted from 1 as users type them, the
// drum loop at work in the pictures, a picture for each tab of the setup and mod-save windows, and
// usage errors that write nothing.
#include "platform/vstgui/cbitmap.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    // The exit code stays -1 when the tool did not end with a normal exit, for example when a
    // signal killed it.
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

fs::path scratch(const std::string& name) {
    // The process id in the name keeps two test processes running at the same time from sharing
    // capture files or picture folders.
    return fs::temp_directory_path() / ("tallowmere_snapshot_" + std::to_string(getpid()) + "_" + name);
}

ToolRun runTool(const std::string& arguments) {
    const fs::path outFile = scratch("stdout"), errFile = scratch("stderr");
    // The tool path is quoted, but the arguments are inserted as they are, so callers quote any
    // folder path themselves. Output and errors go to files, and stdin comes from /dev/null so the
    // tool cannot wait for input.
    const std::string command = std::string("\"") + TALLOWMERE_SNAPSHOT_TOOL + "\" " + arguments + " >\"" +
                                outFile.string() + "\" 2>\"" + errFile.string() + "\" </dev/null";
    ToolRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = slurp(outFile);
    run.err = slurp(errFile);
    // The capture files are read and then deleted, so the next run starts with none.
    fs::remove(outFile);
    fs::remove(errFile);
    return run;
}

// The names of the factory bank's programs, in bank order, from the bank's source.
std::vector<std::string> factoryProgramNames() {
    std::vector<std::string> names;
    // If the bank fails to parse, bank is null, no preset is visited and the list comes back
    // empty, which the count check in the tests then reports.
    cJSON* bank = cJSON_Parse(slurp(TALLOWMERE_FACTORY_BANK_JSON).c_str());
    const cJSON* preset = nullptr;
    cJSON_ArrayForEach(preset, cJSON_GetObjectItem(bank, "presets")) {
        const cJSON* name = cJSON_GetObjectItem(preset, "name");
        // A preset without a string name still gets an entry, so program n stays at index n - 1.
        names.push_back(cJSON_IsString(name) ? name->valuestring : "");
    }
    cJSON_Delete(bank);
    return names;
}

std::unique_ptr<CBitmap> readPicture(const fs::path& path) {
    const std::string bytes = slurp(path);
    auto picture = std::make_unique<CBitmap>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // A picture that does not decode gives null, so callers can test the result as a bool.
    return picture->isLoaded() ? std::move(picture) : nullptr;
}

// The share of pixels in a rectangle whose colour differs clearly between two pictures.
double changedShare(const CBitmap& a, const CBitmap& b, int left, int top, int right, int bottom) {
    int changed = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            // Both pictures are read at 4 bytes per pixel, and each must be at least as large as
            // the rectangle.
            const uint8_t* p = a.getBits() + y * a.getBitsStride() + x * 4;
            const uint8_t* q = b.getBits() + y * b.getBitsStride() + x * 4;
            // A pixel counts when the differences of its first three channels add up to more than
            // 60. For example, differences of 30, 20 and 15 make 65 and count, while 20, 20 and 20
            // make exactly 60 and do not.
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
        }
    // For example, the 330 x 211 history rectangle has 69630 pixels, so a share above 0.10 needs
    // more than 6963 changed ones.
    return static_cast<double>(changed) / ((right - left) * (bottom - top));
}

class EditorSnapshot : public ::testing::Test {
protected:
    // Every test writes its pictures under this per-process folder, so removing it here cleans up
    // even after a failed assertion.
    void TearDown() override { fs::remove_all(scratch("pictures")); }
};

} // namespace

TEST_F(EditorSnapshot, ProgramsAreCountedFromOneAsHostsAndTheRenderToolCountThem) {
    const std::vector<std::string> names = factoryProgramNames();
    // The tool accepts programs 1 to 16, so the bank must list exactly 16.
    ASSERT_EQ(names.size(), 16u);
    for (int program : {1, 3, 16}) {
        const fs::path dir = scratch("pictures");
        // Program numbers start at 1: program 3 is reported with names[2], the third name in bank
        // order.
        const ToolRun run = runTool("--program " + std::to_string(program) + " --seconds 0.2 \"" + dir.string() + "\"");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("Program " + std::to_string(program) + ": " + names[program - 1] + ","),
                  std::string::npos)
            << run.out;
        fs::remove_all(dir);
    }
    // Without --program: the demo's Drum Bus Glue, the third.
    const ToolRun run = runTool("--seconds 0 \"" + scratch("pictures").string() + "\"");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Program 3: " + names[2] + ","), std::string::npos) << run.out;
}

TEST_F(EditorSnapshot, DrawsTheEditorEveryPageAndEachTabOfTheTwoWindows) {
    const fs::path dir = scratch("pictures");
    const ToolRun run = runTool("--seconds 0 \"" + dir.string() + "\"");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto full = readPicture(dir / "editor.png");
    const auto compact = readPicture(dir / "editor-compact.png");
    ASSERT_TRUE(full && compact);
    EXPECT_EQ(full->getWidth(), 789);
    EXPECT_EQ(full->getHeight(), 603);
    EXPECT_EQ(compact->getHeight(), 368);
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(dir / "pages"))
        pages += entry.path().extension() == ".png" && readPicture(entry.path()) != nullptr;
    // Only files that end in .png and decode as pictures are counted.
    EXPECT_EQ(pages, 12 + 3 + 2);
    // A window's picture holds the window (at least 600 x 300) and the editor around it, within the
    // editor's bounds.
    const char* const windows[] = {"setup-1-mouse-and-meter", "setup-2-misc", "setup-3-credits", "mod-save-1-save-mod",
                                   "mod-save-2-export-mod-bank"};
    for (const char* file : windows) {
        const auto picture = readPicture(dir / "pages" / (std::string(file) + ".png"));
        ASSERT_TRUE(picture) << file;
        EXPECT_GE(picture->getWidth(), 600) << file;
        EXPECT_GE(picture->getHeight(), 300) << file;
        EXPECT_LE(picture->getWidth(), 789) << file;
        EXPECT_LE(picture->getHeight(), 603) << file;
    }
    // The tabs are different pictures: each click chose its tab.
    const auto preferences = readPicture(dir / "pages" / "setup-1-mouse-and-meter.png");
    const auto credits = readPicture(dir / "pages" / "setup-3-credits.png");
    // changedShare reads the same coordinates in both pictures, so the two tabs must have the same
    // size.
    ASSERT_EQ(preferences->getWidth(), credits->getWidth());
    ASSERT_EQ(preferences->getHeight(), credits->getHeight());
    // More than 1% of all pixels must differ clearly, so the two files cannot be the same tab
    // drawn twice.
    EXPECT_GT(changedShare(*preferences, *credits, 0, 0, preferences->getWidth(), preferences->getHeight()), 0.01);
}

TEST_F(EditorSnapshot, TheDrumLoopMovesTheMeterAndTheHistory) {
    const fs::path quiet = scratch("pictures") / "quiet";
    const fs::path played = scratch("pictures") / "played";
    ASSERT_EQ(runTool("--seconds 0 \"" + quiet.string() + "\"").exitCode, 0);
    // Zero seconds gives the picture with no loop played; two seconds of the drum loop should
    // change both the meter and the history.
    ASSERT_EQ(runTool("--seconds 2 \"" + played.string() + "\"").exitCode, 0);
    // Both views, each drawn after its own run of the loop: the history plot (8, 44; 330 x 211)
    // and the meter (346, 44; 103 x 211) of the layout.
    for (const char* file : {"editor.png", "editor-compact.png"}) {
        const auto before = readPicture(quiet / file);
        const auto after = readPicture(played / file);
        ASSERT_TRUE(before && after) << file;
        // The rectangle from x 8 to 338 and y 44 to 255 is the 330 x 211 history plot, and more
        // than a tenth of it must change.
        EXPECT_GT(changedShare(*before, *after, 8, 44, 338, 255), 0.10) << file;
        // The rectangle from x 346 to 449 over the same rows is the 103 x 211 meter, where more
        // than 3% must change.
        EXPECT_GT(changedShare(*before, *after, 346, 44, 449, 255), 0.03) << file;
    }
}

TEST_F(EditorSnapshot, UsageErrorsSayWhatIsWrongAndWriteNothing) {
    const fs::path dir = scratch("pictures");
    const struct {
        const char* arguments;
        const char* says;
    } cases[] = {
        {"--program 0", "--program"},  {"--program 17", "--program"},  {"--program 2.5", "--program"},
        {"--program x", "--program"},  {"--program", "--program"},     {"--seconds -1", "--seconds"},
        {"--seconds 61", "--seconds"}, {"--seconds nan", "--seconds"}, {"--colour red", "usage"},
    };
    for (const auto& c : cases) {
        const ToolRun run = runTool(std::string(c.arguments) + " \"" + dir.string() + "\"");
        // Every case must exit with code 2, name the faulty option (or "usage" for an unknown one)
        // on stderr, and leave the output folder uncreated.
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << ": " << run.err;
        EXPECT_FALSE(fs::exists(dir)) << c.arguments;
    }
    // Without a folder argument the tool has nowhere to write, and it reports this with the same
    // exit code.
    const ToolRun run = runTool("--program 3");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("no output folder"), std::string::npos) << run.err;
}
