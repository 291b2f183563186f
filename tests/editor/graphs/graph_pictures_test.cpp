// With TALLOWMERE_PICTURES set to a folder, every graph is drawn on a dark page with settings an
// engineer would use and written there as PNG for a person to look at (nothing is checked).
#include "editor/graphs/detector_graph.h"
#include "editor/graphs/eq_graph.h"
#include "editor/graphs/response_graphs.h"
#include "editor/graphs/time_plot.h"

#include "editor_framework/bitmap_cache.h"
#include "platform/vstgui/headless/headless_window_system.h"
#include "tests/editor/graphs/support/graph_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

TEST(GraphPictures, WritesPicturesWhenAsked) {
    // The folder comes only from the environment. When it is unset the test is skipped, so
    // ordinary runs write no files.
    const char* folder = std::getenv("TALLOWMERE_PICTURES");
    if (!folder)
        GTEST_SKIP() << "TALLOWMERE_PICTURES not set";
    // GraphRig gives a resumed effect at 44100 Hz with 512-frame blocks and a dark page on a
    // headless frame. Every view added below is placed on that page.
    graphtest::GraphRig rig;
    PlugProbe& plug = *rig.plug;
    plug.setReal("kDynThresh", -24);
    // The ratio is given as a slope, 1 - 1 / ratio, as the response tests' cases read it, so 0.75
    // here is a 4:1 ratio.
    plug.setReal("kDynRatio", 0.75f);
    plug.setReal("kDynKnee", 6);
    plug.setReal("kTDAttack", 5);
    plug.setReal("kTDRelease", 120);
    plug.setReal("kSCEQActive", 1);
    plug.setReal("kSCEQHPF", 1);
    plug.setReal("kSCEQHPFFreq", 120);
    plug.setReal("kSCEQHPFSlope", 12);
    plug.setReal("kSCEQFreq", 2500);
    plug.setReal("kSCEQGain", 6);
    plug.setReal("kSCEQQ", 1.5f);
    plug.setReal("kSCEQLPF", 1);
    plug.setReal("kSCEQLPFType", 1);
    plug.setReal("kSCEQLPFFreq", 8000);
    plug.setReal("kSCEQLPFGain", -6);
    plug.setReal("kHPFEnable", 1);
    plug.setReal("kHPFFreq", 40);
    plug.setReal("kHPFSlope", 18);
    plug.setReal("kLPFEnable", 1);
    plug.setReal("kLPFFreq", 15000);

    // A kick-and-hat like signal: decaying bursts every quarter second.
    std::vector<float> left(512), right(512), outL(512), outR(512);
    // Only the two main inputs are fed; the other two input pointers stay null.
    float* inputs[4] = {left.data(), right.data(), nullptr, nullptr};
    float* outputs[2] = {outL.data(), outR.data()};
    // 44100 * 3 = 132300 frames, stepped in whole blocks of 512: 259 blocks, the last starting at
    // 132096. The run is 132608 frames in all, a little past three seconds.
    for (int n = 0; n < 44100 * 3; n += 512) {
        for (int i = 0; i < 512; ++i) {
            // t restarts every 11025 samples, a quarter second at 44100 Hz, so each burst's
            // envelope starts again at 1. exp(-t / 1500) falls to about 1/e after 1500 samples,
            // about 34 ms.
            const int t = (n + i) % 11025;
            const double env = std::exp(-t / 1500.0);
            // The hat is a 400-sample stretch every 5512 samples, about eight per second. It is a
            // sine of the absolute sample index at 1.7 radians per sample and amplitude 0.1, added
            // equally to both channels.
            const double hat = ((n + i) % 5512 < 400) ? 0.1 * std::sin((n + i) * 1.7) : 0.0;
            // The channels use 60 Hz and 62 Hz, so they differ. Their peak stays within 0.9 + 0.1
            // = 1.0.
            left[i] = static_cast<float>(0.9 * env * std::sin(2 * M_PI * 60 * t / 44100.0) + hat);
            right[i] = static_cast<float>(0.7 * env * std::sin(2 * M_PI * 62 * t / 44100.0) + hat);
        }
        // The output buffers are overwritten on every block and never read. Only the state the
        // effect keeps from the audio reaches the graphs.
        plug.processReplacing(inputs, outputs, 512);
    }

    // settle pushes the settings into the engine's bands at once. The EQ graphs therefore draw the
    // final filter designs, not ones still being spread over idle ticks.
    rig.settle();
    auto* plot = rig.add(new TimePlot(CRect(20, 20, 350, 231), &rig.editor, kGUITimePlot, &plug, nullptr));
    plot->setDisplayOptions((2 << 1) | (3 << 5));
    auto* dyn = rig.add(new DynamicResponse(CRect(370, 20, 462, 87), &rig.editor, kGUIDynGraph, &plug));
    auto* tim = rig.add(new TimeResponse(CRect(370, 100, 462, 167), &rig.editor, kGUITimeGraph, &plug));
    auto* sc = rig.add(new EQGraph(CRect(20, 260, 338, 415), &rig.editor, kGUISCEQGraph, &plug, getCachedBitmap(101), 0,
                                   3, kGUIPageChange, 0));
    auto* main = rig.add(new EQGraph(CRect(360, 260, 678, 415), &rig.editor, kGUIEQGraph, &plug, getCachedBitmap(101),
                                     3, 2, kGUIPageChange, 0));
    auto* thumb = rig.add(new EQGraph(CRect(20, 440, 118, 511), &rig.editor, kGUISCEQGraph, &plug, getCachedBitmap(101),
                                      0, 3, kGUIPageChange, 1));
    // These two settings come after the EQ graphs are built but before the detector graphs. The
    // detector graphs are constructed with them already in place.
    plug.setReal("kStereoC1C2", 25);
    plug.setReal("kStereoC2Type", 1);
    auto* detector = rig.add(new DetectorGraph(CRect(360, 440, 678, 595), &rig.editor, kGUIDetectorGraph, &plug,
                                               getCachedBitmap(101), kGUIPageChange, 0));
    auto* detectorThumb = rig.add(new DetectorGraph(CRect(140, 440, 238, 511), &rig.editor, kGUIDetectorGraph, &plug,
                                                    getCachedBitmap(101), kGUIPageChange, 8));
    (void)detector;
    (void)detectorThumb;
    rig.frame.idle();
    // Hover the bell of the side-chain graph so its read-out shows.
    float hx, hy;
    // handlePosition gives the handle in view coordinates. Adding the side-chain graph's left and
    // top (20, 260) turns them into the frame point that hover expects.
    sc->handlePosition(2, hx, hy);
    sc->hover(CPoint(20 + static_cast<CCoord>(hx), 260 + static_cast<CCoord>(hy)));
    (void)dyn;
    (void)tim;
    (void)main;
    (void)thumb;
    // The whole page is invalidated before the last idle so that every view, including the hover
    // read-out, draws into the back buffer that is written out.
    rig.frame.invalidRect(CRect(0, 0, graphtest::kPageWidth, graphtest::kPageHeight));
    rig.frame.idle();
    // The file name is fixed, so each run overwrites the same graphs.png in the folder.
    writePng(*rig.frame.getBackBuffer(), (std::string(folder) + "/graphs.png").c_str());
}

} // namespace
