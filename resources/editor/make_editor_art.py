#!/usr/bin/env python3
"""Draws the editor's bitmaps and writes its layout "ui" (ui.xml) into this folder, from one set
of positions, so panels drawn into the backgrounds and the views placed over them cannot drift
apart. Standard library only; text is set in the kit's own font atlas (resources/fonts).

Everything is anti-aliased: shapes by their signed distance (coverage = 0.5 - distance), small
polygons by 4 x 4 sampling. One dark palette throughout (see the constants below).

Regenerate with:  python3 resources/editor/make_editor_art.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FONTS = os.path.join(HERE, "..", "fonts")

# ---- Palette ----
BACKGROUND = (0x17, 0x19, 0x1D)
PANEL = (0x1F, 0x22, 0x27)
PANEL_HI = (0x25, 0x29, 0x2F)
EDGE = (0x2C, 0x30, 0x37)
TEXT = (0xD8, 0xDC, 0xE2)
TEXT2 = (0x8A, 0x91, 0x9C)
TEXT3 = (0x5A, 0x60, 0x6A)
ACCENT = (0x5F, 0xB3, 0xD9)
GAIN = (0xF0, 0xA0, 0x40)
CLIP = (0xE0, 0x48, 0x3C)

WIDTH = 789
FULL = 603
COMPACT = 368


# ---- PNG in and out ----
def read_png_gray(path):
    data = open(path, "rb").read()
    pos = 8
    idat = b""
    width = height = 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 0, "the font atlas is 8-bit grey"
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    rows = []
    prev = bytearray(width)
    stride = width + 1
    for y in range(height):
        f = raw[y * stride]
        line = bytearray(raw[y * stride + 1:(y + 1) * stride])
        for x in range(width):
            a = line[x - 1] if x else 0
            b = prev[x]
            c = prev[x - 1] if x else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pred) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def png_bytes(canvas):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = bytearray()
    for y in range(canvas.h):
        raw.append(0)
        for x in range(canvas.w):
            i = (y * canvas.w + x) * 4
            a = canvas.px[i + 3]
            if a <= 0:
                raw += b"\0\0\0\0"
                continue
            # Stored premultiplied; PNG wants straight alpha.
            raw += bytes(
                (
                    min(255, int(canvas.px[i] / a * 255 + 0.5)),
                    min(255, int(canvas.px[i + 1] / a * 255 + 0.5)),
                    min(255, int(canvas.px[i + 2] / a * 255 + 0.5)),
                    min(255, int(a * 255 + 0.5)),
                )
            )
    header = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


# ---- Font ----
class Font:
    def __init__(self, face):
        self.glyphs = {}
        self.ascent = 0
        _, _, self.atlas = read_png_gray(os.path.join(FONTS, "kit_font.png"))
        for line in open(os.path.join(FONTS, "kit_font.txt")):
            parts = line.split()
            if not parts or parts[0] == "#":
                continue
            if parts[0] == "face" and int(parts[1]) == face:
                self.ascent = int(parts[3])
            if parts[0] == "glyph" and int(parts[1]) == face:
                code, adv, left, top, w, h, ax, ay = map(int, parts[2:])
                self.glyphs[chr(code)] = (adv, left, top, w, h, ax, ay)

    def width(self, text, tracking=0):
        return sum(self.glyphs.get(c, self.glyphs["?"])[0] + tracking for c in text) - (tracking if text else 0)


FONT = Font(0)  # 12 pixels
SMALL = Font(1)  # 11 pixels


# ---- Canvas (premultiplied RGBA floats 0..1) ----
class Canvas:
    def __init__(self, w, h, fill=None):
        self.w, self.h = w, h
        self.px = [0.0] * (w * h * 4)
        if fill:
            self.rect(0, 0, w, h, fill)

    def blend(self, x, y, colour, cover):
        if cover <= 0 or x < 0 or y < 0 or x >= self.w or y >= self.h:
            return
        a = min(1.0, cover) * (colour[3] / 255.0 if len(colour) > 3 else 1.0)
        i = (y * self.w + x) * 4
        p = self.px
        k = 1.0 - a
        p[i] = p[i] * k + colour[0] / 255.0 * a
        p[i + 1] = p[i + 1] * k + colour[1] / 255.0 * a
        p[i + 2] = p[i + 2] * k + colour[2] / 255.0 * a
        p[i + 3] = p[i + 3] * k + a

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.blend(x, y, colour, 1.0)

    def sdf(self, x0, y0, x1, y1, distance, colour):
        """Covers each pixel by 0.5 - signed distance of its centre."""
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)))):
                c = 0.5 - distance(x + 0.5, y + 0.5)
                if c > 0:
                    self.blend(x, y, colour, c)

    def rounded(self, x, y, w, h, r, colour):
        def d(px, py):
            qx = abs(px - (x + w / 2)) - (w / 2 - r)
            qy = abs(py - (y + h / 2)) - (h / 2 - r)
            return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r

        self.sdf(x - 1, y - 1, x + w + 1, y + h + 1, d, colour)

    def panel(self, x, y, w, h, fill=PANEL, edge=EDGE, r=4):
        self.rounded(x, y, w, h, r, edge)
        self.rounded(x + 1, y + 1, w - 2, h - 2, r - 1, fill)

    def disc(self, cx, cy, r, colour):
        self.sdf(cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, lambda px, py: math.hypot(px - cx, py - cy) - r, colour)

    def segment(self, ax, ay, bx, by, width, colour):
        def d(px, py):
            vx, vy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy or 1)))
            return math.hypot(px - ax - t * vx, py - ay - t * vy) - width / 2

        self.sdf(min(ax, bx) - width, min(ay, by) - width, max(ax, bx) + width, max(ay, by) + width, d, colour)

    def polygon(self, points, colour):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        for y in range(max(0, int(min(ys))), min(self.h, int(math.ceil(max(ys))) + 1)):
            for x in range(max(0, int(min(xs))), min(self.w, int(math.ceil(max(xs))) + 1)):
                inside = 0
                for sy in range(4):
                    for sx in range(4):
                        if point_in(points, x + (sx + 0.5) / 4, y + (sy + 0.5) / 4):
                            inside += 1
                self.blend(x, y, colour, inside / 16.0)

    def text(self, x, y, s, colour, font=FONT, tracking=0, align="left"):
        """y is the top of the capitals' box (baseline = y + ascent - descent area)."""
        if align == "centre":
            x -= font.width(s, tracking) // 2
        elif align == "right":
            x -= font.width(s, tracking)
        base = y + font.ascent - 3
        for ch in s:
            adv, left, top, w, h, ax, ay = font.glyphs.get(ch, font.glyphs["?"])
            for gy in range(h):
                row = font.atlas[ay + gy]
                for gx in range(w):
                    c = row[ax + gx]
                    if c:
                        self.blend(x + left + gx, base - top + gy, colour, c / 255.0)
            x += adv + tracking

    def paste(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                i = (y * other.w + x) * 4
                j = ((y + oy) * self.w + x + ox) * 4
                self.px[j:j + 4] = other.px[i:i + 4]

    def save(self, name):
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(png_bytes(self))


def point_in(points, x, y):
    inside = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t + 0.5) for i in range(3))


