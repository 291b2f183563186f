/*
 * Turns the facts of one render into its report. LevelMeter accumulates a per-channel peak and sum
 * of squares over the blocks passed to add, and levels converts them to dBFS once at the end.
 * textReport and jsonReport lay out a ReportFacts as lines of text or as one pretty-printed JSON
 * object. Both reports name channels the same way (M for a lone channel, otherwise L and R).
 * Non-finite decibels are printed specially: as n/a, -inf or +inf in the text, and as null in the
 * JSON.
 */
#include "tools/render/level_report.h"

#include <cjson/cJSON.h>

#include <algorithm>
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

// Any channel past the first is named R, so only mono and stereo get distinct names; a lone
// channel is M whatever its index.
const char* channelName(std::size_t c, std::size_t channels) {
    if (channels == 1)
        return "M";
    return c == 0 ? "L" : "R";
}

cJSON* number(double value) {
    // JSON has no infinities: silence is null.
    return std::isfinite(value) ? cJSON_CreateNumber(value) : cJSON_CreateNull();
}

// Peaks and RMS go into two parallel arrays indexed by channel, so index 1 of each is the same
// channel.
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

// Callers pad `what` ("input ") so that input and output lines align; a line longer than 255
// characters is cut short by snprintf.
void addLevels(std::string& text, const char* what, const std::vector<ChannelLevel>& measured) {
    char line[256];
    for (std::size_t c = 0; c < measured.size(); ++c) {
        std::snprintf(line, sizeof line, "%s %s: peak %s dBFS, RMS %s dBFS\n", what, channelName(c, measured.size()),
                      decibels(measured[c].peakDb).c_str(), decibels(measured[c].rmsDb).c_str());
        text += line;
    }
}

} // namespace

void LevelMeter::add(const Audio& block, std::size_t offset, std::size_t frames) {
    // The accumulators are sized to the block's channel count on each call; new channels start at
    // 0, which is also the floor for the peak since fabs is never negative.
    peaks.resize(block.size(), 0.0);
    sums.resize(block.size(), 0.0);
    for (std::size_t c = 0; c < block.size(); ++c)
        for (std::size_t i = offset; i < offset + frames; ++i) {
            const double x = block[c][i];
            peaks[c] = std::max(peaks[c], std::fabs(x));
            sums[c] += x * x;
        }
    // count is frames per channel, the same for every channel, so it is the RMS divisor for all of
    // them.
    count += static_cast<double>(frames);
}

// If add was never called, peaks is empty and the result holds no channels.
std::vector<ChannelLevel> LevelMeter::levels() const {
    std::vector<ChannelLevel> out;
    // A peak of 0 gives 20·log10(0) = -inf, the silence marker; RMS is 10·log10 of the mean
    // square, so a full-scale sine with mean square 0.5 gives -3.01 dB, and with no frames the
    // mean is taken as 0, giving -inf.
    for (std::size_t c = 0; c < peaks.size(); ++c)
        out.push_back({20.0 * std::log10(peaks[c]), 10.0 * std::log10(count > 0.0 ? sums[c] / count : 0.0)});
    return out;
}

