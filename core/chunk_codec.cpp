/*
 * Converts between a state document's text and its chunk bytes. compressChunk writes the "ZIP "
 * tag and then deflates the text one window at a time. chunkText recognises that tag and inflates
 * through inflateStream under the kMaxStateBytes cap, or takes untagged bytes as they are, and
 * then cuts the text at its first zero byte.
 */
#include "core/chunk_codec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace tallowmere {
namespace {

// zlib works through fixed windows; output grows a window at a time.
constexpr std::size_t kWindow = 8192;
constexpr char kZipTag[4] = {'Z', 'I', 'P', ' '};

bool inflateStream(const unsigned char* in, std::size_t size, std::string& out) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    unsigned char window[kWindow];
    bool ended = false, failed = false;
    std::size_t used = 0;
    // Input goes to zlib at most kWindow bytes at a time, and the loop stops as soon as the stream
    // reports its end, so any bytes after a complete stream are never read.
    while (!ended && !failed && used < size) {
        const std::size_t piece = std::min(kWindow, size - used);
        stream.next_in = const_cast<unsigned char*>(in + used);
        stream.avail_in = static_cast<uInt>(piece);
        used += piece;
        // The output is drained for as long as inflate fills the whole window, because a full
        // window means more output may still be pending for the same input.
        do {
            stream.next_out = window;
            stream.avail_out = kWindow;
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR) {
                failed = true;
                break;
            }
            const std::size_t produced = kWindow - stream.avail_out;
            // The cap is checked before appending, so out never grows past kMaxStateBytes; with 16
            // MiB already held, any further output fails the whole stream.
            if (out.size() + produced > kMaxStateBytes) {
                failed = true;
                break;
            }
            out.append(reinterpret_cast<const char*>(window), produced);
            ended = result == Z_STREAM_END;
        } while (!ended && stream.avail_out == 0);
    }
    inflateEnd(&stream);
    // A stream that stops before its end (and its checksum) is as unreadable as a corrupt one.
    return ended && !failed;
}

} // namespace

bool compressChunk(std::string_view bytes, int level, std::string& out) {
    out.clear();
    z_stream stream{};
    if (deflateInit(&stream, level) != Z_OK)
        return false;
    out.assign(kZipTag, sizeof kZipTag);
    unsigned char window[kWindow];
    std::size_t used = 0;
    int flush = Z_NO_FLUSH;
    bool ok = true;
    while (ok && flush != Z_FINISH) {
        const std::size_t piece = std::min(kWindow, bytes.size() - used);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + used));
        stream.avail_in = static_cast<uInt>(piece);
        used += piece;
        // The last piece is sent with Z_FINISH so deflate writes the end of the stream; an empty
        // input makes the first and only piece Z_FINISH, which gives the tag followed by an empty
        // stream.
        flush = used == bytes.size() ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = window;
            stream.avail_out = kWindow;
            if (deflate(&stream, flush) == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            out.append(reinterpret_cast<const char*>(window), kWindow - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    if (!ok)
        out.clear();
    return ok;
}

std::optional<std::string> chunkText(const void* data, std::size_t size) {
    if (!data)
        return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    if (size >= sizeof kZipTag && std::memcmp(bytes, kZipTag, sizeof kZipTag) == 0) {
        if (!inflateStream(bytes + sizeof kZipTag, size - sizeof kZipTag, text))
            return std::nullopt;
    } else {
        text.assign(reinterpret_cast<const char*>(bytes), size);
    }
    const std::size_t end = text.find('\0');
    if (end != std::string::npos)
        text.resize(end);
    return text;
}

} // namespace tallowmere