def label(c, x, y, s, colour=TEXT2, align="centre"):
    """A small-caps style label: capitals of the 11-pixel face, one pixel of tracking."""
    c.text(x, y, s.upper(), colour, SMALL, 1, align)


# ---- The knob (700: 360 frames; 701: greyed) ----
KNOB = 45
KC = KNOB / 2.0
DISC_R = 14.5
ARC_R = 19.0
ARC_W = 2.6


def knob_disc(c, oy, pointer_colour, angle_deg):
    # Shadow ring, edge and a disc lit from the top left.
    c.disc(KC, oy + KC + 0.8, DISC_R + 1.2, (0, 0, 0, 120))
    c.disc(KC, oy + KC, DISC_R + 0.6, (0x0E, 0x10, 0x13))
    top = (0x3A, 0x3F, 0x47)
    bottom = (0x22, 0x25, 0x2B)

    def shaded(px, py):
        return math.hypot(px - KC, py - oy - KC) - DISC_R

    for y in range(oy + int(KC - DISC_R - 1), oy + int(KC + DISC_R + 2)):
        for x in range(int(KC - DISC_R - 1), int(KC + DISC_R + 2)):
            cover = 0.5 - shaded(x + 0.5, y + 0.5)
            if cover <= 0:
                continue
            t = ((x + 0.5 - KC) * 0.5 + (y + 0.5 - oy - KC)) / (DISC_R * 1.6) * 0.5 + 0.5
            c.blend(x, y, mix(top, bottom, max(0.0, min(1.0, t))), cover)
    a = math.radians(angle_deg)
    sx, sy = math.sin(a), -math.cos(a)
    c.segment(KC + sx * 4.5, oy + KC + sy * 4.5, KC + sx * (DISC_R - 2.5), oy + KC + sy * (DISC_R - 2.5), 2.4,
              pointer_colour)


def arc(c, oy, start_deg, end_deg, colour, width=ARC_W, radius=ARC_R):
    lo, hi = min(start_deg, end_deg), max(start_deg, end_deg)

    def d(px, py):
        dx, dy = px - KC, py - oy - KC
        ring = abs(math.hypot(dx, dy) - radius) - width / 2
        ang = math.degrees(math.atan2(dx, -dy))  # clockwise from up, -180..180
        if lo <= ang <= hi:
            return ring
        # Round caps at both ends.
        best = 1e9
        for e in (lo, hi):
            ex = KC + math.sin(math.radians(e)) * radius
            ey = oy + KC - math.cos(math.radians(e)) * radius
            best = min(best, math.hypot(px - ex, py - ey) - width / 2)
        return best

    c.sdf(0, oy, KNOB, oy + KNOB, d, colour)


def make_knobs():
    strip = Canvas(KNOB, KNOB * 360)
    base = Canvas(KNOB, KNOB)
    arc(base, 0, -135, 135, EDGE)
    for k in range(360):
        oy = k * KNOB
        strip.paste(base, 0, oy)
        angle = k if k <= 180 else k - 360
        shown = max(-135, min(135, angle))
        if shown > -135:
            arc(strip, oy, -135, shown, ACCENT)
        knob_disc(strip, oy, TEXT, angle)
    strip.save("knob_strip.png")

    grey = Canvas(KNOB, KNOB + 1)
    arc(grey, 0, -135, 135, EDGE)
    knob_disc(grey, 0, TEXT3, 0)
    grey.save("knob_grey.png")


