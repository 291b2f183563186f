#pragma once
// The equaliser band interface and its settings. One instance is shared, through virtual
// inheritance, by the designer and the processing class of a band.
//
// Threads: setters, recompute and setSampleRate run on the thread that updates the engine;
// processDouble/processFloat on the audio thread; getters and the prototype evaluations
// (designPrototype, getMagnitude, getPrototypePhase) on any thread, for the editor's graphs. The
// settings are atomics so that every reader sees whole values; designs reach the audio thread as
// whole coefficient sets (see DF1Cascade).
#include "engine/filter_design.h"

#include <atomic>
#include <cstdint>

class EQ {
public:
    virtual ~EQ();
    EQ(const EQ&) = delete;
    EQ& operator=(const EQ&) = delete;

    // Designs and loads new coefficients; force false returns at once (setters call it that way),
    // so a new setting takes effect at the next recompute(true).
    virtual void recompute(bool force);
    virtual bool settingsChanged();
    virtual void rememberSettings();
    virtual void forceRedesign();

    // Stores the rate and clears the filter state; a rate that differs from the stored one
    // redesigns at once.
    virtual void setSampleRate(float hz);
    virtual void setBypass(int32_t bypass);
    virtual void setType(int32_t type);
    virtual void setFrequency(float hz);
    virtual void setOrder(int32_t order); // clamped to 0..8
    virtual void setGain(float db);
    virtual void setQ(float q);
    virtual void setShelfSpread(float percent);
    virtual void setQWarp(float db);
    virtual void setAuxParam(float value);

    virtual int32_t getBypass() const;
    virtual int32_t getType() const;
    virtual float getFrequency() const;
    virtual int32_t getOrder() const;
    virtual float getGain() const;
    virtual float getQ() const;
    virtual float getShelfSpread() const;
    virtual float getQWarp() const;
    virtual float getAuxParam() const;
    virtual int32_t getPassThrough() const;
    virtual void setPassThrough(int32_t passThrough);

    virtual void resetState();
    virtual void setFlat(bool immediate);
    // Filters one channel's block in place; returns the ramp countdown after the block.
    virtual int32_t processDouble(double* samples, uint32_t count);
    virtual int32_t processFloat(float* samples, uint32_t count);
    // The last design (five doubles per section): update thread.
    virtual void getCoefficients(double* out) const;
    virtual float getDigitalMagnitude(float hz) const;

    // Analogue prototype of the current settings, corner in Hz; out has room for four sections.
    virtual void designPrototype(PrototypeSection* out) const;
    virtual float getMagnitude(float hz, bool ignoreBypass) const;
    virtual float getPrototypePhase(float hz) const;
    virtual float getNormalisedMagnitude(float hz) const;

    virtual void loadCoefficients(const double* sections);

    float getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    // The design inputs as one record.
    BandSettings settings() const;

protected:
    EQ();

    void storeOrder(int32_t value) { order.store(clampOrder(value), std::memory_order_relaxed); }

    std::atomic<int32_t> type{kEQTypeOff};
    std::atomic<int32_t> order{2};
    std::atomic<int32_t> bypass{1};
    std::atomic<int32_t> passThrough{0};
    std::atomic<float> frequency{1000.0f};
    std::atomic<float> gain{0.0f};
    std::atomic<float> q{0.707f};
    std::atomic<float> shelfSpread{0.5f};
    std::atomic<float> qWarpDb{0.0f};
    std::atomic<float> auxParam{1.0f};
    std::atomic<float> sampleRate{44100.0f};
};
