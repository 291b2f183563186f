/*
 * Designs the digital biquad sections of one equaliser band from an analogue prototype.
 * buildPrototype turns the settings into s-domain sections with the corner in rad/s, which
 * prototypeMagnitude and prototypePhase evaluate. designBand makes a starting biquad, either the
 * bell's Nyquist-matched closed form or a matched-z section blended with the bilinear one, and
 * refines it with MagnitudeFit against the prototype's magnitude. The fit object is shared state:
 * setFitTargets must come before startFit, then runFit, then fittedSection.
 */
#include "engine/filter_design.h"

#include "engine/magnitude_fit.h"

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <utility>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSqrtHalf = 0.707106781;
constexpr double kSqrt2 = 1.41421356;

// Bell and band-pass prototypes peak at G squared (bell at x = F: N/D = (jG/q)/(j/(qG)) = G^2), so
// their gain is taken in dB/40.
bool isShelf(int32_t type) { return type == kEQTypeLowShelf || type == kEQTypeHighShelf; }
bool isHalfGainType(int32_t type) { return type == kEQTypeBell || type == kEQTypeBandPass; }

// Complex value of one section at x (the unit of its corner), in the form the section is stored.
void evaluateSection(const PrototypeSection& s, float x, std::complex<double>& n, std::complex<double>& d) {
    // Picks the stored form by which coefficients are non-zero: second order gives N(jx) = N0 -
    // x^2 N2 + j x N1, first order gives N1 + j x N2, and a constant section gives N2 alone.
    if (s.N0 != 0.0 || s.D0 != 0.0) {
        const float x2 = x * x;
        n = {s.N0 - x2 * s.N2, x * s.N1};
        d = {s.D0 - x2 * s.D2, x * s.D1};
    } else if (s.N1 != 0.0 || s.D1 != 0.0) {
        n = {s.N1, x * s.N2};
        d = {s.D1, x * s.D2};
    } else {
        n = s.N2;
        d = s.D2;
    }
}

double sectionMagnitudeAtNyquist(const BiquadCoeffs& c) {
    // The section's transfer function at z = -1, where the z^-1 terms change sign.
    return std::fabs(c.b0 - c.b1 + c.b2) / std::fabs(1.0 - c.a1 + c.a2);
}

// Targets of the fit: the prototype at the grid frequencies scaled to the band's rate.
void setFitTargets(MagnitudeFit& fit, const PrototypeSection* record, int32_t order, double fs) {
    float targets[MagnitudeFit::kGridSize];
    for (int i = 0; i < MagnitudeFit::kGridSize; ++i)
        targets[i] = prototypeMagnitude(static_cast<float>(fs * fit.gridOmega(i)), record, order);
    fit.setTargets(targets);
}

// Starts a fit from the initial section and returns its error; a section that gives no
// starting point (zero or non-finite gain) returns infinity.
double startFit(MagnitudeFit& fit, const BiquadCoeffs& initial) {
    // Zeros are stored relative to b0, and the fit keeps the overall gain apart. A zero b0 gives
    // infinite or NaN parameters, which the loop below rejects.
    fit.x[0] = initial.b1 / initial.b0;
    fit.x[1] = initial.b2 / initial.b0;
    fit.x[2] = initial.a1;
    fit.x[3] = initial.a2;
    for (double v : fit.x)
        if (!std::isfinite(v))
            return std::numeric_limits<double>::infinity();
    fit.begin();
    return fit.error();
}

// Iterates while the search goes on, at most limit times; returns the final error.
double runFit(MagnitudeFit& fit, int limit) {
    // Stops as soon as iterate reports 0, or after limit steps.
    for (int n = 0; n < limit && fit.iterate() != 0; ++n) {
    }
    return fit.error();
}

BiquadCoeffs fittedSection(const MagnitudeFit& fit) {
    const double g = fit.fitGain;
    // Undoes the b0 normalisation of startFit, with the fit's own gain in place of b0.
    return {g, g * fit.x[0], g * fit.x[1], fit.x[2], fit.x[3]};
}

