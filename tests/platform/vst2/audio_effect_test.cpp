/*
 * Tests for the VST2 adapter. They check that the AEffect record describes the effect, that its
 * entry points and dispatcher reach the matching virtual operations of an AudioEffectX, and that
 * text replies stay inside the size the caller gives. They also check that host requests carry
 * their arguments and that an editor registers with, and is deleted by, its effect. RecordingHost
 * answers the callback and is found through the record's user field, which Fixture sets once the
 * effect exists. TestEffect writes the name of the last operation it reached into log, so each
 * check runs one call and then reads log or the host's calls.
 */
#include "platform/vst2/aeff_gui_editor.h"
#include "platform/vst2/audio_effect_x.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// A host that records every request; it finds itself through the record's user field, as the
// adapters do.
struct RecordingHost {
    // One entry per recorded callback; only whether ptr was non-null is kept, not what it points
    // to.
    struct Call {
        VstInt32 opcode;
        VstInt32 index;
        VstIntPtr value;
        float opt;
        bool hadPointer;
    };
    std::vector<Call> calls;
    // Returned from every recorded request; setting it to 0 makes the effect see each request as
    // unanswered.
    VstIntPtr answer = 1;
    std::string vendor; // written into request 32's buffer
    // Set on each vendor request to whether all kVstHostVendorStringSize bytes arrived zeroed,
    // which shows the effect cleared the buffer before asking.
    bool vendorBufferZeroed = false;
    // When set, the host fills the whole buffer with 'x' and writes no terminator, so the effect
    // must terminate the text itself.
    bool fillWholeVendorBuffer = false;

    // Requests sent while user is still null, such as before Fixture stores the host, are neither
    // recorded nor answered and read 0.
    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
        auto* host = static_cast<RecordingHost*>(effect->user.load());
        if (!host)
            return 0;
        host->calls.push_back({opcode, index, value, opt, ptr != nullptr});
        // The copy takes vendor.size() + 1 bytes, so vendor must fit in kVstHostVendorStringSize
        // bytes including its zero.
        if (opcode == audioMasterGetVendorString && ptr) {
            char* buffer = static_cast<char*>(ptr);
            host->vendorBufferZeroed = true;
            for (int i = 0; i < kVstHostVendorStringSize; ++i)
                host->vendorBufferZeroed = host->vendorBufferZeroed && buffer[i] == 0;
            if (host->fillWholeVendorBuffer)
                std::memset(buffer, 'x', kVstHostVendorStringSize);
            else
                std::memcpy(buffer, host->vendor.c_str(), host->vendor.size() + 1);
        }
        return host->answer;
    }
};

// Records which virtual operation the dispatcher or the record reached, with its arguments.
class TestEffect : public AudioEffectX {
public:
    // Declares 16 programs and 97 parameters, the counts the record test reads back; passing
    // nullptr as host gives an effect with no callback.
    explicit TestEffect(audioMasterCallback host = RecordingHost::callback) : AudioEffectX(host, 16, 97) {
        setUniqueID(fourCharCode("ZRTq"));
        setNumInputs(4);
        setNumOutputs(2);
        canProcessReplacing();
        canDoubleReplacing();
        programsAreChunks();
    }
    // Holds only the last operation reached; each override overwrites it, and the dispatcher test
    // clears it before every case.
    std::string log;
    // Written only by setParameter and only for indices 0 to 96, so larger editor tags reach the
    // log but not this array.
    float parameters[97] = {};

