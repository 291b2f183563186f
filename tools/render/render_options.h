#pragma once
// The command line of tallowmere-render.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tallowmere::render {

// A built-in signal: sine:HZ:DBFS:SECONDS, noise:DBFS:SECONDS or drums:SECONDS. Levels are RMS.
struct SignalSpec {
    enum Kind { kSine, kNoise, kDrums } kind = kDrums;
    double frequency = 1000.0;
    double levelDb = -20.0;
    double seconds = 8.0;
};

struct RenderOptions {
    std::string plugin; // bundle folder; empty: the one built beside the tool
    std::optional<double> rate;
    int block = 512;
    bool doublePrecision = false;
    std::vector<std::pair<std::string, double>> settings; // enum name, real value
    std::string stateFile;
    std::optional<int> program; // 1-based, as hosts number programs
    std::string sidechainFile;
    std::optional<SignalSpec> signal;
    bool json = false;
    bool overwrite = false;   // replace an existing output file
    bool keepLatency = false; // leave the effect's delay in the output
    bool list = false;        // print the parameters and stop
    std::string inputFile;
    std::string outputFile;
};

// The text printed for --help and usage errors.
const char* usageText();

// Reads the arguments (without the program name). On a usage error answers nothing and says why
// in `error`; `help` is set when --help was asked.
std::optional<RenderOptions> parseOptions(const std::vector<std::string>& args, std::string& error, bool& help);
// A signal from its text form; nothing when malformed.
// The output formats, by the output file's extension: libsndfile's major format, or 0 when the
// extension names none of them.
int outputFormatFor(const std::string& path);

std::optional<SignalSpec> parseSignal(const std::string& text);

} // namespace tallowmere::render