// Fit with acceptance: the fitted section replaces the initial one only when its error is below 1.
BiquadCoeffs fitAccepting(MagnitudeFit& fit, const BiquadCoeffs& initial, double startLimit, int limit) {
    const double start = startFit(fit, initial);
    // Keeps the initial section without iterating when it already starts at or below startLimit,
    // or when the start failed. A NaN start also lands here, because the negated comparison is
    // true.
    if (!(start > startLimit) || std::isinf(start))
        return initial;
    const double final = runFit(fit, limit);
    const BiquadCoeffs fitted = fittedSection(fit);
    return final < 1.0 && isFiniteSection(fitted) ? fitted : initial;
}

} // namespace

bool isFiniteSection(const BiquadCoeffs& c) {
    return std::isfinite(c.b0) && std::isfinite(c.b1) && std::isfinite(c.b2) && std::isfinite(c.a1) &&
           std::isfinite(c.a2);
}

void sectionsToArray(const BiquadCoeffs* sections, int count, double* out) {
    for (int k = 0; k < count; ++k) {
        out[5 * k + 0] = sections[k].b0;
        out[5 * k + 1] = sections[k].b1;
        out[5 * k + 2] = sections[k].b2;
        out[5 * k + 3] = sections[k].a1;
        out[5 * k + 4] = sections[k].a2;
    }
}

bool settingsDesignable(const BandSettings& s, double fs) {
    return std::isfinite(fs) && fs > 0.0 && std::isfinite(s.frequency) && s.frequency > 0.0f && std::isfinite(s.q) &&
           s.q > 0.0f && std::isfinite(s.gain) && std::isfinite(s.shelfSpread) && std::isfinite(s.qWarpDb);
}

void buildPrototype(PrototypeSection* out, int32_t bypass, int32_t type, float F, float gainDb, float q,
                    float shelfSpread, float qWarpDb, int32_t order) {
    if (bypass != 0)
        type = kEQTypeOff;
    // Example: a +6 dB bell gives G = 10^(6/40), about 1.41, and so a peak of about 2 (6 dB).
    double G = std::pow(10.0, gainDb / (isHalfGainType(type) ? 40.0 : 20.0));

    double Qa = 1.0, Qb = 1.0;
    // Spread moves Qa down and Qb up around q by (q - 0.707)*c. It is off below q = 0.707, and the
    // exponent |gainDb|/16 ties the Q change to the gain. Example: q = 1.414, c = 0, 16 dB gives
    // Qa = Qb = 0.707*2 = 1.414.
    if (isShelf(type)) {
        float c = shelfSpread / 100.0f;
        if (q < kSqrtHalf)
            c = 0.0f;
        const double e = std::fabs(gainDb) * 0.0625;
        Qa = kSqrtHalf * std::pow((q - (q - kSqrtHalf) * c) * kSqrt2, e);
        Qb = kSqrtHalf * std::pow(((q - kSqrtHalf) * c + q) * kSqrt2, e);
    }
    double qq = q;
    if (isHalfGainType(type))
        qq = static_cast<float>(convertQ(G, q, std::pow(10.0, -qWarpDb / 20.0)));
    // A shelf cut is the exact inverse of the boost of the same size.
    bool invert = false;
    // Example: a -6 dB shelf gets G of about 1.995, and the swap below turns that boost into its
    // reciprocal.
    if (isShelf(type) && G < 1.0) {
        G = 1.0 / G;
        invert = true;
    }

    PrototypeSection s;
    const double rootG = std::sqrt(G);
    switch (type) {
    case kEQTypeOff:
        s = {0, 0, 1, 0, 0, 1};
        break;
    case kEQTypeHPF:
        s = {1, 0, 0, 1, 1 / qq, 1};
        break;
    case kEQTypeLowShelf:
        s = {1, rootG / Qa, G, 1, 1 / Qb, 1};
        break;
    case kEQTypeBell:
        s = {1, G / qq, 1, 1, 1 / (qq * G), 1};
        break;
    case kEQTypeNotch:
        s = {1, 0, 1, 1, 1 / qq, 1};
        break;
    case kEQTypeHighShelf:
        s = {G, rootG / Qa, 1, 1, 1 / Qb, 1};
        break;
    case kEQTypeLPF:
        s = {0, 0, 1, 1, 1 / qq, 1};
        break;
    case kEQTypeBandPass:
        s = {0, G * G / qq, 0, 1, 1 / qq, 1};
        break;
    case kEQTypeAllPass:
        s = {1, -1 / qq, 1, 1, 1 / qq, 1};
        break;
    // An unknown type leaves every coefficient zero, so prototypeMagnitude reads it as flat (0/0
    // gives 1).
    default:
        break;
    }
    if (invert) {
        std::swap(s.N2, s.D2);
        std::swap(s.N1, s.D1);
        std::swap(s.N0, s.D0);
    }
    // Folds the corner into the coefficients: s^2 + (F/q)s + F^2, so x is in the same unit as F.
    const float F2 = F * F;
    s.N1 *= F;
    s.D1 *= F;
    s.N0 *= F2;
    s.D0 *= F2;

    order = clampOrder(order);
    const int count = sectionsForOrder(order);
    // Every section is the same copy. Order 5 gives three sections.
    for (int k = 0; k < count; ++k)
        out[k] = s;
    const bool passFilter = type == kEQTypeHPF || type == kEQTypeLPF;
    const bool odd = (order & 1) != 0;
    // Odd pass filters end in a first-order section: s/(s+F) for a high-pass and F/(s+F) for a
    // low-pass, in the first-order layout.
    if (odd && passFilter) {
        out[count - 1] = type == kEQTypeHPF ? PrototypeSection{1, 0, 0, 1, F, 0} : PrototypeSection{0, F, 0, 1, F, 0};
    }
    // The gain is split evenly over the second-order sections. Example: order 5 at +6 dB scales
    // each of two sections by 10^(6/40), about 1.41, for about 2 in total. A first-order-only band
    // (order 1) ignores gain.
    if (passFilter && gainDb != 0.0f) {
        const int secondOrder = count - (odd ? 1 : 0);
        if (secondOrder > 0) {
            const double scale = std::pow(10.0, gainDb / (20.0 * secondOrder));
            for (int k = 0; k < secondOrder; ++k) {
                out[k].N2 *= scale;
                out[k].N1 *= scale;
                out[k].N0 *= scale;
            }
        }
    }
}

