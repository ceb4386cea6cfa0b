#!/usr/bin/env python3
"""Generate the built-in pictures (background, sprite sheet, icon, and the
configuration dialog's credits strip and banner). The icon is drawn at
256 x 256, the largest size any desktop shows; the Windows build makes its
smaller sizes from it (scripts/make-ico.py).

Standard library only, fixed seeds: running it twice gives byte-identical
PNGs, so the committed files can always be reproduced.

    python3 scripts/make-assets.py            # writes into <repo>/assets
    python3 scripts/make-assets.py OUT_DIR
"""

import math
import os
import random
import struct
import sys
import zlib

BG_W, BG_H = 777, 1024
CELL = 32
SPRITE_COUNT = 3
ICON = 256


# --------------------------------------------------------------------------
# PNG output


def write_png(path, width, height, rows, alpha=False):
    """rows: list of bytes/bytearray, each width * (3 or 4) bytes."""
    channels = 4 if alpha else 3
    raw = bytearray()
    for row in rows:
        assert len(row) == width * channels
        raw.append(0)  # filter: none
        raw += row

    def chunk(tag, data):
        body = tag + data
        return (struct.pack(">I", len(data)) + body
                + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))

    colour_type = 6 if alpha else 2
    ihdr = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


# --------------------------------------------------------------------------
# Helpers


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def smooth(t):
    return t * t * (3.0 - 2.0 * t)


def lerp(a, b, t):
    return a + (b - a) * t


def lerp3(c0, c1, t):
    return (lerp(c0[0], c1[0], t), lerp(c0[1], c1[1], t), lerp(c0[2], c1[2], t))


