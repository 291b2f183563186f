#include "engine/kaiser_window.h"

#include "engine/dsp_math.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kTableLength = 2048;
constexpr double kTableBeta = 12.0;

// A function-local static is built exactly once even when several instances design their first
// linear-phase kernel at the same time.
const std::array<double, kTableLength>& engineWindow() {
    static const std::array<double, kTableLength> table = [] {
        std::array<double, kTableLength> t{};
        for (int i = 0; i < kTableLength; ++i)
            t[i] = kaiserValue(kTableBeta, i, kTableLength);
        return t;
    }();
    return table;
}

} // namespace

double kaiserValue(double beta, int i, int n) {
    if (n <= 1)
        return 1.0; // a one-point window has no edges to taper
    const double m = (n - 1) / 2.0;
    const double r = (i - m) / m;
    return besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / besselI0(beta);
}

void applyKaiserWindow(double* data, int n, double beta) {
    if (n == kTableLength && beta == kTableBeta) {
        const auto& w = engineWindow();
        for (int i = 0; i < n; ++i)
            data[i] *= w[i];
        return;
    }
    for (int i = 0; i < n; ++i)
        data[i] *= kaiserValue(beta, i, n);
}
