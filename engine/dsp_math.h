#pragma once
// Numeric rules and small helpers shared by every stage of the engine.
#include "engine/denormal_flush.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// Non-finite samples would latch into every recursive state; they enter the engine as silence.
inline double finiteOrZero(double x) { return std::isfinite(x) ? x : 0.0; }

// A setting that is not finite takes the fallback (a neutral value, or the present setting).
template <class T>
inline T finiteOr(double x, T fallback) {
    return std::isfinite(x) ? static_cast<T>(x) : fallback;
}

// Level in dB to a linear gain, exactly 1 at 0 dB.
inline double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

// A ring (a fixed array) and a set of rings back to silence.
template <class Ring>
void clearRing(Ring& ring) {
    std::fill(std::begin(ring), std::end(ring), 0.0);
}

template <class Rings>
void clearRings(Rings& rings) {
    for (auto& ring : rings)
        clearRing(ring);
}

// count values of a ring of mask + 1 entries from slot start on (mod its size) to dst, and back.
inline void readRing(const double* ring, int mask, int start, double* dst, int count) {
    const int at = start & mask, first = std::min(count, mask + 1 - at);
    std::copy_n(ring + at, first, dst);
    std::copy_n(ring, count - first, dst + first);
}

inline void writeRing(const double* src, double* ring, int mask, int start, int count) {
    const int at = start & mask, first = std::min(count, mask + 1 - at);
    std::copy_n(src, first, ring + at);
    std::copy_n(src + first, count - first, ring);
}

// The engine's time-constant rule: a time of `ms` at `rate` spans N = rate*ms/1000 samples and
// gives the one-pole coefficient 1 - exp(-2/N) (the time is two time constants); N = 0 means no
// smoothing (1.0). A one-pole step toward y is s += k*(y - s).
inline double timeCoeff(double ms, double rate) {
    const double n = rate * ms / 1000.0;
    if (n == 0.0)
        return 1.0;
    return 1.0 - std::exp(-2.0 / n);
}

// Modified Bessel function of the first kind, order 0, by the polynomial approximations of
// Abramowitz and Stegun 9.8.1 (|x| < 3.75) and 9.8.2 (above, scaled by exp(|x|)/sqrt(|x|)).
inline double besselI0(double x) {
    const double ax = std::fabs(x);
    if (ax < 3.75) {
        const double t = (x / 3.75) * (x / 3.75);
        return 1.0 +
               t * (3.5156229 + t * (3.0899424 + t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))));
    }
    const double t = 3.75 / ax;
    return (std::exp(ax) / std::sqrt(ax)) *
           (0.39894228 +
            t * (0.01328592 +
                 t * (0.00225319 +
                      t * (-0.00157565 +
                           t * (0.00916281 +
                                t * (-0.02057706 + t * (0.02635537 + t * (-0.01647633 + t * 0.00392377))))))));
}
