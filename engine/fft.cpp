#include "engine/fft.h"

#include "engine/fast_math.h"
#include "engine/pair_loop.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <numbers>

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
using tallowmere::pairs::load;
using tallowmere::pairs::store;
using tallowmere::pairs::swapped;

// x * (wr + i*wi), given {wr, wr} and {-wi, wi}: {xr*wr - xi*wi, xi*wr + xr*wi}, the same
// products and sums as written out in real arithmetic.
[[gnu::always_inline]] inline Double2 turned(Double2 x, Double2 real, Double2 imagSigned) {
    return x * real + swapped(x) * imagSigned;
}

// The three twiddles of a radix-4 butterfly at k, for spans 2h and 4h: w^2k, w^k and w^3k with
// w = exp(-+2*pi*i/4h), each as {wr, wr} and {-wi, wi}.
template <bool Inverse>
struct Twiddles {
    Double2 r1, i1, r2, i2, r3, i3;

    [[gnu::always_inline]] Twiddles(const double* twiddles, int h, int k) {
        const double* run2 = twiddles + 2 * (h - 1);     // exp(2*pi*i*k/2h), k < h
        const double* run4 = twiddles + 2 * (2 * h - 1); // exp(2*pi*i*k/4h), k < 2h
        take(run2 + 2 * k, 1.0, r1, i1);
        take(run4 + 2 * k, 1.0, r2, i2);
        // w^3k: past half a turn of the 4h run, exp(i*(x + pi)) = -exp(i*x).
        const int k3 = 3 * k;
        const bool wrapped = k3 >= 2 * h;
        take(run4 + 2 * (wrapped ? k3 - 2 * h : k3), wrapped ? -1.0 : 1.0, r3, i3);
    }

private:
    // {-wi, wi} from a table entry {cos, sin}: wi = -+sin.
    [[gnu::always_inline]] static void take(const double* entry, double flip, Double2& real, Double2& imagSigned) {
        const Double2 imagSign = Inverse ? Double2{-1.0, 1.0} : Double2{1.0, -1.0};
        const Double2 w = load(entry);
        real = Double2{w[0], w[0]} * flip;
        imagSigned = Double2{w[1], w[1]} * imagSign * flip;
    }
};

// -+i * x: {xi, -xr} forward, {-xi, xr} inverse.
template <bool Inverse>
[[gnu::always_inline]] inline Double2 quarterTurn(Double2 x) {
    return swapped(x) * (Inverse ? Double2{-1.0, 1.0} : Double2{1.0, -1.0});
}

// Merges four consecutive transforms of h points (A, B, C, D) into one of 4h points: the two
// radix-2 merges of spans 2h and 4h done in one pass, with 3 twiddle products per 4 points
// instead of 4. With w = exp(-+2*pi*i/4h), b = w^2k B, c = w^k C, d = w^3k D:
//   X[k] = (A + b) + (c + d)        X[k+2h] = (A + b) - (c + d)
//   X[k+h] = (A - b) -+ i (c - d)    X[k+3h] = (A - b) +- i (c - d)
// Each complex value is one pair of doubles. At k = 0 every twiddle is 1 and is left out.
template <bool Inverse>
void radix4Pass(double* a, int n, int h, const double* twiddles) {
    const auto butterfly = [](double* pa, double* pb, double* pc, double* pd, Double2 b, Double2 c, Double2 d)
        __attribute__((always_inline)) {
        const Double2 x = load(pa);
        const Double2 s = x + b, t = x - b, u = c + d;
        const Double2 v = quarterTurn<Inverse>(c - d);
        store(pa, s + u);
        store(pc, s - u);
        store(pb, t + v);
        store(pd, t - v);
    };
    for (double* pa = a; pa < a + n; pa += 8 * h) {
        double* pb = pa + 2 * h;
        double* pc = pb + 2 * h;
        double* pd = pc + 2 * h;
        butterfly(pa, pb, pc, pd, load(pb), load(pc), load(pd));
        for (int k = 1; k < h; ++k) {
            const Twiddles<Inverse> w(twiddles, h, k);
            butterfly(pa + 2 * k, pb + 2 * k, pc + 2 * k, pd + 2 * k, turned(load(pb + 2 * k), w.r1, w.i1),
                      turned(load(pc + 2 * k), w.r2, w.i2), turned(load(pd + 2 * k), w.r3, w.i3));
        }
    }
}

