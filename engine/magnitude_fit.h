#pragma once
// Least-squares fit of one digital second-order section's magnitude to target magnitudes on a
// fixed logarithmic grid, by a BFGS quasi-Newton search over b1/b0, b2/b0, a1, a2 with the overall
// gain b0 solved in closed form at every evaluation. Fixed size: a band owns one and never
// allocates.
#include <cstdint>

class MagnitudeFit {
public:
    static constexpr int kGridSize = 128;
    static constexpr int kDimension = 4;

    MagnitudeFit();

    void setTargets(const float* targets); // kGridSize values
    void begin();
    double error();
    int8_t iterate();
    void updateInverseHessian();

    // Grid frequency i in rad/sample. The grid is built for 44100 Hz and never changes, so it spans
    // 20/44100 of the rate up to the Nyquist frequency whatever the band's rate.
    double gridOmega(int i) const { return omega[i]; }

    // Parameters b1/b0, b2/b0, a1, a2 and the gain b0 of the current point.
    double x[kDimension]{};
    double fitGain = 1.0;

private:
    void reflectPoles();
    void computeMagnitudes();
    void computeGradient();

    double xOld[kDimension]{};
    double xTrial[kDimension]{};
    double invHessian[kDimension][kDimension]{};
    double direction[kDimension]{};
    double stepTaken[kDimension]{};
    double gradOld[kDimension]{};
    double grad[kDimension]{};
    double gradDiff[kDimension]{};
    double hGradDiff[kDimension]{};
    double omega[kGridSize]{};
    double target[kGridSize]{};
    double cos2w[kGridSize]{};
    double cosw[kGridSize]{};
    double sin2w[kGridSize]{};
    double sinw[kGridSize]{};
    double mag[kGridSize]{};
    int32_t dimension = kDimension;
    double xNorm = 0.0;
    double maxStep = 0.0;
    double logLow = 0.0;
    double logHigh = 0.0;
    double logSpan = 0.0;
    double gridRate = 44100.0;
};