float prototypeMagnitude(float x, const PrototypeSection* record, int32_t order) {
    const int count = sectionsForOrder(order);
    // Squared magnitudes are multiplied and one square root is taken at the end. A zero
    // denominator gives 1 when the numerator is also zero, otherwise 0.
    double num = 1.0, den = 1.0;
    for (int k = 0; k < count; ++k) {
        std::complex<double> n, d;
        evaluateSection(record[k], x, n, d);
        num *= std::norm(n);
        den *= std::norm(d);
    }
    if (den == 0.0)
        return num == 0.0 ? 1.0f : 0.0f;
    return static_cast<float>(std::sqrt(num / den));
}

float prototypePhase(float x, const PrototypeSection* record, int32_t order) {
    const int count = sectionsForOrder(order);
    double phase = 0.0;
    for (int k = 0; k < count; ++k) {
        std::complex<double> n, d;
        evaluateSection(record[k], x, n, d);
        phase += std::arg(n) - std::arg(d);
    }
    // std::remainder wraps the summed phase into [-pi, pi].
    return static_cast<float>(std::remainder(phase, 2.0 * kPi));
}

double convertQ(double a, double q, double c) {
    // Boost and cut use the same Q. The a == 1 return is needed, because there phi is 1 and the
    // final ratio becomes 0/0.
    if (a > 1.0)
        a = 1.0 / a;
    if (a == 1.0)
        return q;
    const double beta = (1.0 - 1.0 / (a * a)) / (q * q) - 2.0;
    const double phi = (-beta - std::sqrt(beta * beta - 4.0)) / 2.0;
    const double gamma = std::pow(a, 1.0 / c);
    return std::sqrt((1.0 - 1.0 / (gamma * gamma)) / (2.0 - (phi * phi + 1.0) / phi));
}

