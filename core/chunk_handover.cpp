#include "core/chunk_handover.h"

#include "core/plug_base_json.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace tallowmere {
namespace {

// Hosts count record sizes in signed 32 bits, header included.
constexpr std::size_t kMostBytes = static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) - 4096;

} // namespace

std::optional<std::size_t> ChunkHandover::measure(PlugBaseJSON& effect) {
    awaitingWrite = false;
    measured = effect.makeChunk(false);
    if (measured.empty() || measured.size() > kMostBytes - kHeadroom) {
        measured.clear();
        return std::nullopt;
    }
    reported = measured.size() + kHeadroom;
    awaitingWrite = true;
    return reported;
}

std::optional<std::size_t> ChunkHandover::write(PlugBaseJSON& effect, unsigned char* out, std::size_t room) {
    if (!out)
        return std::nullopt;
    const std::string now = effect.makeChunk(false);
    if (!awaitingWrite) {
        if (now.empty() || now.size() > room)
            return std::nullopt;
        std::memcpy(out, now.data(), now.size());
        return now.size();
    }
    if (room < reported)
        return std::nullopt;
    // The state of now when it fits the room the host made, else the one measured for it.
    const std::string& chunk = !now.empty() && now.size() <= reported ? now : measured;
    std::memcpy(out, chunk.data(), chunk.size());
    std::memset(out + chunk.size(), 0, reported - chunk.size());
    awaitingWrite = false;
    measured.clear();
    return reported;
}

} // namespace tallowmere
