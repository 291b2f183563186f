// tallowmere-render as a user runs it: options, errors, the files it writes and what it reports,
// and the engine's end-to-end goldens through the VST3 module.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The result of one run of the tool. exitCode stays -1 when fork or wait4 fails or when the child
// did not exit normally.
struct ToolRun {
    int exitCode = -1;
    // Built as all of standard output followed by all of standard error, not interleaved as the
    // tool printed them.
    std::string output; // standard output and error together
    std::string out;    // standard output alone
    std::string err;
    // Filled from ru_maxrss of the rusage that wait4 returns for the child.
    long maxRssKb = 0; // the tool's peak resident memory
};

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs the tool through the shell, as a user types it, with its streams in files.
ToolRun runTool(const std::string& arguments) {
    // The stream files carry the test process id, so test processes running at once do not share
    // them. Calls within one process reuse the same names, which is why the files are removed
    // after each run.
    const auto folder = std::filesystem::temp_directory_path();
    const std::string tag = std::to_string(getpid());
    const auto outFile = folder / ("tallowmere_render_stdout_" + tag);
    const auto errFile = folder / ("tallowmere_render_stderr_" + tag);
    // The tool path and the redirections are quoted, but the arguments are not, so the shell
    // splits them as it would for a user. Standard input comes from /dev/null so the tool can
    // never wait on it.
    const std::string command = std::string("\"") + TALLOWMERE_RENDER_TOOL + "\" " + arguments + " >\"" +
                                outFile.string() + "\" 2>\"" + errFile.string() + "\" </dev/null";
    ToolRun run;
    // The child replaces itself with sh. If exec fails, it exits with 127, the code shells use for
    // a command that cannot be run.
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the child's status together with its resource usage, which is where maxRssKb
    // comes from.
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return run;
    // A child killed by a signal leaves exitCode at -1, which fails every exit-code check.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxRssKb = usage.ru_maxrss;
    run.out = slurp(outFile);
    run.err = slurp(errFile);
    run.output = run.out + run.err;
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return run;
}

// Quotes the bundle path and ends in a space, so callers can append further arguments directly.
std::string plugin() { return std::string("--plugin \"") + TALLOWMERE_VST3_BUNDLE + "\" "; }

// format holds libsndfile's container and sample-type flags together; channels holds one vector of
// samples per channel.
struct Wav {
    int rate = 0;
    int format = 0;
    std::vector<std::vector<double>> channels;
};

// A file that cannot be opened gives a Wav with rate 0, format 0 and no channels.
Wav readWav(const std::string& path) {
    SF_INFO info{};
    Wav wav;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return wav;
    // libsndfile hands back frames interleaved: channel c of frame i sits at i * channels + c, so
    // in stereo the right channel of frame 3 is index 7.
    std::vector<double> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_double(file, interleaved.data(), info.frames);
    sf_close(file);
    wav.rate = info.samplerate;
    wav.format = info.format;
    wav.channels.assign(static_cast<std::size_t>(info.channels),
                        std::vector<double>(static_cast<std::size_t>(info.frames)));
    for (sf_count_t i = 0; i < info.frames; ++i)
        for (int c = 0; c < info.channels; ++c)
            wav.channels[c][i] = interleaved[static_cast<std::size_t>(i * info.channels + c)];
    return wav;
}

