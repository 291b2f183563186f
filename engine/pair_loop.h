#pragma once
// Pairs of doubles in one register: loads, stores and lane moves shared by the vector loops of
// the engine (a complex value {re, im}, two neighbouring samples, or two channels of one frame).
//
// And loops over pairs of samples for the passes of a chain that have no recursion: each body
// works on a Double2, and the odd last sample of a run goes through the same code in both lanes,
// so every sample gets the same bits whichever lane it falls in.
#include "engine/fast_math.h"

#include <bit>
#include <cstring>

namespace tallowmere::pairs {

using fastmath::Double2;
using fastmath::Int2;

[[gnu::always_inline]] inline Double2 splat(double v) { return Double2{v, v}; }
[[gnu::always_inline]] inline Int2 bitsOf(Double2 v) { return std::bit_cast<Int2>(v); }
[[gnu::always_inline]] inline Double2 fromBits(Int2 v) { return std::bit_cast<Double2>(v); }

// p[0] and p[1] (or as many as a wider vector V holds), from any alignment.
template <class V = Double2>
[[gnu::always_inline]] inline V load(const double* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
[[gnu::always_inline]] inline void store(double* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

// {v[1], v[0]}.
[[gnu::always_inline]] inline Double2 swapped(Double2 v) {
#if defined(__SSE2__)
    return _mm_shuffle_pd(v, v, 1);
#else
    return Double2{v[1], v[0]};
#endif
}

// {a[0], b[0]} and {a[1], b[1]}.
[[gnu::always_inline]] inline Double2 lowLanes(Double2 a, Double2 b) {
#if defined(__SSE2__)
    return _mm_unpacklo_pd(a, b);
#else
    return Double2{a[0], b[0]};
#endif
}

[[gnu::always_inline]] inline Double2 highLanes(Double2 a, Double2 b) {
#if defined(__SSE2__)
    return _mm_unpackhi_pd(a, b);
#else
    return Double2{a[1], b[1]};
#endif
}

// Loads and stores samples i and i + 1.
struct TwoLanes {
    static Double2 load(const double* p) { return pairs::load(p); }
    static void store(double* p, Double2 v) { pairs::store(p, v); }
};

// Loads sample i into both lanes and stores the first.
struct OneLane {
    static Double2 load(const double* p) { return splat(*p); }
    static void store(double* p, Double2 v) { *p = v[0]; }
};

// body(i, lanes) for i = 0, 2, 4, ... below n; lanes loads and stores samples i and i + 1, or
// only i when it is the last. Two pairs a round: the bodies are often long chains of dependent
// operations (a logarithm, an exponential), and interleaving two of them nearly halves the time
// a pair takes.
template <class Body>
[[gnu::always_inline]] inline void forPairs(int n, Body body) {
    int i = 0;
#pragma GCC unroll 2
    for (; i + 2 <= n; i += 2)
        body(i, TwoLanes{});
    if (i < n)
        body(i, OneLane{});
}

} // namespace tallowmere::pairs
