/*
 * Defines the fixed render set and the raw file format used to compare two platforms' builds of
 * the effect sample by sample. writeRawSignals writes the input signals once. renderRawSet reads
 * them back by the names each RawRender gives, runs renderThroughPlugin with that render's block
 * size, precision and settings, and writes one file per render. compareRawSets then reads two
 * output folders by the same render names and checks each pair sample by sample. Every path goes
 * through toPath, so UTF-8 names map the same way on each platform.
 */
#include "tools/render_raw/raw_renders.h"

#include "tools/render/render_session.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tallowmere::render {
namespace {

// readRaw refuses any byte count that is not a whole number of frames of this many doubles.
constexpr std::size_t kChannels = 2;
// At kRawRate each signal is 96000 frames long.
constexpr double kSeconds = 2.0;

// Paths are UTF-8 text here, whatever the platform's own path encoding.
std::filesystem::path toPath(const std::string& text) {
    // Building the path from a u8string makes its bytes be read as UTF-8 rather than in the native
    // narrow encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The signals the renders read, by file name.
std::vector<std::pair<std::string, SignalSpec>> signalSpecs() {
    // These names must match the input and key fields of rawRenders, because renderRawSet looks
    // the files up by them.
    return {{"drums", {SignalSpec::kDrums, 0.0, 0.0, kSeconds}}, {"sine", {SignalSpec::kSine, 440.0, -12.0, kSeconds}}};
}

} // namespace

// The list is built once on the first call. renderRawSet and compareRawSets both walk it in this
// order and name their files after each entry.
const std::vector<RawRender>& rawRenders() {
    // Between them they run every stage where two compilers and maths libraries could part ways:
    // detector and gain computer, filter designs, the linear-phase FIR, the resampler, the clip
    // limiter, the transient shaper, external keying and the double-precision path; odd block
    // sizes among them.
    static const std::vector<RawRender> renders = {
        {"defaults", "drums", "", 512, false, {}},
        {"compressing",
         "drums",
         "",
         511,
         false,
         {{"kDynThresh", -30},
          {"kDynRatio", 0.75},
          {"kDynKnee", 6},
          {"kTDAttack", 2},
          {"kTDRelease", 80},
          {"kDynAutoGain", 1}}},
        {"oversampled_split",
         "drums",
         "",
         64,
         false,
         {{"kOversample", 1},
          {"kTDLookahead", 3},
          {"kCLEnable", 1},
          {"kCLDrive", 9},
          {"kSplitEQ", 2},
          {"kCompband", 150},
          {"kHPFEnable", 1},
          {"kHPFFreq", 120},
          {"kLPFEnable", 1},
          {"kLPFFreq", 6000},
          {"kDynThresh", -20},
          {"kDynRatio", 0.5}}},
        {"sidechain",
         "sine",
         "drums",
         17,
         false,
         {{"kSCIntExt", 1}, {"kDynThresh", -40}, {"kDynRatio", 1}, {"kTDAttack", 1}, {"kTDRelease", 100}}},
        {"double",
         "drums",
         "",
         1000,
         true,
         {{"kDynThresh", -24},
          {"kDynRatio", 0.6},
          {"kStereoMS", 1},
          {"kTDAutoRelease", 1},
          {"kTDRMS", 5},
          {"kTransOn", 1},
          {"kTransAtt", 6},
          {"kTransSus", -6},
          {"kSCEQActive", 1},
          {"kSCEQHPF", 1},
          {"kSCEQHPFFreq", 150}}},
    };
    return renders;
}

std::string rawFile(const std::string& folder, const std::string& name) {
    const std::u8string text = (toPath(folder) / toPath(name + ".f64")).u8string();
    return std::string(text.begin(), text.end());
}

std::optional<Audio> readRaw(const std::string& path, std::string& error) {
    std::ifstream file(toPath(path), std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    constexpr std::size_t frameBytes = kChannels * sizeof(double);
    // For example, 1600 bytes are 100 frames of 16 bytes. A file of 1601 bytes is refused, and so
    // is an empty one.
    if (bytes.empty() || bytes.size() % frameBytes != 0) {
        error = path + ": " + std::to_string(bytes.size()) + " bytes, not whole stereo frames of 64-bit floats";
        return std::nullopt;
    }
    const std::size_t frames = bytes.size() / frameBytes;
    Audio audio(kChannels, std::vector<double>(frames));
    const char* at = bytes.data();
    for (std::size_t i = 0; i < frames; ++i)
        for (auto& channel : audio) {
            // Copying the bytes keeps the machine's byte order and avoids reading doubles through
            // unaligned char storage.
            std::memcpy(&channel[i], at, sizeof(double));
            at += sizeof(double);
        }
    return audio;
}

bool writeRaw(const std::string& path, const Audio& audio, std::string& error) {
    std::vector<double> interleaved;
    // Samples are interleaved frame by frame, left then right, which is the order readRaw expects.
    // The first channel's length sets the frame count.
    interleaved.reserve(audio.size() * audio[0].size());
    for (std::size_t i = 0; i < audio[0].size(); ++i)
        for (const auto& channel : audio)
            interleaved.push_back(channel[i]);
    std::ofstream file(toPath(path), std::ios::binary);
    file.write(reinterpret_cast<const char*>(interleaved.data()),
               static_cast<std::streamsize>(interleaved.size() * sizeof(double)));
    // A stream that failed to open stays failed through write and flush, so this one check catches
    // that failure too.
    if (!file.flush()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool writeRawSignals(const std::string& folder, std::string& error) {
    std::error_code ec;
    // The error code is ignored. A folder that could not be made shows up when the first file
    // write fails.
    std::filesystem::create_directories(toPath(folder), ec);
    for (const auto& [name, spec] : signalSpecs())
        if (!writeRaw(rawFile(folder, name), makeSignal(spec, kRawRate), error))
            return false;
    return true;
}

bool renderRawSet(const std::string& bundle, const std::string& signalFolder, const std::string& outFolder,
                  std::ostream& log) {
    std::error_code ec;
    std::filesystem::create_directories(toPath(outFolder), ec);
    std::string error;
    // A single error string is shared, so each failure message comes from the call that just
    // failed.
    for (const RawRender& render : rawRenders()) {
        auto input = readRaw(rawFile(signalFolder, render.input), error);
        std::optional<Audio> key;
        // The key is read only after the input has been read, so `error` describes the first
        // failure.
        if (input && !render.key.empty())
            key = readRaw(rawFile(signalFolder, render.key), error);
        if (!input || (!render.key.empty() && !key)) {
            log << render.name << ": " << error << "\n";
            return false;
        }
        // The side chain must match the input frame for frame; renderThroughPlugin takes the key
        // at the input's length.
        if (key && (*key)[0].size() != (*input)[0].size()) {
            log << render.name << ": the side chain is not as long as the input\n";
            return false;
        }
        RenderOptions options;
        options.block = render.block;
        options.doublePrecision = render.doublePrecision;
        options.settings = render.settings;
        const auto result = renderThroughPlugin(options, bundle, *input, key ? &*key : nullptr, kRawRate, error);
        if (!result || !writeRaw(rawFile(outFolder, render.name), result->output, error)) {
            log << render.name << ": " << error << "\n";
            return false;
        }
        // The latency is logged because the output is not shifted to compensate for it.
        log << render.name << ": " << (*input)[0].size() << " frames, latency " << result->latency << "\n";
    }
    return true;
}

bool compareRawSets(const std::string& folderA, const std::string& folderB, double tolerance, std::ostream& log) {
    bool allSame = true;
    for (const RawRender& render : rawRenders()) {
        std::string error;
        const auto a = readRaw(rawFile(folderA, render.name), error);
        // The second folder is read only if the first was read, so `error` keeps the first
        // failure.
        const auto b = a ? readRaw(rawFile(folderB, render.name), error) : std::nullopt;
        // The problem starts as the read error, which is empty when both files were read.
        std::string problem = error;
        double largest = 0.0, peak = 0.0;
        if (a && b && (*a)[0].size() != (*b)[0].size())
            problem = "lengths differ: " + std::to_string((*a)[0].size()) + " and " + std::to_string((*b)[0].size()) +
                      " frames";
        if (problem.empty()) {
            // The loop stops at the first channel that shows a problem. The peak is taken from
            // folder A only.
            for (std::size_t c = 0; c < kChannels && problem.empty(); ++c)
                for (std::size_t i = 0; i < (*a)[c].size(); ++i) {
                    const double x = (*a)[c][i], y = (*b)[c][i];
                    if (!std::isfinite(x) || !std::isfinite(y)) {
                        problem = "a sample that is not a number at frame " + std::to_string(i);
                        break;
                    }
                    largest = std::max(largest, std::fabs(x - y));
                    peak = std::max(peak, std::fabs(x));
                }
        }
        // Two renders that both came out silent would compare equal and prove nothing.
        if (problem.empty() && peak == 0.0)
            problem = "silent";
        // The comparison is strict: a difference exactly equal to the tolerance still passes.
        if (problem.empty() && largest > tolerance)
            problem = "differs by more than the tolerance";
        log << render.name << ": largest difference " << largest << ", peak " << peak
            << (problem.empty() ? "" : " -- " + problem) << "\n";
        // The loop does not stop on a failure, so every render gets its own line on the log.
        allSame = allSame && problem.empty();
    }
    return allSame;
}

} // namespace tallowmere::render
