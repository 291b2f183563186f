#pragma once
// Hosts that keep an effect's state in a record of their own ask for it in two calls: first how
// many bytes (they make a record of that size), then the bytes. Values may change in between (an
// edit in the editor, automation), and what the host stores must be the state of the second
// call, the one the user saw last: a copy taken at the first call would lose that edit.
//
// So the size call measures the chunk and answers its size plus kHeadroom bytes; the get call
// serialises the state again and writes it into exactly that many bytes, zeros after the chunk.
// Every chunk reader passes over them (the text ends at its zero byte, a "ZIP " stream at its
// own end), and the record always holds exactly the bytes the host was told of. A state that
// grew past the room is never written over the end of the record: the copy measured at the size
// call goes instead, and the next size call measures the larger state.
//
// Both calls come from the host's thread, one after the other; values may change on other
// threads meanwhile (the effect reads them atomically).
#include <cstddef>
#include <optional>
#include <string>

class PlugBaseJSON;

namespace tallowmere {

class ChunkHandover {
public:
    // Room for a state that grew between the two calls: an edited value changes a compressed
    // bank by a few bytes, a plain-text one by at most 7 (a value prints as 1 to 8 characters).
    static constexpr std::size_t kHeadroom = 256;

    // The size call: the bytes the host is to make room for (the chunk of now and the headroom);
    // nothing when the state cannot be serialised.
    std::optional<std::size_t> measure(PlugBaseJSON& effect);

    // The get call: the state of now into the `room` bytes at `out`; answers the count written,
    // which after a size call is exactly that call's answer. Without a size call first the chunk
    // is written as it is, when it fits. Nothing, with nothing written, when `out` is null, the
    // room is short of that count, or the state cannot be serialised; the size call then still
    // holds for another try.
    std::optional<std::size_t> write(PlugBaseJSON& effect, unsigned char* out, std::size_t room);

private:
    std::string measured; // the chunk at the last size call
    std::size_t reported = 0;
    bool awaitingWrite = false;
};

} // namespace tallowmere
