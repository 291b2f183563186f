#pragma once
// The engine's display history: six rings of the newest samples for the editor's graphs and
// meters. Rings 0/1: the trimmed input (or the detector key) of channels 1 and 2; rings 2/3: the
// output; rings 4/5: the linear gain. Position 0 serves rings 0/1, position 1 rings 2/3, positions
// 2 and 3 rings 4 and 5; a position is where the next sample goes.
//
// Written by the audio thread, read by any thread without locking: every entry and position is
// an atomic, so a reader sees whole values (relaxed order: a display may lag by a block).
#include <atomic>

struct HistoryRing {
    static constexpr int kLength = 32768;
    static constexpr int kMask = kLength - 1;
    static constexpr int kRings = 6;
    static constexpr int kPositions = 4;

    std::atomic<float> rings[kRings][kLength];
    std::atomic<int> positions[kPositions];

    HistoryRing() { clear(); }

    // Inputs and outputs silent, gains at 1, positions at the start.
    void clear() {
        for (int r = 0; r < kRings; ++r) {
            const float v = r >= 4 ? 1.0f : 0.0f;
            for (std::atomic<float>& e : rings[r])
                e.store(v, std::memory_order_relaxed);
        }
        for (std::atomic<int>& p : positions)
            p.store(0, std::memory_order_relaxed);
    }
};
