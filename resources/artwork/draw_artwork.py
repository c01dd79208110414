#!/usr/bin/env python3
"""Draws the program's pictures and writes them beside this script.

    resources/artwork/draw_artwork.py

The files are kept in the repository and compiled into the program by the
build (resources/artwork.rc); run this again only to change a picture.

  welcome.bmp          bitmap 407, the welcome page's picture (240 x 90, 256 colours)
  drives.bmp           bitmap 412, drive pictures 16 x 15: removable, fixed, network, CD
  folders.bmp          bitmap 413, folder pictures 16 x 15: closed, open
  checks_flat.bmp      bitmap 421, check images 11 x 11, flat: unticked, ticked, half ticked
  checks.bmp           bitmap 422, check images 11 x 11, sunken: unticked, ticked, half ticked
  search1.png ...      icons 414 to 418, the disk search's turning magnifier (32 x 32)
  postrider-import-N.png   the program's icon for the desktop, N x N pixels

Strip pictures have RGB(255, 0, 255) where the background shows through.
Only the standard library is used.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The sixteen colours of the Windows palette.
BLACK = (0, 0, 0)
MAROON = (128, 0, 0)
GREEN = (0, 128, 0)
OLIVE = (128, 128, 0)
NAVY = (0, 0, 128)
PURPLE = (128, 0, 128)
TEAL = (0, 128, 128)
SILVER = (192, 192, 192)
GREY = (128, 128, 128)
RED = (255, 0, 0)
LIME = (0, 255, 0)
YELLOW = (255, 255, 0)
BLUE = (0, 0, 255)
MAGENTA = (255, 0, 255)
CYAN = (0, 255, 255)
WHITE = (255, 255, 255)
DARK = (64, 64, 64)
KEY = MAGENTA


class Canvas:
    """RGBA pixels; shapes are drawn with sub-pixel coverage when the canvas
    is made at a multiple of its final size and then shrunk."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [[tuple(fill) if len(fill) == 4 else fill + (255,)
                        for _ in range(width)] for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour if len(colour) == 4 else colour + (255,)

    def get(self, x, y):
        return self.pixels[y][x]

    def rect(self, x0, y0, x1, y1, colour):
        """Fills columns x0..x1 and rows y0..y1, both ends included."""
        for y in range(max(0, y0), min(self.height, y1 + 1)):
            for x in range(max(0, x0), min(self.width, x1 + 1)):
                self.put(x, y, colour)

    def hline(self, x0, x1, y, colour):
        self.rect(x0, y, x1, y, colour)

    def vline(self, x, y0, y1, colour):
        self.rect(x, y0, x, y1, colour)

    def line(self, x0, y0, x1, y1, colour):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, colour)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def polygon(self, points, colour):
        """Fills a polygon given in pixel-centre coordinates (even-odd)."""
        ys = [p[1] for p in points]
        for y in range(max(0, int(math.floor(min(ys)))), min(self.height, int(math.ceil(max(ys))) + 1)):
            cy = y + 0.5
            xs = []
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay <= cy < by) or (by <= cy < ay):
                    xs.append(ax + (cy - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for left, right in zip(xs[0::2], xs[1::2]):
                for x in range(max(0, int(math.ceil(left - 0.5))), min(self.width, int(math.floor(right - 0.5)) + 1)):
                    self.put(x, y, colour)

    def ellipse(self, cx, cy, rx, ry, colour, inner=0.0):
        """Fills an ellipse (a ring when inner, a fraction of the radii, is set)."""
        for y in range(max(0, int(cy - ry) - 1), min(self.height, int(cy + ry) + 2)):
            for x in range(max(0, int(cx - rx) - 1), min(self.width, int(cx + rx) + 2)):
                d = ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2
                if d <= 1.0 and d >= inner * inner:
                    self.put(x, y, colour)

    def shrunk(self, factor):
        """Averages factor x factor blocks, weighting colour by coverage."""
        out = Canvas(self.width // factor, self.height // factor)
        for y in range(out.height):
            for x in range(out.width):
                r = g = b = a = 0
                for yy in range(y * factor, (y + 1) * factor):
                    for xx in range(x * factor, (x + 1) * factor):
                        pr, pg, pb, pa = self.pixels[yy][xx]
                        r += pr * pa
                        g += pg * pa
                        b += pb * pa
                        a += pa
                if a == 0:
                    out.pixels[y][x] = (0, 0, 0, 0)
                else:
                    out.pixels[y][x] = (round(r / a), round(g / a), round(b / a),
                                        round(a / (factor * factor)))
        return out


# ---------------------------------------------------------------------------
# Writers

def write_bmp(path, canvas, palette):
    """An 8-bit BMP whose pixels are the palette's nearest colours."""
    palette = list(palette)
    assert len(palette) <= 256
    index_of = {}

    def nearest(colour):
        if colour not in index_of:
            index_of[colour] = min(range(len(palette)), key=lambda i: sum(
                (a - b) ** 2 for a, b in zip(palette[i], colour)))
        return index_of[colour]

    row_size = (canvas.width + 3) & ~3
    rows = bytearray()
    for y in reversed(range(canvas.height)):
        row = bytes(nearest(canvas.get(x, y)[:3]) for x in range(canvas.width))
        rows += row + bytes(row_size - canvas.width)
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    colours += bytes(4 * (256 - len(palette)))
    offset = 14 + 40 + 256 * 4
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 8, 0, len(rows),
                       3780, 3780, 256, 0)
    with open(path, "wb") as out:
        out.write(header + info + colours + rows)


def write_png(path, canvas):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = bytearray()
    for y in range(canvas.height):
        raw.append(0)
        for x in range(canvas.width):
            raw += bytes(canvas.get(x, y))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


WINDOWS_16 = [BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, LIME,
              YELLOW, BLUE, MAGENTA, CYAN, WHITE]


def palette_256():
    """The sixteen colours, a 6 x 6 x 6 cube and a ramp of greys: 256 in all."""
    colours = list(WINDOWS_16)
    steps = [0, 51, 102, 153, 204, 255]
    for r in steps:
        for g in steps:
            for b in steps:
                colours.append((r, g, b))
    for i in range(24):
        v = 8 + i * 10
        colours.append((v, v, v))
    return colours


# ---------------------------------------------------------------------------
# Pieces of artwork shared by several pictures (coordinates on a unit grid
# scaled by s, so each is drawn at any size)

def draw_envelope(c, x, y, w, h, s, paper=(250, 246, 228), line=DARK):
    """A closed envelope with its flap, top-left at (x, y)."""
    c.polygon([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], line)
    b = max(1, round(s))
    c.polygon([(x + b, y + b), (x + w - b, y + b), (x + w - b, y + h - b), (x + b, y + h - b)], paper)
    # The flap: two edges from the top corners to the middle.
    mid = (x + w / 2, y + h * 0.55)
    for (ax, ay) in ((x + b, y + b), (x + w - b, y + b)):
        c.polygon([(ax, ay), (ax + (1 if ax < mid[0] else -1) * b * 1.5, ay), (mid[0], mid[1] + b * 0.8),
                   (mid[0], mid[1] - b * 0.2)], line)


def draw_quill(c, x, y, length, s):
    """A feather lying from lower left (x, y) up to the right."""
    angle = math.radians(-38)
    ux, uy = math.cos(angle), math.sin(angle)
    px, py = -uy, ux
    points = []
    for i in range(21):
        t = i / 20
        width = math.sin(math.pi * min(1.0, t * 1.15)) * length * 0.16 * (1 - 0.3 * t)
        points.append((x + ux * length * t + px * width, y + uy * length * t + py * width))
    for i in range(20, -1, -1):
        t = i / 20
        width = math.sin(math.pi * min(1.0, t * 1.15)) * length * 0.10
        points.append((x + ux * length * t - px * width, y + uy * length * t - py * width))
    c.polygon(points, (240, 240, 248))
    # The shaft.
    for i in range(int(length * 1.05)):
        t = i / length
        cx, cy = x + ux * length * t - ux * length * 0.1, y + uy * length * t - uy * length * 0.1
        c.ellipse(cx, cy, max(0.6, s * 0.7), max(0.6, s * 0.7), GREY)


def draw_arrow(c, x0, y, x1, thickness, colour):
    """A right-pointing arrow from x0 to x1 at height y."""
    head = thickness * 2.2
    c.polygon([(x0, y - thickness / 2), (x1 - head, y - thickness / 2), (x1 - head, y - thickness),
               (x1, y), (x1 - head, y + thickness), (x1 - head, y + thickness / 2),
               (x0, y + thickness / 2)], colour)


# ---------------------------------------------------------------------------
# Bitmap 407: the welcome picture

def draw_welcome():
    s = 4
    c = Canvas(240 * s, 90 * s)
    # Sky: teal at the top, light towards the horizon.
    for y in range(c.height):
        t = y / c.height
        colour = (round(0 + 150 * t), round(96 + 110 * t), round(128 + 90 * t))
        c.rect(0, y, c.width - 1, y, colour)
    # Rolling hills and a road.
    hill = [(0, 70 * s)] + [(x * s, (66 + 5 * math.sin(x / 23.0)) * s) for x in range(0, 241, 4)] + [
        (240 * s, 90 * s), (0, 90 * s)]
    c.polygon(hill, (60, 130, 60))
    front = [(0, 80 * s)] + [(x * s, (78 + 3 * math.sin(x / 15.0 + 1)) * s) for x in range(0, 241, 4)] + [
        (240 * s, 90 * s), (0, 90 * s)]
    c.polygon(front, (40, 104, 40))
    c.polygon([(0, 86 * s), (240 * s, 83 * s), (240 * s, 87 * s), (0, 90 * s)], (170, 140, 90))
    # The old side: a stack of letters in a wooden tray.
    c.polygon([(14 * s, 52 * s), (70 * s, 52 * s), (66 * s, 66 * s), (18 * s, 66 * s)], (120, 72, 32))
    for i, dy in enumerate((0, 5, 10)):
        draw_envelope(c, (20 + 2 * i) * s, (30 + dy) * s, 44 * s, 26 * s, s,
                      paper=(238 - 8 * i, 226 - 8 * i, 196 - 8 * i))
    c.polygon([(14 * s, 58 * s), (70 * s, 58 * s), (66 * s, 68 * s), (18 * s, 68 * s)], (150, 94, 44))
    # The road between them: a flying envelope and its trail.
    for i in range(6):
        c.ellipse((88 + i * 9) * s, (46 - i * 2.2) * s, (1.2 + i * 0.25) * s, (1.2 + i * 0.25) * s,
                  (255, 255, 255, 150 + i * 15))
    draw_arrow(c, 84 * s, 58 * s, 150 * s, 7 * s, (255, 214, 0))
    draw_envelope(c, 138 * s, 18 * s, 40 * s, 24 * s, s)
    # The new side: a mailbox on its post, a quill above it.
    c.rect(194 * s, 52 * s, 199 * s, 82 * s, (90, 60, 30))
    c.polygon([(176 * s, 36 * s), (218 * s, 36 * s), (218 * s, 54 * s), (176 * s, 54 * s)], (20, 40, 140))
    c.ellipse(197 * s, 36 * s, 21 * s, 8 * s, (20, 40, 140))
    c.polygon([(180 * s, 40 * s), (214 * s, 40 * s), (214 * s, 50 * s), (180 * s, 50 * s)], (40, 70, 190))
    c.rect(214 * s, 24 * s, 216 * s, 42 * s, RED)
    c.rect(216 * s, 24 * s, 226 * s, 30 * s, RED)
    draw_quill(c, 170 * s, 30 * s, 48 * s, s)
    return c.shrunk(s)


# ---------------------------------------------------------------------------
# Bitmaps 412 and 413: drives and folders, 16 x 15 each, magenta around

def draw_drives():
    c = Canvas(64, 15, KEY)

    def box(x, top, bottom):
        c.rect(x + 1, top, x + 14, bottom, SILVER)
        c.hline(x + 1, x + 14, top, WHITE)
        c.vline(x + 1, top, bottom, WHITE)
        c.hline(x + 1, x + 14, bottom, BLACK)
        c.vline(x + 14, top, bottom, BLACK)
        c.hline(x + 2, x + 13, bottom - 1, GREY)
        c.vline(x + 13, top + 1, bottom - 1, GREY)

    # 0: removable, a floppy drive with its slot and button.
    box(0, 4, 11)
    c.hline(3, 11, 7, BLACK)
    c.hline(3, 11, 8, GREY)
    c.rect(10, 9, 11, 9, DARK)
    # 1: fixed, a hard disk with its green light.
    box(16, 4, 11)
    c.hline(19, 27, 8, GREY)
    c.rect(26, 6, 27, 6, LIME)
    # 2: network, the disk on a cable.
    box(32, 2, 9)
    c.hline(35, 43, 6, GREY)
    c.rect(42, 4, 43, 4, LIME)
    c.vline(39, 10, 12, BLACK)
    c.hline(34, 44, 13, BLACK)
    c.rect(33, 12, 35, 14, TEAL)
    c.rect(43, 12, 45, 14, TEAL)
    # 3: CD, a silver disc.
    c.ellipse(56, 7.5, 7, 7, BLACK)
    c.ellipse(56, 7.5, 6, 6, SILVER)
    c.ellipse(56, 7.5, 4.5, 4.5, WHITE, inner=0.6)
    c.ellipse(56, 7.5, 1.8, 1.8, KEY)
    c.put(53, 4, CYAN)
    c.put(58, 10, YELLOW)
    return c


def draw_folders():
    c = Canvas(32, 15, KEY)
    # 0: closed, a yellow folder with its tab.
    c.rect(1, 3, 6, 4, BLACK)
    c.rect(2, 4, 5, 4, YELLOW)
    c.rect(1, 5, 14, 13, BLACK)
    c.rect(2, 6, 13, 12, YELLOW)
    c.hline(2, 13, 6, WHITE)
    c.vline(2, 6, 12, WHITE)
    c.hline(3, 13, 12, OLIVE)
    # 1: open, the front flap tilted away.
    x = 16
    c.rect(x + 1, 3, x + 6, 4, BLACK)
    c.rect(x + 2, 4, x + 5, 4, YELLOW)
    c.rect(x + 1, 5, x + 12, 13, BLACK)
    c.rect(x + 2, 6, x + 11, 12, OLIVE)
    c.polygon([(x + 3.5, 8.5), (x + 15.5, 8.5), (x + 12.5, 13.5), (x + 0.5, 13.5)], BLACK)
    c.polygon([(x + 4.5, 9.5), (x + 14, 9.5), (x + 11.8, 12.5), (x + 2.2, 12.5)], YELLOW)
    c.hline(x + 4, x + 13, 9, WHITE)
    return c


# ---------------------------------------------------------------------------
# Bitmaps 421 and 422: check images, 11 x 11, unticked, ticked, half ticked

TICK = [(2, 4), (2, 5), (2, 6), (3, 5), (3, 6), (3, 7), (4, 6), (4, 7), (4, 8), (5, 5), (5, 6),
        (5, 7), (6, 4), (6, 5), (6, 6), (7, 3), (7, 4), (7, 5), (8, 2), (8, 3), (8, 4)]


def draw_checks(sunken):
    c = Canvas(33, 11, WHITE)
    for i, (interior, mark) in enumerate(((WHITE, None), (WHITE, BLACK), (SILVER, GREY))):
        x = 11 * i
        if sunken:
            c.rect(x, 0, x + 10, 10, WHITE)
            c.hline(x, x + 9, 0, GREY)
            c.vline(x, 0, 9, GREY)
            c.hline(x + 1, x + 8, 1, BLACK)
            c.vline(x + 1, 1, 8, BLACK)
            c.hline(x + 1, x + 9, 9, SILVER)
            c.vline(x + 9, 1, 9, SILVER)
            c.rect(x + 2, 2, x + 8, 8, interior)
        else:
            c.rect(x, 0, x + 10, 10, BLACK)
            c.rect(x + 1, 1, x + 9, 9, interior)
        if mark is not None:
            for tx, ty in TICK:
                if 2 <= tx <= 8 and 2 <= ty <= 8:
                    c.put(x + tx, ty, mark)
    return c


# ---------------------------------------------------------------------------
# Icons 414 to 418: a magnifier going round over a disk, 32 x 32

def draw_search_icon(frame, size=32, s=4):
    c = Canvas(size * s, size * s)
    u = size * s / 32.0

    def P(x, y):
        return (x * u, y * u)

    # The hard disk, seen from the front and a little above.
    c.polygon([P(3, 17), P(26, 17), P(29, 14), P(6, 14)], (230, 230, 230))
    c.polygon([P(3, 17), P(26, 17), P(26, 25), P(3, 25)], SILVER)
    c.polygon([P(26, 17), P(29, 14), P(29, 22), P(26, 25)], GREY)
    for edge in ((3, 17, 26, 17), (3, 25, 26, 25), (3, 17, 3, 25), (26, 17, 26, 25),
                 (26, 17, 29, 14), (29, 14, 29, 22), (26, 25, 29, 22), (6, 14, 29, 14),
                 (3, 17, 6, 14)):
        x0, y0, x1, y1 = (v * u for v in edge)
        steps = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for k in range(steps + 1):
            t = k / steps
            c.ellipse(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 0.6 * u, 0.6 * u, BLACK)
    c.ellipse(22 * u, 21.5 * u, 1.2 * u, 1.2 * u, LIME)
    c.polygon([P(6, 20.5), P(17, 20.5), P(17, 21.5), P(6, 21.5)], GREY)
    # The magnifier, on a small circle that turns a fifth each frame.
    angle = math.radians(-90 + 72 * frame)
    gx, gy = 13 + 4.5 * math.cos(angle), 11.5 + 3.5 * math.sin(angle)
    hx, hy = gx + 6.5, gy + 6.5
    for k in range(12):
        t = k / 11
        c.ellipse((hx + 5 * t) * u, (hy + 5 * t) * u, 1.9 * u, 1.9 * u, (120, 60, 20))
    c.ellipse(gx * u, gy * u, 7.2 * u, 7.2 * u, BLACK)
    c.ellipse(gx * u, gy * u, 6.0 * u, 6.0 * u, (176, 224, 255, 200))
    c.ellipse((gx - 2) * u, (gy - 2) * u, 1.6 * u, 1.6 * u, (255, 255, 255, 230))
    return c.shrunk(s)


def draw_program_icon(size):
    """The desktop icon: the welcome picture's envelope and quill on a disk."""
    s = 4
    c = Canvas(size * s, size * s)
    u = size * s / 64.0
    c.ellipse(32 * u, 34 * u, 30 * u, 28 * u, (0, 112, 112))
    c.ellipse(32 * u, 34 * u, 27 * u, 25 * u, (0, 150, 150))
    draw_envelope(c, 10 * u, 24 * u, 40 * u, 26 * u, 1.6 * u)
    draw_arrow(c, 4 * u, 56 * u, 40 * u, 6 * u, (255, 214, 0))
    draw_quill(c, 30 * u, 40 * u, 36 * u, u)
    return c.shrunk(s)


def main():
    full = palette_256()
    small = WINDOWS_16 + [DARK]
    write_bmp(os.path.join(HERE, "welcome.bmp"), draw_welcome(), full)
    write_bmp(os.path.join(HERE, "drives.bmp"), draw_drives(), small)
    write_bmp(os.path.join(HERE, "folders.bmp"), draw_folders(), small)
    write_bmp(os.path.join(HERE, "checks_flat.bmp"), draw_checks(sunken=False), small)
    write_bmp(os.path.join(HERE, "checks.bmp"), draw_checks(sunken=True), small)
    for frame in range(5):
        write_png(os.path.join(HERE, "search%d.png" % (frame + 1)), draw_search_icon(frame))
    for size in (32, 48, 64, 128):
        write_png(os.path.join(HERE, "postrider-import-%d.png" % size), draw_program_icon(size))


if __name__ == "__main__":
    main()
