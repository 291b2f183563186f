#include "engine/fft.h"

#include "engine/fast_math.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

// Table layout for a workspace of M = 2*nw points:
//   twiddles: one run per radix-2 stage of span L = 2, 4, ..., M, at complex offset L/2 - 1,
//             holding cos and sin of 2*pi*k/L for k = 0 .. L/2-1 (M - 1 complex values in all).
//             A stage's run does not depend on the transform length, so every size up to M
//             reads the same runs contiguously.
//   fftWork:  [0] = nw, [1] = log2 M, [2 + j] = j bit-reversed over log2 M bits (j < M); a
//             shorter transform of 2^b points shifts those right by log2 M - b.

void makeTwiddles(int nw, int32_t* fftWork, double* twiddles) {
    const int points = 2 * nw;
    const int bits = std::countr_zero(static_cast<unsigned>(points));
    for (int half = 1; half < points; half *= 2) {
        double* run = twiddles + 2 * (half - 1);
        for (int k = 0; k < half; ++k) {
            const double angle = std::numbers::pi * k / half;
            run[2 * k] = std::cos(angle);
            run[2 * k + 1] = std::sin(angle);
        }
    }
    int32_t* reversed = fftWork + 2;
    for (int j = 0; j < points; ++j) {
        unsigned r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((static_cast<unsigned>(j) >> b) & 1u) << (bits - 1 - b);
        reversed[j] = static_cast<int32_t>(r);
    }
    fftWork[0] = nw;
    fftWork[1] = bits;
}

