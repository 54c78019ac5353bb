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



# ---- The running demo's types: ground, units, shots, effects, cursor ----

# Letters of the loading picture that the glyph sheet does not carry.
LOADING_GLYPHS = dict(GLYPHS)
LOADING_GLYPHS.update({
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    " ": ["00000"] * 7,
})


def shade(colour, k):
    """colour scaled by k, each part kept in 0..255."""
    return tuple(max(0, min(255, int(c * k))) for c in colour[:3]) + (255,)


def noise(x, y, seed):
    """A fixed pseudo-random value 0..7 for a pixel, the same every run."""
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h >> 16) & 7


def loading():
    """Sprite type 0, the loading picture: the program's name on a dark panel."""
    text, scale = "GRIDWRIGHT DEMO", 3
    w, h = 6 * scale * len(text) + 16, 7 * scale + 16
    pic = [[(30, 34, 48, 255) for _ in range(w)] for _ in range(h)]
    for x in range(w):
        pic[0][x] = pic[h - 1][x] = (200, 170, 80, 255)
    for y in range(h):
        pic[y][0] = pic[y][w - 1] = (200, 170, 80, 255)
    for i, c in enumerate(text):
        for gy, row in enumerate(LOADING_GLYPHS[c]):
            for gx, bit in enumerate(row):
                if bit != "1":
                    continue
                for sy in range(scale):
                    for sx in range(scale):
                        pic[8 + gy * scale + sy][8 + (i * 6 + gx) * scale + sx] = (255, 230, 140, 255)
    write_png("loading.png", w, h, pic)


def cursor(index):
    """Sprite type 1, the mouse cursor: an arrow (0), a cross hair (1) and a
    ring for a move order (2); white with a black edge."""
    s = 24
    inside = [[False] * s for _ in range(s)]
    for y in range(s):
        for x in range(s):
            if index == 0:
                inside[y][x] = x <= y * 0.6 and y < 18 or (y >= 12 and 4 <= x <= 7 and y <= 22 and x <= y - 10)
            elif index == 1:
                d = math.hypot(x - 11.5, y - 11.5)
                inside[y][x] = 7 <= d <= 9 or (abs(x - 11.5) < 1 and abs(y - 11.5) > 3) or \
                    (abs(y - 11.5) < 1 and abs(x - 11.5) > 3)
            else:
                d = math.hypot(x - 11.5, (y - 11.5) * 1.6)
                inside[y][x] = 6 <= d <= 9
    pic = canvas(s, s)
    for y in range(s):
        for x in range(s):
            if inside[y][x]:
                pic[y][x] = (255, 255, 255, 255)
            elif any(0 <= y + dy < s and 0 <= x + dx < s and inside[y + dy][x + dx]
                     for dy in (-1, 0, 1) for dx in (-1, 0, 1)):
                pic[y][x] = (0, 0, 0, 255)
    write_png("cursor_%d.png" % index, s, s, pic)


