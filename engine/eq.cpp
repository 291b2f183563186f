/*
 * Base behaviour for every band: each setter stores one relaxed atomic and then calls
 * recompute(false), which does nothing here, so a bare EQ only records settings. The getters read
 * those atomics back, and settings() gathers them into one BandSettings record. The prototype
 * evaluations rebuild an analogue prototype from that record on each call, so they can run on any
 * thread without shared design state. The processing, coefficient and state hooks are empty
 * defaults for a derived class to replace.
 */
#include "engine/eq.h"

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
}

EQ::EQ() = default;
EQ::~EQ() = default;

// Empty defaults: with no override, a setter changes only the stored value.
void EQ::recompute(bool) {}
bool EQ::settingsChanged() { return false; }
void EQ::rememberSettings() {}
void EQ::forceRedesign() {}

// resetState runs on every call; a redesign runs only when the rate differs. For example, 44100 to
// 48000 redesigns, while 48000 set again only clears the state.
void EQ::setSampleRate(float hz) {
    // Compare before storing: only a real change of rate retunes the band.
    const float old = sampleRate.load(kRelaxed);
    sampleRate.store(hz, kRelaxed);
    resetState();
    if (hz != old) {
        forceRedesign();
        recompute(true);
    }
}

void EQ::setBypass(int32_t value) {
    bypass.store(value, kRelaxed);
    recompute(false);
}
void EQ::setType(int32_t value) {
    type.store(value, kRelaxed);
    recompute(false);
}
void EQ::setFrequency(float hz) {
    frequency.store(hz, kRelaxed);
    recompute(false);
}
// storeOrder clamps the order through clampOrder before it is stored, so the getter returns the
// clamped value.
void EQ::setOrder(int32_t value) {
    storeOrder(value);
    recompute(false);
}
void EQ::setGain(float db) {
    gain.store(db, kRelaxed);
    recompute(false);
}
void EQ::setQ(float value) {
    q.store(value, kRelaxed);
    recompute(false);
}
void EQ::setShelfSpread(float percent) {
    shelfSpread.store(percent, kRelaxed);
    recompute(false);
}
void EQ::setQWarp(float db) {
    qWarpDb.store(db, kRelaxed);
    recompute(false);
}
void EQ::setAuxParam(float value) {
    auxParam.store(value, kRelaxed);
    recompute(false);
}

int32_t EQ::getBypass() const { return bypass.load(kRelaxed); }
int32_t EQ::getType() const { return type.load(kRelaxed); }
float EQ::getFrequency() const { return frequency.load(kRelaxed); }
int32_t EQ::getOrder() const { return order.load(kRelaxed); }
float EQ::getGain() const { return gain.load(kRelaxed); }
float EQ::getQ() const { return q.load(kRelaxed); }
float EQ::getShelfSpread() const { return shelfSpread.load(kRelaxed); }
float EQ::getQWarp() const { return qWarpDb.load(kRelaxed); }
float EQ::getAuxParam() const { return auxParam.load(kRelaxed); }
int32_t EQ::getPassThrough() const { return passThrough.load(kRelaxed); }
void EQ::setPassThrough(int32_t value) { passThrough.store(value, kRelaxed); }

void EQ::resetState() {}
void EQ::setFlat(bool) {}
// Defaults: the samples are left untouched, the ramp countdown reads 0 and the digital magnitude
// is 1.
int32_t EQ::processDouble(double*, uint32_t) { return 0; }
int32_t EQ::processFloat(float*, uint32_t) { return 0; }
void EQ::getCoefficients(double*) const {}
float EQ::getDigitalMagnitude(float) const { return 1.0f; }
void EQ::loadCoefficients(const double*) {}

// Each field is loaded separately, so a setter running at the same moment can leave the record
// mixing old and new fields.
BandSettings EQ::settings() const {
    BandSettings s;
    s.type = getType();
    s.order = getOrder();
    s.bypass = getBypass();
    s.frequency = getFrequency();
    s.gain = getGain();
    s.q = getQ();
    s.shelfSpread = getShelfSpread();
    s.qWarpDb = getQWarp();
    return s;
}

void EQ::designPrototype(PrototypeSection* out) const {
    const BandSettings s = settings();
    buildPrototype(out, s.bypass, s.type, s.frequency, s.gain, s.q, s.shelfSpread, s.qWarpDb, s.order);
}

float EQ::getMagnitude(float hz, bool ignoreBypass) const {
    const BandSettings s = settings();
    PrototypeSection record[kMaxSections];
    // With ignoreBypass, bypass 0 is passed, so the curve shows the band's shape even while it is
    // bypassed.
    buildPrototype(record, ignoreBypass ? 0 : s.bypass, s.type, s.frequency, s.gain, s.q, s.shelfSpread, s.qWarpDb,
                   s.order);
    return prototypeMagnitude(hz, record, s.order);
}

float EQ::getPrototypePhase(float hz) const {
    const BandSettings s = settings();
    PrototypeSection record[kMaxSections];
    buildPrototype(record, s.bypass, s.type, s.frequency, s.gain, s.q, s.shelfSpread, s.qWarpDb, s.order);
    return prototypePhase(hz, record, s.order);
}

// Prototype over digital magnitude; for example, 2.0 over 1.6 gives 1.25.
float EQ::getNormalisedMagnitude(float hz) const { return getMagnitude(hz, false) / getDigitalMagnitude(hz); }
