// Composing the editor's frame: a 789 x 603 frame over a raster background with 100 drawn
// controls, all of them dirty at every idle (the worst refresh), and with only one dirty.
#include "editor_framework/cdib.h"
#include "editor_framework/ncontrol.h"
#include "platform/vstgui/cdraw_context.h"
#include "platform/vstgui/cframe.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Draws as the editor's controls do: the background copy, a needle, the raster to the context.
class Dial : public nControl {
public:
    // The control gets tag 0 and no listener.
    Dial(const CRect& size) : nControl(size, nullptr, 0) {}
    void draw(CDrawContext* context) override {
        // Restores the saved background first, which erases the previous needle before the new one
        // is drawn.
        std::memcpy(drawDib->getPixels(), backgroundDib->getPixels(), static_cast<std::size_t>(stride) * height);
        // The needle runs from the centre to the top edge at x = value * (width - 1); on a
        // 45-pixel-wide dial, value 1 gives x 44.
        drawDib->drawLine(width / 2, height / 2, static_cast<int32_t>(value * (width - 1)), 0, 0xFFFFFF);
        drawDib->draw(context, size);
    }
    bool attached(CView* parent) override {
        nControl::attached(parent);
        // The background under the control is captured once, on attach, after the base class has
        // attached.
        copyParentBackground(this, backgroundDib);
        return true;
    }
};

struct Editor {
    CFrame frame{CRect(0, 0, 789, 603), nullptr, nullptr};
    std::vector<Dial*> dials;

    Editor() {
        auto* background = new CDIB(789, 603);
        // Four bytes per pixel: the low byte of the index, the row, and a constant, so every
        // control's copy holds varied data.
        for (int i = 0; i < 789 * 603; ++i) {
            uint8_t* p = background->getPixels() + i * 4;
            p[0] = static_cast<uint8_t>(i);
            p[1] = static_cast<uint8_t>(i / 789);
            p[2] = 90;
        }
        frame.setBackground(background);
        background->forget();
        // A 10 x 10 grid of 45 x 45 controls, 78 and 60 pixels apart.
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < 10; ++col) {
                // For example, col 9 and row 9 give CRect(712, 545, 757, 590), which is still
                // inside the 789 x 603 frame.
                auto* dial = new Dial(CRect(10 + col * 78, 5 + row * 60, 55 + col * 78, 50 + row * 60));
                frame.addView(dial);
                dials.push_back(dial);
            }
        // This first compose happens outside the timed loop.
        frame.idle();
    }
};

void BM_ComposeAllDirty(benchmark::State& state) {
    Editor editor;
    float value = 0.0f;
    for (auto _ : state) {
        // Steps by 0.01 up to 1, then wraps to 0.
        value = value < 1.0f ? value + 0.01f : 0.0f;
        for (Dial* dial : editor.dials) {
            dial->setValue(value);
            dial->setDirty();
        }
        editor.frame.idle();
    }
    // An inverted rate of 1 per iteration reads as seconds per frame.
    state.counters["s_per_frame"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // A count of 100 per iteration spreads each frame's time over the 100 dials.
    state.counters["s_per_control"] =
        benchmark::Counter(100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ComposeAllDirty)->Unit(benchmark::kMicrosecond);

void BM_ComposeOneDirty(benchmark::State& state) {
    Editor editor;
    float value = 0.0f;
    for (auto _ : state) {
        value = value < 1.0f ? value + 0.01f : 0.0f;
        // Index 55 is row 5, column 5 of the grid.
        editor.dials[55]->setValue(value);
        editor.dials[55]->setDirty();
        editor.frame.idle();
    }
    state.counters["s_per_frame"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ComposeOneDirty)->Unit(benchmark::kMicrosecond);

} // namespace
