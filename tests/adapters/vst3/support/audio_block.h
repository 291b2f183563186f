#pragma once
// Buffers and process data for one block as a host lays them out: a main input bus, an optional
// side-chain bus and a main output bus, in 32- or 64-bit samples. Inputs are filled with known
// values; outputs start at a guard value so untouched samples show.
#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <vector>

class AudioBlock {
public:
    static constexpr double kGuard = -1234.5;

    // keyChannels < 0: no side-chain bus at all.
    AudioBlock(int mainChannels, int keyChannels, int frames, bool doublePrecision);
    AudioBlock(const AudioBlock&) = delete;
    AudioBlock& operator=(const AudioBlock&) = delete;

    Steinberg::Vst::ProcessData& data() { return processData; }
    // Sample s of input (bus 0 main, 1 key) or output channel c, whatever the precision.
    double input(int bus, int c, int s) const;
    double output(int c, int s) const;
    void setInput(int bus, int c, int s, double value);
    // The address the effect should have been handed for a channel.
    void* inputChannel(int bus, int c);
    void* outputChannel(int c);
    // Gives a bus null channel pointers (as hosts may for an inactive bus).
    void clearChannelPointers(int bus);

private:
    struct Bus {
        std::vector<std::vector<float>> f;
        std::vector<std::vector<double>> d;
        std::vector<float*> fp;
        std::vector<double*> dp;
    };
    void makeBus(Bus& bus, int channels, double base);
    void attach(Bus& bus, Steinberg::Vst::AudioBusBuffers& buffers, int channels);

    bool isDouble;
    int frames;
    Bus main, key, out;
    Steinberg::Vst::AudioBusBuffers inputs[2];
    Steinberg::Vst::AudioBusBuffers outputs[1];
    Steinberg::Vst::ProcessData processData;
};
