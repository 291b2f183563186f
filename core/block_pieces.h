#pragma once
// Hosts may hand over more samples than the block size they set up. The effect's buffers hold
// that size only (a longer block would make it allocate on the audio thread), so every adapter
// passes longer blocks through in pieces of at most that size.
#include <algorithm>
#include <cstdint>

// Calls process(pieceInputs, pieceOutputs, count) for consecutive pieces of `frames`; the tables
// hold `inputSlots` and `outputSlots` channel pointers (null entries stay null). A block size of
// 0 (none set up) passes the block whole.
template <typename Sample, typename Process>
void processInPieces(Sample* const* inputs, int inputSlots, Sample* const* outputs, int outputSlots, int32_t frames,
                     int32_t blockSize, Process&& process) {
    constexpr int kMaxSlots = 16;
    const int ins = std::min(inputSlots, kMaxSlots);
    const int outs = std::min(outputSlots, kMaxSlots);
    const int32_t most = blockSize > 0 ? blockSize : frames;
    Sample* pieceInputs[kMaxSlots] = {};
    Sample* pieceOutputs[kMaxSlots] = {};
    for (int32_t done = 0; done < frames;) {
        const int32_t count = std::min(most, frames - done);
        for (int c = 0; c < ins; ++c)
            pieceInputs[c] = inputs[c] ? inputs[c] + done : nullptr;
        for (int c = 0; c < outs; ++c)
            pieceOutputs[c] = outputs[c] ? outputs[c] + done : nullptr;
        process(pieceInputs, pieceOutputs, count);
        done += count;
    }
}
