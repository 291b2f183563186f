#pragma once
// The small editor the window backend tests show: coloured containers, a hidden one, a text label
// and a probe view (the frame's third child) that records events.
#include "platform/vstgui/cparam_display.h"
#include "tests/platform/vstgui/support/kit_fixtures.h"

namespace windowtest {

inline kittest::ProbeView* buildPicture(CFrame& frame) {
    frame.setBackgroundColor(MakeCColor(20, 40, 60));
    auto* panel = new CViewContainer(CRect(10, 10, 110, 70), &frame);
    panel->setBackgroundColor(MakeCColor(200, 120, 40));
    auto* label = new CTextLabel(CRect(5, 5, 95, 25), "Tallowmere 1:2.5");
    label->setFont(kNormalFontSmall);
    label->setFontColor(kWhiteCColor);
    label->setTransparency(true);
    panel->addView(label);
    frame.addView(panel);
    auto* hidden = new CViewContainer(CRect(120, 10, 150, 40), &frame);
    hidden->setBackgroundColor(kMagentaCColor);
    hidden->setVisible(false);
    frame.addView(hidden);
    auto* probe = new kittest::ProbeView(CRect(120, 50, 150, 70), kGreenCColor);
    frame.addView(probe);
    return probe;
}

// The picture as the headless backend shows it.
struct HeadlessPicture {
    kittest::HeadlessScope scope;
    CFrame frame{CRect(0, 0, 160, 80), nullptr, nullptr};
    HeadlessPicture() {
        buildPicture(frame);
        frame.idle();
    }
    const CBitmap& shown() { return kittest::headless(frame).getShown(); }
};

} // namespace windowtest
