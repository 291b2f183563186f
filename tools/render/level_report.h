#pragma once
// What the render tool prints: levels of the input and output per channel, the latency and what
// was done with it, the gain reduction and the clip flag, as text or as one JSON object.
#include "tools/render/render_session.h"

#include <optional>
#include <string>
#include <vector>

namespace tallowmere::render {

struct ChannelLevel {
    double peakDb; // -inf for silence
    double rmsDb;
};

// Peak and RMS per channel, gathered block by block.
class LevelMeter {
public:
    void add(const Audio& block, std::size_t offset, std::size_t frames);
    std::vector<ChannelLevel> levels() const;

private:
    std::vector<double> peaks;
    std::vector<double> sums;
    double count = 0.0;
};

struct ReportFacts {
    std::string plugin;
    double rate = 0;
    int block = 0;
    bool doublePrecision = false;
    std::string input; // file name or signal text
    std::string output;
    std::size_t frames = 0;
    std::uint32_t latency = 0;
    bool latencyRemoved = true;
    std::optional<int> program;
    std::string programName;
    bool bypassed = false;
    std::vector<GainReductionStats> gainReduction; // empty: the module has no meters
    std::optional<bool> clip;
    std::vector<ChannelLevel> inputLevels;
    std::vector<ChannelLevel> outputLevels;
};

std::string textReport(const ReportFacts& facts);
// Levels of silence (and meters a module does not keep) are null.
std::string jsonReport(const ReportFacts& facts);

} // namespace tallowmere::render
