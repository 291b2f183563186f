#pragma once
// Reproducible test signals and the comparison the signal-path tests share.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// n values uniform in [-1, 1), the same for the same seed.
inline std::vector<double> randomSignal(size_t n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x)
        v = d(rng);
    return x;
}

inline double maxError(const std::vector<double>& a, const std::vector<double>& b) {
    double e = 0.0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        e = std::max(e, std::fabs(a[i] - b[i]));
    return e;
}