    void open() override { log = "open"; }
    void close() override { log = "close"; }
    void suspend() override { log = "suspend"; }
    void resume() override { log = "resume"; }
    // The base is called first so that getSampleRate reflects the dispatched value, which is
    // checked after the opcode table.
    void setSampleRate(float rate) override {
        AudioEffectX::setSampleRate(rate);
        log = "setSampleRate " + std::to_string(rate);
    }
    // As with the sample rate, the base call is what makes getBlockSize return 512 after
    // effSetBlockSize.
    void setBlockSize(VstInt32 size) override {
        AudioEffectX::setBlockSize(size);
        log = "setBlockSize " + std::to_string(size);
    }
    void process(float**, float**, VstInt32 frames) override { log = "process " + std::to_string(frames); }
    void processReplacing(float**, float**, VstInt32 frames) override {
        log = "processReplacing " + std::to_string(frames);
    }
    void processDoubleReplacing(double**, double**, VstInt32 frames) override {
        log = "processDoubleReplacing " + std::to_string(frames);
    }
    void setParameter(VstInt32 index, float value) override {
        log = "setParameter " + std::to_string(index) + " " + std::to_string(value);
        if (index >= 0 && index < 97)
            parameters[index] = value;
    }
    // Only index 7 has a non-zero value, 0.625, which the record's getParameter entry must return
    // unchanged.
    float getParameter(VstInt32 index) override { return index == 7 ? 0.625f : 0.0f; }
    void setProgramName(const char* name) override { log = std::string("setProgramName ") + name; }
    void getProgramName(char* text, std::size_t size) override { copyName("Program", text, size); }
    void getParameterLabel(VstInt32 index, char* text, std::size_t size) override {
        copyName("Label" + std::to_string(index), text, size);
    }
    void getParameterDisplay(VstInt32 index, char* text, std::size_t size) override {
        copyName("Display" + std::to_string(index), text, size);
    }
    void getParameterName(VstInt32 index, char* text, std::size_t size) override {
        copyName("Name" + std::to_string(index), text, size);
    }
    // The buffer is static so the pointer handed back stays valid after the call; 6 counts the
    // zero after "chunk".
    VstInt32 getChunk(void** data, bool isPreset) override {
        static char bytes[] = "chunk";
        *data = bytes;
        log = std::string("getChunk ") + (isPreset ? "preset" : "bank");
        return 6;
    }
    // Reads data as a zero-terminated text, so tests pass "abc" with size 4. Returning size makes
    // the dispatcher's answer equal the byte count.
    VstInt32 setChunk(void* data, VstInt32 size, bool isPreset) override {
        log = std::string("setChunk ") + static_cast<const char*>(data) + " " + std::to_string(size) +
              (isPreset ? " preset" : " bank");
        return size;
    }
    VstInt32 processEvents(VstEvents* events) override {
        log = "processEvents " + std::to_string(events->numEvents);
        return 0;
    }
    // Succeeds only for the four declared inputs, indices 0 to 3.
    bool getInputProperties(VstInt32 index, VstPinProperties* pin) override {
        log = "getInputProperties " + std::to_string(index);
        return index < 4;
    }
    // Succeeds only for the two declared outputs, indices 0 and 1.
    bool getOutputProperties(VstInt32 index, VstPinProperties* pin) override {
        log = "getOutputProperties " + std::to_string(index);
        return index < 2;
    }
    bool setBypass(bool on) override {
        log = std::string("setBypass ") + (on ? "on" : "off");
        return true;
    }
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text, std::size_t size) override {
        log = "getProgramNameIndexed " + std::to_string(category) + " " + std::to_string(index);
        return copyName("Indexed" + std::to_string(index), text, size);
    }
    bool getVendorString(char* text, std::size_t size) override { return copyName("Vendor", text, size); }
    bool getProductString(char* text, std::size_t size) override { return copyName("Product", text, size); }
    VstInt32 getVendorVersion() override { return 3; }
    VstInt32 canDo(const char* text) override { return std::strcmp(text, "bypass") == 0 ? 1 : 0; }
    VstPlugCategory getPlugCategory() override { return kPlugCategEffect; }
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override {
        log = "vendorSpecific " + std::to_string(index) + " " + std::to_string(value) + " " + std::to_string(opt);
        return 9;
    }

    using AudioEffectX::callHost;

private:
    // A size of zero writes nothing and returns false. Otherwise snprintf cuts and terminates;
    // size 4 turns "Name12" into "Nam" and a zero.
    bool copyName(const std::string& name, char* text, std::size_t size) {
        if (size == 0)
            return false;
        std::snprintf(text, size, "%s", name.c_str());
        return true;
    }
};

// An editor that reports its destruction.
class TestEditor : public AEffGUIEditor {
public:
    // Only right and bottom are set; the editor test reads width and height as right minus left
    // and bottom minus top.
    TestEditor(AudioEffect* effect, bool* destroyed) : AEffGUIEditor(effect), destroyed(destroyed) {
        rect.bottom = 603;
        rect.right = 789;
    }
    // Raises the caller's flag, so tests can see when and by whom the editor is deleted.
    ~TestEditor() override { *destroyed = true; }
    // Calls the base so that isOpen follows the effEditOpen and effEditClose opcodes.
    bool open(void* parent) override {
        AEffGUIEditor::open(parent);
        return true;
    }
    int idles = 0;
    void idle() override { ++idles; }

private:
    bool* destroyed;
};

