#!/usr/bin/env python3
"""Draws the module's two bitmaps: the 16x16 toolbar button and the 32x32 preview logo.

Run once when the pictures change; the BMP files it writes are kept in the repository."""
import math
import struct
import sys
from pathlib import Path

GREY = (192, 192, 192)
BLUE = (23, 108, 179)
DARK = (64, 64, 64)


def bmp24(width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        data += line + b"\0" * (row - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(data), 0, 0, 54) + header + data


def bmp8(width, height, palette, index):
    row = (width + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytes(index(x, y) for x in range(width))
        data += line + b"\0" * (row - len(line))
    pal = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    pal += b"\0" * (4 * (256 - len(palette)))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    offset = 14 + 40 + len(pal)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + pal + data


def toolbar(x, y):
    # Three rows of blocks, two, three and two wide, like a justified gallery.
    rows = [(1, 5, [(1, 7), (9, 14)]), (6, 10, [(1, 4), (6, 9), (11, 14)]), (11, 14, [(1, 5), (7, 14)])]
    for top, bottom, blocks in rows:
        if top <= y <= bottom - 1 or (top == 11 and y == 14):
            for left, right in blocks:
                if left <= x <= right:
                    return BLUE
    return GREY


def logo(x, y):
    # A framed landscape: frame outline, a sun and two hills, in dark grey lines.
    if x in (2, 29) and 4 <= y <= 27 or y in (4, 27) and 2 <= x <= 29:
        return 1
    if x in (4, 27) and 6 <= y <= 25 or y in (6, 25) and 4 <= x <= 27:
        return 1
    if 4 < x < 27 and 6 < y < 25:
        if abs(math.hypot(x - 21, y - 11) - 2.5) < 0.7:
            return 1
        hill1 = 24 - int(9 * math.sin(math.pi * (x - 4) / 16)) if 4 <= x <= 20 else 99
        hill2 = 24 - int(6 * math.sin(math.pi * (x - 13) / 14)) if 13 <= x <= 27 else 99
        if y == hill1 or y == hill2:
            return 1
    return 0


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "bitmaps")
    out.mkdir(parents=True, exist_ok=True)
    (out / "toolbar.bmp").write_bytes(bmp24(16, 16, toolbar))
    (out / "logo.bmp").write_bytes(bmp8(32, 32, [GREY, DARK], logo))


if __name__ == "__main__":
    main()
