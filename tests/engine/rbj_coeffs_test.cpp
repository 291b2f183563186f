#include "engine/df1_cascade.h"
#include "engine/rbj_coeffs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The cookbook designer on the cascade, as a band of its own.
class CookbookBand : public RBJCoeffs, public DF1Cascade {};
} // namespace

// The prewarped bilinear transform maps the analogue corner onto the digital one, so each section
// has its textbook corner magnitude there.
TEST(RBJCoeffs, CornerMagnitudesMatchAnalogue) {
    const double G = std::pow(10.0, 6.0 / 20.0);
    struct Case {
        int type;
        double expected;
    } cases[] = {{kEQTypeHPF, 0.707f},
                 {kEQTypeLPF, 0.707f},
                 {kEQTypeBell, G},
                 {kEQTypeNotch, 0.0},
                 {kEQTypeBandPass, 1.0},
                 {kEQTypeAllPass, 1.0},
                 // Shelf with Q 1/sqrt(2): |G - 1 + j sqrt(2G)| / sqrt(2) at the corner.
                 {kEQTypeLowShelf, std::sqrt((G * G + 1.0) / 2.0)},
                 {kEQTypeHighShelf, std::sqrt((G * G + 1.0) / 2.0)}};
    for (float fs : {44100.0f, 96000.0f}) {
        for (const Case& c : cases) {
            CookbookBand band;
            band.setSampleRate(fs);
            band.setType(c.type);
            band.setGain(6.0f);
            band.setFrequency(3000.0f); // designs at every setter
            EXPECT_NEAR(band.getDigitalMagnitude(3000.0f), c.expected, 2e-3) << "type " << c.type << " fs " << fs;
        }
    }
}

TEST(RBJCoeffs, UnusableSettingsKeepThePreviousSection) {
    CookbookBand band;
    band.setType(kEQTypeBell);
    band.setGain(6.0f);
    double before[5], after[5];
    band.getCoefficients(before);
    band.setFrequency(-1.0f);
    band.setFrequency(std::nanf(""));
    band.setSampleRate(0.0f);
    band.getCoefficients(after);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(after[i], before[i]);
    // A corner past the Nyquist frequency stays a low-pass instead of wrapping.
    band.setSampleRate(44100.0f);
    band.setType(kEQTypeLPF);
    band.setFrequency(30000.0f);
    EXPECT_NEAR(band.getDigitalMagnitude(100.0f), 1.0, 1e-3);
}
