#pragma once
// A kit bitmap whose pixels the editor reads and writes: the software raster every drawn control
// and graph renders into. Pixels are rows from top to bottom, 4 bytes each in the order blue,
// green, red, fourth byte; the drawing operations never change the fourth byte.
//
// Every operation clips to the raster: no coordinates, sizes or colours make it read or write
// outside the pixels. Non-finite coordinates or widths draw nothing; colours and opacities are
// clamped to their ranges.
#include "platform/vstgui/cbitmap.h"

#include <cstdint>
#include <vector>

class CView;

class CDIB : public CBitmap {
public:
    enum class Kind { blank, resource };

    // A resource raster: the kit decodes the PNG resource and the raster keeps a private copy of
    // its pixels to read (backgrounds, glyph strips). A missing resource gives no pixels, 0 x 0.
    explicit CDIB(int32_t resourceID);
    // A blank raster, every byte 0: its pixels are the kit bitmap's own, so the kit shows exactly
    // what is drawn. A size of 0 or less gives no pixels, 0 x 0.
    CDIB(int32_t width, int32_t height);
    ~CDIB() override;

    uint8_t* getPixels() const { return pixels; }
    int32_t getStride() const { return stride; }
    bool hasPixels() const { return pixels != nullptr; }
    Kind getKind() const { return kind; }

    // An anti-aliased point spread bilinearly over four pixels. Colour components 0..255 are
    // already scaled by the opacity; per channel new = old * (1 - w * opacity / 255) + w * colour,
    // so opacity 255 covers and opacity 0 adds light. A point below the raster is drawn as if it
    // lay on the second-to-last row.
    void blendPixel(float x, float y, float red, float green, float blue, float opacityBlue, float opacityGreen,
                    float opacityRed);

    // A line of any width as the rectangle around the segment; every pixel gets the exact share
    // of its square that the rectangle covers, times alpha (0..1), blended once in 16.16 fixed point.
    void drawThickLine(float x1, float y1, float x2, float y2, float width, int32_t red, int32_t green, int32_t blue,
                       float alpha);

    // A one-pixel Bresenham line with both ends included; colour 0x00BBGGRR (red in the low byte).
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);

private:
    void blendCoverage(int32_t col, int32_t row, double coverage, const int32_t (&bgr)[3], double alpha);
    void blendBox(double left, double right, double top, double bottom, const int32_t (&bgr)[3], double alpha);

    Kind kind;
    uint8_t* pixels = nullptr;
    int32_t stride = 0;
    std::vector<uint8_t> privateCopy; // a resource raster's readable pixels
};

// Copies into target the pixels of the nearest ancestor background under the view and answers
// that ancestor's raster, or null when no ancestor has a CDIB background. The view's rectangle is
// clipped to both rasters; target pixels outside the copied part keep their values.
CDIB* copyParentBackground(CView* view, CDIB* target);
