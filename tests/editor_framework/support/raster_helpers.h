#pragma once
// Pixel access and reference arithmetic shared by the raster tests.
#include "editor_framework/cdib.h"

#include <cstdint>

namespace rastertest {

inline uint8_t* at(CDIB& dib, int x, int y) { return dib.getPixels() + y * dib.getStride() + x * 4; }

// Every pixel to (b, g, r, fourth).
inline void fill(CDIB& dib, uint8_t b, uint8_t g, uint8_t r, uint8_t fourth) {
    for (int y = 0; y < dib.getHeight(); ++y)
        for (int x = 0; x < dib.getWidth(); ++x) {
            uint8_t* p = at(dib, x, y);
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p[3] = fourth;
        }
}

// The coverage blend of a line pixel: 16.16 factor, product shifted right with rounding toward
// minus infinity (floor division by 65536).
inline int coverageBlend(int old, int colour, double coverage, double alpha) {
    const long long factor = static_cast<long long>(coverage * alpha * 65536.0);
    const long long product = (colour - old) * factor;
    const long long q = product / 65536 - ((product % 65536) < 0 ? 1 : 0);
    return static_cast<int>(old + q);
}

} // namespace rastertest
