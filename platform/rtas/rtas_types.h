#pragma once
// The basic types of our RTAS layer: host result codes, four-character codes, the kit's
// rectangle, the chunk record, stem formats and the kit's error exception.
#include <cstddef>
#include <cstdint>

// Host results are 16-bit codes: 0 for success, negative for errors.
using RTAS_Result = int16_t;

inline constexpr RTAS_Result kRTAS_NoErr = 0;
inline constexpr RTAS_Result kRTAS_ErrOutOfMemory = -7003;
inline constexpr RTAS_Result kRTAS_ErrUnsupported = -7304;
inline constexpr RTAS_Result kRTAS_ErrGeneric = -7401;
// Our layer's own: a chunk record whose size does not match the bytes handed over, and a control,
// chunk or meter the process does not hold.
inline constexpr RTAS_Result kRTAS_ErrBadChunk = -7410;
inline constexpr RTAS_Result kRTAS_ErrNoSuchItem = -7411;

using RTAS_OSType = uint32_t;

// A four-character code with the first character in the most significant byte.
constexpr RTAS_OSType RTAS_FourCC(const char (&code)[5]) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

// The kit's rectangle: top, left, bottom, right.
struct RTAS_Rect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
};

// A chunk record: a 56-byte header and the data. fSize counts the whole record, header included.
struct SFicPlugInChunk {
    int32_t fSize;
    int32_t fVersion;
    RTAS_OSType fManufacturerID;
    RTAS_OSType fProductID;
    RTAS_OSType fPlugInID;
    RTAS_OSType fChunkID;
    char fName[32];
    unsigned char fData[1];
};
inline constexpr uint32_t kRTAS_ChunkHeaderSize = 56;
static_assert(offsetof(SFicPlugInChunk, fData) == kRTAS_ChunkHeaderSize);

// Stem formats: how many channels a process's inputs and outputs have.
enum RTAS_StemFormat : int16_t {
    kRTAS_StemMono = 1,
    kRTAS_StemStereo = 2,
};
// The stem format of a channel layout: 0 mono, 1 stereo; any other layout throws CDAEError.
RTAS_StemFormat RTAS_StemFormatFromLayout(int32_t layout);

// The kit's error exception: a host result code.
class CDAEError {
public:
    explicit CDAEError(RTAS_Result code) : code(code) {}
    RTAS_Result GetErrorCode() const { return code; }

private:
    RTAS_Result code;
};
