/*
 * Measures a font strip once and then blends its glyphs into 4-byte-per-pixel buffers. initialise
 * fills the character-to-cell table and the trimmed widths that drawChar, drawText and textWidth
 * all read, so it must run before anything is drawn or measured. The CDIB overloads pass a
 * raster's pixels, stride and height to the buffer versions. drawText swaps the colour's red and
 * blue bytes once, then moves x on by each drawChar result, so on an unclipped buffer its total
 * advance equals textWidth.
 */
#include "editor_framework/glyph_font.h"

#include "editor_framework/cdib.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void GlyphFont::initialise(CDIB* strip) {
    bitmap = strip;
    cellWidth = 7;
    spacing = 1;
    // Only a strip exactly 11 rows high gets 9-pixel cells with 2 pixels of spacing (glyphHeight
    // 11); every other height keeps 7-pixel cells, spacing 1 and 9 rows.
    if (strip && strip->getHeight() == 11) {
        cellWidth = 9;
        spacing = 2;
    }
    glyphHeight = cellWidth + 2;
    spaceWidth = 3;
    // Filling with kNoGlyph (255) marks every byte as having no cell; drawChar and textWidth
    // reject any cell not below glyphCount, which also covers cells past a short strip.
    std::memset(cellOf, kNoGlyph, sizeof cellOf);
    std::memset(widths, 0, sizeof widths);
    glyphCount = 0;
    stride = 0;
    pixels = nullptr;
    // A strip lower than its glyphs would be read below its last row.
    if (!strip || !strip->hasPixels() || strip->getHeight() < glyphHeight)
        return;

    stride = strip->getStride();
    pixels = strip->getPixels();
    // Cells past the character order have no character to draw.
    glyphCount = std::min(strip->getWidth() / cellWidth, kGlyphOrderLength);
    for (int32_t k = 0; k < glyphCount; ++k)
        cellOf[static_cast<uint8_t>(kGlyphOrder[k])] = static_cast<uint8_t>(k);
    // Space is mapped to cell 0 only so that it passes drawChar's cell check; drawChar then
    // advances for it without reading the glyph.
    if (glyphCount > 0)
        cellOf[static_cast<uint8_t>(' ')] = 0;

    for (int32_t cell = 0; cell < glyphCount; ++cell) {
        int32_t w = cellWidth;
        // Trim the empty columns at the right of a glyph, keeping at least one.
        while (w > 1) {
            // Byte offset of column w - 1 of this cell in the strip's first row; only the first
            // byte of each pixel decides whether a column is empty.
            const uint8_t* column = pixels + (cell * cellWidth + w - 1) * 4;
            bool empty = true;
            for (int32_t row = 0; row < glyphHeight && empty; ++row)
                empty = column[row * stride] == 0;
            if (!empty)
                break;
            --w;
        }
        widths[cell] = static_cast<uint8_t>(w);
    }
}

int32_t GlyphFont::drawChar(uint8_t* buffer, int32_t bufferStride, int32_t height, int32_t x, int32_t y, char character,
                            int32_t colour, float alpha) const {
    const uint8_t cell = cellOf[static_cast<uint8_t>(character)];
    // The check is done in 64 bits so that a large x cannot overflow; x past the right edge, a
    // null buffer or one narrower than a pixel draw nothing and answer 0.
    if (cell >= glyphCount || !buffer || bufferStride < 4 || int64_t{x} * 4 > bufferStride)
        return 0;
    if (character == ' ')
        return spaceWidth + spacing;

    const int32_t w = widths[cell];
    // Example: x = -3 with a 5-pixel glyph gives skip 3, so 2 columns land at column 0; x = -7
    // gives skip 5 and h 0, and the character answers 0.
    const int32_t skip = x < 0 ? -std::max(x, -w) : 0; // glyph columns cut at the left
    int32_t h = w - skip;
    if (h <= 0)
        return 0;
    const int32_t columns = bufferStride / 4;
    const int32_t left = std::max(x, 0);
    // Cuts the glyph at the right edge of the buffer.
    h = std::min(h, columns - left);

    // A NaN alpha is treated as 0, and any other value is clamped to 0..1, so the blend below
    // never leaves the 0..255 range.
    if (std::isnan(alpha))
        alpha = 0.0f;
    alpha = std::min(std::max(alpha, 0.0f), 1.0f);
    // Unpacked low byte first, matching buffer byte 0, 1, 2 of each pixel.
    const float component[3] = {static_cast<float>(colour & 0xFF), static_cast<float>((colour >> 8) & 0xFF),
                                static_cast<float>((colour >> 16) & 0xFF)};
    const uint8_t* glyph = pixels + (cell * cellWidth + skip) * 4;
    for (int32_t row = 0; row < glyphHeight; ++row) {
        const int64_t ty = int64_t{y} + row;
        if (ty < 0)
            continue;
        if (ty >= height)
            break;
        const uint8_t* from = glyph + row * stride;
        uint8_t* to = buffer + ty * bufferStride + left * 4;
        for (int32_t col = 0; col < h; ++col, from += 4, to += 4) {
            for (int k = 0; k < 3; ++k) {
                // Dividing last keeps whole results whole (a full-coverage pixel at alpha 1 gets
                // exactly the colour), where the rounded 1/255 could truncate one below.
                const float old = to[k];
                // Moves each byte toward the colour by coverage times alpha; for example old 0,
                // coverage 128, alpha 1, component 255 gives 128.
                to[k] = static_cast<uint8_t>(old + from[k] * alpha * (component[k] - old) / 255.0f);
            }
        }
    }
    // The advance uses the clipped width: in the x = -3 example it is 2 + spacing, so the next
    // character starts at column 0 with spacing 1.
    return h + spacing;
}

void GlyphFont::drawText(uint8_t* buffer, int32_t bufferStride, int32_t height, int32_t x, int32_t y, const char* text,
                         int32_t colour, float alpha) const {
    if (!text)
        return;
    // Turns 0x00BBGGRR into drawChar's 0x00RRGGBB, e.g. 0x0000FF becomes 0xFF0000.
    const int32_t swapped = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    for (; *text; ++text) {
        x += drawChar(buffer, bufferStride, height, x, y, *text, swapped, alpha);
        // Once x is past the right edge, drawChar would reject every later character anyway.
        if (int64_t{x} * 4 > bufferStride)
            break; // every later character would answer 0
    }
}

int32_t GlyphFont::drawChar(CDIB& target, int32_t x, int32_t y, char character, int32_t colour, float alpha) const {
    return drawChar(target.getPixels(), target.getStride(), target.getHeight(), x, y, character, colour, alpha);
}

void GlyphFont::drawText(CDIB& target, int32_t x, int32_t y, const char* text, int32_t colour, float alpha) const {
    drawText(target.getPixels(), target.getStride(), target.getHeight(), x, y, text, colour, alpha);
}

int32_t GlyphFont::textWidth(const char* text) const {
    int32_t total = 0;
    if (!text)
        return 0;
    for (; *text; ++text) {
        if (*text == ' ')
            total += spaceWidth + spacing;
        else if (const uint8_t cell = cellOf[static_cast<uint8_t>(*text)]; cell < glyphCount)
            total += widths[cell] + spacing;
    }
    return total;
}
