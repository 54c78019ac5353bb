#!/usr/bin/env python3
"""Draws the demo's sprite-type pictures (RGBA PNG files) into this folder.

The pictures are plain shapes drawn here; run this script again after
changing it. The build turns them into ".vid" files with vid-build.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(name, width, height, pixels):
    """pixels: a list of rows, each a list of (r, g, b, a)."""
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png)


def canvas(width, height):
    return [[(0, 0, 0, 0) for _ in range(width)] for _ in range(height)]


def ground(width, height):
    """A height image at level 0 everywhere."""
    return [[(0, 0, 0, 255) for _ in range(width)] for _ in range(height)]


def write_with_heights(name, width, height, pic, grey):
    """name.png and name_heights.png."""
    write_png(name + ".png", width, height, pic)
    write_png(name + "_heights.png", width, height, grey)


def house():
    """A house seen from the front-top: roof, walls, door; heights rise to the ridge."""
    w, h = 64, 48
    pic, grey = canvas(w, h), ground(w, h)
    for y in range(h):
        for x in range(8, 56):
            if y < 20:  # roof: a ridge along row 8
                if abs(x - 32) > 24:
                    continue
                pic[y][x] = (150, 40, 30, 255) if (x + y) % 6 else (120, 30, 20, 255)
                height = max(0, 40 - abs(y - 8) * 3)
            else:  # walls and door
                pic[y][x] = (200, 180, 140, 255)
                if 28 <= x < 36 and y >= 34:
                    pic[y][x] = (90, 60, 30, 255)
                if (14 <= x < 22 or 42 <= x < 50) and 24 <= y < 30:
                    pic[y][x] = (120, 170, 220, 255)
                height = 24 if y < 40 else 0
            grey[y][x] = (height, height, height, 255)
    write_with_heights("house", w, h, pic, grey)


def tree(frame):
    """A round crown on a trunk; the crown leans a little in the second frame."""
    w, h = 32, 48
    pic = canvas(w, h)
    lean = 2 * frame
    for y in range(h):
        for x in range(w):
            if 28 <= y and 14 <= x < 18:
                pic[y][x] = (100, 70, 40, 255)
            dx, dy = x - 16 - lean, y - 16
            if dx * dx + dy * dy <= 13 * 13:
                shade = 120 + (dx - dy) * 3
                pic[y][x] = (30, max(60, min(200, shade)), 40, 255)
    write_png("tree_%d.png" % frame, w, h, pic)


def scout(view):
    """A small vehicle seen from above, pointing in one of 8 directions."""
    size = 24
    pic = canvas(size, size)
    angle = view * math.pi / 4
    ax, ay = math.sin(angle), -math.cos(angle)
    for y in range(size):
        for x in range(size):
            px, py = x - 11.5, y - 11.5
            along = px * ax + py * ay
            across = px * -ay + py * ax
            if -8 <= along <= 8 and abs(across) <= 5 - max(0.0, along) * 0.5:
                front = along > 3
                pic[y][x] = (220, 200, 60, 255) if front else (70, 110, 60, 255)
    write_png("scout_%d.png" % view, size, size, pic)


def rock():
    """A grey boulder, lit from the upper left; its heights make a dome."""
    w, h = 40, 32
    pic, grey = canvas(w, h), ground(w, h)
    for y in range(h):
        for x in range(w):
            dx, dy = (x - 19.5) / 18.0, (y - 17.0) / 14.0
            d = dx * dx + dy * dy
            if d > 1.0:
                continue
            light = 0.55 + 0.45 * max(0.0, -(dx + dy) * 0.7)
            speck = 12 if (x * 7 + y * 13) % 11 == 0 else 0
            level = int(150 * light) - speck
            pic[y][x] = (level, level - 6, level - 14, 255)
            height = int(30 * math.sqrt(1.0 - d))
            grey[y][x] = (height, height, height, 255)
    write_with_heights("rock", w, h, pic, grey)


def banner(frame):
    """A red banner on a pole; the cloth waves a quarter wave further each frame."""
    w, h = 32, 48
    pic = canvas(w, h)
    for y in range(2, h):
        for x in (4, 5):
            pic[y][x] = (110, 80, 50, 255)
    for x in range(6, 28):
        wave = int(round(2.5 * math.sin((x - 6) / 5.0 + frame * math.pi / 2) * (x - 6) / 22.0))
        for y in range(4 + wave, 20 + wave):
            stripe = 10 <= y - wave < 14
            pic[y][x] = (230, 200, 60, 255) if stripe else (180, 30, 40, 255)
    write_png("banner_%d.png" % frame, w, h, pic)


def field():
    """A meadow with two hills, drawn as a mesh: greens shaded by the slope."""
    w, h = 96, 64
    pic, grey = canvas(w, h), ground(w, h)
    hills = [(30.0, 28.0, 20.0, 24.0), (68.0, 36.0, 16.0, 16.0)]
    for y in range(h):
        for x in range(w):
            height = 0.0
            for cx, cy, r, top in hills:
                d = ((x - cx) ** 2 + (y - cy) ** 2) / (r * r)
                if d < 1.0:
                    height = max(height, top * (1.0 - d))
            slope = max(-1.0, min(1.0, (x - w / 2) / w - (y - h / 2) / h))
            level = int(40 + height * 3 - slope * 20)
            check = 8 if (x // 8 + y // 8) % 2 else 0
            pic[y][x] = (level // 2, min(255, 110 + level + check), level // 3, 255)
            grey[y][x] = (int(height), int(height), int(height), 255)
    write_with_heights("field", w, h, pic, grey)


def stripes():
    """A ground tile of black and white stripes, for the picture a distortion bends."""
    w, h = 32, 32
    pic = canvas(w, h)
    for y in range(h):
        for x in range(w):
            pic[y][x] = (235, 235, 235, 255) if (x // 4) % 2 else (20, 20, 60, 255)
    write_png("stripes.png", w, h, pic)


def ripple():
    """A distortion: red and green hold how far the picture behind is moved
    (0.5 = not at all), in rings that bend the picture outwards."""
    w, h = 48, 48
    pic = canvas(w, h)
    for y in range(h):
        for x in range(w):
            dx, dy = (x - 23.5) / 22.0, (y - 23.5) / 22.0
            d = math.sqrt(dx * dx + dy * dy)
            if d > 1.0:
                continue
            k = math.sin(d * math.pi * 3) * (1.0 - d)
            r = int(127.5 + 127 * k * (dx / d if d else 0))
            g = int(127.5 + 127 * k * (dy / d if d else 0))
            pic[y][x] = (r, g, 128, 255)
    write_png("ripple.png", w, h, pic)


def marker():
    """A small white square: the scene tints it into coloured markers."""
    w, h = 8, 8
    write_png("marker.png", w, h, [[(255, 255, 255, 255)] * w for _ in range(h)])


# A 5 x 7 font of the characters the demo's glyph sheet carries.
GLYPHS = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
}


# The text the demo shows in glyphs.
GLYPH_TEXT = "GRIDWRIGHT 44"


def glyph_sheet():
    """The glyph sheet of a text type: 16 x 16 cells of 8 x 10 pixels, one
    per character code, each glyph 7 x 9 with a cell line to its right and
    below; written beside the sprite types, as the text type loads it. A
    text type's frame n reads the sheet named with the first file's number
    raised by n, so the sheet is written as glyphs000.png and once more for
    each character of the demo's text."""
    cw, ch = 8, 10
    w, h = cw * 16, ch * 16
    pic = canvas(w, h)
    for code in range(256):
        rows = GLYPHS.get(chr(code))
        if not rows:
            continue
        ox, oy = (code % 16) * cw, (code // 16) * ch
        for gy, row in enumerate(rows):
            for gx, bit in enumerate(row):
                if bit == "1":
                    pic[oy + 1 + gy][ox + 1 + gx] = (255, 240, 120, 255)
    for code in sorted({0} | {ord(c) for c in GLYPH_TEXT}):
        write_png(os.path.join("..", "vid", "glyphs%03d.png" % code), w, h, pic)


if __name__ == "__main__":
    house()
    for f in range(2):
        tree(f)
    for v in range(8):
        scout(v)
    rock()
    for f in range(2):
        banner(f)
    field()
    stripes()
    ripple()
    marker()
    glyph_sheet()