namespace {

using tallowmere::fastmath::Double2;

// A complex value as one pair of doubles {re, im}.
[[gnu::always_inline]] inline Double2 load(const double* p) {
    Double2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void store(double* p, Double2 v) { std::memcpy(p, &v, sizeof v); }

// {im, re}.
[[gnu::always_inline]] inline Double2 swapped(Double2 v) {
#if defined(__SSE2__)
    return _mm_shuffle_pd(v, v, 1);
#else
    return Double2{v[1], v[0]};
#endif
}

// x * (wr + i*wi), given {wr, wr} and {-wi, wi}: {xr*wr - xi*wi, xi*wr + xr*wi}, the same
// products and sums as written out in real arithmetic.
[[gnu::always_inline]] inline Double2 turned(Double2 x, Double2 real, Double2 imagSigned) {
    return x * real + swapped(x) * imagSigned;
}

// Merges four consecutive transforms of h points (A, B, C, D) into one of 4h points: the two
// radix-2 merges of spans 2h and 4h done in one pass, with 3 twiddle products per 4 points
// instead of 4. With w = exp(-+2*pi*i/4h), b = w^2k B, c = w^k C, d = w^3k D:
//   X[k] = (A + b) + (c + d)        X[k+2h] = (A + b) - (c + d)
//   X[k+h] = (A - b) -+ i (c - d)    X[k+3h] = (A - b) +- i (c - d)
// Each complex value is one pair of doubles.
template <bool Inverse>
void radix4Pass(double* a, int n, int h, const double* twiddles) {
    const double* run2 = twiddles + 2 * (h - 1);     // exp(2*pi*i*k/2h), k < h
    const double* run4 = twiddles + 2 * (2 * h - 1); // exp(2*pi*i*k/4h), k < 2h
    // {-wi, wi} from a table entry {cos, sin}: wi = -+sin.
    const Double2 imagSign = Inverse ? Double2{-1.0, 1.0} : Double2{1.0, -1.0};
    // -+i (c - d): {ci - di, -(cr - dr)} forward, {-(ci - di), cr - dr} inverse.
    const Double2 quarterSign = Inverse ? Double2{-1.0, 1.0} : Double2{1.0, -1.0};
    const auto twiddle = [&](const double* entry, double flip, Double2& real, Double2& imagSigned) {
        const Double2 w = load(entry);
        real = Double2{w[0], w[0]} * flip;
        imagSigned = Double2{w[1], w[1]} * imagSign * flip;
    };
    for (double* pa = a; pa < a + n; pa += 8 * h) {
        double* pb = pa + 2 * h;
        double* pc = pb + 2 * h;
        double* pd = pc + 2 * h;
        for (int k = 0; k < h; ++k) {
            Double2 w1r, w1i, w2r, w2i, w3r, w3i;
            twiddle(run2 + 2 * k, 1.0, w1r, w1i);
            twiddle(run4 + 2 * k, 1.0, w2r, w2i);
            // w^3k: past half a turn of the 4h run, exp(i*(x + pi)) = -exp(i*x).
            const int k3 = 3 * k;
            const bool wrapped = k3 >= 2 * h;
            twiddle(run4 + 2 * (wrapped ? k3 - 2 * h : k3), wrapped ? -1.0 : 1.0, w3r, w3i);

            const Double2 x = load(pa + 2 * k);
            const Double2 b = turned(load(pb + 2 * k), w1r, w1i);
            const Double2 c = turned(load(pc + 2 * k), w2r, w2i);
            const Double2 d = turned(load(pd + 2 * k), w3r, w3i);
            const Double2 s = x + b, t = x - b, u = c + d;
            const Double2 v = swapped(c - d) * quarterSign;
            store(pa + 2 * k, s + u);
            store(pc + 2 * k, s - u);
            store(pb + 2 * k, t + v);
            store(pd + 2 * k, t - v);
        }
    }
}

// Decimation in time: bit-reverse the order, then merge transforms of growing length, four at a
// time (after one merge of pairs when the number of points is an odd power of two).
template <bool Inverse>
void transform(int n, double* a, const int32_t* fftWork, int nw, const double* twiddles) {
    const int points = n / 2;
    assert(points >= 2 && points <= 2 * nw && std::has_single_bit(static_cast<unsigned>(points)));
    const int bits = std::countr_zero(static_cast<unsigned>(points));
    const int shift = fftWork[1] - bits;
    const int32_t* reversed = fftWork + 2;
    for (int j = 0; j < points; ++j) {
        const int r = reversed[j] >> shift;
        if (j < r) {
            std::swap(a[2 * j], a[2 * r]);
            std::swap(a[2 * j + 1], a[2 * r + 1]);
        }
    }

    int h = 1;
    if (bits % 2 == 1) {
        for (double* p = a; p < a + n; p += 4) {
            const double r0 = p[0], i0 = p[1];
            p[0] = r0 + p[2];
            p[1] = i0 + p[3];
            p[2] = r0 - p[2];
            p[3] = i0 - p[3];
        }
        h = 2;
    }
    for (; h < points; h *= 4)
        radix4Pass<Inverse>(a, n, h, twiddles);
}

} // namespace

void fftForward(int n, double* a, const int32_t* fftWork, int nw, const double* twiddles) {
    transform<false>(n, a, fftWork, nw, twiddles);
}

void fftInverse(int n, double* a, const int32_t* fftWork, int nw, const double* twiddles) {
    transform<true>(n, a, fftWork, nw, twiddles);
}

void complexFFT(int n, int sign, double* a, int32_t* fftWork, double* twiddles) {
    if (n > 4 * fftWork[0])
        makeTwiddles(n / 4, fftWork, twiddles);
    if (sign >= 0)
        fftInverse(n, a, fftWork, fftWork[0], twiddles);
    else
        fftForward(n, a, fftWork, fftWork[0], twiddles);
}

FFTWorkspace::FFTWorkspace(int maxDoubles) {
    const int nw = static_cast<int>(std::bit_ceil(static_cast<unsigned>(maxDoubles < 4 ? 4 : maxDoubles))) / 4;
    twiddles_.assign(4 * static_cast<size_t>(nw), 0.0);
    work_.assign(2 + 2 * static_cast<size_t>(nw), 0);
    makeTwiddles(nw, work_.data(), twiddles_.data());
}
