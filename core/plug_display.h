#pragma once
// The product's own display texts, which the effect uses in place of the table's: ratios as
// "q :1" or "1:q", and percentages that act as gains (split mix, the stereo detector matrix)
// in dB. Every other parameter reads as ParamTable::formatValue gives it.
#include "core/param_table.h"

#include <cstddef>
#include <cstdint>

// The display text of `normalised` for parameter `index` into text (at most `size` bytes, always
// terminated). A ratio's form follows the current real value of its inversion switch in `table`
// (kDynInvRatio for kDynRatio, kDynInvExpansion for kDynExpansion), not the value being shown.
// False, and nothing written, for an index outside the table.
bool formatPlugParameterValue(const ParamTable& table, std::int32_t index, float normalised, char* text,
                              std::size_t size);
