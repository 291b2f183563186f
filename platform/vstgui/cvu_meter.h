#pragma once
// An LED bar meter: the "off" bitmap everywhere, the "on" bitmap over the LEDs the value lights
// (from the bottom when vertical, from the left when horizontal). Display only.
#include "platform/vstgui/ccontrol.h"

class CVuMeter : public CControl {
public:
    CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int32_t nbLed, int32_t style = kVertical);
    CVuMeter(const CVuMeter& other);
    ~CVuMeter() override;

    void draw(CDrawContext* context) override;
    int32_t getNbLed() const { return nbLed; }
    // LEDs lit for the current value (rounded).
    int32_t litLeds() const;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

private:
    CBitmap* onBitmap;
    CBitmap* offBitmap;
    int32_t nbLed;
    int32_t style;
};
