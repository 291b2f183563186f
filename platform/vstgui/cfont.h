#pragma once
// The kit's text: anti-aliased sans-serif faces at two sizes, printable ASCII. The glyphs are a
// coverage atlas and metrics compiled into the module as resources ("kitfont", types PNG and txt),
// rendered from Debian's DejaVu fonts by resources/fonts/make_kit_font.cpp, so every platform
// draws the same pixels and nothing is read from the system at run time.
#include "platform/vstgui/crect.h"

#include <cstdint>
#include <vector>

enum CFont : int32_t {
    kNormalFont = 0,      // the standard font: 12 pixels
    kNormalFontSmall = 1, // the small normal font of 11 points, 11 pixels
};

class CFontFace {
public:
    struct Glyph {
        int16_t advance = 0; // pen movement after the glyph
        int16_t left = 0;    // from the pen to the glyph's first column
        int16_t top = 0;     // from the baseline up to the glyph's first row
        int16_t width = 0;
        int16_t height = 0;
        int32_t offset = -1; // first coverage byte in the face's coverage rows; -1 none
    };

    // The face of that font, loaded on first use; a face whose resources are missing has no
    // glyphs: it measures every text as 0 wide and draws nothing.
    static const CFontFace& get(CFont font);

    int32_t getPixelSize() const { return pixelSize; }
    int32_t getAscent() const { return ascent; }
    int32_t getDescent() const { return descent; }
    // The glyph of a character; characters without one use the glyph of '?'; null when the face
    // has no glyphs at all.
    const Glyph* glyph(char c) const;
    // Coverage bytes (0 none .. 255 full) of a glyph, `width` per row, `height` rows.
    const uint8_t* coverage(const Glyph& g) const { return covers.data() + g.offset; }
    CCoord textWidth(const char* text) const;
    // How far right of the pen's start the text inks: the column after its last inked one. Some
    // glyphs ink past their advance ("f", "t", "T"), so this can exceed textWidth.
    CCoord inkRight(const char* text) const;

private:
    CFontFace() = default;
    bool load(int32_t faceId);

    int32_t pixelSize = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    Glyph glyphs[128] = {};
    bool present[128] = {};
    std::vector<uint8_t> covers;
};
