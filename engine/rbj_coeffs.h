#pragma once
// Cookbook design of one section (bilinear transform prewarped at the corner). The band the
// system runs replaces it with the magnitude-fit design; it stays as the plain reference design.
#include "engine/eq.h"

class RBJCoeffs : public virtual EQ {
public:
    // Designs at every call (force, bypass and order are not read) and loads one section.
    void recompute(bool force) override;
};

// The cookbook section of the given settings; false when they give no finite section.
bool designCookbookSection(const BandSettings& settings, double fs, BiquadCoeffs* out);