// The host is declared before the effect, so it is destroyed after it and stays reachable while
// the effect and its editor are torn down.
struct Fixture {
    RecordingHost host;
    TestEffect effect;
    // Initialised after effect because it is declared after it; the constructor then points the
    // record's user field at the host.
    AEffect* record = effect.getAeffect();
    Fixture() { record->user = &host; }
};

} // namespace

// The editor adds its flag bit, so the expected flags hold four bits. Turning chunks off clears
// only 0x20.
TEST(AudioEffect, RecordDescribesTheEffect) {
    bool destroyed = false;
    Fixture f;
    new TestEditor(&f.effect, &destroyed); // owned by the effect from here on

    // The sample rate 44100, the block size 1024 and program 0 checked below are the defaults
    // before any opcode changes them.
    EXPECT_EQ(f.record->numPrograms, 16);
    EXPECT_EQ(f.record->numParams, 97);
    EXPECT_EQ(f.record->numInputs, 4);
    EXPECT_EQ(f.record->numOutputs, 2);
    EXPECT_EQ(f.record->flags, 0x01 | 0x10 | 0x20 | 0x1000);
    // 'Z' 'R' 'T' 'q' with the first character in the most significant byte.
    EXPECT_EQ(f.record->uniqueID, 0x5A525471);
    EXPECT_EQ(f.record->object, &f.effect);
    EXPECT_EQ(f.effect.getSampleRate(), 44100.0f);
    EXPECT_EQ(f.effect.getBlockSize(), 1024);
    EXPECT_EQ(f.effect.getProgram(), 0);
    f.effect.setInitialDelay(8192);
    EXPECT_EQ(f.record->initialDelay, 8192);
    f.effect.programsAreChunks(false);
    EXPECT_EQ(f.record->flags, 0x01 | 0x10 | 0x1000);
}

// Each entry point is given the record and must reach the object behind it, whose log shows the
// operation and its argument.
TEST(AudioEffect, RecordEntryPointsReachTheObject) {
    Fixture f;
    float* channels[4] = {};
    double* doubleChannels[4] = {};
    f.record->processReplacing(f.record, channels, channels, 17);
    EXPECT_EQ(f.effect.log, "processReplacing 17");
    f.record->processDoubleReplacing(f.record, doubleChannels, doubleChannels, 511);
    EXPECT_EQ(f.effect.log, "processDoubleReplacing 511");
    f.record->process(f.record, channels, channels, 1);
    EXPECT_EQ(f.effect.log, "process 1");
    f.record->setParameter(f.record, 3, 0.5f);
    EXPECT_EQ(f.effect.log, "setParameter 3 0.500000");
    EXPECT_EQ(f.record->getParameter(f.record, 7), 0.625f);
    // A null record reaches no object, and the dispatcher answers 0 rather than the vendor version
    // 3.
    EXPECT_EQ(f.record->dispatcher(nullptr, effGetVendorVersion, 0, 0, nullptr, 0), 0);
}

