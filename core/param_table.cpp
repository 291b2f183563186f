/*
 * Holds its own copy of a parameter list and, for each parameter, the current value in both
 * normalised and real form as relaxed atomics, so one thread can set values while others read
 * them. Every accessor checks the index first and returns a fixed fallback outside the table.
 * setNormalised stores the clamped normalised value together with the real value derived through
 * normalisedToReal, and formatValue builds its display text from the same derivation.
 */
#include "core/param_table.h"

#include "platform/vst2/text_copy.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Half the last of six decimals, and the rounding of a float near 1 on top.
constexpr float kDefaultTolerance = 6e-7f;

} // namespace

// A null source or a count of 0 or less gives an empty table, which every accessor treats as out
// of range. Each record's normalised default is recomputed from its value rather than taken from
// the source, and the current values start at the defaults.
ParamTable::ParamTable(const ParamInfo* source, std::int32_t count)
    : count(source && count > 0 ? count : 0),
      records(new ParamInfo[this->count]),
      current(new Current[this->count]) {
    for (std::int32_t i = 0; i < this->count; ++i) {
        ParamInfo& record = records[i];
        record = source[i];
        record.normalised = mapToNormalised(record.value, record.min, record.max, record.type);
        current[i].normalised.store(record.normalised, std::memory_order_relaxed);
        current[i].real.store(record.value, std::memory_order_relaxed);
    }
}

const ParamInfo* ParamTable::info(std::int32_t index) const { return contains(index) ? &records[index] : nullptr; }

float ParamTable::getNormalised(std::int32_t index) const {
    return contains(index) ? current[index].normalised.load(std::memory_order_relaxed) : 0.0f;
}

float ParamTable::getReal(std::int32_t index) const {
    return contains(index) ? current[index].real.load(std::memory_order_relaxed) : 0.0f;
}

float ParamTable::getDefaultNormalised(std::int32_t index) const {
    return contains(index) ? records[index].normalised : 0.0f;
}

bool ParamTable::setNormalised(std::int32_t index, float normalised) {
    if (!contains(index) || !std::isfinite(normalised))
        return false;
    const float n = normalised < 0.0f ? 0.0f : (normalised > 1.0f ? 1.0f : normalised);
    // The two stores are separate, so a reader on another thread may briefly see the new
    // normalised value alongside the old real value.
    current[index].normalised.store(n, std::memory_order_relaxed);
    current[index].real.store(normalisedToReal(index, n), std::memory_order_relaxed);
    return true;
}

float ParamTable::normalisedToReal(std::int32_t index, float normalised) const {
    if (!contains(index))
        return 0.0f;
    const ParamInfo& r = records[index];
    // A value this close to the default's stands for the default, which must come back exactly:
    // to the engine (0 dB of gain multiplies by exactly 1) and to the display (1000 Hz, not
    // 1000.00006 Hz shown as 1.0 kHz). The single-precision mappings bring some defaults back a
    // little off, stored documents keep six decimals of a normalised value, and hosts hand it on
    // in single precision.
    if (std::fabs(normalised - r.normalised) <= kDefaultTolerance)
        return r.value;
    return mapFromNormalised(normalised, r.min, r.max, r.type);
}

float ParamTable::realToNormalised(std::int32_t index, float real) const {
    if (!contains(index))
        return 0.0f;
    const ParamInfo& r = records[index];
    return mapToNormalised(real, r.min, r.max, r.type);
}

std::int32_t ParamTable::getNumSteps(std::int32_t index) const {
    return contains(index) ? paramNumSteps(records[index]) : 0;
}

std::int32_t ParamTable::getStepSize(std::int32_t index) const {
    return contains(index) ? paramStepSize(records[index]) : 1;
}

bool ParamTable::getName(std::int32_t index, char* text, std::size_t size) const {
    if (!contains(index) || size == 0)
        return false;
    copyText(text, size, records[index].name);
    return true;
}

bool ParamTable::getLabel(std::int32_t index, char* text, std::size_t size) const {
    if (!contains(index) || size == 0)
        return false;
    copyText(text, size, records[index].label);
    return true;
}

bool ParamTable::formatValue(std::int32_t index, float normalised, char* text, std::size_t size) const {
    if (!contains(index) || !text || size == 0)
        return false;
    const ParamInfo& r = records[index];
    const float real = normalisedToReal(index, normalised);
    const char* label = r.label;
    switch (r.type) {
    case kMapInteger:
    case kMapSteps6:
    case kMapSteps12:
        // Stepped values print with the whole label, options included: LPFSlope at 12 gives "12
        // 6/12/18/24dB".
        std::snprintf(text, size, "%d %s", static_cast<int>(real), label);
        return true;
    case kMapOnOff:
        copyText(text, size, real < 0.5f ? "Off" : "On");
        return true;
    default:
        break;
    }
    // Hz values above 1000 switch to kHz with one decimal: 1500 gives "1.5 kHz", while 1000 itself
    // gives "1000 Hz".
    if (std::strcmp(label, "Hz") == 0) {
        if (std::fabs(real) <= 1000.0f)
            std::snprintf(text, size, "%.0f Hz", real);
        else
            std::snprintf(text, size, "%.1f kHz", real * 0.001);
    } else if (std::strcmp(label, "dB") == 0) {
        std::snprintf(text, size, "%.2f dB", real);
    } else if (std::strcmp(label, "%") == 0) {
        std::snprintf(text, size, "%.0f %%", real);
    } else if (std::fabs(real) < 1000.0f) {
        // Other units keep two decimals below 1000 and none from 1000 upward: Attack at 50 ms
        // gives "50.00 ms", and a real value of exactly 1000 ms gives "1000 ms". An empty label,
        // as for SCEQQ, leaves a trailing space.
        std::snprintf(text, size, "%.2f %s", real, label);
    } else {
        std::snprintf(text, size, "%.0f %s", real, label);
    }
    return true;
}
