#pragma once
// Reading and writing audio files (WAV and whatever else libsndfile reads) as channels of doubles.
#include "tools/render/test_signals.h"

#include <optional>
#include <string>

namespace tallowmere::render {

struct AudioFile {
    Audio audio;
    double rate = 0;
};

// Nothing, with `error` saying why, when the file cannot be read or is empty.
std::optional<AudioFile> readAudioFile(const std::string& path, std::string& error);
// A 32-bit float WAV file (levels above full scale survive); false with `error` on failure.
bool writeWavFile(const std::string& path, const Audio& audio, double rate, std::string& error);

} // namespace tallowmere::render
