/*
 * Reads and writes audio through libsndfile for the render tool. AudioReader::open checks the
 * path, opens the file and notes whether its header promised more than it holds. read then returns
 * planar blocks of doubles, zeroing and counting non-finite samples. AudioWriter::create writes
 * into a hidden .part file beside the target, preferring 32-bit float over 24-bit PCM. write
 * interleaves planar blocks into that file, and commit closes it and moves it into place. A writer
 * destroyed without a successful commit removes its temporary file.
 */
#include "tools/render/audio_files.h"

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace tallowmere::render {

std::unique_ptr<AudioReader> AudioReader::open(const std::string& path, std::string& error) {
    std::error_code ec;
    // Checked first so that a folder or a missing path gets its own message instead of
    // libsndfile's.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "cannot read " + path + (std::filesystem::exists(path, ec) ? ": not a file" : ": no such file");
        return nullptr;
    }
    SF_INFO info{};
    std::unique_ptr<AudioReader> reader(new AudioReader);
    reader->file = sf_open(path.c_str(), SFM_READ, &info);
    if (!reader->file) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    if (info.channels < 1 || info.frames <= 0) {
        error = path + " holds no audio";
        return nullptr;
    }
    // libsndfile reads a file cut short up to its end, and notes where the header said more.
    char log[4096] = "";
    sf_command(reader->file, SFC_GET_LOG_INFO, log, sizeof log);
    // On a log line like "Length : 1000 (should be 800)", the number after the colon (1000)
    // exceeds the one after the 11-character marker (800), so the file is marked truncated. A line
    // whose first number is not larger leaves the flag unset.
    for (const char* at = std::strstr(log, "(should be "); at; at = std::strstr(at + 1, "(should be ")) {
        const char* line = at;
        // Walks back to the start of the marker's line, so the colon found belongs to that line.
        while (line > log && line[-1] != '\n')
            --line;
        const char* colon = std::strchr(line, ':');
        if (colon && colon < at && std::strtoll(colon + 1, nullptr, 10) > std::strtoll(at + 11, nullptr, 10))
            reader->truncated = true;
    }
    reader->channelCount = info.channels;
    reader->sampleRate = info.samplerate;
    // The frame count reported at open; for a truncated file it can exceed what read delivers into
    // done.
    reader->declared = info.frames;
    return reader;
}

AudioReader::~AudioReader() {
    if (file)
        sf_close(file);
}

std::size_t AudioReader::read(Audio& block, std::size_t wanted) {
    const auto channels = static_cast<std::size_t>(channelCount);
    interleaved.resize(wanted * channels);
    const sf_count_t got = sf_readf_double(file, interleaved.data(), static_cast<sf_count_t>(wanted));
    // A zero or negative return gives an empty block that keeps the channel count.
    const std::size_t n = got > 0 ? static_cast<std::size_t>(got) : 0;
    block.resize(channels);
    for (auto& channel : block)
        channel.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t c = 0; c < channels; ++c) {
            const double x = interleaved[i * channels + c];
            // A damaged file must not feed the effect anything but numbers.
            if (!std::isfinite(x))
                ++nonFinite;
            block[c][i] = std::isfinite(x) ? x : 0.0;
        }
    done += static_cast<std::int64_t>(n);
    return n;
}

std::unique_ptr<AudioWriter> AudioWriter::create(const std::string& path, std::size_t channels, double rate,
                                                 std::string& error) {
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        error = "cannot write " + path + ": the folder " + folder.string() + " does not exist";
        return nullptr;
    }
    std::unique_ptr<AudioWriter> writer(new AudioWriter);
    writer->path = path;
    writer->channelCount = channels;
    writer->temporary =
        (folder / ("." + target.filename().string() + "." + std::to_string(getpid()) + ".part")).string();
    SF_INFO info{};
    info.samplerate = static_cast<int>(std::lround(rate));
    info.channels = static_cast<int>(channels);
    const int major = outputFormatFor(path);
    info.format = major | SF_FORMAT_FLOAT;
    // sf_format_check says whether the container chosen from the path takes 32-bit float. If not,
    // 24-bit PCM is used, and write then counts clipped samples.
    writer->floats = sf_format_check(&info) != 0;
    if (!writer->floats)
        info.format = major | SF_FORMAT_PCM_24;
    writer->file = sf_open(writer->temporary.c_str(), SFM_WRITE, &info);
    if (!writer->file) {
        error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    // The same render gives the same bytes: no PEAK chunk with its time stamp.
    sf_command(writer->file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Integer formats clip what lies beyond full scale instead of wrapping it round.
    sf_command(writer->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return writer;
}

AudioWriter::~AudioWriter() {
    if (file)
        sf_close(file);
    if (!committed)
        std::remove(temporary.c_str());
}

bool AudioWriter::write(const Audio& block, std::size_t offset, std::size_t frames, std::string& error) {
    interleaved.resize(frames * channelCount);
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < channelCount; ++c) {
            const double x = block[c][offset + i];
            // Only integer output clips, so samples beyond full scale are counted only then.
            if (!floats && std::fabs(x) > 1.0)
                ++clipped;
            interleaved[i * channelCount + c] = x;
        }
    if (sf_writef_double(file, interleaved.data(), static_cast<sf_count_t>(frames)) !=
        static_cast<sf_count_t>(frames)) {
        error = "cannot write the samples of " + path + ": " + sf_strerror(file);
        return false;
    }
    return true;
}

bool AudioWriter::commit(bool overwrite, std::string& error) {
    const int closed = sf_close(file);
    // Nulled even on failure so the destructor does not close it again; committed stays false, so
    // the temporary is removed.
    file = nullptr;
    if (closed != 0) {
        error = "cannot write " + path;
        return false;
    }
    if (overwrite) {
        if (std::rename(temporary.c_str(), path.c_str()) != 0) {
            error = "cannot write " + path;
            return false;
        }
    } else if (::link(temporary.c_str(), path.c_str()) == 0) {
        // A hard link never replaces a file that appeared meanwhile.
        std::remove(temporary.c_str());
    } else {
        // Saved at once, before the existence check can change errno.
        const int why = errno;
        std::error_code ec;
        if (why == EEXIST || std::filesystem::exists(path, ec)) {
            error = path + " exists: give --overwrite to replace it";
            return false;
        }
        // A file system without hard links.
        if (std::rename(temporary.c_str(), path.c_str()) != 0) {
            error = "cannot write " + path;
            return false;
        }
    }
    committed = true;
    return true;
}

} // namespace tallowmere::render
