#pragma once
// The running-maximum cascade shared by the detector's hold and the clip limiter's window: level
// j holds 2^j entries, stored one after another from index 2^j - 1.

#include <algorithm>

// Levels that join when the hold grows from levelsBefore to levelsNow levels still keep the peaks
// of when they last served; they start empty instead, or the longer hold would bring those back.
inline void clearJoiningHoldLevels(double* cascade, int levelsBefore, int levelsNow) {
    if (levelsNow > levelsBefore)
        std::fill(cascade + (1 << levelsBefore) - 1, cascade + (1 << levelsNow) - 1, 0.0);
}