# ---- Buttons ----
def toggle_button():
    """500: 31 x 30 frames, off then on: a plate with a lamp."""
    c = Canvas(31, 60)
    for f, on in ((0, False), (1, True)):
        oy = f * 30
        c.panel(1, oy + 1, 29, 28, PANEL_HI, ACCENT if on else EDGE)
        c.disc(15.5, oy + 15, 5.2, ACCENT if on else (0x12, 0x14, 0x17))
        if on:
            c.disc(15.5, oy + 15, 8.0, ACCENT + (50,))
        else:
            c.disc(15.5, oy + 15, 4.0, (0x2A, 0x2E, 0x35))
    c.save("button_toggle.png")


def kick_button(name, w, h, draw_icon):
    """Two frames: normal, pressed."""
    c = Canvas(w, h * 2)
    for f in (0, 1):
        oy = f * h
        c.panel(0, oy, w, h, PANEL_HI if f == 0 else EDGE, ACCENT if f else EDGE)
        draw_icon(c, oy, ACCENT if f else TEXT)
    c.save(name)
    return c


def arrow_left(c, x, y, s, colour):
    c.polygon([(x + s, y), (x, y + s * 0.8), (x + s, y + s * 1.6)], colour)


def arrow_right(c, x, y, s, colour):
    c.polygon([(x, y), (x + s, y + s * 0.8), (x, y + s * 1.6)], colour)


