#pragma once
// Audio files through libsndfile, read and written block by block: a render of an hour costs no
// more memory than one of a second.
#include "tools/render/test_signals.h"

#include <cstdint>
#include <memory>
#include <string>

struct sf_private_tag;

namespace tallowmere::render {

class AudioReader {
public:
    // Null, with `error` saying why, when the file cannot be opened as audio.
    static std::unique_ptr<AudioReader> open(const std::string& path, std::string& error);
    ~AudioReader();

    int channels() const { return channelCount; }
    double rate() const { return sampleRate; }
    // The frames the file holds (for a file cut short, what is left of it).
    std::int64_t declaredFrames() const { return declared; }
    // The header declares more than the file holds.
    bool isTruncated() const { return truncated; }
    // The next frames into `block` (resized to the file's channels and to hold them); 0 at the end.
    // Samples that are not numbers (NaN, infinities) come out as silence and are counted.
    std::size_t read(Audio& block, std::size_t wanted);
    std::int64_t framesRead() const { return done; }
    std::int64_t nonFiniteSamples() const { return nonFinite; }

private:
    AudioReader() = default;
    sf_private_tag* file = nullptr;
    int channelCount = 0;
    double sampleRate = 0.0;
    std::int64_t declared = 0;
    bool truncated = false;
    std::int64_t done = 0;
    std::int64_t nonFinite = 0;
    std::vector<double> interleaved;
};

// Writes into a hidden temporary file beside the output, which commit() moves into place: a render
// that fails leaves nothing behind, and no existing file is replaced unless asked.
class AudioWriter {
public:
    // The format follows the extension (outputFormatFor): 32-bit float where the format has it,
    // otherwise 24-bit. Null, with `error` saying why, when the file cannot be made.
    static std::unique_ptr<AudioWriter> create(const std::string& path, std::size_t channels, double rate,
                                               std::string& error);
    ~AudioWriter(); // removes the temporary file unless committed

    bool write(const Audio& block, std::size_t offset, std::size_t frames, std::string& error);
    // Closes the file and gives it its name; an existing file of that name is replaced only when
    // `overwrite` is set.
    bool commit(bool overwrite, std::string& error);
    // Samples beyond full scale, clipped by a format without floats.
    std::int64_t clippedSamples() const { return clipped; }
    bool isFloat() const { return floats; }

private:
    AudioWriter() = default;
    sf_private_tag* file = nullptr;
    std::string path;
    std::string temporary;
    std::size_t channelCount = 0;
    bool floats = false;
    bool committed = false;
    std::int64_t clipped = 0;
    std::vector<double> interleaved;
};

} // namespace tallowmere::render