// Always writes 32-bit float WAV. Every channel is taken to be as long as the first.
void writeWav(const std::string& path, const std::vector<std::vector<double>>& channels, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = static_cast<int>(channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // ASSERT_NE can only return from this void function, so a failed open ends the write here and
    // the calling test carries on.
    ASSERT_NE(file, nullptr);
    std::vector<double> interleaved;
    for (std::size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& channel : channels)
            interleaved.push_back(channel[i]);
    sf_writef_double(file, interleaved.data(), static_cast<sf_count_t>(channels[0].size()));
    sf_close(file);
}

// Mean square of the samples from `from` to the end, as power in dB. Starting at 2 * 48000
// measures only the last second of a three-second render, after the detector has settled. A sine
// with amplitude 1 gives a mean square of 0.5, which is -3.01 dB.
double rmsDb(const std::vector<double>& x, std::size_t from) {
    double sum = 0;
    for (std::size_t i = from; i < x.size(); ++i)
        sum += x[i] * x[i];
    return 10.0 * std::log10(sum / static_cast<double>(x.size() - from));
}

// The tool's sine, computed here from its definition: RMS level in dBFS.
double sine(double hz, double db, double rate, long n) {
    // The amplitude is sqrt(2) times the RMS. For -10 dB, the RMS is 0.316 and the peak is 0.447,
    // or -6.99 dBFS, which is the peak the text report is expected to print.
    return std::sqrt(2.0) * std::pow(10.0, db / 20.0) * std::sin(2.0 * std::numbers::pi * hz * n / rate);
}

using Json = std::unique_ptr<cJSON, void (*)(cJSON*)>;

// Owns the parsed tree and frees it with cJSON_Delete; the pointer is null when the text is not
// valid JSON.
Json parse(const std::string& text) { return Json(cJSON_Parse(text.c_str()), cJSON_Delete); }

// Follows one key, then an optional second key, then an optional array index. For example,
// member(r, "input_levels", "rms_dbfs", 1) reads r.input_levels.rms_dbfs[1]. A missing step or a
// value that is not a number gives NaN, which fails every EXPECT_NEAR and EXPECT_EQ it meets.
double member(const cJSON* object, const char* path0, const char* path1 = nullptr, int index = -1) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, path0);
    if (item && path1)
        item = cJSON_GetObjectItemCaseSensitive(item, path1);
    if (item && index >= 0)
        item = cJSON_GetArrayItem(item, index);
    return item && cJSON_IsNumber(item) ? item->valuedouble : std::nan("");
}

// Gives each test its own scratch folder, which is removed with everything in it afterwards.
class RenderTool : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("tallowmere_render_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "_" + std::to_string(getpid())); // other checkouts may run the same tests at once
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string file(const char* name) const { return (folder / name).string(); }

    std::filesystem::path folder;
};

// Exit code 2 marks a usage error, and each of these must print the usage text along with the
// specific complaint. Failed runs in other tests exit with 1 instead.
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
        {"--list out.wav", "--list takes no files"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find("usage:"), std::string::npos);
    }
    // --help is not an error: it exits 0, and its text must mention each limit and format listed
    // below.
    const ToolRun help = runTool("--help");
    EXPECT_EQ(help.exitCode, 0);
    // The limits of the built-in signals, the sign of the gain reduction, the formats.
    for (const char* text : {"drums:SECONDS", "below half the sample rate", "at most 3600", "positive is\nattenuation",
                             "--overwrite", "--keep-latency", ".flac (24-bit)"})
        EXPECT_NE(help.output.find(text), std::string::npos) << text;
}

// Each case must exit nonzero and name its fault, and no output file may appear.
TEST_F(RenderTool, FailuresOfTheRunAreReportedAndWriteNothing) {
    struct Case {
        std::string arguments;
        const char* message;
    } cases[] = {
        {plugin() + "--set kNoSuchThing=1 " + file("out.wav"), "no parameter named kNoSuchThing"},
        {plugin() + file("missing.wav") + " " + file("out.wav"), "cannot read"},
        {plugin() + "--state " + file("missing.vxb") + " " + file("out.wav"), "cannot read"},
        {"--plugin " + file("Nothing.vst3") + " " + file("out.wav"), "no VST3 bundle at"},
        {"--plugin " + file("not-a-bundle.wav") + " " + file("out.wav"), "is a file, not a VST3 bundle"},
        {"--plugin " + folder.string() + " " + file("out.wav"), "is not a VST3 bundle for this machine"},
        {"--list --plugin " + file("not-a-bundle.wav"), "is a file, not a VST3 bundle"},
        {plugin() + "--rate 44100 --signal sine:30000:-10:1 " + file("out.wav"), "not below half the sample rate"},
        {plugin() + file("out.mp3"), "must end in .wav, .aiff or .flac"},
        {plugin() + "--signal drums:1 " + file("no-folder/out.wav"), "does not exist"},
    };
    // A four-byte file stands where a bundle folder is expected. The scratch folder itself is
    // passed as the plugin to stand for a folder with no binary for this machine.
    std::ofstream(file("not-a-bundle.wav")) << "RIFF";
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.arguments);
        EXPECT_NE(run.exitCode, 0) << c.arguments;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // Checked after every case, so a run that fails after creating its output is caught.
        EXPECT_FALSE(std::filesystem::exists(file("out.wav")));
        EXPECT_FALSE(std::filesystem::exists(file("out.mp3")));
    }
}

