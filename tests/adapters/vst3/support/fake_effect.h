#pragma once
// An effect on PlugBase for the VST3 adapter's tests, standing in for the product's effect: the
// product's parameter table, 16 programs, 4 inputs (main and side chain) and 2 outputs. Its
// block process is simple enough to check the adapter's wiring from the output: each output
// channel is its main input plus twice its key channel (when one is given), and it records the
// pointer tables it received. Its idle tick reports look-ahead (kTDLookahead, in ms) as latency
// the way the product does. State is the parameter values and the current program as bytes.
#include "core/param_enum.h"
#include "core/plug_base.h"

#include <array>
#include <atomic>

class FakeEffect : public PlugBase {
public:
    // Options of the next effect made by createFakeEffect (the adapter makes its effect itself).
    struct Options {
        bool midi = false;             // answers canDo("receiveVstMidiEvent") with 1
        bool flexibleChannels = false; // canChangeChannelCount
        bool doublePrecision = true;   // sets the double-replacing flag
        bool registered = false;       // joins the shared idle timer (else tests tick it by hand)
    };
    static Options nextOptions;
    // The most recently made effect (tests reach it behind the adapter).
    static std::atomic<FakeEffect*> latest;

    FakeEffect(audioMasterCallback host, Options options);
    ~FakeEffect() override;

    VstInt32 canDo(const char* text) override;
    bool canChangeChannelCount() override { return options.flexibleChannels; }
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
    VstInt32 processEvents(VstEvents* events) override;
    void resume() override;
    void suspend() override { ++suspends; }
    void setBlockSize(VstInt32 size) override;
    float getOutputLevel(VstInt32 channel) override { return channel == 0 ? 0.25f : 0.5f; }
    float getGainReduction(VstInt32 channel) override { return 0.75f; }
    bool getClipFlag() override { return true; }

    // What the last block received.
    struct Block {
        void* inputs[4] = {};
        void* outputs[2] = {};
        VstInt32 frames = -1;
        bool isDouble = false;
        bool onAudioThread = false;
    };
    Block lastBlock() const { return last; }
    int blockCount() const { return blocks; }
    // The MIDI bytes of the events received, in order.
    struct Midi {
        unsigned char bytes[3];
    };
    std::array<Midi, 16> midi{};
    std::atomic<int> midiCount{0};
    std::atomic<int> resumes{0};
    std::atomic<int> suspends{0};
    std::atomic<VstInt32> blockSizeSeen{0};
    // Engine updates run at once (where the product designs its filters).
    std::atomic<int> engineUpdates{0};
    // The frame count and time record seen by a host request 7 made from inside the next block.
    std::atomic<bool> askTimeInBlock{false};
    const VstTimeInfo* timeSeenInBlock = nullptr;

protected:
    void processFloat(float** inputs, float** outputs, VstInt32 frames) override;
    void processDouble(double** inputs, double** outputs, VstInt32 frames) override;
    void timerTick() override;
    void updateEngine(bool) override { ++engineUpdates; }

private:
    template <class Sample>
    void run(Sample** inputs, Sample** outputs, VstInt32 frames);

    Options options;
    Block last;
    std::atomic<int> blocks{0};
    std::array<char, 4 + 4 * kNumParams + 4> chunk{};
};

// The normalised value of a real one of the product's parameter `index` (the table both share).
float normalisedOfReal(VstInt32 index, float real);

// The VST 2.4 way of making the effect, as the adapter asks for it.
AudioEffect* createFakeEffect(audioMasterCallback host);
