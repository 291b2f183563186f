#include "tools/render/level_report.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace tallowmere::render {
namespace {

std::string decibels(double db) {
    if (std::isnan(db))
        return "n/a";
    if (std::isinf(db))
        return db < 0 ? "-inf" : "+inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", db);
    return text;
}

const char* channelName(std::size_t c, std::size_t channels) {
    if (channels == 1)
        return "M";
    return c == 0 ? "L" : "R";
}

cJSON* number(double value) {
    // JSON has no infinities: silence is null.
    return std::isfinite(value) ? cJSON_CreateNumber(value) : cJSON_CreateNull();
}

cJSON* levels(const std::vector<ChannelLevel>& measured) {
    cJSON* object = cJSON_CreateObject();
    cJSON* peaks = cJSON_AddArrayToObject(object, "peak_dbfs");
    cJSON* rms = cJSON_AddArrayToObject(object, "rms_dbfs");
    for (const ChannelLevel& level : measured) {
        cJSON_AddItemToArray(peaks, number(level.peakDb));
        cJSON_AddItemToArray(rms, number(level.rmsDb));
    }
    return object;
}

} // namespace

std::vector<ChannelLevel> measure(const Audio& audio) {
    std::vector<ChannelLevel> out;
    for (const auto& channel : audio) {
        double peak = 0.0;
        double sum = 0.0;
        for (double x : channel) {
            peak = std::max(peak, std::fabs(x));
            sum += x * x;
        }
        const double meanSquare = channel.empty() ? 0.0 : sum / static_cast<double>(channel.size());
        out.push_back({20.0 * std::log10(peak), 10.0 * std::log10(meanSquare)});
    }
    return out;
}

std::string textReport(const ReportFacts& facts, const RenderResult& result, const Audio& input) {
    std::string text;
    char line[256];
    std::snprintf(line, sizeof line, "%s -> %s: %zu frames at %.0f Hz, blocks of %d, %s samples\n",
                  facts.input.c_str(), facts.output.c_str(), facts.frames, facts.rate, facts.block,
                  facts.doublePrecision ? "64-bit" : "32-bit");
    text += line;
    if (!result.programName.empty())
        text += "program: " + result.programName + "\n";
    std::snprintf(line, sizeof line, "latency: %u samples\n", result.latency);
    text += line;
    const auto in = measure(input);
    const auto out = measure(result.output);
    for (std::size_t c = 0; c < in.size(); ++c) {
        std::snprintf(line, sizeof line, "input  %s: peak %s dBFS, RMS %s dBFS\n", channelName(c, in.size()),
                      decibels(in[c].peakDb).c_str(), decibels(in[c].rmsDb).c_str());
        text += line;
    }
    for (std::size_t c = 0; c < out.size(); ++c) {
        std::snprintf(line, sizeof line, "output %s: peak %s dBFS, RMS %s dBFS\n", channelName(c, out.size()),
                      decibels(out[c].peakDb).c_str(), decibels(out[c].rmsDb).c_str());
        text += line;
    }
    if (!result.gainReductionDb.empty()) {
        text += "gain reduction:";
        for (std::size_t c = 0; c < result.gainReductionDb.size(); ++c)
            text += std::string(" ") + channelName(c, result.gainReductionDb.size()) + " " +
                    decibels(result.gainReductionDb[c]) + " dB";
        text += "\n";
    }
    if (result.clip)
        text += std::string("clip: ") + (*result.clip ? "yes" : "no") + "\n";
    return text;
}

std::string jsonReport(const ReportFacts& facts, const RenderResult& result, const Audio& input) {
    std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_CreateObject(), cJSON_Delete);
    cJSON_AddStringToObject(root.get(), "plugin", facts.plugin.c_str());
    cJSON_AddStringToObject(root.get(), "input", facts.input.c_str());
    cJSON_AddStringToObject(root.get(), "output", facts.output.c_str());
    cJSON_AddNumberToObject(root.get(), "rate", facts.rate);
    cJSON_AddNumberToObject(root.get(), "block", facts.block);
    cJSON_AddNumberToObject(root.get(), "precision", facts.doublePrecision ? 64 : 32);
    cJSON_AddNumberToObject(root.get(), "frames", static_cast<double>(facts.frames));
    if (!result.programName.empty())
        cJSON_AddStringToObject(root.get(), "program", result.programName.c_str());
    cJSON_AddNumberToObject(root.get(), "latency", result.latency);
    cJSON_AddItemToObject(root.get(), "input_levels", levels(measure(input)));
    cJSON_AddItemToObject(root.get(), "output_levels", levels(measure(result.output)));
    if (!result.gainReductionDb.empty()) {
        cJSON* gains = cJSON_AddArrayToObject(root.get(), "gain_reduction_db");
        for (double db : result.gainReductionDb)
            cJSON_AddItemToArray(gains, number(db));
    }
    if (result.clip)
        cJSON_AddBoolToObject(root.get(), "clip", *result.clip);
    char* printed = cJSON_Print(root.get());
    std::string text = printed ? printed : "{}";
    cJSON_free(printed);
    return text + "\n";
}

} // namespace tallowmere::render