void designBellNyquist(double gainDb, double f, double q, double fs, BiquadCoeffs* out) {
    const double w = 2.0 * kPi * designCorner(f, fs) / fs;
    const double t = std::tan(w / 2.0);
    const double g = std::pow(10.0, gainDb / 20.0);
    // The 1e-10 keeps G2 - GB away from zero at 0 dB, where (GB - 1)/(G2 - GB) would otherwise be
    // 0/0.
    const double G = (g < 1.0 ? 1.0 / g : g) + 1e-10;
    const double GB = std::sqrt(G) * std::sqrt(G);
    const double G2 = G * G;
    const double tl = std::tan(w * (std::sqrt(1.0 / (4.0 * q * q) + 1.0) - 1.0 / (2.0 * q)) / 2.0);

    const double delta = (w / q) * std::sqrt((GB - 1.0) / (G2 - GB));
    const double P = (kPi * kPi - w * w) * (kPi * kPi - w * w);
    const double G1 = std::sqrt((delta * delta * G2 * kPi * kPi + P) / (delta * delta * kPi * kPi + P));
    const double Dn = G2 - G1 * G1;
    // When Dn is about zero, W2 falls back to t^2 instead of taking the root of a vanishing ratio.
    const double W2 = std::fabs(Dn) <= 1e-10 ? t * t : std::sqrt(Dn / (G2 - 1.0)) * t * t;
    const double Cc = std::sqrt((G2 - 1.0) * Dn);
    const double J = (G2 - G1 - Cc) * 2.0 * W2;
    const double L2 = tl * tl;
    const double Aq =
        std::sqrt(((L2 - W2) * (L2 - W2) * GB - (L2 * G1 - W2) * (L2 * G1 - W2) + L2 * J) / (L2 * (G2 - GB)));
    const double Bq = std::sqrt(Aq * Aq * G2 - J);

    if (g >= 1.0) {
        const double den = W2 + 1.0 + Aq;
        *out = {(W2 + G1 + Bq) / den, -2.0 * (G1 - W2) / den, (W2 + G1 - Bq) / den, -2.0 * (1.0 - W2) / den,
                (W2 + 1.0 - Aq) / den};
    } else {
        // The cut design is the boost design with numerator and denominator exchanged, so it is
        // its exact inverse.
        const double den = W2 + G1 + Bq;
        *out = {(W2 + 1.0 + Aq) / den, -2.0 * (1.0 - W2) / den, (W2 + 1.0 - Aq) / den, -2.0 * (G1 - W2) / den,
                (W2 + G1 - Bq) / den};
    }
}

void bilinearSection(const PrototypeSection* section, BiquadCoeffs* out, double fs, double fWarp) {
    const double warp = designCorner(fWarp, fs);
    // Scaling N2, N1 and N0 by A, 2*pi*beta and beta^2 amounts to s = K(1 - z^-1)/(1 + z^-1) with
    // K = 2*pi*warp/tan(pi*warp/fs). The analogue 2*pi*warp rad/s then lands exactly on warp Hz,
    // and designCorner keeps the tan argument below 0.49*pi.
    const double beta = std::tan(kPi * warp / fs) / warp;
    const double A = 4.0 * kPi * kPi;
    const double nA = section->N2 * A, nB = 2.0 * kPi * beta * section->N1, nC = beta * beta * section->N0;
    const double dA = section->D2 * A, dB = 2.0 * kPi * beta * section->D1, dC = beta * beta * section->D0;
    const double den = dA + dB + dC;
    *out = {(nA + nB + nC) / den, 2.0 * (nC - nA) / den, (nA - nB + nC) / den, 2.0 * (dC - dA) / den,
            (dA - dB + dC) / den};
}

