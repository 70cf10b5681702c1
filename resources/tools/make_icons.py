#!/usr/bin/env python3
"""Draws the page picker's three tree icons as Windows .ico files.

31718 a house (the site), 31717 a blank sheet (a page), both at 16, 24 and 32 pixels;
31013 a yellow folder at 16 pixels only (larger sizes are scaled from it).
Shapes are polygons in a unit square, filled with an outline and sampled 4x4 per pixel.
Run once when the pictures change; the files it writes are kept in the repository."""
import math
import struct
import sys
from pathlib import Path

SAMPLES = 4


def inside(poly, x, y):
    hit = False
    n = len(poly)
    for i in range(n):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def edge_distance(poly, x, y):
    best = 1e9
    n = len(poly)
    for i in range(n):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % n]
        dx, dy = x2 - x1, y2 - y1
        t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(x - x1 - t * dx, y - y1 - t * dy))
    return best


def rect(l, t, r, b):
    return [(l, t), (r, t), (r, b), (l, b)]


def render(size, shapes):
    """shapes: (polygon, fill, outline) in painting order; outline None for none.
    Returns rows of (r, g, b, a), top row first."""
    stroke = 1.0 / size  # one pixel, whatever the size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    colour = None
                    for poly, fill, outline in shapes:
                        if inside(poly, x, y):
                            colour = outline if outline and edge_distance(poly, x, y) < stroke else fill
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            n = SAMPLES * SAMPLES
            a = acc[3] / n
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(255 * a)))
        rows.append(row)
    return rows


def dib(size, rows):
    """A 32-bit icon image with its alpha channel and the AND mask that matches it."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + bytes(pixels) + bytes(mask)


def ico(images):
    count = len(images)
    out = struct.pack("<HHH", 0, 1, count)
    offset = 6 + 16 * count
    blobs = []
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs.append(data)
    return out + b"".join(blobs)


OUTLINE = (70, 60, 50)


def house():
    roof = [(0.06, 0.50), (0.50, 0.08), (0.94, 0.50)]
    chimney = rect(0.68, 0.12, 0.82, 0.40)
    body = rect(0.16, 0.44, 0.84, 0.94)
    door = rect(0.42, 0.62, 0.60, 0.94)
    window = rect(0.22, 0.54, 0.36, 0.68)
    return [
        (chimney, (150, 80, 60), OUTLINE),
        (body, (245, 232, 200), OUTLINE),
        (roof, (196, 64, 48), OUTLINE),
        (door, (120, 78, 40), OUTLINE),
        (window, (150, 200, 240), OUTLINE),
    ]


def sheet():
    grey = (110, 110, 110)
    page = [(0.18, 0.04), (0.62, 0.04), (0.84, 0.26), (0.84, 0.96), (0.18, 0.96)]
    fold = [(0.62, 0.04), (0.84, 0.26), (0.62, 0.26)]
    return [(page, (255, 255, 255), grey), (fold, (220, 220, 220), grey)]


def folder():
    edge = (150, 110, 20)
    back = [(0.04, 0.18), (0.38, 0.18), (0.46, 0.28), (0.96, 0.28), (0.96, 0.88), (0.04, 0.88)]
    front = [(0.04, 0.40), (0.96, 0.40), (0.96, 0.88), (0.04, 0.88)]
    return [(back, (226, 178, 48), edge), (front, (252, 214, 92), edge)]


def main(folder_out):
    out = Path(folder_out)
    out.mkdir(parents=True, exist_ok=True)
    for name, shapes, sizes in (("31718", house(), (16, 24, 32)), ("31717", sheet(), (16, 24, 32)),
                                ("31013", folder(), (16,))):
        images = [(s, dib(s, render(s, shapes))) for s in sizes]
        (out / f"{name}.ico").write_bytes(ico(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else str(Path(__file__).resolve().parent.parent / "icons"))