// An odd block size of 17 must still render exactly 44100 frames, one second at 44100 Hz.
TEST_F(RenderTool, WritesFloatWavAndReportsLevelsAsJson) {
    const ToolRun run =
        runTool(plugin() + "--json --rate 44100 --block 17 --signal sine:1000:-10:1 " + file("sine.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Only standard output is parsed, so warnings on standard error cannot break the JSON.
    const Json report = parse(run.out);
    ASSERT_TRUE(report) << run.output;
    EXPECT_TRUE(cJSON_IsNumber(cJSON_GetObjectItemCaseSensitive(report.get(), "latency")));
    EXPECT_EQ(member(report.get(), "rate"), 44100);
    EXPECT_EQ(member(report.get(), "frames"), 44100);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(member(report.get(), "input_levels", "rms_dbfs", c), -10.0, 0.01);
        // A sine's peak is 3.01 dB, that is 10 log10(2), above its RMS, so a -10 dBFS RMS sine
        // peaks at -6.99 dBFS.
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
    // Two spaces after "input" in the expected line.
    EXPECT_NE(text.output.find("input  L: peak -6.99 dBFS, RMS -10.00 dBFS"), std::string::npos) << text.output;
    // Noise at its RMS level (its peak follows from a uniform distribution: sqrt(3) times the RMS).
    const ToolRun noise = runTool(plugin() + "--json --signal noise:-20:2 " + file("noise.wav"));
    ASSERT_EQ(noise.exitCode, 0) << noise.output;
    const Json noiseReport = parse(noise.out);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(member(noiseReport.get(), "input_levels", "rms_dbfs", c), -20.0, 0.05);
        // A -20 dBFS RMS noise is expected to peak at 10 log10(3) = 4.77 dB above that, so about
        // -15.23 dBFS.
        EXPECT_NEAR(member(noiseReport.get(), "input_levels", "peak_dbfs", c), -20.0 + 10 * std::log10(3.0), 0.05);
    }
}

// A 3000-frame mono file at 32000 Hz must come back with one channel, the same rate and the same
// length.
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
    // A rate given on the command line that disagrees with the input file's rate fails the run
    // with exit 1, not a usage error.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("no resampling"), std::string::npos);
}