// Each case sends one opcode and checks both the answer and which override ran.
TEST(AudioEffect, DispatcherMapsOpcodesOntoOperations) {
    Fixture f;
    char name[] = "Init";
    char bypass[] = "bypass";
    char chunkBytes[] = "abc";
    VstPinProperties pin;
    VstMidiEvent midi;
    VstEvent* list[] = {&midi};
    VstEvents events{1, list};
    struct Case {
        VstInt32 opcode;
        VstInt32 index;
        VstIntPtr value;
        void* ptr;
        float opt;
        VstIntPtr answer;
        const char* log; // the operation reached, "" when the answer alone shows it
    } cases[] = {
        {effOpen, 0, 0, nullptr, 0, 0, "open"},
        {effClose, 0, 0, nullptr, 0, 0, "close"},
        {effMainsChanged, 0, 1, nullptr, 0, 0, "resume"},
        {effMainsChanged, 0, 0, nullptr, 0, 0, "suspend"},
        {effSetSampleRate, 0, 0, nullptr, 96000.0f, 0, "setSampleRate 96000.000000"},
        {effSetBlockSize, 0, 512, nullptr, 0, 0, "setBlockSize 512"},
        {effSetProgramName, 0, 0, name, 0, 0, "setProgramName Init"},
        {effSetChunk, 1, 4, chunkBytes, 0, 4, "setChunk abc 4 preset"},
        {effSetChunk, 0, 4, chunkBytes, 0, 4, "setChunk abc 4 bank"},
        // Sizes the effect cannot take as a byte count never reach it.
        {effSetChunk, 0, -1, chunkBytes, 0, 0, ""},
        {effProcessEvents, 0, 0, &events, 0, 0, "processEvents 1"},
        {effGetInputProperties, 3, 0, &pin, 0, 1, "getInputProperties 3"},
        {effGetInputProperties, 4, 0, &pin, 0, 0, "getInputProperties 4"},
        {effGetOutputProperties, 1, 0, &pin, 0, 1, "getOutputProperties 1"},
        {effSetBypass, 0, 1, nullptr, 0, 1, "setBypass on"},
        {effSetBypass, 0, 0, nullptr, 0, 1, "setBypass off"},
        {effVendorSpecific, 5, 6, nullptr, 0.5f, 9, "vendorSpecific 5 6 0.500000"},
        {effGetVendorVersion, 0, 0, nullptr, 0, 3, ""},
        {effGetPlugCategory, 0, 0, nullptr, 0, kPlugCategEffect, ""},
        {effCanDo, 0, 0, bypass, 0, 1, ""},
        {effCanDo, 0, 0, nullptr, 0, 0, ""},
        {effGetProgram, 0, 0, nullptr, 0, 0, ""},
        {9999, 0, 0, nullptr, 0, 0, ""},
    };
    // The log is cleared per case, so an empty log proves that no logging override ran.
    for (const Case& c : cases) {
        f.effect.log.clear();
        EXPECT_EQ(f.record->dispatcher(f.record, c.opcode, c.index, c.value, c.ptr, c.opt), c.answer) << c.opcode;
        EXPECT_EQ(f.effect.log, c.log) << c.opcode;
    }
    EXPECT_EQ(f.effect.getSampleRate(), 96000.0f);
    EXPECT_EQ(f.effect.getBlockSize(), 512);
    // Only where VstIntPtr is wider than VstInt32 can a value exceed INT32_MAX; that size is
    // refused before setChunk is reached.
    if constexpr (sizeof(VstIntPtr) > sizeof(VstInt32)) {
        f.effect.log.clear();
        EXPECT_EQ(f.record->dispatcher(f.record, effSetChunk, 0, VstIntPtr{INT32_MAX} + 1, chunkBytes, 0), 0);
        EXPECT_EQ(f.effect.log, "");
    }

    // With 16 programs the valid numbers run from 0 to 15, so the later request for 16 leaves
    // program 5 in place.
    f.record->dispatcher(f.record, effSetProgram, 0, 5, nullptr, 0);
    EXPECT_EQ(f.record->dispatcher(f.record, effGetProgram, 0, 0, nullptr, 0), 5);
    f.record->dispatcher(f.record, effSetProgram, 0, 16, nullptr, 0);
    EXPECT_EQ(f.effect.getProgram(), 5);

    // effGetChunk writes the effect's data pointer into the VstIntPtr-sized slot that ptr
    // addresses; index 0 asks for the bank.
    void* bytes = nullptr;
    EXPECT_EQ(f.record->dispatcher(f.record, effGetChunk, 0, 0, &bytes, 0), 6);
    EXPECT_STREQ(static_cast<const char*>(bytes), "chunk");
    EXPECT_EQ(f.effect.log, "getChunk bank");
}

// The value argument carries the buffer size, and each text opcode must keep to it.
TEST(AudioEffect, TextOpcodesWriteWithinTheGivenSize) {
    Fixture f;
    struct Case {
        VstInt32 opcode;
        VstInt32 index;
        const char* whole;
    } cases[] = {
        {effGetParamName, 12, "Name12"},
        {effGetParamLabel, 4, "Label4"},
        {effGetParamDisplay, 96, "Display96"},
        {effGetProgramName, 0, "Program"},
        {effGetProgramNameIndexed, 15, "Indexed15"},
        {effGetVendorString, 0, "Vendor"},
        {effGetProductString, 0, "Product"},
    };
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        // 64 bytes leave room for every whole name.
        f.record->dispatcher(f.record, c.opcode, c.index, 64, buffer, 0);
        EXPECT_STREQ(buffer, c.whole) << c.opcode;

        // Four bytes: three characters and the zero; the bytes after stay as they were.
        std::memset(buffer, '#', sizeof buffer);
        f.record->dispatcher(f.record, c.opcode, c.index, 4, buffer, 0);
        // The five bytes compared are three characters, the zero and the first untouched '#'.
        EXPECT_EQ(std::string(buffer, 5), std::string(c.whole, 3) + std::string("\0#", 2)) << c.opcode;

        // No size: nothing written.
        std::memset(buffer, '#', sizeof buffer);
        f.record->dispatcher(f.record, c.opcode, c.index, 0, buffer, 0);
        EXPECT_EQ(buffer[0], '#') << c.opcode;
    }
    // The vendor and product overrides do not log, so the last log is that of the indexed case,
    // with category 0.
    EXPECT_EQ(f.effect.log, "getProgramNameIndexed 0 15");
}

