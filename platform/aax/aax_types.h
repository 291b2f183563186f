#pragma once
// The basic types and numbers of our AAX layer: results, four-character identifiers, stem
// formats, description property and field kinds, view container kinds and the chunk record a
// host stores. The numbers are the ones AAX hosts use; everything else here is our own.
#include <cstddef>
#include <cstdint>

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;
using AAX_CPropertyValue = int32_t;
using AAX_CFieldIndex = int32_t;
using AAX_CProcPtrID = int32_t;
// A parameter identifier: zero-terminated text.
using AAX_CParamID = const char*;
using AAX_EStemFormat = int32_t;

enum AAX_EResult : AAX_Result {
    AAX_SUCCESS = 0,
    AAX_ERROR_INVALID_PARAMETER_ID = -20001,
    AAX_ERROR_NULL_OBJECT = -20004,
    AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
    AAX_ERROR_INVALID_CHUNK_ID = -20007,
    AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008,
    AAX_ERROR_UNIMPLEMENTED = -20009,
    AAX_ERROR_INVALID_PARAMETER_INDEX = -20010,
    AAX_ERROR_NOT_INITIALIZED = -20011,
};

// Four characters as a 32-bit number, the first one in the most significant byte.
constexpr AAX_CTypeID AAX_FourCC(const char (&code)[5]) {
    return (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[3]));
}

// Stem formats: the channel count sits in the low 12 bits.
inline constexpr AAX_EStemFormat AAX_eStemFormat_Mono = 1;
inline constexpr AAX_EStemFormat AAX_eStemFormat_Stereo = 0x00010002;
constexpr int32_t AAX_StemChannelCount(AAX_EStemFormat format) { return format & 0xFFF; }

// Properties of a component or meter description.
enum AAX_EProperty : AAX_CTypeID {
    AAX_eProperty_ManufacturerID = 11,
    AAX_eProperty_ProductID = 12,
    AAX_eProperty_PlugInID_Native = 13,
    AAX_eProperty_PlugInID_AudioSuite = 14,
    AAX_eProperty_InputStemFormat = 51,
    AAX_eProperty_OutputStemFormat = 52,
    AAX_eProperty_CanBypass = 60,
    AAX_eProperty_SupportsSideChainInput = 116,
    AAX_eProperty_Meter_Type = 200,
    AAX_eProperty_Meter_Orientation = 201,
};

// Effect categories.
inline constexpr uint32_t AAX_ePlugInCategory_Dynamics = 2;

// Procedures an effect registers with its description.
enum AAX_EProcPtrID : AAX_CProcPtrID {
    kAAX_ProcPtrID_Create_EffectParameters = 0,
    kAAX_ProcPtrID_Create_EffectGUI = 1,
};

// Resources an effect names in its description.
inline constexpr AAX_CTypeID AAX_eResourceType_PageTable = 1;

// MIDI node kinds.
inline constexpr int32_t AAX_eMIDINodeType_Transport = 3;

// Meter kinds (property 200).
enum AAX_EMeterType : AAX_CPropertyValue {
    AAX_eMeterType_Input = 0,
    AAX_eMeterType_Output = 1,
    AAX_eMeterType_CLGain = 2, // compressor and limiter gain reduction
    AAX_eMeterType_EGGain = 3, // expander and gate gain reduction
};

// What a view container holds.
enum AAX_EViewContainer_Type : int32_t {
    AAX_eViewContainer_Type_NULL = 0,
    AAX_eViewContainer_Type_NSView = 1,
    AAX_eViewContainer_Type_UIView = 2,
    AAX_eViewContainer_Type_HWND = 3,
};

// Modifier bits a view container reports and takes with parameter mouse events.
inline constexpr uint32_t AAX_eModifiers_SecondaryButton = 0x10;

// Parameter kinds.
enum AAX_EParameterType : int32_t {
    AAX_eParameterType_Discrete = 0,
    AAX_eParameterType_Continuous = 1,
};

// A size or point of the editor view, in pixels.
struct AAX_Point {
    float vert = 0.0f;
    float horz = 0.0f;
};

struct AAX_Rect {
    float top = 0.0f;
    float left = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// A chunk record as hosts store it: a 56-byte header and fSize bytes of data. Hosts hand over
// the whole record together with its size in bytes, which the effect checks before reading.
struct AAX_SPlugInChunk {
    int32_t fSize; // data bytes, the header not counted
    int32_t fVersion;
    AAX_CTypeID fManID;
    AAX_CTypeID fProductID;
    AAX_CTypeID fPlugInID;
    AAX_CTypeID fChunkID;
    unsigned char fName[32];
    unsigned char fData[1]; // fSize bytes from here on
};
inline constexpr std::size_t kAAX_ChunkHeaderSize = offsetof(AAX_SPlugInChunk, fData);
static_assert(kAAX_ChunkHeaderSize == 56);
