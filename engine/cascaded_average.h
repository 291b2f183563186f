#pragma once
// Gain smoothing by two cascaded moving averages of trunc(3n/4) and trunc(n/4) samples, kept as
// running sums over rings of mask + 1 entries (the detector's FIR smoothing, the clip limiter's
// window).

// Makes both running sums and the second ring agree with the history in the first ring (the
// entries just before pos1), as if averages of length n had been running all along.
inline void rebuildCascadedAverage(const double* ring1, double* ring2, int pos1, int pos2, int mask, int n,
                                   double& sum1, double& sum2) {
    const int len1 = 3 * n / 4;
    const int len2 = n / 4;
    double s1 = 0.0;
    for (int i = 1; i <= len1; ++i)
        s1 += ring1[(pos1 - i) & mask];
    sum1 = s1;
    sum2 = 0.0;
    if (len2 == 0)
        return;
    const double scale1 = 4.0 / (3.0 * n);
    for (int i = 1; i <= len2; ++i) {
        const double v = s1 * scale1;
        ring2[(pos2 - i) & mask] = v;
        sum2 += v;
        s1 += ring1[(pos1 - len1 - i) & mask] - ring1[(pos1 - i) & mask];
    }
}
