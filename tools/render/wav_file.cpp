/*
 * Moves audio between files that libsndfile handles and channels of doubles. Each read or write
 * goes through one interleaved buffer of frames times channels, which is split into or gathered
 * from the per-channel vectors. The SNDFILE handle is owned by a SoundFile, so it is closed on
 * every return path.
 */
#include "tools/render/wav_file.h"

#include <sndfile.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tallowmere::render {
namespace {

using SoundFile = std::unique_ptr<SNDFILE, int (*)(SNDFILE*)>;

} // namespace

std::optional<AudioFile> readAudioFile(const std::string& path, std::string& error) {
    SF_INFO info{};
    // With sf_close as the deleter, the handle is closed on each early return below. A failed open
    // leaves it null, and sf_strerror(nullptr) then reports the library's last open error.
    SoundFile file(sf_open(path.c_str(), SFM_READ, &info), sf_close);
    if (!file) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return std::nullopt;
    }
    // A file with no channels or no frames is refused here rather than becoming an empty Audio.
    if (info.channels < 1 || info.frames <= 0) {
        error = path + " holds no audio";
        return std::nullopt;
    }
    // For example, 1000 stereo frames need 2000 doubles.
    std::vector<double> interleaved(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t got = sf_readf_double(file.get(), interleaved.data(), info.frames);
    // A short read still succeeds: the channels are sized to `got`, so a file that ends early
    // gives fewer frames than info.frames claimed.
    if (got <= 0) {
        error = "cannot read the samples of " + path;
        return std::nullopt;
    }
    AudioFile out;
    out.rate = info.samplerate;
    out.audio.assign(static_cast<std::size_t>(info.channels), std::vector<double>(static_cast<std::size_t>(got)));
    for (sf_count_t i = 0; i < got; ++i)
        for (int c = 0; c < info.channels; ++c) {
            // Frame i of channel c sits at i * channels + c; frame 3 of the right channel in
            // stereo is element 7.
            const double x = interleaved[static_cast<std::size_t>(i * info.channels + c)];
            // A damaged file must not feed the effect anything but numbers.
            out.audio[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = std::isfinite(x) ? x : 0.0;
        }
    return out;
}

bool writeWavFile(const std::string& path, const Audio& audio, double rate, std::string& error) {
    SF_INFO info{};
    // The header holds a whole number of hertz, so 44100.4 becomes 44100.
    info.samplerate = static_cast<int>(std::lround(rate));
    info.channels = static_cast<int>(audio.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SoundFile file(sf_open(path.c_str(), SFM_WRITE, &info), sf_close);
    if (!file) {
        error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // With no channels there are zero frames; otherwise every channel is read up to the first
    // channel's length.
    const std::size_t frames = audio.empty() ? 0 : audio[0].size();
    std::vector<double> interleaved(frames * audio.size());
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < audio.size(); ++c)
            interleaved[i * audio.size() + c] = audio[c][i];
    // A partial write counts as a failure.
    if (sf_writef_double(file.get(), interleaved.data(), static_cast<sf_count_t>(frames)) !=
        static_cast<sf_count_t>(frames)) {
        error = "cannot write the samples of " + path;
        return false;
    }
    return true;
}

} // namespace tallowmere::render