def ground_tile(name, base, seed, pebbles):
    """A 128 x 128 ground tile in a few shades of its colour that joins its
    neighbours without a seam; pebbles are darker dots."""
    s = 128
    pic = canvas(s, s)
    for y in range(s):
        for x in range(s):
            k = 0.86 + 0.04 * noise(x // 2, y // 2, seed)
            if pebbles and noise(x // 3, y // 3, seed + 7) == 0 and noise(x, y, seed + 3) < 6:
                k = 0.6
            pic[y][x] = shade(base, k)
    write_png(name + ".png", s, s, pic)


def disc(pic, cx, cy, r, colour, squash=1.0):
    for y in range(len(pic)):
        for x in range(len(pic[0])):
            if (x + 0.5 - cx) ** 2 + ((y + 0.5 - cy) / squash) ** 2 <= r * r:
                pic[y][x] = colour


def bar(pic, cx, cy, ax, ay, back, front, half, colour):
    """A bar along the direction (ax, ay) from `back` to `front` units off
    the point (cx, cy), `half` units wide to either side."""
    for y in range(len(pic)):
        for x in range(len(pic[0])):
            px, py = x + 0.5 - cx, y + 0.5 - cy
            along = px * ax + py * ay
            across = -px * ay + py * ax
            if back <= along <= front and abs(across) <= half:
                pic[y][x] = colour


WALKER_VIEWS = 8
WALKER_POSES = ("stand", "go0", "go1", "fight", "dead")


def walker(pose, view):
    """Sprite type 8, the walker: a round hull on two legs with a gun, seen
    from above, in 8 directions (view 0 looks up the screen, the views turn
    clockwise); two steps of its walk, the flash of a shot and its wreck."""
    s = 32
    pic = canvas(s, s)
    angle = view * 2 * math.pi / WALKER_VIEWS
    ax, ay = math.sin(angle), -math.cos(angle)
    cx = cy = 16.0
    if pose == "dead":  # one wreck serves every direction
        disc(pic, cx, cy + 2, 9, (50, 46, 40, 255), 0.6)
        disc(pic, cx - 2, cy + 1, 4, (90, 80, 60, 255), 0.6)
        write_png("walker_dead.png", s, s, pic)
        return
    step = {"go0": 3.0, "go1": -3.0}.get(pose, 0.0)
    for side, forward in ((-1, step), (1, -step)):
        lx, ly = cx + side * 8 * -ay, cy + side * 8 * ax
        bar(pic, lx, ly, ax, ay, -5 + forward, 5 + forward, 2.0, (40, 40, 36, 255))
    disc(pic, cx, cy, 7, (96, 112, 70, 255))
    disc(pic, cx - 1.5, cy - 1.5, 3.5, (140, 160, 100, 255))
    bar(pic, cx, cy, ax, ay, 2, 12, 1.2, (30, 30, 30, 255))
    if pose == "fight":
        disc(pic, cx + 14 * ax, cy + 14 * ay, 2.5, (255, 220, 90, 255))
    write_png("walker_%s_%d.png" % (pose, view), s, s, pic)


def turret(dead):
    """Sprite type 9, the turret's base: a round concrete plinth with four
    bolts; its wreck is dark and cracked."""
    s = 40
    pic = canvas(s, s)
    if dead:
        disc(pic, 20, 20, 16, (60, 58, 56, 255), 0.75)
        bar(pic, 20, 20, 0.8, 0.6, -14, 14, 1, (30, 28, 26, 255))
        bar(pic, 20, 20, -0.5, 0.86, -10, 12, 1, (30, 28, 26, 255))
        write_png("turret_dead.png", s, s, pic)
        return
    disc(pic, 20, 20, 17, (70, 70, 74, 255), 0.75)
    disc(pic, 20, 19, 15, (150, 150, 146, 255), 0.75)
    for bx, by in ((9, 19), (31, 19), (20, 10), (20, 28)):
        disc(pic, bx, by, 1.6, (90, 90, 96, 255))
    write_png("turret.png", s, s, pic)


GUN_VIEWS = 16


def gun(view, firing):
    """Sprite type 10, the turret's gun, linked on top of the base: a
    cupola with a long barrel in 16 directions; firing adds the flash."""
    s = 40
    pic = canvas(s, s)
    angle = view * 2 * math.pi / GUN_VIEWS
    ax, ay = math.sin(angle), -math.cos(angle)
    bar(pic, 20, 20, ax, ay, 0, 17, 1.5, (40, 44, 40, 255))
    disc(pic, 20, 20, 7, (120, 60, 50, 255))
    disc(pic, 19, 19, 3.5, (170, 90, 70, 255))
    if firing:
        disc(pic, 20 + 18 * ax, 20 + 18 * ay, 3, (255, 230, 120, 255))
    write_png("gun_%s_%d.png" % ("fire" if firing else "aim", view), s, s, pic)


def shell():
    """Sprite type 11, the shell in flight: a hot dot with a dark rim."""
    s = 8
    pic = canvas(s, s)
    disc(pic, 4, 4, 3.5, (60, 40, 20, 255))
    disc(pic, 4, 4, 2.2, (255, 200, 80, 255))
    write_png("shell.png", s, s, pic)


def burst(frame):
    """The shell's end: three frames of a growing flash."""
    s = 32
    pic = canvas(s, s)
    r = 5 + frame * 5
    disc(pic, 16, 16, r, (200, 70, 20, 255), 0.8)
    disc(pic, 16, 16, r * 0.65, (255, 170, 40, 255), 0.8)
    disc(pic, 16, 16, r * 0.3, (255, 250, 200, 255), 0.8)
    write_png("burst_%d.png" % frame, s, s, pic)


def smoke(frame):
    """Sprite type 12, smoke: a grey puff that grows and thins out over four
    frames (the edge is dithered: palette types keep or drop a pixel whole)."""
    s = 32
    pic = canvas(s, s)
    r = 9 + frame * 2
    for y in range(s):
        for x in range(s):
            d = math.hypot(x + 0.5 - 16, (y + 0.5 - 18 + frame) * 1.2) / r
            if d > 1.0:
                continue
            keep = d < 0.7 - frame * 0.1 or noise(x, y, frame) >= int(8 * (d - 0.4)) + frame
            if keep:
                level = 150 - frame * 12 + noise(x // 2, y // 2, 5) * 4
                pic[y][x] = (level, level, level + 6, 255)
    write_png("smoke_%d.png" % frame, s, s, pic)


# The railway's pieces: the two end octants of each of the 12 flat pieces
# (0 up, then clockwise), as the rail tool joins them.
RAIL_PIECE_ENDS = ((0, 4), (2, 6), (1, 5), (3, 7), (1, 4), (7, 4), (0, 3), (0, 5), (6, 3), (6, 1), (2, 7), (2, 5))
OCTANT_STEP = ((0, -1), (1, -1), (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1))
RAIL_PICTURES = 36


# The railway's cell, and the margin around it where a piece's picture may
# reach: a track that leaves a cell by its corner runs on across the corners
# of the two cells beside it, where no piece of its own lies.
RAIL_CELL = 64
RAIL_MARGIN = 10


def rail(picture):
    """Sprite type 32, a railway piece on a 64 x 64 cell: sleepers and two
    rails from the edge of one end octant through the middle to the other.
    Pictures 0-11 lie flat; 12-23 rise toward the first end and 24-35 toward
    the second, drawn lighter where the track is higher. The picture is the
    cell with a margin around it: an end at a corner of the cell draws its
    rails and sleepers on past the cell's edges to the corner, so that they
    meet those of the next piece, which touches this one only at the corner;
    an end at the middle of an edge stays within the cell."""
    c = RAIL_CELL
    m = RAIL_MARGIN
    s = c + 2 * m
    pic = canvas(s, s)
    end1, end2 = RAIL_PIECE_ENDS[picture % 12]
    slope = picture // 12
    (ax, ay), (bx, by) = OCTANT_STEP[end1], OCTANT_STEP[end2]
    mid = m + c // 2
    p0 = (mid + ax * c // 2, mid + ay * c // 2)
    p2 = (mid + bx * c // 2, mid + by * c // 2)
    # The corners the track leaves the cell by.
    corners = [(mid + dx * c // 2, mid + dy * c // 2) for dx, dy in ((ax, ay), (bx, by)) if dx and dy]

    def shown(px, py):
        """Whether a pixel belongs to the picture: within the cell, or by
        one of the corners the track leaves it by."""
        if m <= px < m + c and m <= py < m + c:
            return True
        return any(abs(px + 0.5 - x) <= m and abs(py + 0.5 - y) <= m for x, y in corners)

    def at(t):
        """The track's middle line: a curve from end 1 bent toward the middle."""
        u = 1 - t
        return (u * u * p0[0] + 2 * u * t * mid + t * t * p2[0], u * u * p0[1] + 2 * u * t * mid + t * t * p2[1])

    def light(t):
        if slope == 1:
            return 1.25 - 0.5 * t
        if slope == 2:
            return 0.75 + 0.5 * t
        return 1.0

    def dab(x, y, r, colour):
        for py in range(max(0, int(y - r)), min(s, int(y + r) + 2)):
            for px in range(max(0, int(x - r)), min(s, int(x + r) + 2)):
                if (px + 0.5 - x) ** 2 + (py + 0.5 - y) ** 2 <= r * r and shown(px, py):
                    pic[py][px] = colour

    steps = 160
    points = [at(i / steps) for i in range(steps + 1)]
    # The unit direction of the track at each point.
    tangents = []
    for i in range(steps + 1):
        tx = points[min(i + 1, steps)][0] - points[max(i - 1, 0)][0]
        ty = points[min(i + 1, steps)][1] - points[max(i - 1, 0)][1]
        n = math.hypot(tx, ty) or 1.0
        tangents.append((tx / n, ty / n))
    run = 0.0
    for i, (x, y) in enumerate(points):
        tx, ty = tangents[i]
        if i:
            run += math.hypot(x - points[i - 1][0], y - points[i - 1][1])
        if int(run) % 8 < 3:  # a sleeper across the track
            for k in range(-11, 12):
                dab(x - ty * k, y + tx * k, 1.0, shade((110, 76, 44), light(i / steps)))
    for i, (x, y) in enumerate(points):
        tx, ty = tangents[i]
        for side in (-7, 7):
            dab(x - ty * side, y + tx * side, 1.4, shade((170, 174, 182), light(i / steps)))
    write_png("rail_%02d.png" % picture, s, s, pic)


RAILCAR_VIEWS = 8


def railcar(view):
    """The train cars (types 29, 30, 45 and 85): a long car body with its
    roof, seen from above, in 8 directions (view 0 up, turning clockwise).
    The car is 36 units long and 12 wide on the ground; the map shows a
    ground length along y at 2/3 (the rails' metric), so that cars 40 units
    of track apart stand nose to tail with a short gap."""
    s = 48
    pic = canvas(s, s)
    angle = view * 2 * math.pi / RAILCAR_VIEWS
    ax, ay = math.sin(angle), -math.cos(angle)
    for y in range(s):
        for x in range(s):
            gx, gy = x + 0.5 - s / 2, (y + 0.5 - s / 2) * 1.5
            along = gx * ax + gy * ay
            across = -gx * ay + gy * ax
            if abs(along) > 18 or abs(across) > 6:
                continue
            if abs(along) > 16.5 or abs(across) > 4.8:
                pic[y][x] = (40, 22, 18, 255)  # the body's dark edge
            elif along > 13:
                pic[y][x] = (240, 210, 90, 255)  # the front lamp end
            else:
                stripe = abs(across) < 1.5
                pic[y][x] = (190, 90, 60, 255) if stripe else (140, 52, 40, 255)
    write_png("railcar_%d.png" % view, s, s, pic)


def demo_types():
    loading()
    for i in range(3):
        cursor(i)
    ground_tile("grass", (88, 150, 60), 1, False)
    ground_tile("dirt", (150, 118, 80), 2, True)
    for pose in WALKER_POSES[:-1]:
        for v in range(WALKER_VIEWS):
            walker(pose, v)
    walker("dead", 0)
    turret(False)
    turret(True)
    for v in range(GUN_VIEWS):
        gun(v, False)
        gun(v, True)
    shell()
    for f in range(3):
        burst(f)
    for f in range(4):
        smoke(f)
    for p in range(RAIL_PICTURES):
        rail(p)
    for v in range(RAILCAR_VIEWS):
        railcar(v)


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
    demo_types()
