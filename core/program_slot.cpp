/*
 * Keeps one program's name and its normalised values, starting from the table's defaults.
 */
#include "core/program_slot.h"

#include "platform/vst2/text_copy.h"

#include <cmath>

ProgramSlot::ProgramSlot(const ParamTable& defaults) : count(defaults.size()), values(new std::atomic<float>[count]) {
    for (std::int32_t i = 0; i < count; ++i)
        values[i].store(defaults.getDefaultNormalised(i), std::memory_order_relaxed);
}

float ProgramSlot::getValue(std::int32_t index) const {
    // Relaxed atomics are enough because each value stands alone, and nothing else is published
    // through it.
    return index >= 0 && index < count ? values[index].load(std::memory_order_relaxed) : 0.0f;
}

bool ProgramSlot::setValue(std::int32_t index, float value) {
    if (index < 0 || index >= count || !std::isfinite(value))
        return false;
    // Example: 1.3 is stored as 1.0 and -0.1 as 0.0.
    values[index].store(value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value), std::memory_order_relaxed);
    return true;
}

void ProgramSlot::getName(char* text, std::size_t size) const {
    std::lock_guard lock(nameMutex);
    copyText(text, size, name);
}

void ProgramSlot::setName(const char* newName) {
    if (!newName)
        return;
    std::lock_guard lock(nameMutex);
    copyText(name, kNameSize, newName);
}
