/*
 * Parses and checks the command line of the render tool and maps an output file's extension to a
 * libsndfile major format. parseOptions walks the arguments once, sends each option's value
 * through the number checks here, and leaves the bare words as files. After the loop it decides
 * which file is the input and which the output, and rejects combinations that conflict. --signal
 * specs go through parseSignal, which uses split and the shared kMaxSeconds bound. Nothing here
 * touches the plug-in: it only fills a RenderOptions.
 */
#include "tools/render/render_options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

namespace tallowmere::render {
namespace {

// A whole number or a decimal, nothing else (no locale, no trailing text).
std::optional<double> number(const std::string& text) {
    // std::from_chars for double rejects a leading '+', so one is skipped first. It reads "inf"
    // and "nan", which std::isfinite then turns away. Requiring result.ptr == end refuses trailing
    // text, so "-20dB" fails while "-20" and "+1.5" pass.
    double value = 0.0;
    const char* end = text.data() + text.size();
    const char* begin = text.data();
    if (begin != end && *begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A plain int with nothing after it. Unlike number, no leading '+' is skipped, so "+4" fails and
// "4" passes. A value outside int's range sets result.ec, so it fails too.
std::optional<int> wholeNumber(const std::string& text) {
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Splits text on the separator and keeps empty fields, so "a::b" gives "a", "", "b".
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    // std::getline yields no empty field after a final separator, so one is added here. "drums:"
    // then gives two parts, "drums" and "", and the empty part fails number() instead of looking
    // like a spec with its value missing. An empty text gives no parts at all.
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

// Upper bound on a built-in signal's length in seconds, shared by all three signal kinds.
constexpr double kMaxSeconds = 3600.0;

} // namespace

// The adjacent literals are joined into one static string, so the pointer stays valid for the
// whole program.
const char* usageText() {
    return "usage: tallowmere-render [options] [IN.wav] OUT.wav\n"
           "       tallowmere-render --list\n"
           "\n"
           "Renders audio through the Tallowmere VST3 module, loaded as a host loads it.\n"
           "  IN.wav            the input (mono or stereo, any format libsndfile reads);\n"
           "                    without it the built-in drum loop (see --signal)\n"
           "  OUT.wav           the output: .wav or .aiff (32-bit float) or .flac (24-bit);\n"
           "                    an existing file is never replaced unless --overwrite is given\n"
           "  --overwrite       replace OUT if it exists (never the input itself)\n"
           "  --list            print every parameter: enum name, display name, unit, range,\n"
           "                    default and what the value means, then stop\n"
           "  --set NAME=REAL   a parameter by its enum name (any letter case) and real value,\n"
           "                    e.g. kDynThresh=-20; a value outside the range is clamped, with\n"
           "                    a warning\n"
           "  --state FILE.vxb  a bank file (a saved state) given to the plug-in first; the\n"
           "                    render fails when the plug-in does not take it\n"
           "  --program N       select program N (1 to 16) of the bank; without --state, of the\n"
           "                    factory bank the plug-in starts with\n"
           "  --sidechain SC.wav  side-chain input (mono or stereo, at the input's rate;\n"
           "                    silence after its end)\n"
           "  --signal SPEC     built-in input instead of IN.wav (levels are RMS dBFS):\n"
           "                      sine:HZ:DBFS:SECONDS  (HZ below half the sample rate)\n"
           "                      noise:DBFS:SECONDS    (white, uniform)\n"
           "                      drums:SECONDS         (a two-bar loop, peaks at -3 dBFS)\n"
           "                    DBFS at most +20, SECONDS above 0 and at most 3600;\n"
           "                    without IN.wav and --signal: drums:8\n"
           "  --keep-latency    keep the plug-in's delay in the output; by default it is\n"
           "                    removed, so the output lines up with the input sample for sample\n"
           "  --rate HZ         sample rate, 8000 to 768000 (default: the input's, else 48000)\n"
           "  --block N         samples per process call (default 512)\n"
           "  --double          process 64-bit samples\n"
           "  --plugin BUNDLE   the .vst3 bundle (default: Tallowmere.vst3 in the build folder)\n"
           "  --json            print the report as one JSON object\n"
           "\n"
           "The report gives the latency (and whether it was removed), input and output peak and\n"
           "RMS per channel in dBFS, the gain reduction per channel in dB (its final value, its\n"
           "mean over the render and its maximum, the reading farthest from 0; positive is\n"
           "attenuation, negative an upward boost; \"bypassed\" while the plug-in is bypassed)\n"
           "and whether the clip flag was raised. Warnings go to standard error.\n";
}

int outputFormatFor(const std::string& path) {
    // The last '/' is also found, so that a dot inside a folder name is ignored. For example,
    // "out.d/render" gives 0, and so does a path with no dot at all.
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return 0;
    // A name ending in a dot gives an empty extension, which matches nothing and so gives 0. The
    // extension is lowered byte by byte, so "OUT.WAV" and "take.Flac" are recognised.
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "wav")
        return 0x010000; // SF_FORMAT_WAV
    if (extension == "aiff" || extension == "aif")
        return 0x020000; // SF_FORMAT_AIFF
    if (extension == "flac")
        return 0x170000; // SF_FORMAT_FLAC
    return 0;
}

std::optional<SignalSpec> parseSignal(const std::string& text) {
    // The number of fields must match the kind exactly. For example, "sine:1000:-20:2" splits into
    // four parts and "noise:-30" into only two, which matches no branch.
    const std::vector<std::string> parts = split(text, ':');
    SignalSpec spec;
    std::optional<double> seconds;
    if (parts.size() == 4 && parts[0] == "sine") {
        const auto hz = number(parts[1]);
        const auto db = number(parts[2]);
        // Only a frequency above zero is required here.
        if (!hz || !db || *hz <= 0.0)
            return std::nullopt;
        spec.kind = SignalSpec::kSine;
        spec.frequency = *hz;
        spec.levelDb = *db;
        seconds = number(parts[3]);
    } else if (parts.size() == 3 && parts[0] == "noise") {
        const auto db = number(parts[1]);
        if (!db)
            return std::nullopt;
        spec.kind = SignalSpec::kNoise;
        spec.levelDb = *db;
        seconds = number(parts[2]);
    } else if (parts.size() == 2 && parts[0] == "drums") {
        // Drums take no level, so levelDb keeps its default and always passes the +20 check below.
        spec.kind = SignalSpec::kDrums;
        seconds = number(parts[1]);
    } else {
        return std::nullopt;
    }
    // These checks apply to every kind. The length must lie in (0, 3600] seconds, and the level
    // may be at most +20 dB. "sine:1000:-20:0" and "noise:25:4" are both rejected, while "drums:8"
    // is accepted.
    if (!seconds || *seconds <= 0.0 || *seconds > kMaxSeconds || spec.levelDb > 20.0)
        return std::nullopt;
    spec.seconds = *seconds;
    return spec;
}

std::optional<RenderOptions> parseOptions(const std::vector<std::string>& args, std::string& error, bool& help) {
    RenderOptions options;
    std::vector<std::string> files;
    help = false;
    // One pass over the arguments. An option that takes a value consumes the next argument through
    // the value lambda, which advances i.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // This lambda captures arg by reference, so the error names the option that lacked its
        // value. For example, a final "--rate" gives "--rate needs a value".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        // --help stops parsing at once, so later arguments are not checked. Earlier errors have
        // already returned.
        if (arg == "--help" || arg == "-h") {
            help = true;
            return std::nullopt;
        } else if (arg == "--plugin") {
            if (!value(options.plugin))
                return std::nullopt;
        } else if (arg == "--rate") {
            // A repeated option overwrites the earlier value; only --set accumulates.
            if (!value(v))
                return std::nullopt;
            const auto rate = number(v);
            if (!rate || *rate < 8000.0 || *rate > 768000.0) {
                error = "--rate must be a sample rate from 8000 to 768000 Hz: " + v;
                return std::nullopt;
            }
            options.rate = *rate;
        } else if (arg == "--block") {
            if (!value(v))
                return std::nullopt;
            // Must be a whole number. "512.0" fails here even though number() would accept it.
            const auto block = wholeNumber(v);
            if (!block || *block < 1 || *block > 65536) {
                error = "--block must be a whole number from 1 to 65536: " + v;
                return std::nullopt;
            }
            options.block = *block;
        } else if (arg == "--double") {
            options.doublePrecision = true;
        } else if (arg == "--set") {
            if (!value(v))
                return std::nullopt;
            const std::size_t eq = v.find('=');
            // The value is everything after the first '='. With no '=' there is no value, and eq
            // == 0 rejects an empty name. "kDynThresh=-20" gives the pair ("kDynThresh", -20). The
            // name is not checked against the parameters here.
            const auto real = eq == std::string::npos ? std::nullopt : number(v.substr(eq + 1));
            if (eq == 0 || !real) {
                error = "--set takes NAME=REAL, e.g. kDynThresh=-20: " + v;
                return std::nullopt;
            }
            options.settings.emplace_back(v.substr(0, eq), *real);
        } else if (arg == "--state") {
            if (!value(options.stateFile))
                return std::nullopt;
        } else if (arg == "--program") {
            if (!value(v))
                return std::nullopt;
            const auto program = wholeNumber(v);
            if (!program || *program < 1 || *program > 16) {
                error = "--program must be a program number from 1 to 16: " + v;
                return std::nullopt;
            }
            options.program = *program;
        } else if (arg == "--sidechain") {
            if (!value(options.sidechainFile))
                return std::nullopt;
        } else if (arg == "--signal") {
            if (!value(v))
                return std::nullopt;
            options.signal = parseSignal(v);
            if (!options.signal) {
                error = "--signal takes sine:HZ:DBFS:SECONDS, noise:DBFS:SECONDS or drums:SECONDS: " + v;
                return std::nullopt;
            }
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--overwrite") {
            options.overwrite = true;
        } else if (arg == "--keep-latency") {
            options.keepLatency = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return std::nullopt;
        } else {
            files.push_back(arg);
        }
    }
    // --list needs no output, so file counting is skipped. Every other option is accepted and
    // ignored.
    if (options.list) {
        if (!files.empty()) {
            error = "--list takes no files";
            return std::nullopt;
        }
        return options;
    }
    if (files.empty() || files.size() > 2) {
        error = files.empty() ? "no output file given" : "too many files given";
        return std::nullopt;
    }
    // The output is always the last file. With two files the first is the input; with one there is
    // no input.
    options.outputFile = files.back();
    if (files.size() == 2) {
        options.inputFile = files[0];
        // This is checked after the loop, so "--signal" conflicts with an input file whichever of
        // them comes first.
        if (options.signal) {
            error = "give either an input file or --signal, not both";
            return std::nullopt;
        }
    }
    return options;
}

} // namespace tallowmere::render