// The engine's whole-chain goldens, through the module as a host drives it.
TEST_F(RenderTool, CompressesASineToItsStaticCurve) {
    // 4:1 above -20 dBFS: a -10 dBFS RMS sine comes out at -20 + 10 / 4 = -17.5 dBFS RMS.
    const ToolRun run = runTool(plugin() +
                                "--json --rate 48000 --signal sine:1000:-10:3 --set kDynThresh=-20 "
                                "--set kDynRatio=0.75 --set kTDRMS=100 " +
                                file("out.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Json report = parse(run.out);
    const Wav out = readWav(file("out.wav"));
    ASSERT_EQ(out.channels.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        // The input is 10 dB over the threshold; at 4:1, 2.5 dB of that remains, giving -20 + 2.5
        // = -17.5 dBFS on the last second of the render.
        EXPECT_NEAR(rmsDb(out.channels[c], 2 * 48000), -17.5, 0.05) << c;
        // Reduction is input minus output, -10 - (-17.5) = 7.5 dB; positive means attenuation.
        EXPECT_NEAR(member(report.get(), "gain_reduction_db", nullptr, c), 7.5, 0.1) << c;
        // Over the render: from none at the start up to the static reduction.
        EXPECT_GT(member(report.get(), "gain_reduction_mean_db", nullptr, c), 6.5) << c;
        EXPECT_LT(member(report.get(), "gain_reduction_mean_db", nullptr, c), 7.5) << c;
        EXPECT_NEAR(member(report.get(), "gain_reduction_max_db", nullptr, c), 7.5, 0.2) << c;
    }
}

TEST_F(RenderTool, FactoryUpwardPresetLiftsAQuietSine) {
    // "Upward Detail Lift": 2:1 upward below -35 dBFS with a 6 dB knee and 10 dB depth. A
    // -50 dBFS RMS sine is 15 dB under the threshold, past the knee: lifted by 7.5 dB.
    const ToolRun run =
        runTool(plugin() + "--json --rate 48000 --program 5 --signal sine:1000:-50:3 " + file("out.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Json report = parse(run.out);
    const Wav out = readWav(file("out.wav"));
    ASSERT_EQ(out.channels.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        // The settled output is -50 + 7.5 = -42.5 dBFS.
        EXPECT_NEAR(rmsDb(out.channels[c], 2 * 48000), -42.5, 0.1) << c;
        EXPECT_NEAR(member(report.get(), "gain_reduction_db", nullptr, c), -7.5, 0.15) << c;
        // A boost is negative; the maximum is the reading farthest from 0.
        EXPECT_NEAR(member(report.get(), "gain_reduction_max_db", nullptr, c), -7.5, 0.2) << c;
        EXPECT_LT(member(report.get(), "gain_reduction_mean_db", nullptr, c), -6.0) << c;
    }
    // The report names the program that was rendered.
    EXPECT_EQ(member(report.get(), "program_number"), 5);
}

// Bypass must still delay the signal by the full reported latency. With the latency kept, the
// first 2262 samples are exactly zero and the rest is the input shifted by 2262. With it removed,
// each sample matches the input at the same index.
TEST_F(RenderTool, BypassWithEveryDelayReportsAndDelaysByTheSameLatency) {
    const std::string settings = "--json --rate 48000 --signal sine:997:-6:1 --set kBypass=1 --set kOversample=1 "
                                 "--set kTDLookahead=10 --set kCLEnable=1 --set kSplitEQ=1 ";
    // Kept, the delay leads the output; removed (the default), the output lines up with the input.
    const ToolRun kept = runTool(plugin() + settings + "--keep-latency " + file("kept.wav"));
    const ToolRun removed = runTool(plugin() + settings + file("removed.wav"));
    ASSERT_EQ(kept.exitCode, 0) << kept.output;
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    const Json keptReport = parse(kept.out);
    const Json removedReport = parse(removed.out);
    // These are ASSERTs because the loops below index by this count.
    ASSERT_EQ(member(keptReport.get(), "latency"), 2262);
    ASSERT_EQ(member(removedReport.get(), "latency"), 2262);
    EXPECT_TRUE(cJSON_IsFalse(cJSON_GetObjectItemCaseSensitive(keptReport.get(), "latency_removed")));
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(removedReport.get(), "latency_removed")));
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(removedReport.get(), "bypassed")));
    const Wav delayed = readWav(file("kept.wav"));
    const Wav aligned = readWav(file("removed.wav"));
    for (int c = 0; c < 2; ++c) {
        // Both outputs are as long as the input. With the latency kept, the last 2262 input
        // samples therefore do not appear in the output.
        ASSERT_EQ(delayed.channels[c].size(), 48000u);
        ASSERT_EQ(aligned.channels[c].size(), 48000u);
        for (long i = 0; i < 2262; ++i)
            ASSERT_EQ(delayed.channels[c][i], 0.0) << i;
        for (long i = 2262; i < 48000; ++i)
            ASSERT_NEAR(delayed.channels[c][i], static_cast<float>(sine(997, -6, 48000, i - 2262)), 1e-6) << i;
        for (long i = 0; i < 48000; ++i)
            ASSERT_NEAR(aligned.channels[c][i], static_cast<float>(sine(997, -6, 48000, i)), 1e-6) << i;
    }
    // Without --json, the text report must say that the latency was removed and that gain
    // reduction was bypassed.
    const ToolRun text =
        runTool(plugin() + "--signal sine:997:-6:1 --set kBypass=1 --set kTDLookahead=10 " + file("t.wav"));
    EXPECT_NE(text.out.find("samples, removed (the output lines up with the input)"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("gain reduction: bypassed"), std::string::npos) << text.out;
}

// A loud key on the side chain compresses a quiet input that alone stays below the threshold; a
// mono key file keys both channels of a stereo input.
TEST_F(RenderTool, SideChainFileDrivesTheDetector) {
    // A -30 dBFS input is 10 dB under the -20 threshold, so without a key it gets no reduction.
    const std::string settings = "--json --signal sine:1000:-30:1 --set kDynThresh=-20 --set kDynRatio=0.75 "
                                 "--set kSCIntExt=1 --set kTDRMS=100 ";
    const ToolRun unkeyed = runTool(plugin() + settings + file("unkeyed.wav"));
    ASSERT_EQ(unkeyed.exitCode, 0) << unkeyed.output;
    const Json withoutKey = parse(unkeyed.out);
    // The same key is written once with two channels and once with one; both must drive both input
    // channels.
    for (const std::size_t keyChannels : {2u, 1u}) {
        SCOPED_TRACE(keyChannels);
        // The key is a 200 Hz sine at -6 dBFS RMS, one second at 48000 Hz.
        std::vector<std::vector<double>> key(keyChannels, std::vector<double>(48000));
        for (auto& channel : key)
            for (long i = 0; i < 48000; ++i)
                channel[static_cast<std::size_t>(i)] = sine(200, -6, 48000, i);
        const std::string keyFile = file(keyChannels == 2 ? "key2.wav" : "key1.wav");
        writeWav(keyFile, key, 48000);
        const ToolRun keyed = runTool(plugin() + settings + "--sidechain " + keyFile + " " +
                                      file(keyChannels == 2 ? "keyed2.wav" : "keyed1.wav"));
        ASSERT_EQ(keyed.exitCode, 0) << keyed.output;
        const Json withKey = parse(keyed.out);
        for (int c = 0; c < 2; ++c) {
            // The key sits 14 dB (RMS) over the threshold: 4:1 takes 10.5 dB off.
            EXPECT_NEAR(member(withKey.get(), "gain_reduction_db", nullptr, c), 10.5, 0.5) << c;
            // Checks the same run without a key on every pass, showing that the reduction comes
            // from the key alone.
            EXPECT_NEAR(member(withoutKey.get(), "gain_reduction_db", nullptr, c), 0.0, 0.01) << c;
        }
    }
}

// A user's file is never lost: refusals leave it as it was, and nothing half-written behind.
TEST_F(RenderTool, ExistingFilesAreNeverOverwrittenUnlessAsked) {
    // 4800 frames is a tenth of a second. other.wav holds the same audio so it can serve as a
    // second input.
    std::vector<std::vector<double>> mine(2, std::vector<double>(4800));
    for (long i = 0; i < 4800; ++i)
        mine[0][i] = mine[1][i] = sine(440, -20, 48000, i);
    writeWav(file("mine.wav"), mine, 48000);
    writeWav(file("other.wav"), mine, 48000);
    // The exact bytes, so each case below can prove the file was left untouched.
    const std::string original = slurp(file("mine.wav"));
    struct Case {
        std::string arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        {file("mine.wav"), 2, "To process"},
        {file("mine.wav"), 2, "tallowmere-render "},
        {"--signal drums:1 " + file("mine.wav"), 1, "exists: give --overwrite to replace it"},
        {file("other.wav") + " " + file("mine.wav"), 1, "exists: give --overwrite to replace it"},
        {file("mine.wav") + " " + file("mine.wav"), 1, "is both the input and the output"},
        {"--overwrite " + file("mine.wav") + " " + file("mine.wav"), 1, "is both the input and the output"},
        {"--overwrite " + file("mine.wav") + " " + folder.string() + "/./mine.wav", 1, "is both the input"},
        {"--overwrite --sidechain " + file("mine.wav") + " " + file("other.wav") + " " + file("mine.wav"), 1,
         "is both the side chain and the output"},
        {"--overwrite --state " + file("mine.wav") + " " + file("mine.wav"), 1, "is both the state and the output"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(plugin() + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
        // Compared after every case, including the refusals that carry --overwrite.
        EXPECT_EQ(slurp(file("mine.wav")), original) << c.arguments;
    }
    // Asked, it replaces the file, and only then.
    const ToolRun replaced = runTool(plugin() + "--overwrite --signal sine:1000:-10:1 " + file("mine.wav"));
    ASSERT_EQ(replaced.exitCode, 0) << replaced.output;
    EXPECT_EQ(readWav(file("mine.wav")).channels[0].size(), 48000u);
    // A failed render leaves no partial file: only the files made here remain.
    const ToolRun failed = runTool(plugin() + "--set kNoSuchThing=1 " + file("new.wav"));
    EXPECT_EQ(failed.exitCode, 1);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"mine.wav", "other.wav"}));
}