// Each helper sends one request; the recorded list below checks opcode, index, value, opt and
// whether a pointer came with it, in sending order.
TEST(AudioEffect, HostRequestsCarryTheirArguments) {
    Fixture f;
    f.host.vendor = "Steinberg";
    char vendor[8];
    // An 8-byte buffer receives only the first 7 characters of the 9-character vendor text, plus
    // the zero.
    EXPECT_TRUE(f.effect.getHostVendorString(vendor, sizeof vendor));
    EXPECT_TRUE(f.host.vendorBufferZeroed);
    EXPECT_STREQ(vendor, "Steinbe");
    // Automation both sets the parameter locally and sends the value to the host in opt.
    f.effect.setParameterAutomated(5, 0.25f);
    EXPECT_EQ(f.effect.log, "setParameter 5 0.250000");
    EXPECT_TRUE(f.effect.beginEdit(17));
    EXPECT_TRUE(f.effect.endEdit(17));
    EXPECT_TRUE(f.effect.ioChanged());
    // wantEvents is sent as audioMasterWantMidi with value 1.
    EXPECT_TRUE(f.effect.wantEvents());

    const RecordingHost::Call expected[] = {
        {audioMasterGetVendorString, 0, 0, 0.0f, true}, {audioMasterAutomate, 5, 0, 0.25f, false},
        {audioMasterBeginEdit, 17, 0, 0.0f, false},     {audioMasterEndEdit, 17, 0, 0.0f, false},
        {audioMasterIOChanged, 0, 0, 0.0f, false},      {audioMasterWantMidi, 0, 1, 0.0f, false},
    };
    // ASSERT rather than EXPECT, so the loop below never indexes past the recorded calls.
    ASSERT_EQ(f.host.calls.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(f.host.calls[i].opcode, expected[i].opcode) << i;
        EXPECT_EQ(f.host.calls[i].index, expected[i].index) << i;
        EXPECT_EQ(f.host.calls[i].value, expected[i].value) << i;
        EXPECT_EQ(f.host.calls[i].opt, expected[i].opt) << i;
        EXPECT_EQ(f.host.calls[i].hadPointer, expected[i].hadPointer) << i;
    }

    // Unanswered requests read false; the vendor text is then empty.
    f.host.answer = 0;
    f.host.vendor = "";
    EXPECT_FALSE(f.effect.beginEdit(1));
    EXPECT_FALSE(f.effect.getHostVendorString(vendor, sizeof vendor));
    EXPECT_STREQ(vendor, "");
}

// Values for indices within the 97 parameters are clamped to 0 to 1. NaN and infinity are dropped
// before setParameter and before the host, and index 509 passes through unchanged.
TEST(AudioEffect, AutomatedValuesAreCheckedBeforeTheyGoAnywhere) {
    Fixture f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        VstInt32 index;
        float value;
        bool sent;
        float stored;
    } cases[] = {
        {3, 1.5f, true, 1.0f},
        {3, -0.5f, true, 0.0f},
        {3, nan, false, 0.0f},
        {3, inf, false, 0.0f},
        {96, 0.75f, true, 0.75f},
        // Editor tags above the parameters keep their values (a page number, say).
        {509, 7.0f, true, 7.0f},
    };
    for (const Case& c : cases) {
        f.host.calls.clear();
        f.effect.log.clear();
        f.effect.setParameterAutomated(c.index, c.value);
        // Asserted first so that calls[0] below exists whenever c.sent is true.
        ASSERT_EQ(f.host.calls.size(), c.sent ? 1u : 0u) << c.index << " " << c.value;
        if (c.sent) {
            EXPECT_EQ(f.host.calls[0].opt, c.stored);
            EXPECT_EQ(f.effect.log, "setParameter " + std::to_string(c.index) + " " + std::to_string(c.stored));
        } else {
            EXPECT_EQ(f.effect.log, "");
        }
    }
}

