#pragma once
// One program of the bank, or one compare row: a name and one normalised value per parameter.
// The host's and the editor's threads write slots while the idle timer's thread and state
// writers read them, so each value is atomic and the name is copied under the slot's own small
// lock (never taken on the audio thread, which touches values only).
#include "core/param_table.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

class ProgramSlot {
public:
    // Room for the name and its terminating zero: names keep at most 23 characters.
    static constexpr std::size_t kNameSize = 24;

    // Named "None", every value at the table's default.
    explicit ProgramSlot(const ParamTable& defaults);
    ProgramSlot(const ProgramSlot&) = delete;
    ProgramSlot& operator=(const ProgramSlot&) = delete;

    std::int32_t size() const { return count; }
    // 0 outside the slot.
    float getValue(std::int32_t index) const;
    // Stores a normalised value clamped to 0..1. A non-finite value or an index outside the slot
    // changes nothing and answers false.
    bool setValue(std::int32_t index, float value);

    // Copies the whole stored name into text (at most `size` bytes, always terminated).
    void getName(char* text, std::size_t size) const;
    // Keeps the first 23 characters of name; null changes nothing.
    void setName(const char* name);

private:
    std::int32_t count;
    std::unique_ptr<std::atomic<float>[]> values;
    mutable std::mutex nameMutex;
    char name[kNameSize] = "None";
};