void designMatchedBlend(const PrototypeSection* section, BiquadCoeffs* out, double fs, double fWarp) {
    BiquadCoeffs bilinear;
    bilinearSection(section, &bilinear, fs, fWarp);
    // With no s^2 term in the numerator there is no zero quadratic to map, so the bilinear section
    // is used as it is.
    if (section->N2 == 0.0) {
        *out = bilinear;
        return;
    }
    const PrototypeSection& s = *section;
    const double n2 = s.N2 / s.D2, n1 = s.N1 / s.D2, n0 = s.N0 / s.D2;
    const double d1 = s.D1 / s.D2, d0 = s.D0 / s.D2;

    // Matched z-transform of the zeros and poles.
    double z1, z2;
    {
        // Roots of n2 s^2 + n1 s + n0 are h ± sqrt(disc). A complex pair maps to radius e^(h/fs)
        // and angle sqrt(-disc)/fs, and a real pair maps to the product (1 - u z^-1)(1 - v z^-1).
        const double h = -0.5 * n1 / n2;
        const double disc = h * h - n0 / n2;
        if (disc < 0.0) {
            const double e = std::exp(h / fs);
            z1 = -2.0 * e * std::cos(std::sqrt(-disc) / fs);
            z2 = e * e;
        } else {
            const double r = std::sqrt(disc);
            const double u = std::exp((h - r) / fs), v = std::exp((h + r) / fs);
            z1 = -(u + v);
            z2 = u * v;
        }
    }
    double p1, p2;
    {
        const double m = -0.5 * d1;
        const double disc = m * m - d0;
        if (disc < 0.0) {
            double e = std::exp(m / fs);
            // Pole radii are capped just below 1, and so are the real poles through inside below,
            // so the section stays stable.
            if (e >= 1.0)
                e = 0.99999;
            p1 = -2.0 * e * std::cos(std::sqrt(-disc) / fs);
            p2 = e * e;
        } else {
            const double r = std::sqrt(disc);
            auto inside = [](double v) { return v <= -1.0 ? -0.9999 : (v >= 1.0 ? 0.99999 : v); };
            const double u = inside(std::exp((m - r) / fs)), v = inside(std::exp((m + r) / fs));
            p1 = -(u + v);
            p2 = u * v;
        }
    }

    // Match the analogue gain at DC.
    const double zeroSum = 1.0 + z1 + z2, poleSum = 1.0 + p1 + p2;
    // The first scale uses |zeroSum/poleSum|, so a negative ratio leaves the DC gain with the
    // wrong sign. The k pass corrects this. Example: ratio -2 with N0/D0 = 1 gives w = 0.5, DC
    // gain -1, then k = -1. Without a DC term, the w from zeroSum/poleSum is kept.
    double w = zeroSum == poleSum ? 1.0 : std::fabs(zeroSum / poleSum);
    if (n0 != 0.0 && d0 != 0.0 && w != 0.0)
        w = (n0 / d0) / w;
    BiquadCoeffs matched{w, z1 * w, z2 * w, p1, p2};
    double k = (matched.b0 + matched.b1 + matched.b2) / (1.0 + matched.a1 + matched.a2);
    if (s.N0 != 0.0 && s.D0 != 0.0 && k != 0.0)
        k = (s.N0 / s.D0) / k;
    matched.b0 *= k;
    matched.b1 *= k;
    matched.b2 *= k;

    // Blend toward the bilinear section so that the gain at the Nyquist frequency is the analogue one.
    const double mb = sectionMagnitudeAtNyquist(bilinear);
    const double mm = sectionMagnitudeAtNyquist(matched);
    const double omega = kPi * fs;
    const std::complex<double> n{s.N0 - omega * omega * s.N2, omega * s.N1};
    const std::complex<double> d{s.D0 - omega * omega * s.D2, omega * s.D1};
    const double ma = std::abs(n) / std::abs(d);
    // t = 0 keeps the matched section and t = 1 the bilinear one. Example: mm = 0.5, mb = 1.5, ma
    // = 1 gives t = 0.5. The blend is linear in the coefficients, so the Nyquist gain only
    // approximates ma. Equal differences, including the 0/0 case, and infinite t land in [0, 1].
    double t = (ma - mm) / (mb - mm);
    if (mb - mm == ma - mm || t > 1.0)
        t = 1.0;
    else if (t < 0.0)
        t = 0.0;
    *out = {matched.b0 + t * (bilinear.b0 - matched.b0), matched.b1 + t * (bilinear.b1 - matched.b1),
            matched.b2 + t * (bilinear.b2 - matched.b2), matched.a1 + t * (bilinear.a1 - matched.a1),
            matched.a2 + t * (bilinear.a2 - matched.a2)};
}

