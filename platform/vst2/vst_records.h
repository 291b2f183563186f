#pragma once
// The small records that pass between an effect, its editor and the hosting adapter: the editor
// rectangle, the transport record, events, pin descriptions and key codes. Our adapters are
// their only other users, so the layouts are ours: plain fields in the order given.
#include "platform/vst2/aeffect.h"

// The editor's rectangle in pixels; width = right - left, height = bottom - top.
struct ERect {
    std::int16_t top = 0;
    std::int16_t left = 0;
    std::int16_t bottom = 0;
    std::int16_t right = 0;
};

// VstTimeInfo::flags: which fields hold valid values, and the transport state.
enum VstTimeInfoFlags : VstInt32 {
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15,
};

// The host's transport, kept by an adapter and handed out for audioMasterGetTime. Positions in
// quarter notes are ppq values.
struct VstTimeInfo {
    double samplePos = 0;            // always valid
    double sampleRate = 0;           // always valid
    double nanoSeconds = 0;          // system time, kVstNanosValid
    double ppqPos = 0;               // kVstPpqPosValid
    double tempo = 0;                // beats per minute, kVstTempoValid
    double barStartPos = 0;          // kVstBarsValid
    double cycleStartPos = 0;        // kVstCyclePosValid
    double cycleEndPos = 0;          // kVstCyclePosValid
    VstInt32 timeSigNumerator = 0;   // kVstTimeSigValid
    VstInt32 timeSigDenominator = 0; // kVstTimeSigValid
    VstInt32 smpteOffset = 0;        // kVstSmpteValid
    VstInt32 smpteFrameRate = 0;     // kVstSmpteValid
    VstInt32 samplesToNextClock = 0; // kVstClockValid
    VstInt32 flags = 0;              // VstTimeInfoFlags
};

enum VstEventType : VstInt32 {
    kVstMidiType = 1,
};

// The common head of every event; `type` tells which record it begins.
struct VstEvent {
    VstInt32 type = 0;
    VstInt32 byteSize = 0;    // size of the whole record
    VstInt32 deltaFrames = 0; // offset into the block
    VstInt32 flags = 0;
};

// One short MIDI message (status byte and up to two data bytes in midiData).
struct VstMidiEvent : VstEvent {
    VstInt32 noteLength = 0;
    VstInt32 noteOffset = 0;
    unsigned char midiData[4] = {0, 0, 0, 0};
    signed char detune = 0;
    unsigned char noteOffVelocity = 0;
    unsigned char reserved1 = 0;
    unsigned char reserved2 = 0;

    VstMidiEvent() {
        type = kVstMidiType;
        byteSize = static_cast<VstInt32>(sizeof(VstMidiEvent));
    }
};

// A list of events for processEvents: numEvents pointers, each to a record that begins with
// VstEvent.
struct VstEvents {
    VstInt32 numEvents = 0;
    VstEvent* const* events = nullptr;
};

// VstPinProperties::flags.
enum VstPinPropertiesFlags : VstInt32 {
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2,
};

// Speaker arrangements a pin may report (our own numbering).
enum VstSpeakerArrangementType : VstInt32 {
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
    kSpeakerArr30Music = 2,
    kSpeakerArr40Music = 3,
};

inline constexpr int kVstPinLabelSize = 64;
inline constexpr int kVstPinShortLabelSize = 8;

// The description of one input or output channel.
struct VstPinProperties {
    char label[kVstPinLabelSize] = {};           // zero-terminated
    VstInt32 flags = 0;                          // VstPinPropertiesFlags
    VstInt32 arrangementType = kSpeakerArrMono;  // VstSpeakerArrangementType
    char shortLabel[kVstPinShortLabelSize] = {}; // zero-terminated
};

// effGetPlugCategory answers.
enum VstPlugCategory : VstInt32 {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
};

// A key event for the editor: a character, or a virtual key code with modifier bits.
struct VstKeyCode {
    VstInt32 character = 0;
    unsigned char virt = 0;     // VstVirtualKey, 0 for a plain character
    unsigned char modifier = 0; // VstModifierKey bits
};

// VstKeyCode::virt: the keys that carry no character of their own.
enum VstVirtualKey : unsigned char {
    VKEY_BACK = 1,
    VKEY_TAB = 2,
    VKEY_RETURN = 4,
    VKEY_ESCAPE = 6,
    VKEY_SPACE = 7,
    VKEY_END = 9,
    VKEY_HOME = 10,
    VKEY_LEFT = 11,
    VKEY_UP = 12,
    VKEY_RIGHT = 13,
    VKEY_DOWN = 14,
    VKEY_ENTER = 19,
    VKEY_DELETE = 22,
};

// VstKeyCode::modifier bits.
enum VstModifierKey : unsigned char {
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2, // the Mac command key
    MODIFIER_CONTROL = 1 << 3,
};
