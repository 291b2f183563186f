// tallowmere-render: renders audio offline through the Tallowmere VST3 module, loaded through its
// factory exactly as a host loads it, and reports levels, latency, gain reduction and clipping.
#include "tools/render/level_report.h"
#include "tools/render/render_options.h"
#include "tools/render/render_session.h"
#include "tools/render/wav_file.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

using namespace tallowmere::render;

namespace {

// The bundle the build puts beside the tool's folder: build/bin/../Tallowmere.vst3.
std::string defaultBundle(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        self = std::filesystem::absolute(argv0, ec);
    return (self.parent_path().parent_path() / "Tallowmere.vst3").string();
}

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

int failure(const std::string& message) {
    std::cerr << "tallowmere-render: " << message << "\n";
    return 1;
}

} // namespace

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

    ReportFacts facts;
    facts.plugin = options->plugin.empty() ? defaultBundle(argv[0]) : options->plugin;
    facts.output = options->outputFile;
    Audio input;
    double rate = options->rate.value_or(48000.0);
    if (!options->inputFile.empty()) {
        auto file = readAudioFile(options->inputFile, error);
        if (!file)
            return failure(error);
        if (file->audio.size() > 2)
            return failure(options->inputFile + ": only mono and stereo input is taken");
        if (options->rate && *options->rate != file->rate)
            return failure(options->inputFile + " is at " + std::to_string(static_cast<long>(file->rate)) +
                           " Hz, not the --rate given (no resampling here)");
        rate = file->rate;
        input = std::move(file->audio);
        facts.input = options->inputFile;
    } else {
        const SignalSpec spec = options->signal.value_or(SignalSpec{});
        input = makeSignal(spec, rate);
        facts.input = describe(spec);
    }
    if (input.empty() || input[0].empty())
        return failure("the input holds no samples");

    Audio key;
    if (!options->sidechainFile.empty()) {
        auto file = readAudioFile(options->sidechainFile, error);
        if (!file)
            return failure(error);
        if (file->audio.size() > 2)
            return failure(options->sidechainFile + ": only a mono or stereo side chain is taken");
        if (file->rate != rate)
            return failure(options->sidechainFile + " is not at the input's sample rate");
        key = std::move(file->audio);
        // As long as the input: cut, or continued with silence.
        for (auto& channel : key)
            channel.resize(input[0].size(), 0.0);
    }

    const auto result = renderThroughPlugin(*options, facts.plugin, input, key.empty() ? nullptr : &key, rate, error);
    if (!result)
        return failure(error);
    if (!writeWavFile(options->outputFile, result->output, rate, error))
        return failure(error);
    facts.rate = rate;
    facts.block = options->block;
    facts.doublePrecision = options->doublePrecision;
    facts.frames = input[0].size();
    std::cout << (options->json ? jsonReport(facts, *result, input) : textReport(facts, *result, input));
    return 0;
}
