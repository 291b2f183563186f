// tallowmere-render: renders audio offline through the Tallowmere VST3 module, loaded through its
// factory exactly as a host loads it, and reports levels, latency, gain reduction and clipping.
#include "tools/render/audio_files.h"
#include "tools/render/level_report.h"
#include "tools/render/parameter_list.h"
#include "tools/render/render_options.h"
#include "tools/render/render_session.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <unistd.h>

using namespace tallowmere::render;

namespace {

// The bundle the build puts beside the tool's folder: build/bin/../Tallowmere.vst3.
std::string defaultBundle(const char* argv0) {
    std::error_code ec;
    // /proc/self/exe resolves to the running binary even when the tool is reached through a
    // symlink or PATH; if that fails, argv[0] is made absolute against the current directory.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        self = std::filesystem::absolute(argv0, ec);
    // Two parent_path steps go from the binary to its folder and then to that folder's parent,
    // where the bundle is looked for.
    return (self.parent_path().parent_path() / "Tallowmere.vst3").string();
}

// Rebuilds the --signal text from a spec using %g, so 1000 prints as 1000 and 0.5 as 0.5; this
// text is what the report shows as the input.
std::string describe(const SignalSpec& spec) {
    char text[96];
    switch (spec.kind) {
    case SignalSpec::kSine:
        std::snprintf(text, sizeof text, "sine:%g:%g:%g", spec.frequency, spec.levelDb, spec.seconds);
        break;
    case SignalSpec::kNoise:
        std::snprintf(text, sizeof text, "noise:%g:%g", spec.levelDb, spec.seconds);
        break;
    case SignalSpec::kDrums:
        std::snprintf(text, sizeof text, "drums:%g", spec.seconds);
        break;
    }
    return text;
}

// Returns the exit code so callers can write return failure(...); the code is 1 by default and 2
// for usage errors.
int failure(const std::string& message, int code = 1) {
    std::cerr << "tallowmere-render: " << message << "\n";
    return code;
}

void warn(const std::string& message) { std::cerr << "tallowmere-render: warning: " << message << "\n"; }

// An empty name (option not given) never matches; equivalent compares the files themselves, so two
// paths to one file match, and a missing file sets ec and counts as no match.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return !a.empty() && std::filesystem::equivalent(a, b, ec) && !ec;
}

// Why `bundle` cannot be a VST3 bundle, or nothing when it may be one.
std::string bundleProblem(const std::string& bundle) {
    std::error_code ec;
    // status with an error_code does not throw; for a missing path it yields a status for which
    // exists is false.
    const auto status = std::filesystem::status(bundle, ec);
    if (!std::filesystem::exists(status))
        return "no VST3 bundle at " + bundle;
    if (!std::filesystem::is_directory(status))
        return bundle + " is a file, not a VST3 bundle (a bundle is a folder such as build/Tallowmere.vst3)";
    // The bundle must hold a regular file at the path Vst3Module::binaryInBundle gives for this
    // machine.
    const std::string binary = tallowmere::vst3host::Vst3Module::binaryInBundle(bundle);
    if (!std::filesystem::is_regular_file(binary, ec))
        return bundle + " is not a VST3 bundle for this machine: it holds no " + binary;
    return {};
}

// The input: a file read block by block, or a built-in signal made block by block.
struct Source {
    std::unique_ptr<AudioReader> file;
    std::unique_ptr<SignalGenerator> signal;

    // run sets exactly one of file and signal; both readers return 0 at the end of their input.
    std::size_t read(Audio& block, std::size_t wanted) {
        return file ? file->read(block, wanted) : signal->generate(block, wanted);
    }
    std::size_t expectedFrames() const {
        // A file's declared length, which for a truncated file is what is left of it; it is used
        // only to scale the progress line.
        return file ? static_cast<std::size_t>(file->declaredFrames()) : signal->frames();
    }
};

