#pragma once
// What the render tool prints: levels of the input and output per channel, the latency, the
// final gain reduction and the clip flag, as text or as one JSON object.
#include "tools/render/render_session.h"

#include <string>

namespace tallowmere::render {

struct ChannelLevel {
    double peakDb; // -inf for silence
    double rmsDb;
};

std::vector<ChannelLevel> measure(const Audio& audio);

struct ReportFacts {
    std::string plugin;
    double rate = 0;
    int block = 0;
    bool doublePrecision = false;
    std::string input;  // file name or signal text
    std::string output;
    std::size_t frames = 0;
};

std::string textReport(const ReportFacts& facts, const RenderResult& result, const Audio& input);
// Levels of silence (and meters a module does not keep) are null.
std::string jsonReport(const ReportFacts& facts, const RenderResult& result, const Audio& input);

} // namespace tallowmere::render
