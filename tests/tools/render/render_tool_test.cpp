// tallowmere-render as a user runs it: options, errors, the files it writes and what it reports,
// and the engine's end-to-end goldens through the VST3 module.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string output; // standard output and error together
};

ToolRun runTool(const std::string& arguments) {
    const std::string command = std::string("\"") + TALLOWMERE_RENDER_TOOL + "\" " + arguments + " 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer;
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string plugin() { return std::string("--plugin \"") + TALLOWMERE_VST3_BUNDLE + "\" "; }

struct Wav {
    int rate = 0;
    int format = 0;
    std::vector<std::vector<double>> channels;
};

Wav readWav(const std::string& path) {
    SF_INFO info{};
    Wav wav;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return wav;
    std::vector<double> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_double(file, interleaved.data(), info.frames);
    sf_close(file);
    wav.rate = info.samplerate;
    wav.format = info.format;
    wav.channels.assign(static_cast<std::size_t>(info.channels), std::vector<double>(static_cast<std::size_t>(info.frames)));
    for (sf_count_t i = 0; i < info.frames; ++i)
        for (int c = 0; c < info.channels; ++c)
            wav.channels[c][i] = interleaved[static_cast<std::size_t>(i * info.channels + c)];
    return wav;
}

void writeWav(const std::string& path, const std::vector<std::vector<double>>& channels, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = static_cast<int>(channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<double> interleaved;
    for (std::size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& channel : channels)
            interleaved.push_back(channel[i]);
    sf_writef_double(file, interleaved.data(), static_cast<sf_count_t>(channels[0].size()));
    sf_close(file);
}

double rmsDb(const std::vector<double>& x, std::size_t from) {
    double sum = 0;
    for (std::size_t i = from; i < x.size(); ++i)
        sum += x[i] * x[i];
    return 10.0 * std::log10(sum / static_cast<double>(x.size() - from));
}

// The tool's sine, computed here from its definition: RMS level in dBFS.
double sine(double hz, double db, double rate, long n) {
    return std::sqrt(2.0) * std::pow(10.0, db / 20.0) * std::sin(2.0 * std::numbers::pi * hz * n / rate);
}

using Json = std::unique_ptr<cJSON, void (*)(cJSON*)>;

Json parse(const std::string& text) { return Json(cJSON_Parse(text.c_str()), cJSON_Delete); }

double member(const cJSON* object, const char* path0, const char* path1 = nullptr, int index = -1) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, path0);
    if (item && path1)
        item = cJSON_GetObjectItemCaseSensitive(item, path1);
    if (item && index >= 0)
        item = cJSON_GetArrayItem(item, index);
    return item && cJSON_IsNumber(item) ? item->valuedouble : std::nan("");
}

class RenderTool : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("tallowmere_render_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string file(const char* name) const { return (folder / name).string(); }

    std::filesystem::path folder;
};

