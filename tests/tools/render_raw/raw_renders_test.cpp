// The fixed raw renders and the comparison that judges the Windows module against the Linux one:
// the comparison must catch every way two sets can differ, and the renders must be repeatable, or
// a difference between platforms could not be told from noise.
#include "tools/render_raw/raw_renders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace tallowmere::render;

namespace {

// Each test gets its own folder, named from the test's name and the process id, and deletes it
// both before and after the test.
class RawRenders : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("tallowmere_raw_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "_" + std::to_string(getpid())); // other checkouts may run the same tests at once
        // Clears anything left by an earlier run that ended before TearDown, so stale files cannot
        // join a set.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string path(const char* name) const { return (folder / name).string(); }

    // A set of every configuration's file in `name`, each a quiet sine.
    std::string writeSet(const char* name) {
        // Two identical channels of 300 frames. At 0.05 radians per frame, one period is about 126
        // frames, so the set holds about 2.4 cycles with a peak of 0.25.
        Audio audio(2, std::vector<double>(300));
        for (std::size_t i = 0; i < 300; ++i)
            audio[0][i] = audio[1][i] = 0.25 * std::sin(0.05 * static_cast<double>(i));
        std::filesystem::create_directories(path(name));
        std::string error;
        // Writes one file per configuration, so compareRawSets finds every name it expects. EXPECT
        // is used instead of ASSERT because ASSERT cannot be used in a function that returns a
        // value.
        for (const RawRender& render : rawRenders())
            EXPECT_TRUE(writeRaw(rawFile(path(name), render.name), audio, error)) << error;
        return path(name);
    }

    std::filesystem::path folder;
};

TEST_F(RawRenders, ComparisonCatchesEveryKindOfDifference) {
    // Only the last configuration's file is altered, so every other configuration still matches,
    // and the line count below checks that the failing one also logs exactly one line.
    const std::string& victim = rawRenders().back().name;
    // Reads the victim file from a set, applies the edit and writes it back. An ASSERT failing
    // here returns only from this lambda.
    auto change = [&](const std::string& set, const std::function<void(Audio&)>& edit) {
        std::string error;
        auto audio = readRaw(rawFile(set, victim), error);
        ASSERT_TRUE(audio) << error;
        edit(*audio);
        ASSERT_TRUE(writeRaw(rawFile(set, victim), *audio, error)) << error;
    };
    struct Case {
        const char* what;
        bool same;
        std::function<void(const std::string& a, const std::string& b)> make;
    } cases[] = {
        {"identical", true, [](auto&, auto&) {}},
        {"within the tolerance", true,
         [&](auto&, auto& b) { change(b, [](Audio& x) { x[1][77] += 0.9 * kRawTolerance; }); }},
        {"beyond the tolerance", false,
         [&](auto&, auto& b) { change(b, [](Audio& x) { x[1][77] -= 2 * kRawTolerance; }); }},
        {"one frame short", false,
         [&](auto&, auto& b) {
             // Both channels lose their last frame, so the file stays well formed but is one frame
             // shorter than its partner.
             change(b, [](Audio& x) {
                 x[0].pop_back();
                 x[1].pop_back();
             });
         }},
        {"not a number", false, [&](auto&, auto& b) { change(b, [](Audio& x) { x[0][5] = std::nan(""); }); }},
        {"not a number in both", false,
         [&](auto& a, auto& b) {
             // NaN compares unequal even to itself, so the case expects the same NaN at the same
             // place in both sets to still fail the comparison.
             for (const std::string* set : {&a, &b})
                 change(*set, [](Audio& x) { x[0][5] = std::nan(""); });
         }},
        {"both silent", false,
         [&](auto& a, auto& b) {
             // The two sets are sample for sample equal here, yet the case expects the comparison
             // to report them as different.
             for (const std::string* set : {&a, &b})
                 change(*set, [](Audio& x) { x.assign(2, std::vector<double>(300, 0.0)); });
         }},
        {"missing", false, [&](auto&, auto& b) { std::filesystem::remove(rawFile(b, victim)); }},
        {"not whole frames", false,
         [&](auto&, auto& b) { std::ofstream(rawFile(b, victim), std::ios::binary) << "15 bytes of text"; }},
    };
    // Every case starts from two freshly written, identical sets, so one case's edits cannot leak
    // into the next.
    for (const Case& c : cases) {
        std::filesystem::remove_all(path("a"));
        std::filesystem::remove_all(path("b"));
        const std::string a = writeSet("a"), b = writeSet("b");
        c.make(a, b);
        std::ostringstream log;
        // On a mismatch, the case's name and the comparison's whole log are printed.
        EXPECT_EQ(compareRawSets(a, b, kRawTolerance, log), c.same) << c.what << "\n" << log.str();
        // One line for every configuration, whatever went wrong with one of them.
        const std::string text = log.str();
        // Counts newlines: one per configuration, even when a file is missing or is not made of
        // whole frames.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(rawRenders().size())) << c.what;
    }
}

// Renders the same input signals twice and compares them with a tolerance of 0.0, so any sample
// that differs fails. Each output must also have its input's frame count.
TEST_F(RawRenders, RenderingTwiceGivesTheSameSamplesAsLongAsTheInput) {
    std::string error;
    // Writes the input files that renderRawSet reads from the signals folder.
    ASSERT_TRUE(writeRawSignals(path("signals"), error)) << error;
    std::ostringstream log;
    ASSERT_TRUE(renderRawSet(TALLOWMERE_VST3_BUNDLE, path("signals"), path("first"), log)) << log.str();
    ASSERT_TRUE(renderRawSet(TALLOWMERE_VST3_BUNDLE, path("signals"), path("second"), log)) << log.str();
    EXPECT_TRUE(compareRawSets(path("first"), path("second"), 0.0, log)) << log.str();
    for (const RawRender& render : rawRenders()) {
        const auto input = readRaw(rawFile(path("signals"), render.input), error);
        const auto output = readRaw(rawFile(path("first"), render.name), error);
        ASSERT_TRUE(input && output) << error;
        // Only the first channel's length is compared against the input's.
        EXPECT_EQ((*output)[0].size(), (*input)[0].size()) << render.name;
        // Every configuration but the defaults changes the sound.
        if (render.settings.empty()) {
            continue;
        }
        // Compares the vectors exactly, sample by sample, so a render identical to its input
        // fails.
        EXPECT_NE(*output, *input) << render.name;
    }
}

} // namespace