// A line on standard error, when it is a terminal and the render takes a while.
class Progress {
public:
    // The line is drawn only when standard error is a terminal, so redirected logs get no
    // carriage-return lines.
    Progress(std::size_t total, double rate) : total(total), rate(rate), shown(isatty(STDERR_FILENO) == 1) {}
    void update(std::size_t done) {
        if (!shown || total == 0)
            return;
        const auto now = std::chrono::steady_clock::now();
        // Nothing is shown in the first 3 seconds, so short renders never draw a line, and after
        // that at most four times a second.
        if (now - started < std::chrono::seconds(3) || now - last < std::chrono::milliseconds(250))
            return;
        last = now;
        // For example, 240000 of 480000 frames at 48000 Hz prints 50% (5 of 10 s).
        std::fprintf(stderr, "\rrendering: %3.0f%% (%.0f of %.0f s)", 100.0 * static_cast<double>(done) / total,
                     static_cast<double>(done) / rate, static_cast<double>(total) / rate);
        wrote = true;
    }
    ~Progress() {
        // \r\033[K returns to the start of the line and clears it, so the report that follows is
        // not mixed with the progress text.
        if (wrote)
            std::fprintf(stderr, "\r\033[K");
    }

private:
    std::size_t total;
    double rate;
    bool shown;
    bool wrote = false;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    // last starts at the clock's epoch, so the first update after 3 s passes the 250 ms check.
    std::chrono::steady_clock::time_point last;
};

