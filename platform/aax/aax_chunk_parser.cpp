/*
 * Writes and reads the controls chunk. Build puts each parameter's identifier and normalised value
 * into bytes through putInt and putDouble. Parse walks the same layout with a bounds-checked
 * Reader and fills the caller's entries only when the whole buffer matches. AAX_ChunkData finds
 * the payload after a host record's header and checks the record's declared size against the bytes
 * the host handed over.
 */
#include "platform/aax/aax_chunk_parser.h"

#include "platform/aax/aax_parameter_manager.h"

#include <cstring>

namespace {

constexpr int32_t kVersion = 1;
constexpr std::size_t kMaxIdLength = 255;

// The low byte goes first whatever the machine's byte order, so 0x01020304 is written as 04 03 02
// 01.
void putInt(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The double's bit pattern is copied into an integer with memcpy, then written low byte first like
// putInt.
void putDouble(std::vector<unsigned char>& out, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : data(data), size(size) {}
    bool readInt(uint32_t& v) {
        // `at` only advances after a check like this one passes, so it never exceeds `size` and
        // the subtraction cannot wrap.
        if (size - at < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
        at += 4;
        return true;
    }
    bool readDouble(double& value) {
        if (size - at < 8)
            return false;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<uint64_t>(data[at + i]) << (8 * i);
        at += 8;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    bool readText(std::size_t length, std::string& text) {
        // The identifier's bytes are taken as they are, with no terminator expected; the length
        // was checked by the caller.
        if (size - at < length)
            return false;
        text.assign(reinterpret_cast<const char*>(data + at), length);
        at += length;
        return true;
    }
    bool atEnd() const { return at == size; }

private:
    const unsigned char* data;
    std::size_t size;
    std::size_t at = 0;
};

} // namespace

std::vector<unsigned char> AAX_CChunkDataParser::Build(const AAX_CParameterManager& parameters) {
    std::vector<unsigned char> out;
    putInt(out, kVersion);
    putInt(out, static_cast<uint32_t>(parameters.NumParameters()));
    for (int32_t i = 0; i < parameters.NumParameters(); ++i) {
        const AAX_IParameter* p = parameters.GetParameter(i);
        const std::size_t length = std::strlen(p->Identifier());
        putInt(out, static_cast<uint32_t>(length));
        out.insert(out.end(), p->Identifier(), p->Identifier() + length);
        putDouble(out, p->GetNormalizedValue());
    }
    return out;
}

bool AAX_CChunkDataParser::Parse(const unsigned char* data, std::size_t size, std::vector<Entry>& entries) {
    entries.clear();
    if (!data)
        return false;
    Reader in(data, size);
    uint32_t version = 0;
    uint32_t count = 0;
    // Each entry takes at least 13 bytes (4 for the length, 1 or more for the identifier, 8 for
    // the value), so a count that could not fit is refused before `read` is allocated; for example
    // 100 bytes allow a count of at most 7.
    if (!in.readInt(version) || version != kVersion || !in.readInt(count) || count > size / 13)
        return false;
    // Entries are read into a local vector and moved out only on success, so on any failure the
    // caller's entries stay cleared.
    std::vector<Entry> read(count);
    for (Entry& e : read) {
        uint32_t length = 0;
        if (!in.readInt(length) || length == 0 || length > kMaxIdLength || !in.readText(length, e.id) ||
            !in.readDouble(e.value))
            return false;
    }
    // Trailing bytes after the last entry make the whole chunk invalid.
    if (!in.atEnd())
        return false;
    entries = std::move(read);
    return true;
}

const unsigned char* AAX_ChunkData(const AAX_SPlugInChunk* record, uint32_t recordBytes, std::size_t* size) {
    *size = 0;
    if (!record || recordBytes < kAAX_ChunkHeaderSize)
        return nullptr;
    int32_t declared = 0;
    std::memcpy(&declared, &record->fSize, sizeof declared);
    // The check at the top guarantees recordBytes is at least the header size, so the subtraction
    // cannot wrap; a record of header plus 10 bytes that declares 12 gives null.
    if (declared < 0 || static_cast<uint32_t>(declared) > recordBytes - kAAX_ChunkHeaderSize)
        return nullptr;
    *size = static_cast<std::size_t>(declared);
    return reinterpret_cast<const unsigned char*>(record) + kAAX_ChunkHeaderSize;
}
