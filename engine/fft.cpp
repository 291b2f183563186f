#include "engine/fft.h"

#include <bit>
#include <cassert>
#include <cmath>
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

// Merges four consecutive transforms of h points (A, B, C, D) into one of 4h points: the two
// radix-2 merges of spans 2h and 4h done in one pass, with 3 twiddle products per 4 points
// instead of 4. With w = exp(-+2*pi*i/4h), b = w^2k B, c = w^k C, d = w^3k D:
//   X[k] = (A + b) + (c + d)        X[k+2h] = (A + b) - (c + d)
//   X[k+h] = (A - b) -+ i (c - d)    X[k+3h] = (A - b) +- i (c - d)
template <bool Inverse>
void radix4Pass(double* a, int n, int h, const double* twiddles) {
    const double* run2 = twiddles + 2 * (h - 1);     // exp(2*pi*i*k/2h), k < h
    const double* run4 = twiddles + 2 * (2 * h - 1); // exp(2*pi*i*k/4h), k < 2h
    const double sign = Inverse ? 1.0 : -1.0;
    for (double* pa = a; pa < a + n; pa += 8 * h) {
        double* pb = pa + 2 * h;
        double* pc = pb + 2 * h;
        double* pd = pc + 2 * h;
        for (int k = 0; k < h; ++k) {
            const double w1r = run2[2 * k], w1i = sign * run2[2 * k + 1];
            const double w2r = run4[2 * k], w2i = sign * run4[2 * k + 1];
            // w^3k: past half a turn of the 4h run, exp(i*(x + pi)) = -exp(i*x).
            const int k3 = 3 * k;
            const bool wrapped = k3 >= 2 * h;
            const int j3 = wrapped ? k3 - 2 * h : k3;
            const double flip = wrapped ? -1.0 : 1.0;
            const double w3r = flip * run4[2 * j3], w3i = flip * sign * run4[2 * j3 + 1];

            const double ar = pa[2 * k], ai = pa[2 * k + 1];
            const double br = pb[2 * k] * w1r - pb[2 * k + 1] * w1i;
            const double bi = pb[2 * k] * w1i + pb[2 * k + 1] * w1r;
            const double cr = pc[2 * k] * w2r - pc[2 * k + 1] * w2i;
            const double ci = pc[2 * k] * w2i + pc[2 * k + 1] * w2r;
            const double dr = pd[2 * k] * w3r - pd[2 * k + 1] * w3i;
            const double di = pd[2 * k] * w3i + pd[2 * k + 1] * w3r;

            const double sr = ar + br, si = ai + bi;
            const double tr = ar - br, ti = ai - bi;
            const double ur = cr + dr, ui = ci + di;
            // (c - d) turned by -i forward, +i inverse.
            const double vr = Inverse ? -(ci - di) : (ci - di);
            const double vi = Inverse ? (cr - dr) : -(cr - dr);
            pa[2 * k] = sr + ur;
            pa[2 * k + 1] = si + ui;
            pc[2 * k] = sr - ur;
            pc[2 * k + 1] = si - ui;
            pb[2 * k] = tr + vr;
            pb[2 * k + 1] = ti + vi;
            pd[2 * k] = tr - vr;
            pd[2 * k + 1] = ti - vi;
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
