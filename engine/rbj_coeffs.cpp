/*
 * Designs one biquad section from a band's settings by the cookbook formulas: the corner becomes
 * an angle at the sample rate, the band type picks numerator and denominator, and all six are
 * divided by a0 before the finiteness check. RBJCoeffs::recompute designs into the first entry of
 * a section array, flattens it and loads it, so a failed design leaves the loaded coefficients as
 * they were.
 */
#include "engine/rbj_coeffs.h"

#include <cmath>
#include <numbers>

bool designCookbookSection(const BandSettings& s, double fs, BiquadCoeffs* out) {
    if (!settingsDesignable(s, fs))
        return false;
    const double w = 2.0 * std::numbers::pi * designCorner(s.frequency, fs) / fs;
    const double c = std::cos(w), sn = std::sin(w);
    // A is the square root of G (gain over 40 rather than 20): the bell scales alpha by A, while
    // the shelves and the band-pass Q conversion use G. For example, 6 dB gives G ≈ 1.995 and A ≈
    // 1.413.
    const double A = std::pow(10.0, s.gain / 40.0);
    const double G = std::pow(10.0, s.gain / 20.0);
    double q = s.q;
    if (s.type == kEQTypeBell || s.type == kEQTypeBandPass)
        q = convertQ(s.type == kEQTypeBell ? A : G, q, std::pow(10.0, -s.qWarpDb / 20.0));
    const double alpha = sn / (2.0 * q);

    double Qa = 1.0, Qb = 1.0;
    if (s.type == kEQTypeLowShelf || s.type == kEQTypeHighShelf) {
        const double sqrtHalf = 1.0 / std::numbers::sqrt2;
        // Below q = 1/√2 the spread is ignored, so Qa equals Qb. At q = 1/√2 both bases are 1 and
        // both become 1/√2 whatever the gain; at 0 dB the power is 0, which also gives 1/√2.
        const double e = q < sqrtHalf ? 0.0 : s.shelfSpread / 100.0;
        const double power = std::fabs(s.gain) / 16.0;
        Qa = std::pow((q - (q - sqrtHalf) * e) * std::numbers::sqrt2, power) / std::numbers::sqrt2;
        Qb = std::pow((q + (q - sqrtHalf) * e) * std::numbers::sqrt2, power) / std::numbers::sqrt2;
    }
    const double rootG = std::sqrt(G);

    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (s.type) {
    case kEQTypeHPF:
        b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case kEQTypeLowShelf:
        b0 = G * (1 - c) + (1 + c) + rootG * sn / Qa;
        b1 = 2 * G * (1 - c) - 2 * (1 + c);
        b2 = G * (1 - c) + (1 + c) - rootG * sn / Qa;
        a0 = 2 + sn / Qb, a1 = -4 * c, a2 = 2 - sn / Qb;
        break;
    case kEQTypeBell:
        b0 = 1 + alpha * A, b1 = -2 * c, b2 = 1 - alpha * A, a0 = 1 + alpha / A, a1 = -2 * c, a2 = 1 - alpha / A;
        break;
    case kEQTypeNotch:
        b0 = 1, b1 = -2 * c, b2 = 1, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case kEQTypeHighShelf:
        b0 = G * (1 + c) + (1 - c) + rootG * sn / Qa;
        b1 = 2 * (1 - c) - 2 * G * (1 + c);
        b2 = G * (1 + c) + (1 - c) - rootG * sn / Qa;
        a0 = 2 + sn / Qb, a1 = -4 * c, a2 = 2 - sn / Qb;
        break;
    case kEQTypeLPF:
        b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case kEQTypeBandPass:
        b0 = alpha, b1 = 0, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case kEQTypeAllPass:
        b0 = 1 - alpha, b1 = -2 * c, b2 = 1 + alpha, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    // Any other type keeps the identity section (b0 = a0 = 1, the rest 0), which passes the signal
    // unchanged.
    default:
        break;
    }
    // Dividing by a0 normalises the section, so only five values are stored.
    const BiquadCoeffs section{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
    if (!isFiniteSection(section))
        return false;
    *out = section;
    return true;
}

void RBJCoeffs::recompute(bool) {
    BiquadCoeffs sections[kMaxSections];
    if (!designCookbookSection(settings(), getSampleRate(), &sections[0]))
        return; // keep the previous design
    double flat[5 * kMaxSections];
    sectionsToArray(sections, kMaxSections, flat);
    loadCoefficients(flat);
}
