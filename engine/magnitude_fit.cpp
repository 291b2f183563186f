/*
 * Fits one second-order section's magnitude response to targets on a fixed log grid by a BFGS
 * quasi-Newton search. setTargets fills the targets; begin takes the caller's x, resets the
 * inverse Hessian to identity and evaluates magnitudes and gradient there; each iterate then
 * steps, re-evaluates and updates the inverse Hessian. computeMagnitudes writes mag and fitGain,
 * which computeGradient and error read, so it must run first at any new x. reflectPoles runs
 * before every evaluation, so x keeps its poles on or inside the unit circle.
 */
#include "engine/magnitude_fit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

MagnitudeFit::MagnitudeFit() {
    // The grid is fixed in normalised frequency, so it is built once.
    const double nyquist = gridRate / 2.0;
    // Log-spaced grid from 20 Hz to gridRate/2: i = 0 is 20 Hz, i = 127 is 22050 Hz.
    logLow = std::log(20.0);
    logHigh = std::log(nyquist);
    logSpan = logHigh - logLow;
    for (int i = 0; i < kGridSize; ++i) {
        const double f = std::exp(logLow + i * logSpan / (kGridSize - 1));
        omega[i] = 2.0 * std::numbers::pi * f / gridRate;
        cosw[i] = std::cos(omega[i]);
        sinw[i] = std::sin(omega[i]);
        cos2w[i] = std::cos(2.0 * omega[i]);
        sin2w[i] = std::sin(2.0 * omega[i]);
    }
    begin();
}

void MagnitudeFit::setTargets(const float* targets) {
    for (int i = 0; i < kGridSize; ++i)
        target[i] = targets[i];
}

void MagnitudeFit::begin() {
    for (int k = 0; k < kDimension; ++k)
        for (int l = 0; l < kDimension; ++l)
            invHessian[k][l] = k == l ? 1.0 : 0.0;
    std::copy(x, x + kDimension, xOld);
    dimension = kDimension;
    double sum = 0.0;
    for (double v : x)
        sum += v * v;
    xNorm = std::sqrt(sum);
    // Caps the length of one search direction: with x all zero, xNorm is 0 and the cap is 400.
    maxStep = 100.0 * std::max(xNorm, double(kDimension));
    reflectPoles();
    computeMagnitudes();
    computeGradient();
}

// Poles outside the unit circle would fit the magnitude just as well but run unstable; their
// reciprocals give the same magnitude shape inside.
void MagnitudeFit::reflectPoles() {
    double& a1 = x[2];
    double& a2 = x[3];
    const double disc = a1 * a1 - 4.0 * a2;
    // Real poles p and q, the roots of z^2 + a1 z + a2, are reflected one by one: a1 = -2.5, a2 =
    // 1 gives r = 1.5, p = 0.5, q = 2 becomes 0.5, so a2 = 0.25 and a1 = -1.
    if (disc > 0.0) {
        const double r = std::sqrt(disc);
        double p = (-a1 - r) / 2.0;
        double q = (r - a1) / 2.0;
        if (std::fabs(p) > 1.0)
            p = 1.0 / p;
        if (std::fabs(q) > 1.0)
            q = 1.0 / q;
        a2 = p * q;
        a1 = -(p + q);
    }
    // For a complex pair a2 is the squared radius; dividing a1 and a2 by it moves both poles to
    // radius 1/ρ at the same angle.
    if (std::fabs(a2) > 1.0) {
        const double old = a2;
        a1 = a1 / old;
        a2 = 1.0 / old;
    }
}

void MagnitudeFit::computeMagnitudes() {
    double cross = 0.0, power = 0.0;
    for (int i = 0; i < kGridSize; ++i) {
        // The numerator and denominator evaluated as e^{2jw} + c1 e^{jw} + c2, which has the same
        // magnitude as 1 + c1 e^{-jw} + c2 e^{-2jw}.
        const double nr = cos2w[i] + x[0] * cosw[i] + x[1];
        const double ni = sin2w[i] + x[0] * sinw[i];
        const double dr = cos2w[i] + x[2] * cosw[i] + x[3];
        const double di = sin2w[i] + x[2] * sinw[i];
        double den = dr * dr + di * di;
        if (den == 0.0)
            den = 0.001;
        mag[i] = std::sqrt((nr * nr + ni * ni) / den);
        cross += target[i] * mag[i];
        power += mag[i] * mag[i];
    }
    // The least-squares optimal scalar gain for fixed shape: sum(t*m) / sum(m^2); a silent
    // response falls back to a tiny divisor.
    fitGain = cross / (power <= 0.0 ? 1e-4 : power);
}

