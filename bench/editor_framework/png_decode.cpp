// Decoding time of a bitmap the size of the knob strip (45 x 16200, 360 frames of 45 x 45).
#include "platform/vstgui/cbitmap.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// A shaded disc with a pointer turned one degree per frame: compresses like real knob art.
std::vector<unsigned char> knobStripPng() {
    // Each of the 360 frames is 45 x 45 and the frames are stacked vertically, so the image is 45
    // wide and 45 * 360 = 16200 tall, the height the benchmark checks after decoding.
    const int w = 45, frame = 45, frames = 360;
    // Four bytes per pixel in RGBA order, all zero to start, so pixels outside the disc stay
    // transparent black: 45 * 45 * 360 * 4 = 2,916,000 bytes.
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * frame * frames * 4, 0);
    for (int f = 0; f < frames; ++f) {
        // One degree per frame in radians: frame 90 gives pi / 2.
        const double a = f * std::numbers::pi / 180.0;
        for (int y = 0; y < frame; ++y)
            for (int x = 0; x < w; ++x) {
                // Offsets from the disc centre at (22, 22), the middle pixel of a 45-pixel frame.
                const double dx = x - 22.0, dy = y - 22.0;
                const double r = std::sqrt(dx * dx + dy * dy);
                // Row y of frame f is image row f * 45 + y; for example, frame 1, row 0, column 0
                // starts at byte 45 * 45 * 4 = 8100.
                unsigned char* p = &rgba[((static_cast<std::size_t>(f) * frame + y) * w + x) * 4];
                if (r > 21.0)
                    continue;
                // along projects the offset onto the direction (sin a, -cos a), which points up at
                // frame 0 because image y grows downward; across is the distance from that line. A
                // pixel is on the pointer when it lies more than 4 from the centre and within 1.5
                // of the line.
                const double along = dx * std::sin(a) - dy * std::cos(a);
                const double across = std::fabs(dx * std::cos(a) + dy * std::sin(a));
                const bool pointer = along > 4.0 && across < 1.5;
                // Brightest at the centre (130) and darkest at the bottom rim (r = 21, dy = 21
                // gives 49), so the value and shade + 10 stay inside 0..255.
                const unsigned char shade = static_cast<unsigned char>(70 + 60 * (1 - r / 21.0) - dy);
                p[0] = pointer ? 240 : shade;
                p[1] = pointer ? 240 : shade;
                p[2] = pointer ? 250 : static_cast<unsigned char>(shade + 10);
                // The outermost ring, 20 < r <= 21, fades alpha linearly: r = 20.5 gives 127.
                p[3] = static_cast<unsigned char>(r > 20.0 ? 255 * (21.0 - r) : 255);
            }
    }
    png_image image;
    // The simplified libpng API needs the struct zeroed with only version and the image fields
    // set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = frame * frames;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only reports the needed size; the second writes into a
    // buffer of that size, and the resize keeps the bytes actually written.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<unsigned char> png(size);
    png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr);
    png.resize(size);
    return png;
}

void BM_DecodeKnobStrip(benchmark::State& state) {
    // The PNG is encoded once, outside the timed loop, so only the decode is measured.
    const std::vector<unsigned char> png = knobStripPng();
    for (auto _ : state) {
        CBitmap bitmap(png.data(), png.size());
        benchmark::DoNotOptimize(bitmap.getBits());
        // A height other than 16200 means the decode failed, so the run is marked as an error.
        if (bitmap.getHeight() != 16200)
            state.SkipWithError("decoding failed");
    }
    state.counters["px/s"] = benchmark::Counter(state.iterations() * 45.0 * 16200, benchmark::Counter::kIsRate);
    state.counters["PNG bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_DecodeKnobStrip)->Unit(benchmark::kMillisecond);

} // namespace