// The first line gives the duration as frames over rate, e.g. 96000 frames at 48000 Hz is 2.00 s;
// a rate of 0 shows 0.00 s instead of dividing.
std::string textReport(const ReportFacts& facts) {
    std::string text;
    char line[512];
    std::snprintf(line, sizeof line, "%s -> %s: %zu frames (%.2f s) at %.0f Hz, blocks of %d, %s samples\n",
                  facts.input.c_str(), facts.output.c_str(), facts.frames,
                  facts.rate > 0 ? static_cast<double>(facts.frames) / facts.rate : 0.0, facts.rate, facts.block,
                  facts.doublePrecision ? "64-bit" : "32-bit");
    text += line;
    if (facts.program) {
        text += "program " + std::to_string(*facts.program);
        text += facts.programName.empty() ? "\n" : ": " + facts.programName + "\n";
    }
    // Latency is reported in one of three cases: zero, removed from the front, or kept, in which
    // case the output starts that many samples late.
    if (facts.latency == 0)
        std::snprintf(line, sizeof line, "latency: 0 samples\n");
    else if (facts.latencyRemoved)
        std::snprintf(line, sizeof line, "latency: %u samples, removed (the output lines up with the input)\n",
                      facts.latency);
    else
        std::snprintf(line, sizeof line, "latency: %u samples, kept (the output starts %u samples late)\n",
                      facts.latency, facts.latency);
    text += line;
    addLevels(text, "input ", facts.inputLevels);
    addLevels(text, "output", facts.outputLevels);
    // Bypass takes precedence over meters: a bypassed render prints no per-channel gain reduction
    // even when stats exist, and an empty list prints nothing.
    if (facts.bypassed) {
        text += "gain reduction: bypassed\n";
    } else if (!facts.gainReduction.empty()) {
        for (std::size_t c = 0; c < facts.gainReduction.size(); ++c) {
            const GainReductionStats& stats = facts.gainReduction[c];
            std::snprintf(line, sizeof line, "gain reduction %s: final %s dB, mean %s dB, max %s dB\n",
                          channelName(c, facts.gainReduction.size()), decibels(stats.last).c_str(),
                          decibels(stats.mean).c_str(), decibels(stats.farthest).c_str());
            text += line;
        }
    }
    // clip is optional; when it is unset no clip line is printed at all, which is distinct from
    // printing "no".
    if (facts.clip)
        text += std::string("clip: ") + (*facts.clip ? "yes" : "no") + "\n";
    return text;
}

std::string jsonReport(const ReportFacts& facts) {
    // The unique_ptr frees the whole tree with cJSON_Delete on every return; items added below are
    // owned by root.
    std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_CreateObject(), cJSON_Delete);
    cJSON_AddStringToObject(root.get(), "plugin", facts.plugin.c_str());
    cJSON_AddStringToObject(root.get(), "input", facts.input.c_str());
    cJSON_AddStringToObject(root.get(), "output", facts.output.c_str());
    cJSON_AddNumberToObject(root.get(), "rate", facts.rate);
    cJSON_AddNumberToObject(root.get(), "block", facts.block);
    cJSON_AddNumberToObject(root.get(), "precision", facts.doublePrecision ? 64 : 32);
    cJSON_AddNumberToObject(root.get(), "frames", static_cast<double>(facts.frames));
    if (facts.program) {
        cJSON_AddNumberToObject(root.get(), "program_number", *facts.program);
        cJSON_AddStringToObject(root.get(), "program", facts.programName.c_str());
    }
    cJSON_AddNumberToObject(root.get(), "latency", facts.latency);
    cJSON_AddBoolToObject(root.get(), "latency_removed", facts.latencyRemoved);
    cJSON_AddItemToObject(root.get(), "input_levels", levels(facts.inputLevels));
    cJSON_AddItemToObject(root.get(), "output_levels", levels(facts.outputLevels));
    cJSON_AddBoolToObject(root.get(), "bypassed", facts.bypassed);
    if (!facts.bypassed && !facts.gainReduction.empty()) {
        // Builds three parallel arrays, one per statistic, each indexed by channel; k picks last,
        // mean or farthest.
        const char* keys[3] = {"gain_reduction_db", "gain_reduction_mean_db", "gain_reduction_max_db"};
        for (int k = 0; k < 3; ++k) {
            cJSON* gains = cJSON_AddArrayToObject(root.get(), keys[k]);
            for (const GainReductionStats& stats : facts.gainReduction)
                cJSON_AddItemToArray(gains, number(k == 0 ? stats.last : k == 1 ? stats.mean : stats.farthest));
        }
    }
    if (facts.clip)
        cJSON_AddBoolToObject(root.get(), "clip", *facts.clip);
    // cJSON_Print returns null on failure, in which case the report falls back to an empty object;
    // the printed buffer is released with cJSON_free.
    char* printed = cJSON_Print(root.get());
    std::string text = printed ? printed : "{}";
    cJSON_free(printed);
    return text + "\n";
}

} // namespace tallowmere::render