void MagnitudeFit::computeGradient() {
    double g[kDimension]{};
    for (int i = 0; i < kGridSize; ++i) {
        const double c = cosw[i], s = sinw[i], c2 = cos2w[i], s2 = sin2w[i];
        const double nr = c2 + x[0] * c + x[1];
        const double ni = s2 + x[0] * s;
        const double dr = c2 + x[2] * c + x[3];
        const double di = s2 + x[2] * s;
        double n = std::sqrt(nr * nr + ni * ni);
        double d = std::sqrt(dr * dr + di * di);
        if (n == 0.0)
            n = 1e-5;
        if (d == 0.0)
            d = 1e-5;
        // The squared-error derivative with respect to this point's magnitude; fitGain is treated
        // as constant.
        const double r = 2.0 * fitGain * (fitGain * mag[i] - target[i]);
        const double cross = 2.0 * (s * s2 + c * c2);
        // d|N|/dx = (d|N|^2/dx) / (2|N|), then divided by |D|; the pole rows use d(n/d) = -n/d^2 *
        // d|D|.
        g[0] += r * (cross + 2.0 * x[0] + 2.0 * x[1] * c) / (2.0 * n * d);
        g[1] += r * (2.0 * c2 + 2.0 * x[0] * c + 2.0 * x[1]) / (2.0 * n * d);
        g[2] -= r * (cross + 2.0 * x[2] + 2.0 * x[3] * c) * n / (2.0 * d * d * d);
        g[3] -= r * (2.0 * c2 + 2.0 * x[2] * c + 2.0 * x[3]) * n / (2.0 * d * d * d);
    }
    std::copy(g, g + kDimension, grad);
}

double MagnitudeFit::error() {
    reflectPoles();
    computeMagnitudes();
    double sum = 0.0;
    for (int i = 0; i < kGridSize; ++i) {
        const double e = fitGain * mag[i] - target[i];
        sum += e * e;
    }
    return sum;
}

int8_t MagnitudeFit::iterate() {
    std::copy(grad, grad + kDimension, gradOld);
    for (int k = 0; k < kDimension; ++k) {
        double sum = 0.0;
        for (int l = 0; l < kDimension; ++l)
            sum += invHessian[k][l] * gradOld[l];
        direction[k] = -sum;
    }
    const double fOld = error();
    std::copy(x, x + kDimension, xOld);

    double length = 0.0;
    for (double d : direction)
        length += d * d;
    length = std::sqrt(length);
    if (length > maxStep)
        for (double& d : direction)
            d *= maxStep / length;

    double test = 0.0;
    for (int k = 0; k < kDimension; ++k)
        test = std::max(test, std::fabs(direction[k]) / std::max(std::fabs(xOld[k]), 1.0));
    const double lambdaMin = 1e-8 / test; // a zero direction stops at once

    // Halving line search: accept a halving of the error, or the best trial once they worsen.
    int8_t result = 0;
    double lambda = 1.0, fPrev = 0.0, lambdaPrev = 0.0;
    for (;;) {
        for (int k = 0; k < kDimension; ++k) {
            stepTaken[k] = lambda * direction[k];
            xTrial[k] = xOld[k] + stepTaken[k];
        }
        std::copy(xTrial, xTrial + kDimension, x);
        const double f = error();
        // Checked after evaluating, so x is left at this smallest trial; result 0 means no useful
        // step was found.
        if (lambda < lambdaMin) {
            result = 0;
            break;
        }
        // fPrev starts at 0, so the first trial never takes this branch; result 2 returns to the
        // previous, better trial.
        if (fPrev < f && fPrev < fOld && fPrev != 0.0) {
            for (int k = 0; k < kDimension; ++k) {
                stepTaken[k] = lambdaPrev * direction[k];
                x[k] = xOld[k] + stepTaken[k];
            }
            result = 2;
            break;
        }
        // Result -1: the error at least halved.
        if (f <= 0.5 * fOld) {
            result = -1;
            break;
        }
        fPrev = f;
        lambdaPrev = lambda;
        lambda /= 2.0;
    }

    reflectPoles();
    computeMagnitudes();
    computeGradient();
    updateInverseHessian();
    return result;
}

// BFGS update of the inverse Hessian from the step s and gradient change y, with zero denominators
// replaced; iterate already calls it after each step.
void MagnitudeFit::updateInverseHessian() {
    for (int k = 0; k < kDimension; ++k)
        gradDiff[k] = grad[k] - gradOld[k];
    for (int k = 0; k < kDimension; ++k) {
        double sum = 0.0;
        for (int l = 0; l < kDimension; ++l)
            sum += invHessian[k][l] * gradDiff[l];
        hGradDiff[k] = sum;
    }
    double fac = 0.0, fae = 0.0;
    for (int k = 0; k < kDimension; ++k) {
        fac += gradDiff[k] * stepTaken[k];
        fae += gradDiff[k] * hGradDiff[k];
    }
    if (fac == 0.0)
        fac = 1e-4;
    const double fad = fae == 0.0 ? 10000.0 : 1.0 / fae;
    double u[kDimension];
    for (int k = 0; k < kDimension; ++k)
        u[k] = stepTaken[k] / fac - fad * hGradDiff[k];
    for (int k = 0; k < kDimension; ++k)
        for (int l = 0; l < kDimension; ++l)
            invHessian[k][l] +=
                stepTaken[k] * stepTaken[l] / fac - fad * hGradDiff[k] * hGradDiff[l] + fae * u[k] * u[l];
}
