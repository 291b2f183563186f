// Throughput of the editor's software raster: points, thick lines and glyph text.
#include "editor_framework/cdib.h"
#include "editor_framework/glyph_font.h"

#include <benchmark/benchmark.h>

namespace {

void BM_BlendPixel(benchmark::State& state) {
    CDIB dib(330, 211); // the size of the editor's history plot
    float x = 0.3f;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // y is i * 0.2, so the 1000 calls span rows 0 to 199.8 inside the 211-row buffer; x
            // advances 0.37 per call and wraps to 0.3 past 320, which keeps the blended positions
            // fractional and inside the 330-pixel width.
            dib.blendPixel(x, i * 0.2f, 90, 160, 200, 128, 128, 128);
            x = x < 320.0f ? x + 0.37f : 0.3f;
        }
        // Makes the pixel writes observable so the loop cannot be optimised away.
        benchmark::ClobberMemory();
    }
    state.counters["px/s"] = benchmark::Counter(state.iterations() * 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlendPixel);

// One line per iteration: a 100-pixel diagonal (argument: width) or a 211-pixel vertical.
void BM_ThickLineDiagonal(benchmark::State& state) {
    CDIB dib(120, 120);
    const float width = static_cast<float>(state.range(0));
    float shift = 0.0f;
    for (auto _ : state) {
        // Both axes move by 70.71, which gives a length of about 100. The shift slides the line
        // right by up to about 20 pixels, so the far end stays below x = 96 in the 120-pixel
        // buffer.
        dib.drawThickLine(5.0f + shift, 5.0f, 5.0f + shift + 70.71f, 75.71f, width, 200, 220, 255, 0.8f);
        shift = shift < 20.0f ? shift + 0.13f : 0.0f;
        benchmark::ClobberMemory();
    }
    state.counters["lines/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThickLineDiagonal)->Arg(1)->Arg(4);

void BM_ThickLineVertical(benchmark::State& state) {
    CDIB dib(330, 211);
    float x = 0.5f;
    for (auto _ : state) {
        // A full-height vertical line; x steps one pixel per call and wraps back to 0.5 past 320.
        dib.drawThickLine(x, 0.0f, x, 211.0f, 1.0f, 200, 220, 255, 1.0f);
        x = x < 320.0f ? x + 1.0f : 0.5f;
        benchmark::ClobberMemory();
    }
    state.counters["lines/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThickLineVertical);

// Argument: the glyph strip (101 small, 102 large).
void BM_DrawText(benchmark::State& state) {
    CDIB strip(static_cast<int32_t>(state.range(0)));
    const GlyphFont font(&strip);
    CDIB target(200, 16);
    const char text[] = "-12.50dB Ratio 4:1";
    // sizeof counts the terminating null, so 1 is subtracted: 18 characters.
    const int chars = sizeof text - 1;
    for (auto _ : state) {
        font.drawText(target, 2, 2, text, 0xC0E0FF, 1.0f);
        benchmark::ClobberMemory();
    }
    // chars/s is characters drawn per second: iterations times 18.
    state.counters["chars/s"] = benchmark::Counter(state.iterations() * chars, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawText)->Arg(101)->Arg(102);

} // namespace
