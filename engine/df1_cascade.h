#pragma once
// Up to four direct-form-1 biquads in series, with a per-sample coefficient ramp: every new
// design is reached in exactly 1000 samples from wherever the coefficients stood.
//
// Hand-over: a design (loadCoefficients, setFlat) runs on the update thread and publishes one
// whole set (sections, section count, pass-through flag); the audio thread takes the newest set at
// the start of its next block and starts the ramp from the coefficients it is using at that
// moment. Everything the audio thread reads per sample is its own; the update thread keeps a copy
// of its last design for getCoefficients and getDigitalMagnitude.
#include "engine/eq.h"
#include "engine/publish_slot.h"

#include <atomic>
#include <cstdint>

class DF1Cascade : public virtual EQ {
public:
    static constexpr int32_t kRampLength = 1000;

    DF1Cascade();

    // Takes effect with the next design: the section count travels with the coefficients.
    void setOrder(int32_t order) override;
    // Clears the section state at the start of the next block (the audio thread owns it).
    void resetState() override;
    void setFlat(bool immediate) override;
    int32_t processDouble(double* samples, uint32_t count) override;
    int32_t processFloat(float* samples, uint32_t count) override;
    void getCoefficients(double* out) const override;
    float getDigitalMagnitude(float hz) const override;
    void loadCoefficients(const double* sections) override;

    // Inspection from the thread that processes (tests, diagnostics).
    int32_t getRampCountdown() const { return rampCountdown; }
    int32_t getActiveSections() const { return sectionCount; }
    void getCurrentCoefficients(double* out) const; // four sections

private:
    struct SectionState {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };
    struct Design {
        BiquadCoeffs sections[kMaxSections];
        int32_t sectionCount = 1;
        int32_t passThrough = 0;
        bool immediate = false; // jump to the sections instead of ramping
    };

    void publishDesign(const double* sections, bool immediate);
    void beginBlock();
    void takeDesign(const Design& design);
    template <bool Ramp>
    void runSection(int k, double* samples, uint32_t count, int32_t start);
    void advanceRamp(int32_t start, uint32_t count);

    // Audio thread.
    SectionState sectionState[kMaxSections];
    BiquadCoeffs currentCoeffs[kMaxSections];
    BiquadCoeffs targetCoeffs[kMaxSections];
    BiquadCoeffs stepCoeffs[kMaxSections];
    int32_t sectionCount = 1;
    int32_t rampCountdown = 0;
    int32_t runPassThrough = 0;

    // Update thread.
    int32_t designSectionCount = 1;
    BiquadCoeffs designedCoeffs[kMaxSections];

    PublishSlot<Design> designs;
    std::atomic<bool> resetRequested{false};
};
