#pragma once
// The byte form of a state document: its text with one terminating zero byte, optionally
// compressed as "ZIP " followed by a zlib stream of those same bytes. Host chunks and bank
// files (".vxb") both hold it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tallowmere {

// The most any chunk may inflate to, and the largest bank or settings file we read: far above
// any real document (a full bank is under 100 KiB), low enough that a hostile chunk cannot
// exhaust memory.
inline constexpr std::size_t kMaxStateBytes = 16u << 20;

// "ZIP " and the zlib stream of `bytes` at `level` (1..9). False, with `out` empty, when zlib
// refuses the level or fails.
bool compressChunk(std::string_view bytes, int level, std::string& out);

// The document text a chunk holds, up to its first zero byte (or its end when it has none).
// A "ZIP " chunk must hold one complete zlib stream that inflates to at most kMaxStateBytes;
// a damaged, truncated or oversized stream gives nothing at all, never part of its text.
std::optional<std::string> chunkText(const void* data, std::size_t size);

} // namespace tallowmere