// A state the effect does not take fails the render, instead of rendering its defaults.
TEST_F(RenderTool, StatesThePluginDoesNotTakeAreRefused) {
    // A valid WAV, used below as a state file the plug-in cannot take.
    std::vector<std::vector<double>> audio(2, std::vector<double>(480, 0.25));
    writeWav(file("audio.wav"), audio, 48000);
    std::ofstream(file("text.vxb")) << "These are my notes, not a bank.\n";
    std::ofstream(file("json.vxb")) << "{\"hello\": [1, 2, 3]}";
    // Creates a zero-byte file.
    std::ofstream(file("empty.vxb"));
    {
        std::ofstream random(file("random.vxb"), std::ios::binary);
        // A fixed-seed linear congruential sequence gives the same 5000 bytes on every run, so a
        // failure here can be reproduced.
        std::uint32_t x = 12345;
        for (int i = 0; i < 5000; ++i) {
            x = x * 1664525u + 1013904223u;
            random.put(static_cast<char>(x >> 24));
        }
    }
    // A folder with a state's extension; reading it as a file fails.
    std::filesystem::create_directories(file("folder.vxb"));
    struct Case {
        const char* state;
        const char* message;
    } cases[] = {
        {"text.vxb", "is not a bank or state the plug-in can read"},
        {"json.vxb", "is not a bank or state the plug-in can read"},
        {"random.vxb", "is not a bank or state the plug-in can read"},
        {"audio.wav", "is not a bank or state the plug-in can read"},
        {"empty.vxb", "it is empty"},
        {"folder.vxb", "cannot read"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(plugin() + "--state " + file(c.state) + " --signal drums:1 " + file("out.wav"));
        EXPECT_EQ(run.exitCode, 1) << c.state;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.state << "\n" << run.err;
        // A refused state leaves no output file.
        EXPECT_FALSE(std::filesystem::exists(file("out.wav")));
    }
    // The factory bank is taken, and the report names the program rendered.
    const ToolRun bank =
        runTool(plugin() + "--state " + TALLOWMERE_FACTORY_BANK + " --program 3 --signal drums:1 " + file("bank.wav"));
    ASSERT_EQ(bank.exitCode, 0) << bank.output;
    EXPECT_NE(bank.out.find("program 3: Drum Bus Glue"), std::string::npos) << bank.out;
}

TEST_F(RenderTool, ListsEveryParameterAndTakesNamesInAnyCase) {
    const ToolRun list = runTool(plugin() + "--list");
    ASSERT_EQ(list.exitCode, 0) << list.output;
    // Each name is searched for at the start of a line and followed by a space, so kDynThresh
    // cannot match a longer name that begins the same way.
    for (const char* name : {"kBypass", "kDynThresh", "kDynRatio", "kSplitEQ", "kDynExpanderOffset"})
        EXPECT_NE(list.out.find(std::string("\n") + name + " "), std::string::npos) << name;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 1 + 97); // a heading and every parameter
    for (const char* text :
         {"0.75 is 4:1", "1 is limiting", "0 = Off, 1 = PL, 2 = Split", "-80 to 24", "Threshold", "0 = off, 1 = on"})
        EXPECT_NE(list.out.find(text), std::string::npos) << text;

    // Names in any case; values outside the range or between a switch's positions are used as the
    // effect takes them, with a warning naming the value used.
    struct Case {
        const char* setting;
        // An empty string means the run must write nothing at all to standard error.
        const char* warning; // empty: none
    } cases[] = {
        {"KDYNTHRESH=-20", ""},
        {"kdynratio=0.75", ""},
        {"kDynRatio=5", "kDynRatio=5 is outside its range 0 to 2: 2 used"},
        {"kDynThresh=-100", "kDynThresh=-100 is outside its range -80 to 24: -80 used"},
        {"kBypass=0.51", "kBypass=0.51 is a switch (0 = off, 1 = on): 0 used"},
        {"kLPFSlope=13", "kLPFSlope=13 is in steps (6/12/18/24dB): 12 used"},
    };
    for (const Case& c : cases) {
        // A tenth of a second is enough, since only the parsing of the setting is being checked.
        const ToolRun run = runTool(plugin() + "--signal sine:1000:-10:0.1 --set " + c.setting + " " + file("out.wav"));
        EXPECT_EQ(run.exitCode, 0) << c.setting << "\n" << run.output;
        if (*c.warning)
            EXPECT_NE(run.err.find(std::string("warning: ") + c.warning), std::string::npos) << run.err;
        else
            EXPECT_EQ(run.err, "") << c.setting;
        // Removed so the next case is not refused because out.wav already exists.
        std::filesystem::remove(file("out.wav"));
    }
}