// The same two radix-2 stages in the other direction, splitting one transform of 4h points into
// four of h points whose results come out in bit-reversed order (decimation in frequency). With
// the quarters A, B, C, D at k, s = A + C, t = A - C, u = B + D, v = -+i (B - D):
//   X[k] = s + u    X[k+h] = w^2k (s - u)    X[k+2h] = w^k (t + v)    X[k+3h] = w^3k (t - v)
// Padded: C and D are zero and not read (the upper half of a zero-padded block).
template <bool Padded>
void splitPass(double* a, int n, int h, const double* twiddles) {
    const auto butterfly = [](double* pa, double* pb, double* pc, double* pd, Double2& st, Double2& t, Double2& su)
        __attribute__((always_inline)) {
        const Double2 x = load(pa), y = load(pb);
        if constexpr (Padded) {
            const Double2 v = quarterTurn<false>(y);
            st = x - y;
            su = x + y;
            t = x + v;
            return x - v;
        } else {
            const Double2 c = load(pc), d = load(pd);
            const Double2 s = x + c, tt = x - c, u = y + d;
            const Double2 v = quarterTurn<false>(y - d);
            su = s + u;
            st = s - u;
            t = tt + v;
            return tt - v;
        }
    };
    for (double* pa = a; pa < a + n; pa += 8 * h) {
        double* pb = pa + 2 * h;
        double* pc = pb + 2 * h;
        double* pd = pc + 2 * h;
        {
            Double2 x1, x2, x0;
            const Double2 x3 = butterfly(pa, pb, pc, pd, x1, x2, x0);
            store(pa, x0);
            store(pb, x1);
            store(pc, x2);
            store(pd, x3);
        }
        for (int k = 1; k < h; ++k) {
            const Twiddles<false> w(twiddles, h, k);
            Double2 x1, x2, x0;
            const Double2 x3 = butterfly(pa + 2 * k, pb + 2 * k, pc + 2 * k, pd + 2 * k, x1, x2, x0);
            store(pa + 2 * k, x0);
            store(pb + 2 * k, turned(x1, w.r1, w.i1));
            store(pc + 2 * k, turned(x2, w.r2, w.i2));
            store(pd + 2 * k, turned(x3, w.r3, w.i3));
        }
    }
}

// Neighbouring points: {a + b, a - b}.
void radix2Pass(double* a, int n) {
    for (double* p = a; p < a + n; p += 4) {
        const Double2 x = load(p), y = load(p + 2);
        store(p, x + y);
        store(p + 2, x - y);
    }
}

int pointsOf(int n, int nw) {
    const int points = n / 2;
    assert(points >= 2 && points <= 2 * nw && std::has_single_bit(static_cast<unsigned>(points)));
    (void)nw;
    return points;
}

void bitReverse(int n, double* a, const int32_t* fftWork) {
    const int points = n / 2;
    const int shift = fftWork[1] - std::countr_zero(static_cast<unsigned>(points));
    const int32_t* reversed = fftWork + 2;
    for (int j = 0; j < points; ++j) {
        const int r = reversed[j] >> shift;
        if (j < r) {
            const Double2 x = load(a + 2 * j);
            store(a + 2 * j, load(a + 2 * r));
            store(a + 2 * r, x);
        }
    }
}

// Decimation in time on input in bit-reversed order: merge transforms of growing length, four at
// a time (after one merge of pairs when the number of points is an odd power of two).
template <bool Inverse>
void mergeFromReversed(int n, double* a, const double* twiddles) {
    const int points = n / 2;
    int h = 1;
    if (std::countr_zero(static_cast<unsigned>(points)) % 2 == 1) {
        radix2Pass(a, n);
        h = 2;
    }
    for (; h < points; h *= 4)
        radix4Pass<Inverse>(a, n, h, twiddles);
}

template <bool Inverse>
void transform(int n, double* a, const int32_t* fftWork, int nw, const double* twiddles) {
    pointsOf(n, nw);
    bitReverse(n, a, fftWork);
    mergeFromReversed<Inverse>(n, a, twiddles);
}

} // namespace

void fftForward(int n, double* a, const int32_t* fftWork, int nw, const double* twiddles) {
    transform<false>(n, a, fftWork, nw, twiddles);
}

void fftInverse(int n, double* a, const int32_t* fftWork, int nw, const double* twiddles) {
    transform<true>(n, a, fftWork, nw, twiddles);
}

void fftForwardToReversed(int n, double* a, int nw, const double* twiddles, bool upperHalfZero) {
    const int points = pointsOf(n, nw);
    int h = points / 4;
    if (h >= 1 && upperHalfZero) {
        splitPass<true>(a, n, h, twiddles);
        h /= 4;
    } else if (upperHalfZero) {
        a[2] = a[3] = 0.0;
    }
    for (; h >= 1; h /= 4)
        splitPass<false>(a, n, h, twiddles);
    if (std::countr_zero(static_cast<unsigned>(points)) % 2 == 1)
        radix2Pass(a, n);
}

void fftInverseFromReversed(int n, double* a, int nw, const double* twiddles) {
    pointsOf(n, nw);
    mergeFromReversed<true>(n, a, twiddles);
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
