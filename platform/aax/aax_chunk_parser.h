#pragma once
// The controls chunk ('elck'): every parameter's identifier and normalised value, so a host can
// restore an effect's controls without knowing its own state format. Little-endian throughout:
// version (int32, 1), count (int32), then per parameter the identifier's length (int32, 1..255),
// its bytes and the value (IEEE double).
#include "platform/aax/aax_types.h"

#include <cstddef>
#include <string>
#include <vector>

class AAX_CParameterManager;

inline constexpr AAX_CTypeID kAAX_ControlsChunkID = AAX_FourCC("elck");

class AAX_CChunkDataParser {
public:
    struct Entry {
        std::string id;
        double value = 0.0;
    };

    static std::vector<unsigned char> Build(const AAX_CParameterManager& parameters);
    // False, with `entries` empty, unless the bytes are one whole controls chunk.
    static bool Parse(const unsigned char* data, std::size_t size, std::vector<Entry>& entries);
};

// The data of a chunk record the host handed over with its size in bytes: null unless the
// record holds its whole header and fSize (0 or more) bytes after it.
const unsigned char* AAX_ChunkData(const AAX_SPlugInChunk* record, uint32_t recordBytes, std::size_t* size);
