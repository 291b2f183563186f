#include "core/chunk_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

using tallowmere::chunkText;
using tallowmere::compressChunk;
using tallowmere::kMaxStateBytes;

namespace {

// zlib's one-shot inflate, independent of the codec's own streaming loop.
std::string referenceInflate(const std::string& stream, std::size_t expected) {
    std::string out(expected + 16, '\0');
    uLongf size = static_cast<uLongf>(out.size());
    const int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                                  reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size()));
    EXPECT_EQ(result, Z_OK);
    out.resize(size);
    return out;
}

// "ZIP " and a zlib stream of `bytes` made by zlib's one-shot compress.
std::string referenceChunk(const std::string& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                        static_cast<uLong>(bytes.size()), 9),
              Z_OK);
    out.resize(size);
    return "ZIP " + out;
}

std::optional<std::string> decode(const std::string& bytes) { return chunkText(bytes.data(), bytes.size()); }

const std::string kDocument = std::string("{\n\t\"name\":\t\"Loud\"\n}") + '\0';

} // namespace

TEST(ChunkCodec, CompressedChunkIsZipTagAndAZlibStreamOfTheTextWithItsZero) {
    // Bigger than one 8 KiB window on both sides of the stream.
    std::string text;
    for (int i = 0; text.size() < 100000; ++i)
        text += "\t\t\t\t\"k" + std::to_string(i * 7919 % 100003) + "\":\t0.333333,\n";
    text.push_back('\0');
    std::string chunk;
    ASSERT_TRUE(compressChunk(text, 9, chunk));
    ASSERT_GT(chunk.size(), 6u);
    EXPECT_EQ(chunk.substr(0, 4), "ZIP ");
    EXPECT_EQ(static_cast<unsigned char>(chunk[4]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(chunk[5]), 0xDA);
    EXPECT_EQ(referenceInflate(chunk.substr(4), text.size()), text);
    EXPECT_EQ(decode(chunk), text.substr(0, text.size() - 1));
}

TEST(ChunkCodec, LevelsZlibRefusesGiveNoChunk) {
    std::string chunk = "stale";
    EXPECT_FALSE(compressChunk(kDocument, 10, chunk));
    EXPECT_TRUE(chunk.empty());
    EXPECT_FALSE(compressChunk(kDocument, -7, chunk));
}

TEST(ChunkCodec, TextEndsAtTheFirstZeroOrTheEndOfTheBytes) {
    EXPECT_EQ(decode(kDocument), "{\n\t\"name\":\t\"Loud\"\n}");
    EXPECT_EQ(decode(std::string("{}\0trailing", 11)), "{}");
    EXPECT_EQ(decode("{\"a\":1}"), "{\"a\":1}"); // no terminator: the whole of it
    EXPECT_EQ(decode(referenceChunk(std::string("{}\0x", 4))), "{}");
    EXPECT_EQ(decode(referenceChunk("{}")), "{}");
    // Zeros after a stream's end are no part of it (a host's record may be larger than the chunk).
    EXPECT_EQ(decode(referenceChunk(kDocument) + std::string(16, '\0')), "{\n\t\"name\":\t\"Loud\"\n}");
    EXPECT_EQ(decode("ZIP"), "ZIP"); // too short to be tagged: plain text
    EXPECT_EQ(decode(""), "");
    EXPECT_EQ(chunkText(nullptr, 10), std::nullopt);
}

TEST(ChunkCodec, DamagedStreamsGiveNothingAtAll) {
    const std::string good = referenceChunk(kDocument);
    std::string badChecksum = good;
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 0x55);
    std::string badHeader = good;
    badHeader[5] = 0x00;
    std::string corrupt = good;
    corrupt[8] = static_cast<char>(corrupt[8] ^ 0xFF);
    // A preset dictionary the reader does not have: header 0x78 0xBB (FDICT set, check bits valid).
    const std::string needsDictionary = std::string("ZIP ") + "\x78\xbb" + std::string("\0\0\0\1", 4) + "x";

    const std::string cases[] = {"ZIP ",         "ZIP garbage that is no zlib stream", badChecksum, badHeader, corrupt,
                                 needsDictionary};
    for (const std::string& c : cases)
        EXPECT_EQ(decode(c), std::nullopt) << c.size();
    // Every cut of the stream, even one that keeps all the text but loses the checksum.
    for (std::size_t n = 4; n < good.size(); ++n)
        EXPECT_EQ(decode(good.substr(0, n)), std::nullopt) << n;
}

TEST(ChunkCodec, InflatedTextIsCappedAt16MiB) {
    const std::string atCap(kMaxStateBytes, ' ');
    const auto fits = decode(referenceChunk(atCap));
    ASSERT_TRUE(fits.has_value());
    EXPECT_EQ(fits->size(), kMaxStateBytes);
    // A decompression bomb: a few KiB that would inflate past the cap.
    EXPECT_EQ(decode(referenceChunk(atCap + ' ')), std::nullopt);
}

TEST(ChunkCodec, ReadsNothingPastTheBuffer) {
    // Exact-size heap copies (no terminator): the sanitizer build catches any read past them.
    for (const std::string& source : {kDocument.substr(0, kDocument.size() - 1), referenceChunk(kDocument)}) {
        for (std::size_t n = 0; n <= source.size(); ++n) {
            const std::vector<char> exact(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(n));
            chunkText(exact.data(), exact.size());
        }
    }
}
