#pragma once
// Fixed renders through the VST3 module into raw files, so that the module of one platform can be
// checked sample by sample against the module of another (the Windows build under wine against the
// Linux build) with no audio file library on either side. A raw file is interleaved stereo of
// 64-bit floats in the machine's byte order (little-endian on every platform built here), without
// a header.
#include "tools/render/test_signals.h"

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tallowmere::render {

inline constexpr double kRawRate = 48000.0;
// Largest difference between two platforms' renders that still counts as the same output.
inline constexpr double kRawTolerance = 1e-6;

// One fixed configuration: its name (also its output file's), the signals it reads and how the
// effect is set up.
struct RawRender {
    std::string name;
    std::string input;
    std::string key; // side-chain signal; empty for none
    int block = 512;
    bool doublePrecision = false;
    std::vector<std::pair<std::string, double>> settings; // enum name, real value
};

const std::vector<RawRender>& rawRenders();

// "<folder>/<name>.f64"
std::string rawFile(const std::string& folder, const std::string& name);
// Stereo audio from a raw file; nothing, with `error` saying why, when it cannot be read, is
// empty or is not whole frames.
std::optional<Audio> readRaw(const std::string& path, std::string& error);
bool writeRaw(const std::string& path, const Audio& audio, std::string& error);

// Writes the signals the renders read into `folder`.
bool writeRawSignals(const std::string& folder, std::string& error);
// Renders every configuration through the module in `bundle` from the signals in `signalFolder`
// into `outFolder`, saying what it did on `log`; false at the first failure, said on `log`.
bool renderRawSet(const std::string& bundle, const std::string& signalFolder, const std::string& outFolder,
                  std::ostream& log);
// Compares every configuration's render in two folders, one line each on `log`. True when all are
// present, of one length, finite, not silent, and within `tolerance` of each other sample by sample.
bool compareRawSets(const std::string& folderA, const std::string& folderB, double tolerance, std::ostream& log);

} // namespace tallowmere::render