// Without a callback every request reads false and the vendor buffer is emptied, but automation
// still reaches setParameter.
TEST(AudioEffect, WithoutAHostNothingIsSent) {
    TestEffect effect(nullptr);
    char vendor[4] = "abc";
    EXPECT_FALSE(effect.beginEdit(0));
    EXPECT_FALSE(effect.endEdit(0));
    EXPECT_FALSE(effect.ioChanged());
    EXPECT_FALSE(effect.getHostVendorString(vendor, sizeof vendor));
    EXPECT_STREQ(vendor, "");
    effect.setParameterAutomated(2, 0.5f);
    EXPECT_EQ(effect.parameters[2], 0.5f);
}

// The caller's 300 bytes are larger than the host's buffer, yet the text ends at
// kVstHostVendorStringSize - 1 characters.
TEST(AudioEffect, HostVendorTextIsTerminatedEvenWhenTheHostFillsTheBuffer) {
    Fixture f;
    f.host.fillWholeVendorBuffer = true;
    char vendor[300];
    f.effect.getHostVendorString(vendor, sizeof vendor);
    EXPECT_EQ(std::strlen(vendor), static_cast<std::size_t>(kVstHostVendorStringSize - 1));
}

// The editor's constructor is what registers it; it is never deleted here, and the flag turns true
// only once the Fixture and its effect end.
TEST(AEffGUIEditor, RegistersWithItsEffectAndIsDeletedByIt) {
    bool destroyed = false;
    {
        Fixture f;
        auto* editor = new TestEditor(&f.effect, &destroyed);
        EXPECT_EQ(f.effect.getEditor(), editor);
        EXPECT_EQ(f.record->flags & effFlagsHasEditor, effFlagsHasEditor);

        ERect* rect = nullptr;
        // effEditGetRect writes a pointer to the editor's rectangle into rect and answers 1.
        EXPECT_EQ(f.record->dispatcher(f.record, effEditGetRect, 0, 0, &rect, 0), 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->right - rect->left, 789);
        EXPECT_EQ(rect->bottom - rect->top, 603);

        int window = 0;
        EXPECT_EQ(f.record->dispatcher(f.record, effEditOpen, 0, 0, &window, 0), 1);
        EXPECT_TRUE(editor->isOpen());
        f.record->dispatcher(f.record, effEditIdle, 0, 0, nullptr, 0);
        EXPECT_EQ(editor->idles, 1);
        f.record->dispatcher(f.record, effEditClose, 0, 0, nullptr, 0);
        EXPECT_FALSE(editor->isOpen());

        // The editor's gestures are the effect's, and reach the host.
        EXPECT_TRUE(editor->beginEdit(40));
        EXPECT_TRUE(editor->endEdit(40));
        ASSERT_EQ(f.host.calls.size(), 2u);
        EXPECT_EQ(f.host.calls[0].opcode, audioMasterBeginEdit);
        EXPECT_EQ(f.host.calls[1].opcode, audioMasterEndEdit);
        EXPECT_EQ(f.host.calls[1].index, 40);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

// Deleting the editor directly must unregister it, clearing both getEditor and the editor flag.
TEST(AEffGUIEditor, DeletedDirectlyItLeavesTheEffect) {
    Fixture f;
    bool destroyed = false;
    delete new TestEditor(&f.effect, &destroyed);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(f.effect.getEditor(), nullptr);
    EXPECT_EQ(f.record->flags & effFlagsHasEditor, 0);
    // The pointer starts non-null and is never dereferenced, so the check below proves the
    // dispatcher overwrote it with null.
    ERect* rect = reinterpret_cast<ERect*>(&f);
    EXPECT_EQ(f.record->dispatcher(f.record, effEditGetRect, 0, 0, &rect, 0), 0);
    EXPECT_EQ(rect, nullptr);
}

// The knob mode is shared by all editors of all effects; a change through b is what getKnobMode
// then returns.
TEST(AEffGUIEditor, KnobModeIsProcessWide) {
    bool destroyedA = false, destroyedB = false;
    Fixture f;
    auto* a = new TestEditor(&f.effect, &destroyedA);
    // This second effect has no host in its user field, so its callback records nothing and
    // answers 0.
    TestEffect other;
    auto* b = new TestEditor(&other, &destroyedB);
    EXPECT_TRUE(a->setKnobMode(2));
    EXPECT_EQ(AEffGUIEditor::getKnobMode(), 2);
    b->setKnobMode(0);
    EXPECT_EQ(AEffGUIEditor::getKnobMode(), 0);
}
