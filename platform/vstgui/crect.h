#pragma once
// Rectangles of the kit: left and top inclusive, right and bottom exclusive, in the coordinates
// of the parent container.
#include <cstdint>

using CCoord = int32_t;

struct CRect {
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(CCoord l, CCoord t, CCoord r, CCoord b) : left(l), top(t), right(r), bottom(b) {}

    constexpr CCoord width() const { return right - left; }
    constexpr CCoord height() const { return bottom - top; }
    constexpr bool operator==(const CRect&) const = default;
};
