#include "engine/zovevazo_eq.h"

#include <cmath>

// A freshly built band counts as unchanged until a setting differs.
ZOvevazoCoeffs::ZOvevazoCoeffs() : memo(settings()) {}

bool ZOvevazoCoeffs::settingsChanged() {
    const BandSettings s = settings();
    // Float inputs compare unequal when unordered, so a NaN setting always counts as changed.
    return !(s.frequency == memo.frequency && s.gain == memo.gain && s.q == memo.q &&
             s.shelfSpread == memo.shelfSpread && s.qWarpDb == memo.qWarpDb) ||
           s.type != memo.type || s.order != memo.order || s.bypass != memo.bypass;
}

void ZOvevazoCoeffs::rememberSettings() { memo = settings(); }

void ZOvevazoCoeffs::forceRedesign() { memo.frequency = -1.0f; }

void ZOvevazoCoeffs::recompute(bool force) {
    if (!force || !settingsChanged())
        return;
    rememberSettings();
    const BandSettings& s = memo;
    const bool gainOnly = s.type == kEQTypeLowShelf || s.type == kEQTypeBell || s.type == kEQTypeHighShelf;
    if (s.type == kEQTypeOff || s.bypass != 0 || (gainOnly && std::fabs(double(s.gain)) < 0.01)) {
        setPassThrough(1);
        setFlat(false);
        return;
    }
    BiquadCoeffs sections[kMaxSections];
    if (designBand(s, getSampleRate(), fit, sections) < 0)
        return; // settings without a finite design keep the previous one
    setPassThrough(0);
    double flat[5 * kMaxSections];
    sectionsToArray(sections, kMaxSections, flat);
    loadCoefficients(flat);
}