def icon_text(text, w, h):
    return lambda c, oy, col: label(c, w // 2, oy + (h - 8) // 2, text, col)


def make_buttons():
    kick_button("button_prev.png", 20, 22, lambda c, oy, col: arrow_left(c, 7, oy + 6.2, 6, col))
    kick_button("button_next.png", 20, 22, lambda c, oy, col: arrow_right(c, 7, oy + 6.2, 6, col))
    for name, text, w in (("button_save.png", "Save", 36), ("button_load.png", "Load", 36),
                          ("button_undo.png", "Undo", 36), ("button_redo.png", "Redo", 36),
                          ("button_setup.png", "Setup", 44)):
        kick_button(name, w, 22, icon_text(text, w, 22))
    # The compare-row swap toggles its value on every click: both frames look alike.
    c = Canvas(30, 44)
    for f in (0, 1):
        c.panel(0, f * 22, 30, 22, PANEL_HI, EDGE)
        label(c, 15, f * 22 + 7, "A/B", TEXT)
    c.save("button_swap.png")

    # View size (kGUIMode, a two-state movie button): compact offers more, full offers less.
    c = Canvas(52, 44)
    for f, text in ((0, "More"), (1, "Less")):
        oy = f * 22
        c.panel(0, oy, 52, 22, PANEL_HI, EDGE)
        label(c, 32, oy + 7, text, TEXT)
        if f == 0:
            c.polygon([(6, oy + 9), (13, oy + 9), (9.5, oy + 14)], ACCENT)
        else:
            c.polygon([(6, oy + 14), (13, oy + 14), (9.5, oy + 9)], ACCENT)
    c.save("button_mode.png")

    # Clip lamp (527): off, lit.
    c = Canvas(40, 28)
    for f in (0, 1):
        oy = f * 14
        c.panel(0, oy, 40, 14, CLIP if f else PANEL_HI, CLIP if f else EDGE, 3)
        label(c, 20, oy + 3, "Clip", (0xFF, 0xFF, 0xFF) if f else TEXT3)
    c.save("lamp_clip.png")

    # Presets / mods tab (kGUIModsTab, a two-state movie button): 0 presets, 1 mods.
    c = Canvas(84, 44)
    for f in (0, 1):
        oy = f * 22
        c.panel(0, oy, 84, 22, PANEL, EDGE)
        c.rounded(2 + f * 40, oy + 2, 40, 18, 3, ACCENT + (50,))
        label(c, 22, oy + 7, "Prst", ACCENT if f == 0 else TEXT2)
        label(c, 62, oy + 7, "Mods", ACCENT if f == 1 else TEXT2)
    c.save("tab_presets_mods.png")


# ---- Menus ----
def menu_strip(name, w, h, entries):
    """One image per entry, normal on the left half, pressed on the right."""
    c = Canvas(w * 2, h * len(entries))
    for i, e in enumerate(entries):
        for p in (0, 1):
            ox, oy = p * w, i * h
            sub = Canvas(w, h)
            sub.panel(0, 0, w, h, PANEL_HI, ACCENT if p else EDGE, 3)
            label(sub, w // 2, (h - 8) // 2, e, ACCENT if p or name == "menu_ab.png" else TEXT)
            c.paste(sub, ox, oy)
    c.save(name)


def make_menus():
    menu_strip("menu_ab.png", 24, 22, list("ABCDEFGH"))
    menu_strip("menu_listen.png", 52, 18, ["Out", "SC", "In", "Dry", "SC1", "SC2", "O1", "O2", "Split"])
    c = Canvas(44, 44)
    for f in (0, 1):
        sub = Canvas(44, 22)
        sub.panel(0, 0, 44, 22, PANEL_HI, ACCENT if f else EDGE)
        label(sub, 22, 7, "Copy", ACCENT if f else TEXT)
        c.paste(sub, 0, f * 22)
    c.save("menu_copy.png")


# ---- Parameter-box strip (202) ----
BOX_W = 101
BOX_H = 74


def make_box_strip():
    c = Canvas(BOX_W * 2, 66)
    for variant in (0, 1):
        for img in range(3):
            ox, oy = variant * BOX_W, img * 22
            sub = Canvas(BOX_W, 22)
            # The strip is the bottom of a box panel: edge at the bottom and the sides.
            sub.rounded(0, -6, BOX_W, 28, 4, EDGE)
            sub.rounded(1, -5, BOX_W - 2, 26, 3, PANEL)
            sub.rect(6, 0, BOX_W - 6, 1, EDGE)
            left = TEXT3 if img == 2 else (ACCENT if img == 1 else TEXT2)
            right = left
            arrow_left(sub, 8, 6, 5, left)
            arrow_right(sub, BOX_W - 13, 6, 5, right)
            # Centre button: opens the box's page (its top 10 pixels are the hot spot).
            pressed = variant == 1
            cx = BOX_W // 2
            sub.rounded(cx - 12, 2, 24, 12, 3, ACCENT if pressed else EDGE)
            sub.rounded(cx - 11, 3, 22, 10, 2, (0x2E, 0x4A, 0x5A) if pressed else PANEL_HI)
            for k in (-5, 0, 5):
                sub.disc(cx + k + 0.5, 8.5, 1.1, ACCENT if pressed else TEXT2)
            c.paste(sub, ox, oy)
    c.save("box_strip.png")


# ---- Page titles (304) ----
PAGES = ["Advanced", "Sidechain EQ", "Threshold", "Ratio", "Attack", "Release", "Auto-Release", "Main EQ",
         "Detector", "Threshold/Ratio Shared", "Attack/Release Shared", "Transient Shaper/Clip Limiter", "Global"]
TITLE_W = 300


def make_titles():
    c = Canvas(TITLE_W, 15 * 12)
    for i, title in enumerate(PAGES[1:]):
        c.text(0, i * 15 + 2, title.upper(), TEXT, FONT, 1)
    c.save("page_titles.png")


# ---- Time-plot overlay (201) ----
PLOT_W, PLOT_H = 330, 211


def make_plot_overlay():
    c = Canvas(PLOT_W, PLOT_H)
    for y in (PLOT_H // 4, PLOT_H // 2, 3 * PLOT_H // 4):
        c.rect(1, y, PLOT_W - 1, y + 1, (255, 255, 255, 14))
    c.rounded(0, 0, PLOT_W, PLOT_H, 4, EDGE)
    c.rounded(1, 1, PLOT_W - 2, PLOT_H - 2, 3, (0, 0, 0, 0))
    # Keep the inside transparent: clear what the inner shape covered.
    for y in range(2, PLOT_H - 2):
        for x in range(2, PLOT_W - 2):
            i = (y * PLOT_W + x) * 4
            if not (y in (PLOT_H // 4, PLOT_H // 2, 3 * PLOT_H // 4)):
                c.px[i:i + 4] = [0.0, 0.0, 0.0, 0.0]
    # Corners outside the rounded edge stay transparent too (the panel below shows).
    c.save("plot_overlay.png")


# ---- Layout positions (shared by the backgrounds and ui.xml) ----
HEADER_H = 40
TOP_Y = 44
PLOT = (8, TOP_Y)
METER = (346, TOP_Y)
METER_W, METER_H = 103, 211
# The meter's read-outs take its whole width, so what each pair is stands in a column beside it,
# inside its well: (caption, top row of that pair's read-outs in the meter, whose digits are 7
# rows high). The gain holds sit at the top, the output peaks under the bars.
METER_CAPTIONS = (("Gain", 2), ("Out", METER_H - 10))
METER_CAPTION_W = 36
METER_WELL_W = METER_W + 2 + METER_CAPTION_W
RIGHT_X = METER[0] - 1 + METER_WELL_W + 7
# The response graphs, then the listen column centred in what is left of the right-hand panel.
RESP_X = [RIGHT_X + 12 + i * 104 for i in range(2)]
LISTEN_CX = (RESP_X[1] + 92 + WIDTH - 8) // 2

# Header row: the presets / mods tab, the preset (or mod) name field between its arrows with save
# and load, the compare rows, undo and redo, setup. The name field is wide enough for "NNN - " and
# the longest program name (23 characters) in the 9-pixel glyph font: 29 cells of 8 pixels at most.
HEADER_ROW = (9, 22)  # top, height
TAB_X = 12
PRESET_X = 108
NAME_X, NAME_W = 24, 256  # in the preset group
PRESET_W = NAME_X + NAME_W + 4 + 20 + 6 + 36 + 4 + 36
COMPARE_X = PRESET_X + PRESET_W + 16
UNDO_X = COMPARE_X + 106 + 16
SETUP_X = WIDTH - 12 - 44
KNOB_ROW_Y = 264
LOWER_Y = COMPACT

# Main knob row: (label, tag, element) in cells across the panel.
MAIN_KNOBS = [("Input", "kIpTrim", "CCompKnob"), ("Threshold", "kDynThresh", "CCompKnob"),
              ("Ratio", "kDynRatio", "CCompKnobQ"), ("Attack", "kTDAttack", "CCompKnob"),
              ("Release", "kTDRelease", "CCompKnobG"), ("Gain", "kGain", "CCompKnob"),
              ("Mix", "kWetDry", "CCompKnob")]
KNOB_CELL_W = 110
KNOB_ROW_X = (WIDTH - KNOB_CELL_W * len(MAIN_KNOBS)) // 2

RESP = [("Transfer", "DynamicResponse", "kGUIDynGraph"), ("Envelope", "TimeResponse", "kGUITimeGraph")]
RESP_W, RESP_H = 92, 67
BUTTONS = [("SC Ext", "kSCIntExt"), ("Auto Gain", "kDynAutoGain"), ("Auto Rel", "kTDAutoRelease")]
# Evenly across the right-hand panel; the view-size button under the last.
BUTTON_CX = [RIGHT_X + (2 * i + 1) * (WIDTH - 8 - RIGHT_X) // 6 for i in range(3)]

# Overview tiles: (page, kind) in two rows of six.
TILE_X0 = 51
TILE_PITCH = 117
TILE_ROWS = (36, 134)
OVERVIEW = [[(1, "sceq"), (2, "box"), (3, "box"), (4, "box"), (5, "box"), (6, "box")],
            [(7, "eq"), (8, "det"), (9, "box"), (10, "box"), (11, "box"), (12, "box")]]

# Detail pages: the parameters of each page in order.
PAGE_PARAMS = {
    1: ["kSCEQActive", "kSCEQHPF", "kSCEQHPFFreq", "kSCEQHPFSlope", "kSCEQHPFType", "kSCEQHPFGain", "kSCEQGain",
        "kSCEQFreq", "kSCEQQ", "kSCEQLPF", "kSCEQLPFFreq", "kSCEQLPFSlope", "kSCEQLPFType", "kSCEQLPFGain",
        "kSCExtMix"],
    2: ["kDynThresh", "kDynKnee", "kDynAnKnee", "kDynHysth", "kDynExpanderOffset", "kDynAutoGain", "kDynAutoLevel",
        "kCompgain"],
    3: ["kDynRatio", "kDynInvRatio", "kDynExpansion", "kDynInvExpansion", "kDynBleed", "kDynCeil", "kDynCeilCurve",
        "kDynDepth"],
    4: ["kTDAttack", "kTDAttackScale", "kTDAttackType", "kTDHold", "kTDLookahead"],
    5: ["kTDRelease", "kTDReleaseScale", "kTDReleaseType", "kTDRMS"],
    6: ["kTDAutoRelease", "kTDARShort", "kTDARLong", "kTDARScale"],
    7: ["kPreEQ", "kHPFEnable", "kHPFFreq", "kHPFSlope", "kLPFEnable", "kLPFFreq", "kLPFSlope", "kSplitEQ",
         "kCompband", "kDryLPFFreq", "kDryLPFSlope", "kNoise", "kNoiseGain", "kNoisePrePost"],
    8: ["kStereoMS", "kStereoC1C1", "kStereoC1C2", "kStereoC2C1", "kStereoC2C2", "kStereoC1Type", "kStereoC2Type",
        "kStereoC1Bypass", "kStereoC2Bypass", "kSCIntExt", "kSCNoise", "kSCNoisePrePost"],
    9: ["kDynThresh", "kDynRatio", "kDynExpansion", "kDynKnee", "kDynAnKnee", "kDynCeil", "kDynCeilCurve",
        "kDynDepth", "kDynHysth", "kDynBleed", "kDynExpanderOffset"],
    10: ["kTDAttack", "kTDRelease", "kTDCurveLaw", "kTDTimeScale", "kTDAROrder", "kTDARCoupling", "kTDFIRSmooth",
         "kTDVCASmooth", "kTDHold", "kTDLookahead", "kTDRMS"],
    11: ["kTransOn", "kTransAtt", "kTransSus", "kTransEnvTime", "kTransAttTime", "kTransSusTime", "kTransMax",
         "kCLEnable", "kCLBasis", "kCLRelease", "kCLDrive", "kCLCeil", "kCLSoft", "kCLPrePost"],
    12: ["kBypass", "kIpTrim", "kGain", "kCompgain", "kWetDry", "kOversample", "kListen", "kABBank", "kSCIntExt",
         "kSCExtMix"],
}
GRAPH_PAGES = {1: ("EQGraph", "kGUISCEQGraph", 'base=0 num=3'), 7: ("EQGraph", "kGUIEQGraph", 'base=3 num=2'),
               8: ("DetectorGraph", "kGUIDetectorGraph", "")}
ROW_W, ROW_H = 101, 64
ROW_PITCH_X = 109
ROW_X0 = 8
ROW_YS = (36, 99, 162)
# A detail page's large graph sits in a well like the overview's thumbnails: the well's edge
# lines up with the first column of rows and ends above the third row of rows.
BIG_GRAPH_WELL = (ROW_X0, 8, 321, 153)
BIG_GRAPH = (BIG_GRAPH_WELL[0] + 1, BIG_GRAPH_WELL[1] + 1, 318, 150)


def detail_cells(page):
    """Row positions on a detail page: a 7 x 3 grid, less the part a big graph takes."""
    cells = []
    for ry, y in enumerate(ROW_YS):
        for col in range(7):
            if page in GRAPH_PAGES and col < 3 and ry < 2:
                continue
            cells.append((ROW_X0 + col * ROW_PITCH_X, y))
    return cells


# The windows open over either view, so they lie inside the compact one (368 high), centred; each
# is tall enough for its longest tab (the setup window's rows and credits end 272 below its top,
# the mod-save window's rows and buttons 270).
SETUP = (74, 8, 640, 352)
MODSAVE = (84, 16, 620, 336)


# ---- Backgrounds ----
def make_main_background():
    c = Canvas(WIDTH, FULL, BACKGROUND)
    # Header band.
    c.rect(0, 0, WIDTH, HEADER_H, (0x13, 0x15, 0x18))
    c.rect(0, HEADER_H, WIDTH, HEADER_H + 1, EDGE)
    # The name field's plate (the same place serves the presets and the mods).
    c.panel(PRESET_X + NAME_X, HEADER_ROW[0], NAME_W, HEADER_ROW[1], PANEL, EDGE, 3)
    # Plot and meter wells; the meter's captions beside its read-outs.
    c.panel(PLOT[0] - 1, PLOT[1] - 1, PLOT_W + 2, PLOT_H + 2, (0x10, 0x12, 0x15))
    c.panel(METER[0] - 1, METER[1] - 1, METER_WELL_W, METER_H + 2, (0x10, 0x12, 0x15))
    for name, row in METER_CAPTIONS:
        label(c, METER[0] + METER_W + 3, METER[1] + row - 1, name, TEXT2, "left")
    # Right-hand panel: response graphs, listen, switches, the product's name.
    c.panel(RIGHT_X, TOP_Y - 1, WIDTH - 8 - RIGHT_X, PLOT_H + 2)
    for (name, _, _), x in zip(RESP, RESP_X):
        label(c, x + RESP_W // 2, TOP_Y + 8, name)
        c.panel(x - 1, TOP_Y + 21, RESP_W + 2, RESP_H + 2, (0x10, 0x12, 0x15))
    label(c, LISTEN_CX, TOP_Y + 8, "Listen")
    label(c, LISTEN_CX, TOP_Y + 56, "Output")
    c.rect(RIGHT_X + 10, TOP_Y + 104, WIDTH - 18, TOP_Y + 105, EDGE)
    for (name, _), cx in zip(BUTTONS, BUTTON_CX):
        label(c, cx, TOP_Y + 118, name)
    c.text(RESP_X[0], TOP_Y + 184, "TALLOWMERE", TEXT, FONT, 3)
    c.rect(RESP_X[0], TOP_Y + 200, RESP_X[0] + 24, TOP_Y + 202, ACCENT)
    # Main knob row.
    c.panel(8, KNOB_ROW_Y, WIDTH - 16, COMPACT - KNOB_ROW_Y - 8)
    for i, (name, _, _) in enumerate(MAIN_KNOBS):
        cx = KNOB_ROW_X + i * KNOB_CELL_W + KNOB_CELL_W // 2
        label(c, cx, KNOB_ROW_Y + 8, name, TEXT2)
        if i:
            x = KNOB_ROW_X + i * KNOB_CELL_W
            c.rect(x, KNOB_ROW_Y + 12, x + 1, COMPACT - 20, (0x28, 0x2C, 0x32))
    # Lower area.
    c.rect(0, LOWER_Y, WIDTH, LOWER_Y + 1, EDGE)
    c.save("background_main.png")


def make_overview_background():
    h = FULL - LOWER_Y
    c = Canvas(WIDTH, h, BACKGROUND)
    c.text(14, 6, "ADVANCED", TEXT2, SMALL, 2)
    c.text(WIDTH - 14, 6, "EACH TILE'S CENTRE BUTTON OPENS ITS PAGE", TEXT3, SMALL, 1, "right")
    for r, row in enumerate(OVERVIEW):
        for i, (page, kind) in enumerate(row):
            x = TILE_X0 + i * TILE_PITCH
            y = TILE_ROWS[r]
            if kind == "box":
                c.panel(x, y, BOX_W, BOX_H)
            else:
                label(c, x + BOX_W // 2, y - 14, PAGES[page])
                c.panel(x, y, BOX_W, BOX_H, (0x10, 0x12, 0x15))
    c.save("background_overview.png")


def make_detail_background(name, graph_well=False):
    h = FULL - LOWER_Y
    c = Canvas(WIDTH, h, BACKGROUND)
    c.panel(4, 4, WIDTH - 8, h - 8, PANEL)
    # Back to the overview, top right.
    c.panel(WIDTH - 112, 10, 100, 20, PANEL_HI, EDGE, 3)
    arrow_left(c, WIDTH - 104, 16.5, 4.5, ACCENT)
    label(c, WIDTH - 56, 16, "Overview", TEXT)
    if graph_well:
        c.panel(*BIG_GRAPH_WELL, (0x10, 0x12, 0x15))
    c.save(name)


# The setup and mod-save windows draw black texts, white tab lines and buttons of white and of
# half-transparent grey over their backgrounds. So the body is a mid blue-grey of the palette's
# family, dark enough for white lines and light enough for black text, set in a dark rim like the
# editor's panels; the close spot (top right) holds a dark disc with a light cross.
WINDOW_BODY = (0x8E, 0x9D, 0xAC)
WINDOW_TOP = (0x9C, 0xAA, 0xB8)
WINDOW_RIM = (0x0B, 0x0C, 0x0E)
CLOSE_SPOT = 18
CLOSE_INSET = 4  # from the window's top and right edges


def close_spot(w):
    return (w - CLOSE_INSET - CLOSE_SPOT, CLOSE_INSET, CLOSE_SPOT, CLOSE_SPOT)


def make_window_background(name, w, h):
    c = Canvas(w, h, (0, 0, 0, 0))
    c.rounded(0, 0, w, h, 6, WINDOW_RIM)
    c.rounded(1, 1, w - 2, h - 2, 5, WINDOW_BODY)
    # The tab strip (the top eighth) lit from above, fading into the body at its lower edge, where
    # the unselected tabs get their white line.
    strip = h // 8
    for y in range(2, strip):
        t = (y - 2) / max(1, strip - 2)
        c.rect(2, y, w - 2, y + 1, mix(WINDOW_TOP, WINDOW_BODY, t))
    c.rect(3, 1, w - 3, 2, mix(WINDOW_TOP, (0xFF, 0xFF, 0xFF), 0.35))
    # Close mark.
    x, y, size, _ = close_spot(w)
    cx, cy = x + size / 2, y + size / 2
    c.disc(cx, cy, size / 2 - 0.5, WINDOW_RIM)
    c.disc(cx, cy, size / 2 - 1.5, PANEL)
    arm = 3.6
    c.segment(cx - arm, cy - arm, cx + arm, cy + arm, 1.7, TEXT)
    c.segment(cx - arm, cy + arm, cx + arm, cy - arm, 1.7, TEXT)
    c.save(name)


# ---- ui.xml ----
def write_layout():
    out = []
    w = out.append
    w('<?xml version="1.0"?>')
    w("<!-- The product editor's layout, written by make_editor_art.py with the backgrounds it draws; edit there. -->")
    w("<ui>")
    w(f'<nPage x=0 y=0 width={WIDTH} height={FULL} background=300 pagenumber=0>')
    # Header: presets or mods, compare rows, undo, setup and view size.
    y, h = HEADER_ROW
    w(f'  <CMovieButton2 x={TAB_X} y={y} width=84 height={h} tag=kGUIModsTab background=530 heightofoneimage=22 />')
    for tab, (prev, menu, nxt, save, load) in enumerate(
            (("kGUIPresetPrev", "kGUIPresetMenu", "kGUIPresetNext", "kGUISave", "kGUILoad"),
             ("kGUIFactoryPresetPrev", "kGUIFactorySet", "kGUIFactoryPresetNext", "kGUISaveMods", "kGUILoadMods"))):
        w(f'  <nPage x={PRESET_X} y={y} width={PRESET_W} height={h} tag=kGUIModsTab pagenumber={tab}>')
        w(f'    <CKickButton2 x=0 y=0 width=20 height=22 tag={prev} background=510 heightofoneimage=22 />')
        w(f'    <CPresetMenu x={NAME_X} y=0 width={NAME_W} height=22 tag={menu} colour=0xD8DCE2 font=101 />')
        nx = NAME_X + NAME_W + 4
        w(f'    <CKickButton2 x={nx} y=0 width=20 height=22 tag={nxt} background=511 heightofoneimage=22 />')
        w(f'    <CKickButton2 x={nx + 26} y=0 width=36 height=22 tag={save} background=512 heightofoneimage=22 />')
        w(f'    <CKickButton2 x={nx + 66} y=0 width=36 height=22 tag={load} background=513 heightofoneimage=22 />')
        w('  </nPage>')
    w(f'  <SOptionMenu x={COMPARE_X} y={y} width=24 height={h} tag=kGUIABMenu alttag=kGUIABMenuAlt background=520 '
      'txt="A\\nB\\nC\\nD\\nE\\nF\\nG\\nH" />')
    # The swap reports once per click (a kick button would report its press and its release).
    w(f'  <CMovieButton2 x={COMPARE_X + 28} y={y} width=30 height={h} tag=kGUIABMenuAlt background=518 '
      'heightofoneimage=22 />')
    w(f'  <CopyToMenu x={COMPARE_X + 62} y={y} width=44 height={h} tag=kGUICopyTo background=522 '
      'txt="A\\nB\\nC\\nD\\nE\\nF\\nG\\nH" />')
    w(f'  <CKickButton2 x={UNDO_X} y={y} width=36 height={h} tag=kGUIUndo background=514 heightofoneimage=22 />')
    w(f'  <CKickButton2 x={UNDO_X + 40} y={y} width=36 height={h} tag=kGUIRedo background=515 heightofoneimage=22 />')
    w(f'  <CKickButton2 x={SETUP_X} y={y} width=44 height={h} tag=kGUISetup background=517 heightofoneimage=22 />')
    # Plot, meter, clip lamp.
    w(f'  <TimePlot x={PLOT[0]} y={PLOT[1]} width={PLOT_W} height={PLOT_H} tag=kGUITimePlot super=201 />')
    w(f'  <nVU x={METER[0]} y={METER[1]} width={METER_W} height={METER_H} tag=kGUIVU font=101 />')
    # Right-hand panel.
    for (_, element, tag), x in zip(RESP, RESP_X):
        w(f'  <{element} x={x} y={TOP_Y + 22} width={RESP_W} height={RESP_H} tag={tag} />')
    w(f'  <SOptionMenu x={LISTEN_CX - 26} y={TOP_Y + 22} width=52 height=18 tag=kGUIListen background=521 '
      'txt="Out\\nSC\\nIn\\nDry\\nSC1\\nSC2\\nO1\\nO2\\nSplit" />')
    w(f'  <CKickButton2 x={LISTEN_CX - 20} y={TOP_Y + 70} width=40 height=14 tag=kGUIClip background=519 '
      'heightofoneimage=14 />')
    for (_, tag), cx in zip(BUTTONS, BUTTON_CX):
        w(f'  <nCompButton x={cx - 15} y={TOP_Y + 134} width=31 height=30 tag={tag} background=500 heightofoneimage=30 />')
    w(f'  <CMovieButton2 x={BUTTON_CX[2] - 26} y={TOP_Y + 180} width=52 height=22 tag=kGUIMode background=516 '
      'heightofoneimage=22 />')
    # Main knobs.
    for i, (_, tag, element) in enumerate(MAIN_KNOBS):
        cx = KNOB_ROW_X + i * KNOB_CELL_W + KNOB_CELL_W // 2
        extra = ' q="1,1.2,1.4,1.6,2,3,4,5,10,20,Inf,-1"' if element == "CCompKnobQ" else ""
        w(f'  <{element} x={cx - 22} y={KNOB_ROW_Y + 24} width=45 height=45 tag={tag}{extra} />')
        text = "CCompTextG" if element == "CCompKnobG" else "CCompText"
        # Wide enough for the longest read-out of the large glyph font ("-200.00dB").
        w(f'  <{text} x={cx - 50} y={KNOB_ROW_Y + 72} width=100 height=14 tag={tag} />')
    # Lower area: the overview and the twelve detail pages.
    lh = FULL - LOWER_Y
    w(f'  <nPage x=0 y={LOWER_Y} width={WIDTH} height={lh} tag=kGUIPageChange pagenumber=0 background=301>')
    for r, row in enumerate(OVERVIEW):
        for i, (page, kind) in enumerate(row):
            x = TILE_X0 + i * TILE_PITCH
            y = TILE_ROWS[r]
            if kind == "box":
                w(f'    <ParamBox x={x} y={y} width={BOX_W} height={BOX_H} pageval={page}>')
                for p in PAGE_PARAMS[page]:
                    w(f'      <AdvancedParam x=0 y=0 width={BOX_W} height={BOX_H - 22} tag={p} />')
                w('    </ParamBox>')
            else:
                element, tag, attrs = GRAPH_PAGES[page]
                w(f'    <{element} x={x + 1} y={y + 1} width=98 height=71 tag={tag} pageval={page} {attrs} />')
    w('  </nPage>')
    for page in range(1, 13):
        # Pages with a large graph have its well in their background; the rest of it is 302's, which
        # the rows copy under themselves.
        background = 306 if page in GRAPH_PAGES else 302
        w(f'  <nPage x=0 y={LOWER_Y} width={WIDTH} height={lh} tag=kGUIPageChange pagenumber={page} '
          f'background={background}>')
        if page in GRAPH_PAGES:
            element, tag, attrs = GRAPH_PAGES[page]
            gx, gy, gw, gh = BIG_GRAPH
            w(f'    <{element} x={gx} y={gy} width={gw} height={gh} tag={tag} {attrs} />')
            w(f'    <nPageLabel x=335 y=0 width=300 height=40 tag=kGUIPageChange />')
        else:
            w(f'    <nPageLabel x=0 y=0 width=300 height=40 tag=kGUIPageChange />')
        w(f'    <nPageSelect x={WIDTH - 112} y=10 width=100 height=20 tag=kGUIPageChange val=0 />')
        for (x, y), p in zip(detail_cells(page), PAGE_PARAMS[page]):
            w(f'    <AdvancedParam2 x={x} y={y} width={ROW_W} height={ROW_H} tag={p} />')
        w('  </nPage>')
    # Windows over everything else.
    x, y, ww, wh = SETUP
    w(f'  <nDraggablePage x={x} y={y} width={ww} height={wh} tag=kGUISetup pagenumber=1 background=303>')
    w(f'    <SetupWindow x=0 y=0 width={ww} height={wh} />')
    cx, cy, cw, ch = close_spot(ww)
    w(f'    <nPageSelect x={cx} y={cy} width={cw} height={ch} tag=kGUISetup val=0 />')
    w('  </nDraggablePage>')
    x, y, ww, wh = MODSAVE
    w(f'  <nDraggablePage x={x} y={y} width={ww} height={wh} tag=kGUISaveMods pagenumber=1 background=305>')
    w(f'    <ModSaveWindow x=0 y=0 width={ww} height={wh} />')
    cx, cy, cw, ch = close_spot(ww)
    w(f'    <nPageSelect x={cx} y={cy} width={cw} height={ch} tag=kGUISaveMods val=0 />')
    w('  </nDraggablePage>')
    w("</nPage>")
    w("</ui>")
    with open(os.path.join(HERE, "ui.xml"), "w") as f:
        f.write("\n".join(line for line in out if line) + "\n")


def main():
    write_layout()
    make_buttons()
    make_menus()
    toggle_button()
    make_box_strip()
    make_titles()
    make_plot_overlay()
    make_main_background()
    make_overview_background()
    make_detail_background("background_detail.png")
    make_detail_background("background_detail_graph.png", graph_well=True)
    make_window_background("background_setup.png", SETUP[2], SETUP[3])
    make_window_background("background_modsave.png", MODSAVE[2], MODSAVE[3])
    make_knobs()


if __name__ == "__main__":
    main()