def ramp(stops, t):
    """Piecewise-linear colour ramp; stops = [(pos, (r, g, b)), ...]."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return lerp3(c0, c1, (t - p0) / (p1 - p0))
    return stops[-1][1]


class ValueNoise:
    """Tileless 2-D value noise on a random lattice, smoothstep-interpolated."""

    def __init__(self, seed, cells_x, cells_y):
        rng = random.Random(seed)
        self.cx, self.cy = cells_x, cells_y
        self.grid = [[rng.random() for _ in range(cells_x + 2)]
                     for _ in range(cells_y + 2)]

    def row(self, v, width):
        """Noise along one row; v in [0, 1], returns `width` values in [0, 1]."""
        fy = v * self.cy
        iy = int(fy)
        ty = smooth(fy - iy)
        g0, g1 = self.grid[iy], self.grid[iy + 1]
        line = [lerp(a, b, ty) for a, b in zip(g0, g1)]
        out = []
        sx = self.cx / width
        for x in range(width):
            fx = (x + 0.5) * sx
            ix = int(fx)
            out.append(lerp(line[ix], line[ix + 1], smooth(fx - ix)))
        return out


def fbm_rows(seed, width, height, octaves, base_cells):
    """Multi-octave noise, returned as a list of rows centred on 0."""
    layers = []
    amp, total = 1.0, 0.0
    for o in range(octaves):
        cells = base_cells * (2 ** o)
        ch = max(1, round(cells * height / width))
        layers.append((ValueNoise(seed * 101 + o, cells, ch), amp))
        total += amp
        amp *= 0.5
    rows = []
    for y in range(height):
        v = (y + 0.5) / height
        acc = [0.0] * width
        for noise, a in layers:
            r = noise.row(v, width)
            acc = [s + a * n for s, n in zip(acc, r)]
        rows.append([s / total - 0.5 for s in acc])
    return rows


# --------------------------------------------------------------------------
# Background: dusky sky over layered hills, faint stars, a little grain.

SKY = [
    (0.00, (20, 14, 50)),    # deep violet-blue at the top
    (0.35, (38, 32, 92)),
    (0.58, (70, 56, 118)),   # faint dusky glow just above the hills
    (0.70, (40, 84, 112)),
    (1.00, (16, 78, 86)),    # teal at the bottom
]

# (baseline as fraction of height, ridge amplitude in px, colour top, colour bottom)
HILLS = [
    (0.62, 46.0, (46, 58, 104), (36, 62, 98)),
    (0.73, 38.0, (30, 70, 100), (24, 72, 92)),
    (0.85, 30.0, (20, 74, 88), (14, 62, 74)),
]


def ridge(seed, width, base_y, amp):
    rng = random.Random(seed)
    waves = [(rng.uniform(0.6, 1.0) / (k + 1),
              (k + 1) * rng.uniform(0.8, 1.3) * 2 * math.pi / width,
              rng.uniform(0, 2 * math.pi)) for k in range(5)]
    norm = sum(w[0] for w in waves)
    return [base_y + amp * sum(a * math.sin(f * x + p) for a, f, p in waves) / norm
            for x in range(width)]


def make_background():
    w, h = BG_W, BG_H
    clouds = fbm_rows(7, w, h, 5, 3)
    ridges = [ridge(20 + i, w, b * h, a) for i, (b, a, _, _) in enumerate(HILLS)]
    rng = random.Random(1234)

    img = [[list(ramp(SKY, (y + 0.5) / h)) for _ in range(w)] for y in range(h)]

    # Soft streaks of cloud, strongest in the upper sky, low contrast.
    for y in range(h):
        t = y / h
        strength = 70.0 * (1.0 - smooth(clamp(t / 0.7)))
        crow = clouds[y]
        row = img[y]
        for x in range(w):
            c = crow[x] * strength
            px = row[x]
            px[0] += c * 0.9
            px[1] += c * 0.6
            px[2] += c * 1.1

    # Faint stars in the sky only (above the farthest ridge).
    for _ in range(320):
        sx = rng.uniform(0, w)
        sy = rng.uniform(0, h * 0.66)
        if sy > ridges[0][min(w - 1, int(sx))] - 4:
            continue
        bright = rng.uniform(18, 55) * (1.0 - 0.6 * sy / h)
        rad = rng.uniform(0.5, 1.1)
        tint = rng.choice([(1.0, 1.0, 1.0), (0.8, 0.9, 1.0), (1.0, 0.9, 0.8)])
        for yy in range(int(sy) - 3, int(sy) + 4):
            for xx in range(int(sx) - 3, int(sx) + 4):
                if 0 <= xx < w and 0 <= yy < h:
                    d2 = (xx + 0.5 - sx) ** 2 + (yy + 0.5 - sy) ** 2
                    g = bright * math.exp(-d2 / (2 * rad * rad))
                    px = img[yy][xx]
                    for k in range(3):
                        px[k] += g * tint[k]

    # Hills, back to front, with a 2 px soft edge and their own faint texture.
    texture = fbm_rows(31, w, h, 4, 12)
    for (base, _amp, ctop, cbot), rline in zip(HILLS, ridges):
        for y in range(int(min(rline)) - 2, h):
            ty = clamp((y - base * h) / (h - base * h + 60) + 0.3)
            col = lerp3(ctop, cbot, ty)
            trow = texture[y]
            row = img[y]
            for x in range(w):
                cover = clamp((y + 0.5 - rline[x]) / 2.0 + 0.5)
                if cover <= 0.0:
                    continue
                n = trow[x] * 26.0
                px = row[x]
                for k in range(3):
                    px[k] = lerp(px[k], col[k] + n, cover)
        # A thin lighter rim on the ridge line reads as dusk light catching it.
        for x in range(w):
            ry = rline[x]
            for y in (int(ry), int(ry) + 1):
                if 0 <= y < h:
                    f = clamp(1.0 - abs(y + 0.5 - ry - 1.0) / 1.5) * 10.0
                    px = img[y][x]
                    px[0] += f * 0.8
                    px[1] += f
                    px[2] += f * 1.2

    # Fine grain, so every small neighbourhood is distinct.
    rows = []
    for y in range(h):
        out = bytearray()
        for x in range(w):
            px = img[y][x]
            g = rng.uniform(-2.5, 2.5)
            for k in range(3):
                out.append(int(clamp(px[k] + g, 6.0, 255.0) + 0.5))
        rows.append(out)
    return rows


# --------------------------------------------------------------------------
# Sprites: shape functions return (coverage, (r, g, b)) at a sub-pixel point
# in cell coordinates (0..32). Supersampled, then edges snapped: anything
# barely touched becomes pure black (the colour key), anything kept is at
# least dim-but-not-black so it is drawn as opaque.

SS = 4


def orb(x, y):
    cx = cy = 16.0
    d = math.hypot(x - cx, y - cy)
    r = 11.0
    if d > r:
        return 0.0, (0, 0, 0)
    t = d / r
    # Hot white core fading through gold to a warm orange rim; offset
    # highlight gives it a bit of volume.
    hl = math.hypot(x - (cx - 3.5), y - (cy - 3.5)) / r
    core = clamp(1.0 - hl * 1.6)
    base = ramp([(0.0, (255, 244, 200)), (0.45, (255, 206, 90)),
                 (0.85, (240, 130, 40)), (1.0, (200, 80, 30))], t)
    col = lerp3(base, (255, 255, 255), core * core)
    return 1.0, col


def star(x, y):
    cx = cy = 16.0
    dx, dy = x - cx, y - cy
    d = math.hypot(dx, dy)
    ang = math.atan2(dy, dx) + math.pi / 2
    # Five-pointed star as a polar function: radius varies between the
    # inner and outer radius along each spike.
    seg = 2 * math.pi / 5
    a = (ang % seg) / seg
    k = abs(a - 0.5) * 2  # 1 at a tip, 0 halfway between tips
    r_out, r_in = 13.5, 5.6
    # Straight edges between tip and notch: interpolate in 1/r space.
    edge = 1.0 / lerp(1.0 / r_in, 1.0 / r_out, k)
    if d > edge:
        return 0.0, (0, 0, 0)
    t = d / edge
    col = ramp([(0.0, (255, 255, 255)), (0.5, (170, 240, 255)),
                (1.0, (60, 190, 250))], t)
    return 1.0, col


def gem(x, y):
    cx, cy = 16.0, 16.0
    dx, dy = x - cx, y - cy
    # Diamond taller than wide.
    m = abs(dx) / 10.0 + abs(dy) / 13.0
    if m > 1.0:
        return 0.0, (0, 0, 0)
    # Facets: four quadrants shaded differently, plus a centre table.
    if m < 0.35:
        col = (255, 200, 250)
    elif dx < 0 and dy < 0:
        col = (255, 150, 235)
    elif dx >= 0 and dy < 0:
        col = (230, 90, 210)
    elif dx < 0:
        col = (200, 60, 190)
    else:
        col = (160, 40, 170)
    # A thin bright rim so the outline reads at small sizes.
    if m > 0.9:
        col = lerp3(col, (255, 180, 255), 0.5)
    return 1.0, col


def render_cell(shape):
    cell = [[(0, 0, 0)] * CELL for _ in range(CELL)]
    for py in range(CELL):
        for px in range(CELL):
            cov = 0.0
            acc = [0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    c, col = shape(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    if c > 0:
                        cov += c
                        for k in range(3):
                            acc[k] += col[k] * c
            cov /= SS * SS
            if cov < 0.2:
                continue
            mean = [a / (cov * SS * SS) for a in acc]
            # Dim the edge only mildly: a strong fade would leave a dark
            # fringe, since these pixels are drawn opaque over the scene.
            f = 0.45 + 0.55 * cov
            rgb = [int(clamp(m * f, 0, 255) + 0.5) for m in mean]
            if max(rgb) == 0:
                rgb = [1, 1, 1]
            cell[py][px] = tuple(rgb)
    return cell


def make_sprites():
    cells = [render_cell(s) for s in (orb, star, gem)]
    rows = []
    for y in range(CELL):
        out = bytearray()
        for cell in cells:
            for px in cell[y]:
                out += bytes(px)
        rows.append(out)
    # Keep a pure-black border inside every cell.
    for i, cell in enumerate(cells):
        for j in range(CELL):
            for p in (cell[0][j], cell[CELL - 1][j], cell[j][0], cell[j][CELL - 1]):
                assert p == (0, 0, 0), "sprite %d touches its cell border" % i
    return rows


# --------------------------------------------------------------------------
# Icon: the orb over a small dusky disc with a hill and a couple of stars.


def make_icon():
    n = ICON
    # The picture is laid out on a 64-unit square whatever its size in pixels.
    unit = 64.0 / n
    c = 32.0
    r_disc = 30.0
    rows = []
    for py in range(n):
        out = bytearray()
        for px in range(n):
            rgba = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = (px + (sx + 0.5) / SS) * unit
                    y = (py + (sy + 0.5) / SS) * unit
                    d = math.hypot(x - c, y - c)
                    if d > r_disc:
                        continue
                    col = ramp([(0.0, (26, 18, 62)), (0.55, (64, 50, 116)),
                                (1.0, (20, 96, 104))], clamp((y - 2) / 60))
                    hill = 44 + 5 * math.sin(x * 0.11 + 0.6)
                    if y > hill:
                        col = (22, 74, 92)
                    # Orb, slightly above centre, with a soft halo.
                    od = math.hypot(x - c, y - (c - 3)) / 13.0
                    halo = clamp(1.6 - od) ** 2 * 0.35
                    col = lerp3(col, (255, 200, 110), clamp(halo))
                    if od <= 1.0:
                        hl = math.hypot(x - (c - 4), y - (c - 7)) / 13.0
                        oc = ramp([(0.0, (255, 244, 200)), (0.45, (255, 206, 90)),
                                   (0.85, (240, 130, 40)), (1.0, (200, 80, 30))], od)
                        col = lerp3(oc, (255, 255, 255), clamp(1 - hl * 1.6) ** 2)
                    # Rim light on the disc edge.
                    if d > r_disc - 1.5:
                        col = lerp3(col, (120, 170, 220), 0.5)
                    for k in range(3):
                        rgba[k] += col[k]
                    rgba[3] += 1
            if rgba[3]:
                for k in range(3):
                    out.append(int(rgba[k] / rgba[3] + 0.5))
                out.append(int(255 * rgba[3] / (SS * SS) + 0.5))
            else:
                out += b"\0\0\0\0"
        rows.append(out)
    # Two little stars in the disc's sky, a unit square each.
    scale = n // 64
    for sx, sy in ((16, 17), (47, 14)):
        for y in range(sy * scale, (sy + 1) * scale):
            for x in range(sx * scale, (sx + 1) * scale):
                for k in range(3):
                    rows[y][x * 4 + k] = 235
    return rows


# --------------------------------------------------------------------------
# A 5 x 7 pixel font for the credits strip and the banner: upper-case
# letters, digits and a little punctuation. Each glyph is seven rows of five
# columns, "#" for ink.

FONT = {
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "G": [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "I": [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "J": ["  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "N": ["#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "Q": [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "],
    "X": ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    "Z": ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    "0": [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    "3": ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    "4": ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "6": ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    "7": ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    "8": [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
    " ": ["     "] * 7,
    ".": ["     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "],
    ",": ["     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "],
    ":": ["     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "],
    "-": ["     ", "     ", "     ", "#####", "     ", "     ", "     "],
    "+": ["     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "],
    "/": ["     ", "    #", "   # ", "  #  ", " #   ", "#    ", "     "],
    "'": ["  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "],
    "!": ["  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "],
    "?": [" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "],
    "(": ["   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "],
    ")": [" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "],
    "&": [" ##  ", "#  # ", "# #  ", " #   ", "# # #", "#  # ", " ## #"],
    "*": ["     ", "# # #", " ### ", "#####", " ### ", "# # #", "     "],
}
GLYPH_W, GLYPH_H = 5, 7

for ch, rows in FONT.items():
    assert len(rows) == GLYPH_H and all(len(r) == GLYPH_W for r in rows), ch


def text_width(text, scale=1):
    return len(text) * (GLYPH_W + 1) * scale - scale


def draw_text(img, text, x, y, colour, scale=1, shadow=(0, 0, 0)):
    """Draws text with its top-left at (x, y); a 1 px shadow down-right."""
    h, w = len(img), len(img[0])
    for layer, (dx, dy, col) in enumerate(((scale, scale, shadow), (0, 0, colour))):
        if layer == 0 and shadow is None:
            continue
        cx = x
        for ch in text:
            glyph = FONT[ch]
            for gy, line in enumerate(glyph):
                for gx, cell in enumerate(line):
                    if cell != "#":
                        continue
                    for sy in range(scale):
                        for sx in range(scale):
                            px, py = cx + gx * scale + sx + dx, y + gy * scale + sy + dy
                            if 0 <= px < w and 0 <= py < h:
                                img[py][px] = list(col)
            cx += (GLYPH_W + 1) * scale


def to_rows(img):
    return [bytearray(int(clamp(c, 0, 255) + 0.5) for px in row for c in px) for row in img]


def sky(w, h, stops, seed, stars):
    """A vertical colour ramp with a few faint stars."""
    img = [[list(ramp(stops, (y + 0.5) / h)) for _ in range(w)] for y in range(h)]
    rng = random.Random(seed)
    for _ in range(stars):
        sx, sy = rng.randrange(w), rng.randrange(h)
        b = rng.uniform(25, 70)
        for k in range(3):
            img[sy][sx][k] += b
    return img


# --------------------------------------------------------------------------
# Credits strip: 69 x 1024, read through a viewport 69 x 53 pixels while it
# scrolls up. The dialog shows the strip 872 pixels tall, so everything
# worth reading lies above that; the last 53 pixels shown say what opens next.

CREDITS_W, CREDITS_H = 69, 1024
CREDITS_SHOWN = 872
VIEWPORT_H = 53

GOLD = (255, 214, 110)
PALE = (226, 232, 255)
TEAL = (130, 220, 220)

CREDITS = [
    [("VANTLUME", GOLD), ("A SCREEN", PALE), ("SAVER OF", PALE), ("SPRITES", PALE)],
    [("FOR THE", TEAL), ("LINUX", TEAL), ("DESKTOP", TEAL)],
    [("MADE BY", GOLD), ("THE", PALE), ("VANTLUME", PALE), ("DEVELOPERS", PALE)],
    [("PROGRAM", GOLD), ("C++20", PALE), ("QT 6", PALE), ("WIDGETS", PALE)],
    [("BUILT WITH", GOLD), ("CMAKE AND", PALE), ("NINJA", PALE)],
    [("TESTED BY", GOLD), ("GOOGLETEST", PALE), ("QT TEST", PALE), ("AND XVFB", PALE)],
    [("PICTURES", GOLD), ("DRAWN BY A", PALE), ("PYTHON", PALE), ("SCRIPT IN", PALE),
     ("THE SOURCE", PALE)],
    [("SPRITES", GOLD), ("ORB, STAR", PALE), ("AND GEM", PALE)],
    [("BACKDROP", GOLD), ("HILLS AT", PALE), ("DUSK", PALE)],
    [("THANK YOU", GOLD), ("FOR", PALE), ("WATCHING!", PALE)],
]
CREDITS_END = [("THE HELP", GOLD), ("PAGE OPENS", PALE), ("NEXT", PALE)]

LINE = GLYPH_H + 4


def centred(img, text, y, colour, scale=1):
    draw_text(img, text, (len(img[0]) - text_width(text, scale)) // 2, y, colour, scale)


def make_credits():
    w, h = CREDITS_W, CREDITS_H
    img = sky(w, h, [(0.0, (24, 16, 58)), (0.5, (52, 40, 104)), (0.85, (22, 70, 92)),
                     (1.0, (14, 48, 64))], 77, 90)
    # The first view, before any click.
    centred(img, "VANTLUME", 6, GOLD)
    centred(img, "CREDITS", 19, PALE)
    centred(img, "CLICK ME", 36, TEAL)
    # The scrolling part, its blocks spread evenly down to the last view.
    first, last = VIEWPORT_H + 10, CREDITS_SHOWN - VIEWPORT_H - 10
    lines = sum(len(block) for block in CREDITS)
    gap = (last - first - lines * LINE) / (len(CREDITS) - 1)
    assert gap >= LINE, "the credits do not fit the strip"
    y = float(first)
    for block in CREDITS:
        for text, colour in block:
            assert text_width(text) <= w - 2, text
            centred(img, text, int(y), colour)
            y += LINE
        y += gap
    # The last view: what the end of the scroll opens.
    y = CREDITS_SHOWN - VIEWPORT_H + (VIEWPORT_H - len(CREDITS_END) * LINE) // 2
    for text, colour in CREDITS_END:
        centred(img, text, y, colour)
        y += LINE
    return to_rows(img)


# --------------------------------------------------------------------------
# Banner: 313 x 33, the name, a line that invites the click, and the three
# sprites on the right.

BANNER_W, BANNER_H = 313, 33


def make_banner(sprite_cells):
    w, h = BANNER_W, BANNER_H
    img = sky(w, h, [(0.0, (28, 20, 66)), (0.6, (58, 46, 112)), (1.0, (20, 84, 96))], 91, 40)
    # A low hill line along the bottom.
    for x in range(w):
        top = h - 5 + 2.0 * math.sin(x * 0.045 + 0.8)
        for y in range(int(top), h):
            img[y][x] = [22, 74, 92]
    draw_text(img, "VANTLUME", 8, 4, GOLD, scale=2)
    draw_text(img, "VISIT OUR WEB PAGE", 8, 22, PALE)
    # The sprites, black as the see-through colour, as the saver draws them.
    for i, cell in enumerate(sprite_cells):
        ox = w - 3 * 34 + i * 34
        for cy in range(CELL):
            for cx in range(CELL):
                px = cell[cy][cx]
                if px != (0, 0, 0) and 0 <= cy < h:
                    img[cy][ox + cx] = list(px)
    return to_rows(img)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets")
    os.makedirs(out_dir, exist_ok=True)
    write_png(os.path.join(out_dir, "sprites.png"), CELL * SPRITE_COUNT, CELL,
              make_sprites())
    write_png(os.path.join(out_dir, "icon.png"), ICON, ICON, make_icon(), alpha=True)
    write_png(os.path.join(out_dir, "background.png"), BG_W, BG_H, make_background())
    write_png(os.path.join(out_dir, "credits.png"), CREDITS_W, CREDITS_H, make_credits())
    write_png(os.path.join(out_dir, "banner.png"), BANNER_W, BANNER_H,
              make_banner([render_cell(s) for s in (orb, star, gem)]))


if __name__ == "__main__":
    main()
