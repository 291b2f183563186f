/*
 * Builds one block's buffers in both precisions at once: makeBus fills each channel's float and
 * double vectors with the same values, attach points the bus's pointer tables at them and hands
 * the table of the chosen precision to an AudioBusBuffers, and the constructor ties the buses into
 * ProcessData. The accessors read and write whichever precision the block uses, so a test can
 * compare what the effect wrote with what it was given.
 */
#include "tests/adapters/vst3/support/audio_block.h"

using namespace Steinberg::Vst;

AudioBlock::AudioBlock(int mainChannels, int keyChannels, int frames, bool doublePrecision)
    : isDouble(doublePrecision),
      frames(frames) {
    // Main input base 0.001: channel 1, sample 2 holds 0.002 + 0.0002 = 0.0022, while the key bus
    // base 0.1 keeps its values apart from the main ones.
    makeBus(main, mainChannels, 0.001);
    attach(main, inputs[0], mainChannels);
    int numInputs = 1;
    // A key count of 0 still makes a second bus with no channels; only a negative count leaves it
    // out and keeps numInputs at 1.
    if (keyChannels >= 0) {
        makeBus(key, keyChannels, 0.1);
        attach(key, inputs[1], keyChannels);
        numInputs = 2;
    }
    // The output is built like an input and then overwritten with kGuard in both precisions, so
    // any sample the effect never writes still reads -1234.5.
    makeBus(out, mainChannels, 0.0);
    for (auto& channel : out.f)
        channel.assign(channel.size(), static_cast<float>(kGuard));
    for (auto& channel : out.d)
        channel.assign(channel.size(), kGuard);
    attach(out, outputs[0], mainChannels);
    processData.symbolicSampleSize = doublePrecision ? kSample64 : kSample32;
    processData.numSamples = frames;
    processData.numInputs = numInputs;
    processData.numOutputs = 1;
    processData.inputs = inputs;
    processData.outputs = outputs;
}

// Channel c, sample s of a bus holds base * (c + 1) + s * 1e-4: every sample tells where it came from.
void AudioBlock::makeBus(Bus& bus, int channels, double base) {
    for (int c = 0; c < channels; ++c) {
        std::vector<double> samples(static_cast<std::size_t>(frames));
        for (int s = 0; s < frames; ++s)
            samples[static_cast<std::size_t>(s)] = base * (c + 1) + s * 1e-4;
        bus.d.push_back(samples);
        bus.f.emplace_back(samples.begin(), samples.end());
    }
}

void AudioBlock::attach(Bus& bus, AudioBusBuffers& buffers, int channels) {
    for (int c = 0; c < channels; ++c) {
        bus.fp.push_back(bus.f[static_cast<std::size_t>(c)].data());
        bus.dp.push_back(bus.d[static_cast<std::size_t>(c)].data());
    }
    buffers.numChannels = channels;
    buffers.silenceFlags = 0;
    // The SDK's AudioBusBuffers keeps the 32- and 64-bit tables in a union, so only the precision
    // in use is set.
    if (isDouble)
        buffers.channelBuffers64 = bus.dp.data();
    else
        buffers.channelBuffers32 = bus.fp.data();
}

double AudioBlock::input(int bus, int c, int s) const {
    const Bus& b = bus == 0 ? main : key;
    return isDouble ? b.d[c][s] : b.f[c][s];
}

double AudioBlock::output(int c, int s) const { return isDouble ? out.d[c][s] : out.f[c][s]; }

void AudioBlock::setInput(int bus, int c, int s, double value) {
    Bus& b = bus == 0 ? main : key;
    b.d[c][s] = value;
    // Both copies are written so the value holds whichever precision the block was made with.
    b.f[c][s] = static_cast<float>(value);
}

void* AudioBlock::inputChannel(int bus, int c) {
    Bus& b = bus == 0 ? main : key;
    // Returns the same address attach put in the pointer table, for comparing with the pointers
    // the effect records.
    return isDouble ? static_cast<void*>(b.d[c].data()) : static_cast<void*>(b.f[c].data());
}

void* AudioBlock::outputChannel(int c) {
    return isDouble ? static_cast<void*>(out.d[c].data()) : static_cast<void*>(out.f[c].data());
}

void AudioBlock::clearChannelPointers(int bus) {
    Bus& b = bus == 0 ? main : key;
    // Only the pointer tables are nulled; numChannels and the sample vectors stay, so the bus
    // still reports its channels but hands out null addresses.
    for (auto& p : b.fp)
        p = nullptr;
    for (auto& p : b.dp)
        p = nullptr;
}
