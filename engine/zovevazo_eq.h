#pragma once
// The band every engine filter is: the magnitude-fit designer on the biquad cascade.
#include "engine/df1_cascade.h"
#include "engine/magnitude_fit.h"
#include "engine/rbj_coeffs.h"

// Designs only on a forced recompute whose inputs differ from those of the last design.
class ZOvevazoCoeffs : public virtual RBJCoeffs {
public:
    ZOvevazoCoeffs();

    void recompute(bool force) override;
    bool settingsChanged() override;
    void rememberSettings() override;
    void forceRedesign() override;

private:
    BandSettings memo; // inputs of the last design
    MagnitudeFit fit;
};

class ZOvevazoEQ : public virtual ZOvevazoCoeffs, public virtual DF1Cascade {
public:
    ZOvevazoEQ() = default;
};