// Damaged input is rendered with a warning: samples that are not numbers as silence, a file cut
// short up to its end; a side chain that ends early is silent after its end.
TEST_F(RenderTool, DamagedInputIsReportedWithAWarning) {
    // 9600 frames is 0.2 s at 48000 Hz. The NaN and the two infinities make the three samples the
    // warning must count.
    std::vector<std::vector<double>> audio(2, std::vector<double>(9600, 0.1));
    audio[0][100] = std::nan("");
    audio[1][200] = INFINITY;
    audio[1][300] = -INFINITY;
    writeWav(file("nan.wav"), audio, 48000);
    const ToolRun nan = runTool(plugin() + "--json " + file("nan.wav") + " " + file("nan-out.wav"));
    ASSERT_EQ(nan.exitCode, 0) << nan.output;
    EXPECT_NE(nan.err.find("3 samples are not numbers (NaN or infinite); rendered as silence"), std::string::npos)
        << nan.err;
    // Every output sample must be finite after the damaged samples are replaced by silence.
    for (const auto& channel : readWav(file("nan-out.wav")).channels)
        for (double x : channel)
            ASSERT_TRUE(std::isfinite(x));

    audio[0][100] = audio[1][200] = audio[1][300] = 0.1;
    writeWav(file("whole.wav"), audio, 48000);
    const std::string bytes = slurp(file("whole.wav"));
    // A stereo 32-bit float frame takes 8 bytes, so cutting 8 * 4800 bytes leaves 9600 - 4800 =
    // 4800 frames, the count the report must give.
    std::ofstream(file("cut.wav"), std::ios::binary) << bytes.substr(0, bytes.size() - 8 * 4800);
    const ToolRun cut = runTool(plugin() + "--json " + file("cut.wav") + " " + file("cut-out.wav"));
    ASSERT_EQ(cut.exitCode, 0) << cut.output;
    EXPECT_NE(cut.err.find("is shorter than its header says"), std::string::npos) << cut.err;
    EXPECT_EQ(member(parse(cut.out).get(), "frames"), 4800);

    // A mono key of 4800 frames against the 9600-frame input is 4800 frames short.
    std::vector<std::vector<double>> key(1, std::vector<double>(4800, 0.5));
    writeWav(file("key.wav"), key, 48000);
    const ToolRun shortKey =
        runTool(plugin() + "--sidechain " + file("key.wav") + " " + file("whole.wav") + " " + file("keyed.wav"));
    ASSERT_EQ(shortKey.exitCode, 0) << shortKey.output;
    EXPECT_NE(shortKey.err.find("4800 frames shorter than the input"), std::string::npos) << shortKey.err;
}