TEST_F(RenderTool, UsageErrorsSayWhatIsWrong) {
    struct Case {
        std::string arguments;
        const char* message;
    } cases[] = {
        {"", "no output file"},
        {"--signal sine:1000:-10 out.wav", "--signal takes"},
        {"--signal drums:0 out.wav", "--signal takes"},
        {"--signal noise:-20:x out.wav", "--signal takes"},
        {"--rate 12 out.wav", "--rate must be"},
        {"--block 0 out.wav", "--block must be"},
        {"--block 1.5 out.wav", "--block must be"},
        {"--set kDynThresh out.wav", "--set takes NAME=REAL"},
        {"--set kDynThresh=abc out.wav", "--set takes NAME=REAL"},
        {"--program 17 out.wav", "--program must be"},
        {"--signal drums:1 in.wav out.wav", "either an input file or --signal"},
        {"--frobnicate out.wav", "unknown option --frobnicate"},
        {"a.wav b.wav c.wav", "too many files"},
        {"--plugin", "--plugin needs a value"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find("usage:"), std::string::npos);
    }
    const ToolRun help = runTool("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("drums:SECONDS"), std::string::npos);
}

TEST_F(RenderTool, FailuresOfTheRunAreReportedAndWriteNothing) {
    struct Case {
        std::string arguments;
        const char* message;
    } cases[] = {
        {plugin() + "--set kNoSuchThing=1 " + file("out.wav"), "no parameter named kNoSuchThing"},
        {plugin() + file("missing.wav") + " " + file("out.wav"), "cannot read"},
        {plugin() + "--state " + file("missing.vxb") + " " + file("out.wav"), "cannot read"},
        {"--plugin " + file("Nothing.vst3") + " " + file("out.wav"), "Nothing"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(file("out.wav")));
    }
}

TEST_F(RenderTool, WritesFloatWavAndReportsLevelsAsJson) {
    const ToolRun run = runTool(plugin() + "--json --rate 44100 --block 17 --signal sine:1000:-10:1 " + file("sine.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Json report = parse(run.output);
    ASSERT_TRUE(report) << run.output;
    EXPECT_TRUE(cJSON_IsNumber(cJSON_GetObjectItemCaseSensitive(report.get(), "latency")));
    EXPECT_EQ(member(report.get(), "rate"), 44100);
    EXPECT_EQ(member(report.get(), "frames"), 44100);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(member(report.get(), "input_levels", "rms_dbfs", c), -10.0, 0.01);
        EXPECT_NEAR(member(report.get(), "input_levels", "peak_dbfs", c), -10.0 + 10 * std::log10(2.0), 0.01);
        EXPECT_TRUE(std::isfinite(member(report.get(), "output_levels", "rms_dbfs", c)));
    }
    const Wav wav = readWav(file("sine.wav"));
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(wav.channels.size(), 2u);
    EXPECT_EQ(wav.channels[0].size(), 44100u);
    // The text report says the same.
    const ToolRun text = runTool(plugin() + "--signal sine:1000:-10:1 " + file("sine2.wav"));
    ASSERT_EQ(text.exitCode, 0) << text.output;
    EXPECT_NE(text.output.find("latency: "), std::string::npos);
    EXPECT_NE(text.output.find("input  L: peak -6.99 dBFS, RMS -10.00 dBFS"), std::string::npos) << text.output;
    // Noise at its RMS level (its peak follows from a uniform distribution: sqrt(3) times the RMS).
    const ToolRun noise = runTool(plugin() + "--json --signal noise:-20:2 " + file("noise.wav"));
    ASSERT_EQ(noise.exitCode, 0) << noise.output;
    const Json noiseReport = parse(noise.output);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(member(noiseReport.get(), "input_levels", "rms_dbfs", c), -20.0, 0.05);
        EXPECT_NEAR(member(noiseReport.get(), "input_levels", "peak_dbfs", c), -20.0 + 10 * std::log10(3.0), 0.05);
    }
}

TEST_F(RenderTool, MonoFilesStayMonoAndRatesFollowTheFile) {
    std::vector<std::vector<double>> mono(1, std::vector<double>(3000));
    for (long i = 0; i < 3000; ++i)
        mono[0][i] = sine(440, -12, 32000, i);
    writeWav(file("mono.wav"), mono, 32000);
    const ToolRun run = runTool(plugin() + "--json --double " + file("mono.wav") + " " + file("out.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Wav out = readWav(file("out.wav"));
    EXPECT_EQ(out.rate, 32000);
    ASSERT_EQ(out.channels.size(), 1u);
    EXPECT_EQ(out.channels[0].size(), 3000u);
    // A rate that disagrees with the file is refused rather than resampled.
    const ToolRun refused = runTool(plugin() + "--rate 48000 " + file("mono.wav") + " " + file("out2.wav"));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("no resampling"), std::string::npos);
}

// The engine's whole-chain goldens, through the module as a host drives it.
TEST_F(RenderTool, CompressesASineToItsStaticCurve) {
    // 4:1 above -20 dBFS: a -10 dBFS RMS sine comes out at -20 + 10 / 4 = -17.5 dBFS RMS.
    const ToolRun run = runTool(plugin() + "--json --rate 48000 --signal sine:1000:-10:3 --set kDynThresh=-20 "
                                       "--set kDynRatio=0.75 --set kTDRMS=100 " + file("out.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Json report = parse(run.output);
    const Wav out = readWav(file("out.wav"));
    ASSERT_EQ(out.channels.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(rmsDb(out.channels[c], 2 * 48000), -17.5, 0.05) << c;
        EXPECT_NEAR(member(report.get(), "gain_reduction_db", nullptr, c), 7.5, 0.1) << c;
    }
}

TEST_F(RenderTool, FactoryUpwardPresetLiftsAQuietSine) {
    // "Upward Detail Lift": 2:1 upward below -35 dBFS with a 6 dB knee and 10 dB depth. A
    // -50 dBFS RMS sine is 15 dB under the threshold, past the knee: lifted by 7.5 dB.
    const ToolRun run = runTool(plugin() + "--json --rate 48000 --program 5 --signal sine:1000:-50:3 " + file("out.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Json report = parse(run.output);
    const Wav out = readWav(file("out.wav"));
    ASSERT_EQ(out.channels.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(rmsDb(out.channels[c], 2 * 48000), -42.5, 0.1) << c;
        EXPECT_NEAR(member(report.get(), "gain_reduction_db", nullptr, c), -7.5, 0.15) << c;
    }
}

TEST_F(RenderTool, BypassWithEveryDelayReportsAndDelaysByTheSameLatency) {
    const ToolRun run = runTool(plugin() + "--json --rate 48000 --signal sine:997:-6:1 --set kBypass=1 --set kOversample=1 "
                                       "--set kTDLookahead=10 --set kCLEnable=1 --set kSplitEQ=1 " + file("out.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Json report = parse(run.output);
    ASSERT_EQ(member(report.get(), "latency"), 2262);
    const Wav out = readWav(file("out.wav"));
    for (int c = 0; c < 2; ++c) {
        for (long i = 0; i < 2262; ++i)
            ASSERT_EQ(out.channels[c][i], 0.0) << i;
        for (long i = 2262; i < 48000; ++i)
            ASSERT_NEAR(out.channels[c][i], static_cast<float>(sine(997, -6, 48000, i - 2262)), 1e-6) << i;
    }
}

// A loud key on the side chain compresses a quiet input that alone stays below the threshold.
TEST_F(RenderTool, SideChainFileDrivesTheDetector) {
    std::vector<std::vector<double>> key(2, std::vector<double>(48000));
    for (long i = 0; i < 48000; ++i)
        key[0][i] = key[1][i] = sine(200, -6, 48000, i);
    writeWav(file("key.wav"), key, 48000);
    const std::string settings = "--json --signal sine:1000:-30:1 --set kDynThresh=-20 --set kDynRatio=0.75 "
                                 "--set kSCIntExt=1 --set kTDRMS=100 ";
    const ToolRun keyed = runTool(plugin() + settings + "--sidechain " + file("key.wav") + " " + file("keyed.wav"));
    const ToolRun unkeyed = runTool(plugin() + settings + file("unkeyed.wav"));
    ASSERT_EQ(keyed.exitCode, 0) << keyed.output;
    ASSERT_EQ(unkeyed.exitCode, 0) << unkeyed.output;
    const Json withKey = parse(keyed.output);
    const Json withoutKey = parse(unkeyed.output);
    for (int c = 0; c < 2; ++c) {
        // The key sits 14 dB (RMS) over the threshold: 4:1 takes 10.5 dB off.
        EXPECT_NEAR(member(withKey.get(), "gain_reduction_db", nullptr, c), 10.5, 0.5) << c;
        EXPECT_NEAR(member(withoutKey.get(), "gain_reduction_db", nullptr, c), 0.0, 0.01) << c;
    }
}

} // namespace
