#pragma once
// One step of the edit history: the parameter an edit gesture touched and the normalised value
// it had before (or, on the redo side, before the undo).
#include <cstdint>

struct UndoEntry {
    std::int32_t paramIndex = 0;
    float value = 0.0f;
};
