#pragma once
// One effect instance's copy of a parameter table: the fixed description of every parameter and
// its current value, with the conversions, step counts and display texts that work on them.
// The effect base owns one; hosts, the editor and the audio thread read and write it without
// locks, so each current value is atomic: a reader may meet a value that a concurrent writer is
// replacing (real and normalised of one parameter may briefly disagree), never a torn one.
// Every operation ignores an index outside the table (0, 1, false or nothing written).
#include "core/param_info.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class ParamTable {
public:
    // Copies `count` records; each parameter starts at its default (the record's value and the
    // normalised value computed from it).
    ParamTable(const ParamInfo* records, std::int32_t count);
    ParamTable(const ParamTable&) = delete;
    ParamTable& operator=(const ParamTable&) = delete;

    std::int32_t size() const { return count; }
    bool contains(std::int32_t index) const { return index >= 0 && index < count; }
    // The fixed description (name, label, min, max, type; value and normalised are the
    // defaults); null outside the table.
    const ParamInfo* info(std::int32_t index) const;

    float getNormalised(std::int32_t index) const;
    float getReal(std::int32_t index) const;
    float getDefaultNormalised(std::int32_t index) const;
    // Stores a normalised value, clamped to 0..1, and its real value (normalisedToReal). A
    // non-finite value or an index outside the table changes nothing and answers false.
    bool setNormalised(std::int32_t index, float normalised);

    // The record's mapping, except that a value within 6e-7 of the default's normalised value
    // gives the default real value exactly.
    float normalisedToReal(std::int32_t index, float normalised) const;
    float realToNormalised(std::int32_t index, float real) const;
    std::int32_t getNumSteps(std::int32_t index) const;
    std::int32_t getStepSize(std::int32_t index) const;

    // Texts go into the caller's buffer of `size` bytes, cut to fit and always terminated;
    // false (and nothing written) outside the table or for a size of 0.
    bool getName(std::int32_t index, char* text, std::size_t size) const;
    bool getLabel(std::int32_t index, char* text, std::size_t size) const;
    // The display text of a normalised value by the table's own rules: stepped values with their
    // options, switches as Off/On, then by unit.
    bool formatValue(std::int32_t index, float normalised, char* text, std::size_t size) const;

private:
    struct Current {
        std::atomic<float> normalised{0.0f};
        std::atomic<float> real{0.0f};
    };

    std::int32_t count;
    std::unique_ptr<ParamInfo[]> records;
    std::unique_ptr<Current[]> current;
};
