#pragma once
// The effect record of our VST 2.4-style effect interface, with the dispatcher and host-callback
// opcodes. Our own adapters are the only hosts of this record, so the layout is ours: plain
// fields in the order below, filled by the effect and read by the adapter that owns it.
#include <atomic>
#include <cstdint>

using VstInt32 = std::int32_t;
using VstIntPtr = std::intptr_t;

struct AEffect;

// The host callback: (effect record, opcode, index, value, pointer, opt) -> answer; 0 for every
// request the host does not handle.
using audioMasterCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                          float opt);

// A four-character code as a 32-bit number with the first character in the most significant byte.
constexpr VstInt32 fourCharCode(char a, char b, char c, char d) {
    return static_cast<VstInt32>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}
constexpr VstInt32 fourCharCode(const char (&code)[5]) { return fourCharCode(code[0], code[1], code[2], code[3]); }

// Requests the effect sends to its host (the opcode argument of audioMasterCallback).
enum AudioMasterOpcode : VstInt32 {
    audioMasterAutomate = 0,         // index = parameter, opt = its new normalised value
    audioMasterWantMidi = 6,         // value = 1: the effect wants events
    audioMasterGetTime = 7,          // answer: address of the host's VstTimeInfo, or 0
    audioMasterIOChanged = 13,       // inputs, outputs or initialDelay changed
    audioMasterGetVendorString = 32, // ptr = zeroed buffer of kVstHostVendorStringSize bytes
    audioMasterUpdateDisplay = 42,   // many values changed at once: the host reads them all again
    audioMasterBeginEdit = 43,       // index = parameter whose edit gesture begins
    audioMasterEndEdit = 44,         // index = parameter whose edit gesture ends
};

// Size of the buffer an effect hands over with audioMasterGetVendorString; the host writes at
// most this many bytes including the terminating zero.
inline constexpr VstInt32 kVstHostVendorStringSize = 256;

// Requests a host sends to the effect through AEffect::dispatcher. Unlisted opcodes answer 0.
// Every opcode that returns text takes the destination buffer in ptr and its size in bytes in
// value; the effect writes at most that many bytes, always zero-terminated, and nothing at all
// when value is 0 or less (so no host can be overrun, whatever the text).
enum AEffectOpcode : VstInt32 {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,      // value = program
    effGetProgram = 3,      // answer: current program
    effSetProgramName = 4,  // ptr = zero-terminated name
    effGetProgramName = 5,  // text
    effGetParamLabel = 6,   // index = parameter; text
    effGetParamDisplay = 7, // index = parameter; text
    effGetParamName = 8,    // index = parameter; text
    effSetSampleRate = 10,  // opt = rate
    effSetBlockSize = 11,   // value = maximum block size
    effMainsChanged = 12,   // value 1: resume, 0: suspend
    effEditGetRect = 13,    // ptr = ERect** receiving the editor's rectangle; answer 1 when set
    effEditOpen = 14,       // ptr = parent window
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23,              // ptr = void** receiving the bytes; index 1 = preset; answer: size
    effSetChunk = 24,              // ptr = bytes, value = size; index 1 = preset
    effProcessEvents = 25,         // ptr = VstEvents*
    effGetProgramNameIndexed = 29, // index = program; text (the category is always 0)
    effGetInputProperties = 33,    // index = pin; ptr = VstPinProperties*
    effGetOutputProperties = 34,   // index = pin; ptr = VstPinProperties*
    effGetPlugCategory = 35,
    effSetBypass = 44,        // value = 1 on, 0 off
    effGetVendorString = 47,  // text
    effGetProductString = 48, // text
    effGetVendorVersion = 49,
    effVendorSpecific = 50, // index, value, ptr and opt as given
    effCanDo = 51,          // ptr = zero-terminated capability name; answer 1, 0 or -1
};

// AEffect::flags.
enum AEffectFlags : VstInt32 {
    effFlagsHasEditor = 0x01,
    effFlagsCanReplacing = 0x10,
    effFlagsProgramChunks = 0x20,
    effFlagsCanDoubleReplacing = 0x1000,
};

// The effect record. The effect fills everything but `user` when it is constructed; `user`
// belongs to the hosting adapter (its host callback finds itself there). initialDelay changes
// while the effect runs (the latency follows look-ahead) and is read by the host on other
// threads, hence atomic; `user` is set by the adapter after the effect may already be ticking
// on the idle timer's thread, hence atomic too; every other field is set before the record
// reaches a host.
struct AEffect {
    VstIntPtr (*dispatcher)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                            float opt) = nullptr;
    // The older accumulating process entry; effects of this system treat it as replacing.
    void (*process)(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) = nullptr;
    void (*setParameter)(AEffect* effect, VstInt32 index, float value) = nullptr;
    float (*getParameter)(AEffect* effect, VstInt32 index) = nullptr;
    void (*processReplacing)(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) = nullptr;
    void (*processDoubleReplacing)(AEffect* effect, double** inputs, double** outputs, VstInt32 frames) = nullptr;

    VstInt32 numPrograms = 0;
    VstInt32 numParams = 0;
    VstInt32 numInputs = 0; // main channels first, then side-chain channels
    VstInt32 numOutputs = 0;
    VstInt32 flags = 0;                    // AEffectFlags
    std::atomic<VstInt32> initialDelay{0}; // latency in samples
    VstInt32 uniqueID = 0;                 // four-character code
    VstInt32 version = 1;

    void* object = nullptr;           // the AudioEffect that owns this record
    std::atomic<void*> user{nullptr}; // the hosting adapter's
};
