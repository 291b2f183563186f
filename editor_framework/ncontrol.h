#pragma once
// The common base of the editor's drawn controls: two rasters of the control's size, a background
// (the ancestor's pixels under the control, filled by the derived class) and a draw raster that
// each draw starts from a copy of the background, draws over and hands to the draw context.
// cnControl is the base of the graphs, which hear of every parameter change.
#include "platform/vstgui/ccontrol.h"

#include <cstdint>

class CDIB;

class nControl : public CControl {
public:
    nControl(const CRect& size, CControlListener* listener, int32_t tag);
    // A copy owns rasters of its own, with the pixels of the original's.
    nControl(const nControl& other);
    nControl& operator=(const nControl&) = delete;
    ~nControl() override;

protected:
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t width;
    int32_t height;
    int32_t stride;      // bytes per row of both rasters
    CDIB* drawDib;       // what draw hands to the context
    CDIB* backgroundDib; // cleared to transparent black until filled
};

class cnControl : public nControl {
public:
    using nControl::nControl;
    // The editor calls it on every graph after each parameter change.
    virtual void parameterChanged(int32_t tag) {}
};