// The tool reads, renders and writes block by block: a long render needs no more memory than a
// short one.
TEST_F(RenderTool, LongRendersStream) {
    // Forty seconds of stereo at 48000 Hz, built in this test's memory only to write the file.
    std::vector<std::vector<double>> audio(2, std::vector<double>(48000 * 40));
    for (std::size_t i = 0; i < audio[0].size(); ++i)
        audio[0][i] = audio[1][i] = sine(100, -20, 48000, static_cast<long>(i));
    writeWav(file("long.wav"), audio, 48000);
    // The first second of the same sine becomes the short file the others are measured against.
    audio[0].resize(48000);
    audio[1].resize(48000);
    writeWav(file("short.wav"), audio, 48000);
    const ToolRun shortRun = runTool(plugin() + file("short.wav") + " " + file("short-out.wav"));
    const ToolRun longRun = runTool(plugin() + file("long.wav") + " " + file("long-out.wav"));
    const ToolRun signalRun = runTool(plugin() + "--signal noise:-20:40 " + file("noise-out.wav"));
    ASSERT_EQ(shortRun.exitCode, 0) << shortRun.output;
    ASSERT_EQ(longRun.exitCode, 0) << longRun.output;
    ASSERT_EQ(signalRun.exitCode, 0) << signalRun.output;
    EXPECT_EQ(readWav(file("long-out.wav")).channels[0].size(), 48000u * 40);
    // Forty seconds of stereo in doubles alone would be 30 MB.
    EXPECT_LT(longRun.maxRssKb, shortRun.maxRssKb + 8 * 1024);
    EXPECT_LT(signalRun.maxRssKb, shortRun.maxRssKb + 8 * 1024);
}

