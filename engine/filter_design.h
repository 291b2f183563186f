#pragma once
// Numerical design of the equaliser bands: analogue prototypes (what the editor draws and the
// linear-phase filter is built from), initial digital sections, and the band design that fits a
// digital section's magnitude to the prototype up to the Nyquist frequency.
#include <cstdint>

class MagnitudeFit;

// Band types (the band's `type` setting).
inline constexpr int32_t kEQTypeOff = 0;
inline constexpr int32_t kEQTypeHPF = 1;
inline constexpr int32_t kEQTypeLowShelf = 2;
inline constexpr int32_t kEQTypeBell = 3;
inline constexpr int32_t kEQTypeNotch = 4;
inline constexpr int32_t kEQTypeHighShelf = 5;
inline constexpr int32_t kEQTypeLPF = 6;
inline constexpr int32_t kEQTypeBandPass = 7;
inline constexpr int32_t kEQTypeAllPass = 8;

// A band runs at most four sections, so orders stay within 0..8.
inline constexpr int32_t kMaxSections = 4;
inline constexpr int32_t kMaxOrder = 2 * kMaxSections;

inline int32_t clampOrder(int32_t order) { return order < 0 ? 0 : (order > kMaxOrder ? kMaxOrder : order); }
inline int32_t sectionsForOrder(int32_t order) { return (clampOrder(order) + 1) / 2; }

// The initial designs evaluate tan and cos of the corner in rad/sample; past pi/2 (tan) or pi
// (cos) they would wrap and turn a low-pass into something else. Corners at or above this share
// of the rate start from a section just below the Nyquist frequency; the fit then follows the
// prototype, which is defined at any corner.
inline constexpr double kMaxDesignCornerRatio = 0.49;
inline double designCorner(double f, double fs) {
    return f < kMaxDesignCornerRatio * fs ? f : kMaxDesignCornerRatio * fs;
}

// One second-order section, a0 normalised to 1:
// y = b0*x + b1*x1 + b2*x2 - a1*y1 - a2*y2. Arrays of sections are five doubles per section.
struct BiquadCoeffs {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};
inline constexpr BiquadCoeffs kIdentitySection{};

bool isFiniteSection(const BiquadCoeffs& c);
// Sections to the flat form: five doubles per section.
void sectionsToArray(const BiquadCoeffs* sections, int count, double* out);

// One analogue section N(s)/D(s), N = N2 s^2 + N1 s + N0, with the corner F folded in (N1, D1 carry
// F, N0, D0 carry F^2). A first-order section keeps its s-coefficient in N2/D2, its constant in
// N1/D1 and zero in N0/D0.
struct PrototypeSection {
    double N2 = 0.0, N1 = 0.0, N0 = 0.0, D2 = 0.0, D1 = 0.0, D0 = 0.0;
};

// The design inputs of one band.
struct BandSettings {
    int32_t type = kEQTypeOff;
    int32_t order = 2;
    int32_t bypass = 1;
    float frequency = 1000.0f;
    float gain = 0.0f;
    float q = 0.707f;
    float shelfSpread = 0.5f;
    float qWarpDb = 0.0f;
};

// Settings a design can use: finite and positive frequency, Q and rate; finite gain, spread, warp.
bool settingsDesignable(const BandSettings& settings, double fs);

// Fills (order+1)/2 sections of out (room for four) with the prototype, corner F in the unit the
// caller evaluates it in (Hz for the editor, rad/s for the design). bypass gives a flat record.
void buildPrototype(PrototypeSection* out, int32_t bypass, int32_t type, float F, float gainDb, float q,
                    float shelfSpread, float qWarpDb, int32_t order);
// Magnitude of the (order+1)/2 sections of record at x (the unit of F).
float prototypeMagnitude(float x, const PrototypeSection* record, int32_t order);
// Phase in radians of the (order+1)/2 sections of record at x.
float prototypePhase(float x, const PrototypeSection* record, int32_t order);

// Re-scales the Q of bell and band-pass: q * sqrt((A^(2/c) - 1)/(A^2 - 1)) with A = max(a, 1/a).
double convertQ(double a, double q, double c);

// Initial bell section with the analogue bell's gain at the Nyquist frequency.
void designBellNyquist(double gainDb, double f, double q, double fs, BiquadCoeffs* out);
// Initial section of the other types: matched poles and zeros blended with the prewarped bilinear
// section so that the Nyquist gain matches the analogue section's. section is in rad/s.
void designMatchedBlend(const PrototypeSection* section, BiquadCoeffs* out, double fs, double fWarp);
// Bilinear transform of section (rad/s), prewarped at fWarp Hz.
void bilinearSection(const PrototypeSection* section, BiquadCoeffs* out, double fs, double fWarp);

// The sections of a band that is not flat, fitted to its prototype at rate fs. Fills all four
// entries of out (unused ones with the identity) and returns the number of sections the band runs,
// or -1 when the settings cannot give a finite design (non-finite or non-positive frequency, Q or
// rate, non-finite gain, spread or warp, or a result that is not finite): the caller then keeps
// its previous design.
int designBand(const BandSettings& settings, double fs, MagnitudeFit& fit, BiquadCoeffs* out);