// Checks output safety, format and bundle in that order, then opens the input, side chain, session
// and writer, renders block by block, and commits before printing the report. Any failure returns
// before commit, leaving the writer's temporary file to be removed by its destructor.
int run(const RenderOptions& options, const std::string& bundle) {
    std::error_code ec;
    const std::string& out = options.outputFile;
    // Files first: nothing is loaded or rendered for a command that would lose a user's file.
    const std::string* others[3] = {&options.inputFile, &options.sidechainFile, &options.stateFile};
    const char* roles[3] = {"input", "side chain", "state"};
    for (int i = 0; i < 3; ++i)
        if (sameFile(*others[i], out))
            return failure(out + " is both the " + roles[i] + " and the output: name another output file");
    // With neither an input file nor a signal, the drum loop is rendered and the lone argument is
    // the output; if that file exists this exits with 2 even when --overwrite is given, and the
    // message shows how to process the file instead.
    if (options.inputFile.empty() && !options.signal && std::filesystem::exists(out, ec))
        return failure(out + " exists, and a lone file is the output (of the built-in drum loop). To process " + out +
                           " give it and an output file: tallowmere-render " + out +
                           " OUT.wav (to replace it with the drum loop: --signal drums:8 --overwrite)",
                       2);
    // This fails before any work is done; commit also replaces an existing file only when
    // overwrite is set.
    if (std::filesystem::exists(out, ec) && !options.overwrite)
        return failure(out + " exists: give --overwrite to replace it");
    // A result of 0 from outputFormatFor means the extension names no supported format.
    if (outputFormatFor(out) == 0)
        return failure("the output file must end in .wav, .aiff or .flac: " + out, 2);
    if (const std::string problem = bundleProblem(bundle); !problem.empty())
        return failure(problem);

    std::string error;
    Source source;
    // The rate is 48000 Hz unless --rate is given, and is replaced by the file's rate when an
    // input file is used.
    double rate = options.rate.value_or(48000.0);
    std::string inputText;
    std::size_t channels = 2;
    if (!options.inputFile.empty()) {
        source.file = AudioReader::open(options.inputFile, error);
        if (!source.file)
            return failure(error);
        if (source.file->channels() > 2)
            return failure(options.inputFile + ": only mono and stereo input is taken");
        // A rate outside 8000 to 768000 Hz is rejected, as is a --rate that differs from the
        // file's, since nothing here resamples.
        if (source.file->rate() < 8000.0 || source.file->rate() > 768000.0)
            return failure(options.inputFile + " declares a sample rate of " +
                           std::to_string(static_cast<long>(source.file->rate())) + " Hz, outside 8000 to 768000 Hz");
        if (options.rate && *options.rate != source.file->rate())
            return failure(options.inputFile + " is at " + std::to_string(static_cast<long>(source.file->rate())) +
                           " Hz, not the --rate given (no resampling here)");
        rate = source.file->rate();
        channels = static_cast<std::size_t>(source.file->channels());
        inputText = options.inputFile;
    } else {
        // With no --signal the default SignalSpec is used; a sine at or above half the rate, e.g.
        // 24000 Hz at 48000 Hz, is a usage error (code 2).
        const SignalSpec spec = options.signal.value_or(SignalSpec{});
        if (spec.kind == SignalSpec::kSine && spec.frequency >= rate / 2.0)
            return failure("--signal " + describe(spec) + ": " + std::to_string(static_cast<long>(spec.frequency)) +
                               " Hz is not below half the sample rate (" + std::to_string(static_cast<long>(rate / 2)) +
                               " Hz)",
                           2);
        source.signal = std::make_unique<SignalGenerator>(spec, rate);
        inputText = describe(spec);
    }

    std::unique_ptr<AudioReader> key;
    if (!options.sidechainFile.empty()) {
        key = AudioReader::open(options.sidechainFile, error);
        if (!key)
            return failure(error);
        if (key->channels() > 2)
            return failure(options.sidechainFile + ": only a mono or stereo side chain is taken");
        // The comparison is exact: the side chain must be at exactly the input's rate.
        if (key->rate() != rate)
            return failure(options.sidechainFile + " is not at the input's sample rate");
    }

    std::vector<std::string> warnings;
    // The session is given the input's and the side chain's channel counts (0 without a side
    // chain) before any audio is processed.
    auto session = RenderSession::open(options, bundle, channels, key ? static_cast<std::size_t>(key->channels()) : 0,
                                       rate, error, warnings);
    if (!session)
        return failure(error);
    for (const std::string& w : warnings)
        warn(w);
    // The writer gets the same channel count as the session, so processed blocks fit it.
    auto writer = AudioWriter::create(out, channels, rate, error);
    if (!writer)
        return failure(error);

    // The effect's delay is taken off the front and made up with silence at the end, so that the
    // output lines up with the input, as a host's offline bounce does.
    const std::size_t latency = session->latency();
    // With a latency of 256, the first 256 output frames are dropped and 256 frames of silence are
    // fed after the input ends, so the output is as long as the input.
    std::size_t skip = options.keepLatency ? 0 : latency;
    std::size_t tail = skip;
    const auto block = static_cast<std::size_t>(options.block);
    // processed is sized once to the block length; in and keyBlock are sized by each read.
    Audio in, keyBlock, processed(channels, std::vector<double>(block));
    LevelMeter inputMeter, outputMeter;
    Progress progress(source.expectedFrames(), rate);
    std::size_t inputFrames = 0, outputFrames = 0;
    std::int64_t keyShortBy = 0;
    bool inputEnded = false;
    for (;;) {
        // Once the input has ended, read is not called again; each later pass feeds at most one
        // block of zeros until tail is used up.
        std::size_t n = inputEnded ? 0 : source.read(in, block);
        if (n > 0) {
            inputMeter.add(in, 0, n);
            inputFrames += n;
        } else {
            inputEnded = true;
            if (tail == 0)
                break;
            n = std::min(block, tail);
            tail -= n;
            // The silent block keeps the channel count that the last read left in `in`.
            for (auto& channel : in)
                channel.assign(n, 0.0);
        }
        if (key) {
            // Only a shortfall while the input is still running is counted, not one during the
            // latency tail.
            const std::size_t got = key->read(keyBlock, n);
            if (got < n && !inputEnded)
                keyShortBy += static_cast<std::int64_t>(n - got);
            // Resizing to the side chain's channels and to n frames zero-fills whatever read did
            // not deliver, so process always receives n frames of side chain.
            keyBlock.resize(static_cast<std::size_t>(key->channels()));
            for (auto& channel : keyBlock)
                channel.resize(n, 0.0);
        }
        session->process(in, key ? &keyBlock : nullptr, processed, n);
        // dropped is the part of this block still owed to the latency skip; e.g. a skip of 300
        // with blocks of 256 drops the whole first block and 44 frames of the second.
        const std::size_t dropped = std::min(skip, n);
        skip -= dropped;
        // Only frames from dropped onward are written and metered, so the output meter never sees
        // the skipped delay.
        if (!writer->write(processed, dropped, n - dropped, error))
            return failure(error);
        outputMeter.add(processed, dropped, n - dropped);
        outputFrames += n - dropped;
        // Progress counts input frames against the input's expected length, so it reaches 100%
        // before the tail is rendered.
        progress.update(inputFrames);
    }
    // This failure returns before commit, so nothing is left at the output path.
    if (inputFrames == 0)
        return failure("the input holds no samples");
    // Warns if the reader flagged a header larger than the file, or if fewer frames were read than
    // declared.
    if (source.file && (source.file->isTruncated() || source.file->framesRead() < source.file->declaredFrames()))
        warn(options.inputFile + " is shorter than its header says (a damaged or cut file): " +
             std::to_string(source.file->framesRead()) + " frames read");
    if (source.file && source.file->nonFiniteSamples() > 0)
        warn(options.inputFile + ": " + std::to_string(source.file->nonFiniteSamples()) +
             " samples are not numbers (NaN or infinite); rendered as silence");
    if (key && key->nonFiniteSamples() > 0)
        warn(options.sidechainFile + ": " + std::to_string(key->nonFiniteSamples()) +
             " samples are not numbers (NaN or infinite); taken as silence");
    if (keyShortBy > 0)
        warn(options.sidechainFile + " is " + std::to_string(keyShortBy) +
             " frames shorter than the input: the side chain is silent after its end");
    // The writer clips only in a format without floats, which is the 24-bit case this message
    // names.
    if (writer->clippedSamples() > 0)
        warn(std::to_string(writer->clippedSamples()) + " samples beyond full scale were clipped in " + out +
             " (24-bit); a .wav or .aiff output keeps them");
    // Commit follows all warnings and precedes the report, so a report is printed only for a file
    // that is in place.
    if (!writer->commit(options.overwrite, error))
        return failure(error);

    ReportFacts facts;
    facts.plugin = bundle;
    facts.rate = rate;
    facts.block = options.block;
    facts.doublePrecision = options.doublePrecision;
    facts.input = inputText;
    facts.output = out;
    facts.frames = outputFrames;
    facts.latency = session->latency();
    facts.latencyRemoved = !options.keepLatency;
    facts.program = options.program;
    facts.programName = session->programName();
    facts.bypassed = session->bypassed();
    facts.gainReduction = session->gainReduction();
    // Gain reduction and clip are read from the session after the render, so they cover the whole
    // run.
    facts.clip = session->clip();
    facts.inputLevels = inputMeter.levels();
    facts.outputLevels = outputMeter.levels();
    std::cout << (options.json ? jsonReport(facts) : textReport(facts));
    return 0;
}

} // namespace

// Exits with 0 for help, --list or a finished render, 2 for a command-line error, and otherwise 1
// or the code that run returns.
int main(int argc, char** argv) {
    std::string error;
    bool help = false;
    const auto options = parseOptions(std::vector<std::string>(argv + 1, argv + argc), error, help);
    if (help) {
        std::cout << usageText();
        return 0;
    }
    if (!options) {
        std::cerr << "tallowmere-render: " << error << "\n" << usageText();
        return 2;
    }
    // Without --plugin, the bundle is looked for beside the tool's folder.
    const std::string bundle = options->plugin.empty() ? defaultBundle(argv[0]) : options->plugin;
    // --list needs only the bundle: it prints the parameters and exits without opening any audio.
    if (options->list) {
        if (const std::string problem = bundleProblem(bundle); !problem.empty())
            return failure(problem);
        const auto parameters = describeParameters(bundle, error);
        if (!parameters)
            return failure(error);
        std::cout << parameterListText(*parameters);
        return 0;
    }
    return run(*options, bundle);
}