// The format follows the extension, and a render gives the same bytes every time.
TEST_F(RenderTool, OutputFormatFollowsTheExtensionAndIsTheSameEveryRun) {
    struct Case {
        const char* name;
        // The extension is matched regardless of case; .aif and .aiff both give float AIFF, and
        // .flac gives 24-bit PCM.
        int format;
    } cases[] = {
        {"a.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},    {"b.WAV", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"c.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},  {"d.aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
        {"e.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
    };
    for (const Case& c : cases) {
        const std::string first = file((std::string("1-") + c.name).c_str());
        const std::string second = file((std::string("2-") + c.name).c_str());
        const std::string settings = "--signal drums:1 --set kDynThresh=-20 --set kDynRatio=0.5 ";
        // Each format is rendered twice with the same settings, and the two files must match byte
        // for byte.
        ASSERT_EQ(runTool(plugin() + settings + first).exitCode, 0) << c.name;
        ASSERT_EQ(runTool(plugin() + settings + second).exitCode, 0) << c.name;
        const Wav wav = readWav(first);
        EXPECT_EQ(wav.format, c.format) << c.name;
        ASSERT_EQ(wav.channels.size(), 2u);
        // One second of drums comes out as 48000 frames.
        EXPECT_EQ(wav.channels[0].size(), 48000u);
        EXPECT_EQ(slurp(first), slurp(second)) << c.name;
    }
    // Levels beyond full scale are clipped by a 24-bit format, with a warning.
    const ToolRun loud = runTool(plugin() + "--signal sine:1000:6:0.1 " + file("loud.flac"));
    EXPECT_EQ(loud.exitCode, 0);
    EXPECT_NE(loud.err.find("beyond full scale were clipped"), std::string::npos) << loud.err;
}

} // namespace
