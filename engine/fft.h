#pragma once
// In-place complex FFT on interleaved doubles: element j has its real part at 2j and its
// imaginary part at 2j+1. n counts doubles (a power of two, at least 4), so a transform covers
// n/2 points, in natural order in and out.
//
//   fftForward: X[k] = sum_j x[j] * exp(-2*pi*i*j*k/(n/2))
//   fftInverse: the same with +2*pi*i
//
// Neither scales: a forward followed by an inverse multiplies by n/2.
//
// Workspace: makeTwiddles(nw) fills `twiddles` (4*nw doubles) and `fftWork` (2 + 2*nw int32)
// for transforms of up to 4*nw doubles; fftWork[0] = nw, 0 meaning nothing built yet. Callers
// keep the table rule: before a transform of n doubles, if n > 4*fftWork[0], makeTwiddles(n/4);
// then pass nw = fftWork[0]. A built workspace is only read by the transforms, so several threads
// may transform with it at the same time.
#include <cstdint>
#include <vector>

void makeTwiddles(int nw, int32_t* fftWork, double* twiddles);
void fftForward(int n, double* a, const int32_t* fftWork, int nw, const double* twiddles);
void fftInverse(int n, double* a, const int32_t* fftWork, int nw, const double* twiddles);
// The table rule, then sign >= 0: inverse, sign < 0: forward.
void complexFFT(int n, int sign, double* a, int32_t* fftWork, double* twiddles);

// For convolution, where only products of spectra matter and not the order of their points: the
// forward transform leaves point k at the bit-reversed index of k, and the inverse takes its input
// in that order, which saves both reordering passes. The product of two spectra in that order is
// their product spectrum in that order. upperHalfZero: the input's second half is taken as zero
// without being read (a zero-padded block).
void fftForwardToReversed(int n, double* a, int nw, const double* twiddles, bool upperHalfZero);
void fftInverseFromReversed(int n, double* a, int nw, const double* twiddles);

// A workspace built once for transforms of up to maxDoubles doubles and read-only afterwards.
class FFTWorkspace {
public:
    explicit FFTWorkspace(int maxDoubles);

    // n <= maxDoubles().
    void forward(int n, double* a) const { fftForward(n, a, work_.data(), work_[0], twiddles_.data()); }
    void inverse(int n, double* a) const { fftInverse(n, a, work_.data(), work_[0], twiddles_.data()); }
    void forwardToReversed(int n, double* a, bool upperHalfZero = false) const {
        fftForwardToReversed(n, a, work_[0], twiddles_.data(), upperHalfZero);
    }
    void inverseFromReversed(int n, double* a) const { fftInverseFromReversed(n, a, work_[0], twiddles_.data()); }
    int maxDoubles() const { return 4 * work_[0]; }

private:
    std::vector<double> twiddles_;
    std::vector<int32_t> work_;
};
