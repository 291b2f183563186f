#include "platform/vstgui/cfont.h"

#include "platform/os/resources.h"
#include "platform/vstgui/cbitmap.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

const CFontFace& CFontFace::get(CFont font) {
    // Loaded on first use; the kit runs on the editor's thread, and the language makes the first
    // use of each static safe anyway.
    static const CFontFace normal = [] {
        CFontFace face;
        face.load(kNormalFont);
        return face;
    }();
    static const CFontFace small = [] {
        CFontFace face;
        face.load(kNormalFontSmall);
        return face;
    }();
    return font == kNormalFontSmall ? small : normal;
}

bool CFontFace::load(int32_t faceId) {
    const tallowmere::os::Resource png = tallowmere::os::findResource("kitfont", "PNG");
    const tallowmere::os::Resource metrics = tallowmere::os::findResource("kitfont", "txt");
    if (!png || !metrics)
        return false;
    const CBitmap atlas(png.data, png.size);
    if (!atlas.isLoaded())
        return false;

    // Lines: "face <id> <pixel size> <ascent> <descent>" and
    // "glyph <id> <code> <advance> <left> <top> <width> <height> <atlas x> <atlas y>".
    std::istringstream lines{std::string(metrics.text())};
    std::string line;
    while (std::getline(lines, line)) {
        int id = 0, a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
        if (std::sscanf(line.c_str(), "face %d %d %d %d", &id, &a, &b, &c) == 4) {
            if (id == faceId) {
                pixelSize = a;
                ascent = b;
                descent = c;
            }
            continue;
        }
        if (std::sscanf(line.c_str(), "glyph %d %d %d %d %d %d %d %d %d", &id, &a, &b, &c, &d, &e, &f, &g, &h) != 9 ||
            id != faceId || a < 32 || a > 126)
            continue;
        Glyph glyph;
        glyph.advance = static_cast<int16_t>(b);
        glyph.left = static_cast<int16_t>(c);
        glyph.top = static_cast<int16_t>(d);
        // A box that does not lie inside the atlas draws nothing but keeps its advance.
        if (e > 0 && f > 0 && g >= 0 && h >= 0 && g + e <= atlas.getWidth() && h + f <= atlas.getHeight()) {
            glyph.width = static_cast<int16_t>(e);
            glyph.height = static_cast<int16_t>(f);
            glyph.offset = static_cast<int32_t>(covers.size());
            for (int row = 0; row < f; ++row) {
                const uint8_t* px = atlas.getBits() + (h + row) * atlas.getBitsStride() + g * 4;
                for (int col = 0; col < e; ++col)
                    covers.push_back(px[col * 4]); // grey atlas: every colour byte is the coverage
            }
        }
        glyphs[a] = glyph;
        present[a] = true;
    }
    return pixelSize > 0;
}

const CFontFace::Glyph* CFontFace::glyph(char c) const {
    const auto code = static_cast<unsigned char>(c);
    if (code < 128 && present[code])
        return &glyphs[code];
    return present[static_cast<unsigned char>('?')] ? &glyphs[static_cast<unsigned char>('?')] : nullptr;
}

CCoord CFontFace::textWidth(const char* text) const {
    CCoord width = 0;
    for (const char* p = text; p && *p; ++p) {
        if (const Glyph* g = glyph(*p))
            width += g->advance;
    }
    return width;
}

CCoord CFontFace::inkRight(const char* text) const {
    CCoord pen = 0;
    CCoord right = 0;
    for (const char* p = text; p && *p; ++p) {
        if (const Glyph* g = glyph(*p)) {
            if (g->width > 0)
                right = std::max<CCoord>(right, pen + g->left + g->width);
            pen += g->advance;
        }
    }
    return right;
}
