#pragma once
// The bitmap glyph font every number and label of the editor is written in. A font strip is one
// row of cells, cell k holding the glyph of the k-th character of kGlyphOrder; a glyph pixel's
// blue, green and red bytes say how much of the text colour covers the target pixel (0 none,
// 255 all). Strips 9 pixels high have 7-pixel cells, strips 11 pixels high 9-pixel cells.
#include <cstdint>

class CDIB;

struct GlyphFont {
    static constexpr const char* kGlyphOrder = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.%-,+#:/";
    static constexpr int32_t kGlyphOrderLength = 70;
    static constexpr uint8_t kNoGlyph = 255;

    GlyphFont() { initialise(nullptr); }
    explicit GlyphFont(CDIB* strip) { initialise(strip); }

    // Measures the strip: cell width, spacing, glyph count and each glyph's width with empty
    // columns at its right trimmed. Without a strip, without pixels, or with a strip lower than
    // its glyphs, the font has no glyphs and draws nothing.
    void initialise(CDIB* strip);

    // Draws one character into a buffer of `height` rows of `stride` bytes at (x, y), the glyph's
    // top left corner, and answers the advance: the visible width plus spacing (0 when nothing
    // could be drawn). Colour 0x00RRGGBB (blue in the low byte, the pixel order); alpha 0..1.
    // The glyph is cut at all four edges of the buffer.
    int32_t drawChar(uint8_t* buffer, int32_t stride, int32_t height, int32_t x, int32_t y, char character,
                     int32_t colour, float alpha) const;
    // Draws a zero-terminated text from x; colour 0x00BBGGRR (red in the low byte, as the kit's
    // colours and the line drawing take it).
    void drawText(uint8_t* buffer, int32_t stride, int32_t height, int32_t x, int32_t y, const char* text,
                  int32_t colour, float alpha) const;
    // The same into a raster.
    int32_t drawChar(CDIB& target, int32_t x, int32_t y, char character, int32_t colour, float alpha) const;
    void drawText(CDIB& target, int32_t x, int32_t y, const char* text, int32_t colour, float alpha) const;

    // The advance drawText gives the text on an unclipped buffer, spacing after the last
    // character included; characters without a glyph add 0.
    int32_t textWidth(const char* text) const;

    CDIB* bitmap = nullptr;   // the strip; not owned (the bitmap cache keeps it)
    uint8_t widths[256] = {}; // drawn width of each cell
    uint8_t cellOf[256] = {}; // cell of each character byte; kNoGlyph when it has none
    int32_t spacing = 1;      // pixels after every character
    int32_t spaceWidth = 3;   // a control may change it (0 makes spaces as narrow as the spacing)
    int32_t stride = 0;       // bytes per row of the strip
    int32_t cellWidth = 7;
    int32_t glyphHeight = 9; // rows drawn per glyph: cellWidth + 2
    int32_t glyphCount = 0;
    const uint8_t* pixels = nullptr; // the strip's pixels
};