int designBand(const BandSettings& settings, double fs, MagnitudeFit& fit, BiquadCoeffs* out) {
    // Every entry is reset first, so each return, including -1, leaves four defined sections.
    for (int k = 0; k < kMaxSections; ++k)
        out[k] = kIdentitySection;
    if (!settingsDesignable(settings, fs))
        return -1;
    const int32_t type = settings.type;
    const int32_t order = clampOrder(settings.order);
    const double f = settings.frequency;
    if (order == 0)
        return 0;
    // Unknown types have a flat prototype: the identity is its exact design.
    if (type < kEQTypeHPF || type > kEQTypeAllPass)
        return 1;

    PrototypeSection record[kMaxSections];
    // The prototype is built in rad/s so that fs*gridOmega evaluates it in the same unit.
    const float F = static_cast<float>(2.0 * kPi * f);

    // Types other than the pass filters always run one section, whatever the order.
    if (type != kEQTypeHPF && type != kEQTypeLPF) {
        buildPrototype(record, settings.bypass, type, F, settings.gain, settings.q, settings.shelfSpread,
                       settings.qWarpDb, order);
        BiquadCoeffs initial;
        if (type == kEQTypeBell) {
            const double q =
                convertQ(std::pow(10.0, settings.gain / 40.0), settings.q, std::pow(10.0, -settings.qWarpDb / 20.0));
            designBellNyquist(settings.gain, f, q, fs, &initial);
        } else {
            designMatchedBlend(&record[0], &initial, fs, f);
        }
        setFitTargets(fit, record, order, fs);
        out[0] = fitAccepting(fit, initial, 1e-18, 50);
        return isFiniteSection(out[0]) ? 1 : -1;
    }

    // The pass filters' Q is drawn toward 0.707 near the top of the audio band, where a resonant
    // corner cannot be matched. Past 22050 Hz the taper stays at its end instead of turning over.
    float q = settings.q;
    // The taper A goes from 1 at 17000 Hz to 0 at 22050 Hz and is cubed. Example: f = 19525 with q
    // = 2 gives A = 0.5 and q of about 0.869.
    if (f > 17000.0) {
        float A = (22050.0f - settings.frequency) / 5050.0f;
        if (A < 0.0f)
            A = 0.0f;
        const float A3 = A * A * A;
        q = static_cast<float>((q - 0.707) * A3 + 0.707);
    }
    buildPrototype(record, settings.bypass, type, F, settings.gain, q, settings.shelfSpread, settings.qWarpDb, order);
    const int count = sectionsForOrder(order);

    // One second-order section is fitted to record[0] alone and copied to every slot; an odd order
    // then replaces the last one. This fit is kept whenever it is finite, without the
    // error-below-1 test.
    if (order > 1) {
        BiquadCoeffs initial;
        designMatchedBlend(&record[0], &initial, fs, f);
        setFitTargets(fit, record, 2, fs);
        BiquadCoeffs section = initial;
        const double start = startFit(fit, initial);
        if (start != 0.0 && std::isfinite(start)) {
            runFit(fit, 100);
            const BiquadCoeffs fitted = fittedSection(fit);
            if (isFiniteSection(fitted))
                section = fitted;
        }
        for (int k = 0; k < count; ++k)
            out[k] = section;
    }
    if ((order & 1) != 0) {
        const double c = std::cos(2.0 * kPi * designCorner(f, fs) / fs);
        // For the low-pass, the DC gain is p/(1 + p - 1) = 1 for every corner. Example: w = pi/2
        // gives c = 0, p = sqrt(3) - 1, about 0.732, and a pole at about 0.268.
        const double p = std::sqrt((c - 4.0) * c + 3.0) + c - 1.0;
        const BiquadCoeffs initial = type == kEQTypeLPF ? BiquadCoeffs{p, 0.0, 0.0, p - 1.0, 0.0}
                                                        : BiquadCoeffs{1.0 - p, p - 1.0, 0.0, p - 1.0, 0.0};
        setFitTargets(fit, &record[count - 1], 1, fs);
        // startLimit 0 means any start with a positive error is iterated, here at most 10 times.
        out[count - 1] = fitAccepting(fit, initial, 0.0, 10);
    }
    // A single non-finite section fails the whole band.
    for (int k = 0; k < count; ++k)
        if (!isFiniteSection(out[k]))
            return -1;
    return count;
}
